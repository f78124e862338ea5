// WorkspaceCatalogStore: the one observable list of saved workspaces the user interface shows (the status
// menu, the settings window and the workspaces window read the same instance): the action catalogue's
// workspace actions, in its order and under its names. It reloads whenever the catalogue announces a
// change ("actionCatalogDidChange") and then tells the router which workspaces have gone. An equal list
// is stored without notifying anyone. Main thread.
#pragma once

#include <functional>
#include <vector>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/CatalogAction.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

class WorkspaceSettingsRouter;

class WorkspaceCatalogStore {
 public:
  // The catalogue to read; none: that of ActionRegistry::current().
  using CatalogSource = std::function<const ActionCatalog*()>;

  // Fills the list once, then follows the installed platform's notifications.
  explicit WorkspaceCatalogStore(WorkspaceSettingsRouter& router, CatalogSource catalog = {});
  WorkspaceCatalogStore(const WorkspaceCatalogStore&) = delete;
  WorkspaceCatalogStore& operator=(const WorkspaceCatalogStore&) = delete;

  // The process-wide store over the shared router, made on first use.
  static WorkspaceCatalogStore& shared();

  const std::vector<CatalogAction>& workspaces() const { return workspaces_.get(); }
  WorkspaceSettingsRouter& router() const { return router_; }

  // Re-reads the list and reconciles the router with the ids that left it.
  void reloadWorkspaces();
  // Follows the catalogue's change notification of the platform installed now (a program started again
  // in the same process has a new one); stopFollowing() ends it.
  void followCatalog();
  void stopFollowing() { subscription_.reset(); }
  // Ends the program run's list and subscription; shared() starts over on its next use.
  void forgetRun();

 private:
  WorkspaceSettingsRouter& router_;
  CatalogSource catalog_;
  platform::Observable<std::vector<CatalogAction>> workspaces_;
  platform::ObserverToken subscription_;
  bool stale_{false};
};

}  // namespace quillmere
