/*
 * Builds the menu items of a workspace card and carries out what they start. The item closures
 * hold copies of the workspace id and a plain pointer to the router, so the router must outlive
 * both the menu and any task begun from it. Restoring and on-screen editing are coroutines run
 * detached; the other items act directly on the router. Whether an item is enabled is decided
 * while the menu is built, from the workspace's content, the current screens and the replaceable
 * functions kept here.
 */
#include "kit/workspaces-ui/WorkspaceCardMenuItems.h"

#include <variant>

#include "kit/execution/Action.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/ui/IconControls.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/workspaces-ui/WorkspaceCurrentScreens.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditorGeometry.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "kit/workspaces/StoredWorkspace.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "platform/Platform.h"
#include "platform/appkit/Pasteboard.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/Detached.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Kind = InlineToastMessage::Kind;

// The function lives in a local static and is handed out by reference, so the owner fills it by
// assigning to the result. The first call also registers the reset for the program run; each of
// the three accessors does so, whichever is used first.
WorkspaceEditorSeams::Open& WorkspaceEditorSeams::open() {
  static Open seam;
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("WorkspaceEditorSeams", [] { reset(); });
  return seam;
}
WorkspaceEditorSeams::WritePlainText& WorkspaceEditorSeams::writePlainText() {
  static WritePlainText seam;
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("WorkspaceEditorSeams", [] { reset(); });
  return seam;
}
WorkspaceEditorSeams::DidClose& WorkspaceEditorSeams::editorDidClose() {
  static DidClose seam;
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("WorkspaceEditorSeams", [] { reset(); });
  return seam;
}
// Empties the functions but not the statics that hold them, so references obtained earlier stay
// valid and simply find nothing to call.
void WorkspaceEditorSeams::reset() {
  open() = nullptr;
  writePlainText() = nullptr;
  editorDidClose() = nullptr;
}

namespace {

// The seam when a test sets it, else the general pasteboard of the platform.
WorkspaceEditorSeams::WritePlainText plainTextWriter() {
  if (WorkspaceEditorSeams::WritePlainText seam = WorkspaceEditorSeams::writePlainText()) return seam;
  platform::Pasteboard* board = platform::Platform::installed() ? platform::Platform::current().pasteboard : nullptr;
  // Without a platform or pasteboard the result is an empty function, which the copy-link item
  // reads as a reason to be disabled.
  if (!board) return nullptr;
  return [board](const std::string& text) { board->setString(text); };
}

// The id is taken by value because the coroutine runs on after its caller has returned; a
// reference could dangle once the first await suspends.
platform::Task<void> restore(ActionID id, WorkspaceSettingsRouter* router) {
  WorkspaceApplyCommandResult result =
      co_await WorkspaceCommandRunner::shared().apply(id.rawValue(), std::nullopt, std::nullopt, TriggerSource::settingsPane, false);
  // Only a refusal is reported; with any other result the router hears nothing.
  if (const auto* refusal = std::get_if<WorkspaceApplyRefusal>(&result))
    router->post({Kind::failure, refusal->localizedMessage(), std::nullopt});
}

platform::Task<void> editOnScreen(ActionID id, WorkspaceSettingsRouter* router) {
  router->setCreatedEmptyWorkspaceID(std::nullopt);
  router->select(id);
  // The function is copied before the await, so a reset while the editor is opening cannot destroy
  // the one being run. If it is empty, the workspace has still been selected.
  WorkspaceEditorSeams::Open open = WorkspaceEditorSeams::open();
  if (!open) co_return;
  co_await open(id);
}

ui::View item(const std::string& title, const std::string& symbol, std::function<void()> action,
              ui::ButtonRole role = ui::ButtonRole::none) {
  return ui::Button(ui::Label(title, symbol), std::move(action), role);
}

std::string displayNameOf(const CatalogAction& workspace) {
  return displayName(workspace.name);
}

}  // namespace

// Returns without waiting for the restore to finish; a refusal reaches the user later through the
// router.
void restoreWorkspaceFromSettings(const ActionID& workspaceID, WorkspaceSettingsRouter& router) { platform::runDetached(restore(workspaceID, &router)); }

void editWorkspaceOnScreen(const ActionID& workspaceID, WorkspaceSettingsRouter& router) { platform::runDetached(editOnScreen(workspaceID, &router)); }

std::vector<ui::View> workspaceShareMenuItems(const ActionID& workspaceID, WorkspaceSettingsRouter& router) {
  // The closures outlive this call, so they capture a pointer rather than the reference parameter.
  WorkspaceSettingsRouter* r = &router;
  std::vector<ui::View> items;
  items.push_back(item(standardLocalize("settings.workspaces.row.duplicate", "Duplicate"), "plus.square.on.square", [workspaceID, r] {
    // A successful copy is selected at once under its new id; an empty result leaves the selection
    // alone and posts a notice.
    if (auto copy = WorkspaceCommandRunner::shared().duplicate(workspaceID.rawValue())) {
      r->select(ActionID(*copy));
    } else {
      r->post({Kind::failure, standardLocalize("settings.workspaces.duplicate.failed", "Couldn’t duplicate the workspace; try again"),
               std::nullopt});
    }
  }));
  // Resolved once per menu, so the item's enabled state and its action agree. A writer installed
  // later shows up only when the menu is built again.
  const auto write = plainTextWriter();
  items.push_back(item(standardLocalize("settings.workspaces.row.copyLink", "Copy Link"), "link",
                       [workspaceID, r, write] {
                         if (write) r->copyLink(workspaceID, write);
                       })
                      .disabled(!write));
  return items;
}

std::vector<ui::View> workspaceCardMenuItems(const CatalogAction& workspace, WorkspaceSettingsRouter& router) {
  WorkspaceSettingsRouter* r = &router;
  const ActionID id = workspace.id;
  // The content pointer may be null; both flags below then come out false, and restoring and
  // on-screen editing are disabled.
  const WorkspaceContent* content = workspace.content.workspace();
  const bool hasSlots = content && !content->slots.empty();
  // Needs at least one display to edit on among the current screens, and an installed editor.
  const bool onScreen = content && !WorkspaceOnScreenEditorGeometry::displays(*content, WorkspaceCurrentScreens::shared().screens(), {}).empty() &&
                        static_cast<bool>(WorkspaceEditorSeams::open());
  // Copied for the delete closure, since the workspace parameter is a reference that may be gone
  // when the item is chosen.
  const std::string name = displayNameOf(workspace);

  std::vector<ui::View> items;
  items.push_back(item(standardLocalize("settings.workspaces.row.restoreWindows", "Restore Windows"), "play",
                       [id, r] { restoreWorkspaceFromSettings(id, *r); })
                      .disabled(!hasSlots));
  items.push_back(ui::Divider());
  items.push_back(item(standardLocalize("settings.workspaces.row.edit", "Edit"), "macwindow", [id, r] { r->select(id); })
                      .accessibilityIdentifier("workspace.row.edit"));
  items.push_back(item(standardLocalize("settings.workspaces.detail.editOnScreen", "Edit on Screen"), "arrow.up.left.and.arrow.down.right",
                       [id, r] { platform::runDetached(editOnScreen(id, r)); })
                      .disabled(!onScreen));
  // If the workspace is already selected, its detail is shown again through the presenter, when
  // there is one; otherwise it is selected. Either way the renaming mark is set last.
  items.push_back(ui::Button(ui::Text(standardLocalize("settings.workspaces.row.rename", "Rename")), [id, r] {
    if (r->selectedWorkspaceID() == id) {
      if (auto* presenter = r->detailPresenter()) presenter->show(id);
    } else {
      r->select(id);
    }
    r->setRenamingWorkspaceID(id);
  }));
  items.push_back(ui::Divider());
  for (auto& share : workspaceShareMenuItems(id, router)) items.push_back(std::move(share));
  items.push_back(ui::Divider());
  items.push_back(item(standardLocalize("settings.workspaces.row.deleteEllipsis", "Delete"), "trash",
                       [id, r, name] {
                         r->deleteWorkspace(id, name, std::nullopt, DeletionUndoOffer::shared(), LibraryWriteFeedback::shared(),
                                            LibraryServices::deleteAction, LibraryServices::restoreDeletion);
                       },
                       ui::ButtonRole::destructive));
  return items;
}

}  // namespace quillmere
