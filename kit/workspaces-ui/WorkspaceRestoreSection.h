// WorkspaceRestoreSection: the last section of a workspace's detail pane, which decides when the workspace
// restores itself and what a restore does beyond its own windows: the automatic-restore switches
// (displays, wake, login), restoring when its apps open windows, launching missing apps, and the policy
// for other apps' windows. The login row offers the fix when the program itself does not open at login.
// The restore switches only ask (`requestRestoreSwitch`; the workspace window writes and settles
// conflicts); the other rows write through mutate(). An entry that is not a workspace reads a default
// content and writes nothing. WorkspaceSwitchRow is the section's labelled switch. Main thread; the
// section keeps no state (the login row follows the login-item service's observed status).
//
//   form content: WorkspaceRestoreSection{workspace, &router, isInUse, request, nullptr}.section(
//                     [=](View header) { return header.task(id, refresh).onReceive(...); })
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/services/LoginItemService.h"
#include "kit/actions/CatalogAction.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

class WorkspaceSettingsRouter;

namespace platform::ui {
class BodyContext;
}

struct WorkspaceSwitchRow {
  std::string title;                // localised
  std::optional<std::string> help;  // localised; none shows no badge
  platform::ui::Binding<bool> isOn;
  std::string identifier;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  // The row itself (a labelled switch), for a section to hold directly.
  platform::ui::View row() const;
};

struct WorkspaceRestoreSection {
  using RequestRestoreSwitch = std::function<void(const CatalogAction&, WorkspaceRestoreSwitch, bool)>;

  CatalogAction workspace;
  WorkspaceSettingsRouter* router{nullptr};  // the shared router when none
  bool isInUse{false};                       // the session's current, non-dormant workspace
  RequestRestoreSwitch requestRestoreSwitch;
  // The login-item service the login row follows; the shared one when none.
  std::shared_ptr<LoginItemService> loginItems;

  // The form section itself, for the pane's form to hold directly.
  platform::ui::View section() const;
  // The same with the modifiers the pane hangs on the section (its moved-window refresh task and its
  // subscriptions). They go on the section's header, which is shown exactly as long as the section: a
  // modifier on the section itself would hide it from the form, which then draws it as one row.
  platform::ui::View section(const std::function<platform::ui::View(platform::ui::View)>& attachments) const;

  // The workspace's content, or the default one (no slots, nothing on) for another entry.
  const WorkspaceContent& content() const;
  platform::ui::Binding<bool> restoreSwitchBinding(WorkspaceRestoreSwitch restoreSwitch) const;
  // Reads `get` of the content; a write stores `set`'s change through mutate() (nothing for an entry
  // that is not a workspace; a failed write posts the router's failure notice).
  platform::ui::Binding<bool> contentBinding(std::function<bool(const WorkspaceContent&)> get,
                                             std::function<void(WorkspaceContent&, bool)> set) const;
  platform::ui::Binding<WorkspaceNonMemberPolicy> policyBinding() const;
  // The login row's fix for the workspace's login switch and the login items' status.
  LoginRestoreFix loginFix(LoginItemStatus status) const;
};

// The login row's warning: the program does not open at login, so restoring at login needs it.
std::string loginNeedsLaunchText();

}  // namespace quillmere
