/*
 * Builds the menu entries for one workspace and runs the commands behind them. Duplicating,
 * copying the link and deleting start straight from the click handler, while adding windows and
 * preparing a replacement are coroutines run detached, because both wait for the shared command
 * runner. Each of the two first asks the runner for a refusal, then awaits the result, and turns
 * an empty result into a failure notice. A replacement goes in steps: the preview is left with the
 * router, and the alert text is built from that preview before anything is replaced.
 */
#include "kit/workspaces-ui/WorkspaceDetailMenu.h"

#include "kit/execution/Action.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/workspaces-ui/WorkspaceCardMenuItems.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "platform/Platform.h"
#include "platform/appkit/Pasteboard.h"
#include "platform/runloop/Detached.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using Kind = InlineToastMessage::Kind;
using platform::LocalizedArgument;

namespace {

std::string updateFailedText() { return standardLocalize("settings.workspaces.update.failed", "Couldn’t update this workspace; try again"); }

// The seam when a test sets it, else the general pasteboard of the platform.
WorkspaceEditorSeams::WritePlainText plainTextWriter() {
  if (WorkspaceEditorSeams::WritePlainText seam = WorkspaceEditorSeams::writePlainText()) return seam;
  // Platform::current() is reached only after installed() has said yes. With no platform or no
  // pasteboard the result is an empty function, which the caller has to test before use.
  platform::Pasteboard* board = platform::Platform::installed() ? platform::Platform::current().pasteboard : nullptr;
  if (!board) return nullptr;
  return [board](const std::string& text) { board->setString(text); };
}

// Fills in what the entries have in common. Group starts and button roles keep their defaults
// here, so a caller that needs one sets it on the returned item before adding it to the list.
ToolbarCapsule::MenuItem entry(std::string id, std::string title, std::string symbol, std::string identifier, std::function<void()> action) {
  ToolbarCapsule::MenuItem item;
  item.id = std::move(id);
  item.title = std::move(title);
  item.systemImage = std::move(symbol);
  item.accessibilityIdentifier = std::move(identifier);
  item.action = std::move(action);
  return item;
}

}  // namespace

std::string workspaceWindowCountText(std::int64_t count) {
  if (count == 1) return appshell::localized("settings.workspaces.count.oneWindow", "1 window");
  return appshell::localizedFormat("settings.workspaces.count.windows", "%d windows", "", {LocalizedArgument(count)});
}

// The id is taken by value so that the coroutine owns it while it is suspended. The router is a
// bare pointer used after the await, so it has to outlive the task.
platform::Task<void> addCurrentWindows(ActionID workspaceID, WorkspaceSettingsRouter* router) {
  WorkspaceCommandRunner& runner = WorkspaceCommandRunner::shared();
  // A refusal ends the command before the runner is asked to change anything, and its own message
  // tells the user why, instead of the general failure text.
  if (auto refusal = runner.applyRefusal()) {
    router->post({Kind::failure, refusal->localizedMessage(), std::nullopt});
    co_return;
  }
  std::optional<WorkspaceUpdateResult> result = co_await runner.updateWorkspace(workspaceID.rawValue(), WorkspaceContentEditKind::addCurrentWindows());
  if (result) router->post({Kind::success, updatePositionsResultText(*result), std::nullopt});
  else router->post({Kind::failure, updateFailedText(), std::nullopt});
}

platform::Task<void> requestReplaceAll(ActionID workspaceID, WorkspaceSettingsRouter* router) {
  WorkspaceCommandRunner& runner = WorkspaceCommandRunner::shared();
  if (auto refusal = runner.applyRefusal()) {
    router->post({Kind::failure, refusal->localizedMessage(), std::nullopt});
    co_return;
  }
  std::optional<WorkspaceReplacePreview> preview = co_await runner.replacePreview(workspaceID.rawValue());
  // Success posts no notice: the stored request is the outcome. It carries the id next to the
  // preview, so the later confirmation acts on the workspace the preview was made for, even if the
  // selection has changed.
  if (preview) router->setReplaceRequest(WorkspaceSettingsRouter::ReplaceRequest{workspaceID, *preview});
  else router->post({Kind::failure, updateFailedText(), std::nullopt});
}

ModalAlert::Request replaceConfirmation(const WorkspaceReplacePreview& preview, const std::string& workspaceName) {
  ModalAlert::Request request;
  request.style = ModalAlert::Style::warning;
  request.messageText = standardLocalize("settings.workspaces.replace.title", "Replace All Windows?");
  // The wording depends on whether anything would be lost. With 3 removed and 2 added in “Work” it
  // reads: The 3 windows in “Work” will be replaced by the 2 windows open now. With nothing
  // removed, the text gives just the number to be saved.
  if (!preview.removed.empty()) {
    request.informativeText = appshell::localizedFormat(
        "settings.workspaces.replace.message", "The %1$@ in “%2$@” will be replaced by the %3$@ open now", "",
        {LocalizedArgument(workspaceWindowCountText(static_cast<std::int64_t>(preview.removed.size()))), LocalizedArgument(workspaceName),
         LocalizedArgument(workspaceWindowCountText(preview.addedCount))});
  } else {
    request.informativeText = appshell::localizedFormat("settings.workspaces.replace.added", "%d current windows will be saved", "",
                                                        {LocalizedArgument(preview.addedCount)});
  }
  request.buttons = {standardLocalize("settings.workspaces.detail.deleteConfirm.cancel", "Cancel"),
                     standardLocalize("settings.workspaces.replace.confirm", "Replace")};
  // Both indexes point into the button list above, 0 for Cancel and 1 for Replace. Reordering the
  // buttons means changing these, and the constant in the header, together.
  request.cancelButton = 0;
  request.destructiveButton = replaceConfirmButton;
  return request;
}

std::vector<ToolbarCapsule::MenuItem> workspaceDetailMenuItems(const ActionID& workspaceID, WorkspaceSettingsRouter& router) {
  // The handlers run long after this call returns, so they capture a copy of the id and a pointer
  // to the router instead of the reference parameters. The router must live as long as the items
  // can be clicked.
  WorkspaceSettingsRouter* r = &router;
  const ActionID id = workspaceID;
  std::vector<ToolbarCapsule::MenuItem> items;
  items.push_back(entry("duplicate", standardLocalize("settings.workspaces.row.duplicate", "Duplicate"), "plus.square.on.square",
                        "workspace.detail.duplicate", [id, r] {
                          // A successful copy is shown by selecting it, so a notice is posted just
                          // for failure.
                          if (auto copy = WorkspaceCommandRunner::shared().duplicate(id.rawValue())) {
                            r->select(ActionID(*copy));
                          } else {
                            r->post({Kind::failure,
                                     standardLocalize("settings.workspaces.duplicate.failed", "Couldn’t duplicate the workspace; try again"),
                                     std::nullopt});
                          }
                        }));
  items.push_back(entry("copyLink", standardLocalize("settings.workspaces.row.copyLink", "Copy Link"), "link", "workspace.detail.copyLink",
                        [id, r] {
                          // The writer is looked up at the click, not when the menu is built. When
                          // there is none, the click does nothing.
                          if (auto write = plainTextWriter()) r->copyLink(id, write);
                        }));
  ToolbarCapsule::MenuItem add = entry("addCurrent", standardLocalize("settings.workspaces.detail.addCurrent", "Add Current Windows"),
                                       "plus.rectangle.on.rectangle", "workspace.detail.addCurrent",
                                       [id, r] { platform::runDetached(addCurrentWindows(id, r)); });
  add.startsGroup = true;
  items.push_back(std::move(add));
  items.push_back(entry("replaceAll", standardLocalize("settings.workspaces.detail.replaceAll", "Replace All"), "rectangle.2.swap",
                        "workspace.detail.replaceAll", [id, r] { platform::runDetached(requestReplaceAll(id, r)); }));
  ToolbarCapsule::MenuItem remove =
      entry("delete", standardLocalize("settings.workspaces.row.deleteEllipsis", "Delete"), "trash", "workspace.detail.deleteMenu", [id, r] {
        // Screen and name are both read at the moment of the click. The name is fetched before the
        // deletion starts, because it comes back empty once the workspace is gone. Without a key
        // window the screen stays unset.
        std::optional<platform::Screen> screen;
        if (ui::Window* key = ui::Window::keyWindow()) screen = key->screen();
        r->deleteWorkspace(id, WorkspaceSettingsRouter::workspaceName(id), screen, DeletionUndoOffer::shared(), LibraryWriteFeedback::shared(),
                           LibraryServices::deleteAction, LibraryServices::restoreDeletion);
      });
  remove.role = ui::ButtonRole::destructive;
  items.push_back(std::move(remove));
  return items;
}

}  // namespace quillmere
