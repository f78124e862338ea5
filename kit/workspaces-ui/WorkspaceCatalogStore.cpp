/*
 * Keeps the list of saved workspaces in step with the action catalogue and lets the router drop
 * what has vanished. Each reload compares the old ids with the new list, stores the list and then
 * reconciles the router. The shared store survives the end of a program run and refills itself on
 * its next use.
 */
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"

#include <set>

#include "kit/actions/ActionRegistry.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

WorkspaceCatalogStore::WorkspaceCatalogStore(WorkspaceSettingsRouter& router, CatalogSource catalog)
    : router_(router), catalog_(std::move(catalog)) {
  reloadWorkspaces();
  followCatalog();
}

WorkspaceCatalogStore& WorkspaceCatalogStore::shared() {
  static WorkspaceCatalogStore store(WorkspaceSettingsRouter::shared());
  static const bool registered = [] {
    platform::SharedStateResets::add("WorkspaceCatalogStore", [] { store.forgetRun(); });
    return true;
  }();
  (void)registered;
  // A run after the one that ended fills the list again and follows its own platform.
  if (store.stale_) {
    store.stale_ = false;
    store.reloadWorkspaces();
    store.followCatalog();
  }
  return store;
}

void WorkspaceCatalogStore::reloadWorkspaces() {
  // Starts with every old id and strikes out those still present: going from A, B, C to B, D
  // leaves A and C.
  std::set<ActionID> removed;
  for (const auto& w : workspaces_.peek()) removed.insert(w.id);
  const ActionCatalog* catalog = nullptr;
  if (catalog_) {
    catalog = catalog_();
  } else if (const ActionRegistry* registry = ActionRegistry::current()) {
    catalog = &registry->catalog();
  }
  std::vector<CatalogAction> fresh = catalog ? catalog->workspaceActions() : std::vector<CatalogAction>();
  for (const auto& w : fresh) removed.erase(w.id);
  // Stored before the router is told, so anything it triggers already reads the new list.
  workspaces_.set(fresh);
  router_.reconcile(fresh, removed);
}

void WorkspaceCatalogStore::forgetRun() {
  subscription_.reset();
  // With the list emptied here, the next run's first reload reports no workspace as removed.
  workspaces_.set({});
  stale_ = true;
}

void WorkspaceCatalogStore::followCatalog() {
  // Ends the old subscription first, so following twice never reloads twice per change, and none
  // remains when there is no notification centre.
  subscription_.reset();
  auto* center = platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
  if (!center) return;
  // The token ends the subscription with the store, so the handler never outlives it.
  subscription_ = center->addObserver(std::string(ActionCatalog::didChangeNotification),
                                      [this](const platform::Notification&) { reloadWorkspaces(); });
}

}  // namespace quillmere
