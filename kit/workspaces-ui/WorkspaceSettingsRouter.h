// WorkspaceSettingsRouter: the one object through which every workspace view talks to every other: which
// workspace is selected and which of its slots is focused, highlighted, hovered, selected or open in the
// window-details sheet, the workspace whose title is being edited, a pending replace-all, the workspace
// just created empty, the slots the on-screen editor just added, and the one pending notice. It asks its
// presenter to show, retitle and close the per-workspace windows. Every field is observable: assigning
// an equal value notifies nobody; the in-place edits of the details map and the added set always notify.
// Not persisted. Main thread.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/actions/ShortcutInputs.h"
#include "kit/ui/InlineToastMessage.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/UUID.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/library/LibraryDeletion.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/vocabulary/WorkspaceCommandResults.h"
#include "platform/appkit/Screens.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/Task.h"

namespace quillmere {

// Where a notice may be shown: only the window of one workspace, or only the Workspaces pane.
struct WorkspaceDialogHost {
  enum class Kind { window, pane };
  Kind kind{Kind::pane};
  ActionID workspaceID;  // for window

  static WorkspaceDialogHost window(ActionID id) { return {Kind::window, std::move(id)}; }
  static WorkspaceDialogHost pane() { return {Kind::pane, ActionID()}; }
  friend bool operator==(const WorkspaceDialogHost&, const WorkspaceDialogHost&) = default;
};

// What the router needs of the workspace window controller (the app shell implements it).
class WorkspaceDetailPresenting {
 public:
  virtual ~WorkspaceDetailPresenting() = default;
  // Brings up the window of that workspace, reusing an open one.
  virtual void show(const ActionID& workspaceID) = 0;
  virtual void close(const ActionID& workspaceID) = 0;
  // Closes the open windows of the removed ids, then titles each remaining one with its workspace's name
  // ("Untitled Workspace" for an empty name).
  virtual void updateWindows(const std::vector<CatalogAction>& workspaces, const std::set<ActionID>& removedIDs) = 0;
  // The workspace whose window, or a sheet attached to it, is the key window; none when none is.
  virtual std::optional<ActionID> keyWorkspaceID() const = 0;
};

class WorkspaceSettingsRouter final : public WindowDetailsSheetSource {
 public:
  struct Notice {
    InlineToastMessage::Kind kind{InlineToastMessage::Kind::info};
    std::string text;  // localised; the toast's title
    std::optional<WorkspaceDialogHost> host;  // none: the pane, or the key workspace window
    friend bool operator==(const Notice&, const Notice&) = default;
  };

  struct ReplaceRequest {
    ActionID workspaceID;
    WorkspaceReplacePreview preview;
    friend bool operator==(const ReplaceRequest&, const ReplaceRequest&) = default;
  };

  // `presenter` (not owned) outlives the router; none shows no window.
  explicit WorkspaceSettingsRouter(WorkspaceDetailPresenting* presenter = nullptr) : detailPresenter_(presenter) {}
  WorkspaceSettingsRouter(const WorkspaceSettingsRouter&) = delete;
  WorkspaceSettingsRouter& operator=(const WorkspaceSettingsRouter&) = delete;

  // The process-wide router, made on first use. Its presenter is the workspace window controller once
  // the app shell has one; until then it shows no window.
  static WorkspaceSettingsRouter& shared();

  WorkspaceDetailPresenting* detailPresenter() const { return detailPresenter_; }
  // The composition root installs the workspace window controller (not owned; it outlives its use here);
  // none shows no window.
  void setDetailPresenter(WorkspaceDetailPresenting* presenter) { detailPresenter_ = presenter; }

  // Selects a workspace: another workspace drops the added marks, the rename and the selected slot;
  // every selection clears focus, highlight and hover and brings that workspace's window up.
  void select(const ActionID& workspaceID);
  // Forgets one workspace: its rename, its details entry and, when selected, the selection.
  void forget(const ActionID& workspaceID);
  // Selects the workspace, closes its details sheet and points focus and highlight at the slot.
  void reveal(const ActionID& workspaceID, const std::optional<UUID>& slotID);
  // Prunes the state against a new list; `removedIDs` were in the previous list and are not in this one.
  void reconcile(const std::vector<CatalogAction>& workspaces, const std::set<ActionID>& removedIDs);
  void openWindowDetails(const UUID& slotID, const ActionID& workspaceID);
  // A leave clears the hover only when it still holds that slot.
  void setHovered(const UUID& slotID, bool isHovering);
  // The slot among `slots` whose details sheet is open, else the hovered slot (of any workspace).
  std::optional<UUID> activeSlotID(const std::vector<UUID>& slots) const;
  // The selected workspace's details entry, else the first entry's slot; none without entries.
  std::optional<UUID> openWindowDetailsSlotID() const;
  // Consumes the focus request when it is for this slot.
  bool takeFocus(const UUID& slotID);
  // The on-screen editor closed on this workspace. A workspace created empty for the editor that is still
  // empty is deleted with `deleteWorkspace` (which throws on failure): its window closes, it is forgotten
  // and `showSettings` runs; a failed deletion is logged and posts a failure notice. Otherwise, and after
  // a failure, the workspace is selected. Answers whether it was deleted.
  bool onScreenEditorDidClose(const ActionID& workspaceID, bool hasWindows, const std::function<void(const ActionID&)>& deleteWorkspace,
                              const std::function<void()>& showSettings = {});
  // Only for the selected workspace.
  void markAdded(const std::vector<UUID>& slotIDs, const ActionID& workspaceID);

  // Notices. A consumer takes the pending notice (clearing it first) when it may show it: the pane those
  // with host pane or none; a workspace window those with its own window host, or none while it is the
  // key workspace window.
  void post(Notice notice) { pendingNotice_.set(std::move(notice)); }
  std::optional<Notice> takeNoticeForPane();
  std::optional<Notice> takeNoticeForWindow(const ActionID& workspaceID);
  static bool isShownByPane(const Notice& notice);
  static bool isShownByWindow(const Notice& notice, const ActionID& workspaceID, const std::optional<ActionID>& keyWorkspaceID);

  // Commands that reach beyond the router's own state; each reports its outcome as a notice with no host.
  using Delete = std::function<LibraryDeletion(const ActionID&)>;  // throws on failure
  using Restore = std::function<void(const LibraryDeletion&)>;
  // Deletes at once and offers the undo (toast and undo stack, run at most once); a failed delete keeps
  // everything and posts "Couldn’t delete the workspace; try again".
  void deleteWorkspace(const ActionID& workspaceID, const std::string& name, const std::optional<platform::Screen>& screen,
                       const DeletionUndoOffer& offer, LibraryWriteFeedback& feedback, const Delete& remove, Restore restore);
  // Runs the pending replace-all once: the request is gone before the task starts.
  std::optional<platform::TaskHandle> confirmReplace(std::function<std::optional<WorkspaceApplyRefusal>()> refusal,
                                                     std::function<platform::Task<std::optional<WorkspaceUpdateResult>>(ActionID)> perform);
  // quillmere://workspace/apply?id=UUID (the whole id when it lacks the workspace prefix).
  static std::string workspaceLink(const ActionID& workspaceID);
  // `writePlainText` clears the pasteboard and writes the text.
  void copyLink(const ActionID& workspaceID, const std::function<void(const std::string&)>& writePlainText);
  // created: selects the new workspace; empty: the capture's message; failed: the fixed failure text.
  void showSaveResult(const WorkspaceSaveResult& result);
  // Stores a trimmed new name and clears the automatic-name mark; an unchanged or blank name writes nothing.
  using RenameWrite = std::function<void(const ActionID&, const std::optional<std::string>&, const WorkspaceContent&)>;
  static void rename(const CatalogAction& workspace, const std::string& entered, WorkspaceSettingsRouter& router, const RenameWrite& write);
  // The shared catalogue's display name of the workspace, else the id itself.
  static std::string workspaceName(const ActionID& workspaceID);

  // Observed fields.
  const std::optional<ActionID>& selectedWorkspaceID() const { return selectedWorkspaceID_.get(); }
  const std::optional<UUID>& focusedSlotID() const { return focusedSlotID_.get(); }
  const std::optional<UUID>& highlightedSlotID() const { return highlightedSlotID_.get(); }
  const std::optional<UUID>& hoveredSlotID() const { return hoveredSlotID_.get(); }
  const std::optional<UUID>& selectedSlotID() const { return selectedSlotID_.get(); }
  const std::map<ActionID, UUID>& windowDetailsSlotIDs() const { return windowDetailsSlotIDs_.get(); }
  const std::optional<ActionID>& renamingWorkspaceID() const { return renamingWorkspaceID_.get(); }
  const std::optional<ReplaceRequest>& replaceRequest() const { return replaceRequest_.get(); }
  const std::optional<ActionID>& createdEmptyWorkspaceID() const { return createdEmptyWorkspaceID_.get(); }
  const std::optional<Notice>& pendingNotice() const { return pendingNotice_.get(); }
  const std::set<UUID>& addedSlotIDs() const { return addedSlotIDs_.get(); }

  // The views' bindings.
  void setHoveredSlotID(std::optional<UUID> id) { hoveredSlotID_.set(std::move(id)); }
  void setRenamingWorkspaceID(std::optional<ActionID> id) { renamingWorkspaceID_.set(std::move(id)); }
  void setReplaceRequest(std::optional<ReplaceRequest> request) { replaceRequest_.set(std::move(request)); }
  void setCreatedEmptyWorkspaceID(std::optional<ActionID> id) { createdEmptyWorkspaceID_.set(std::move(id)); }
  void setPendingNotice(std::optional<Notice> notice) { pendingNotice_.set(std::move(notice)); }
  // The sheet's dismissal.
  void closeWindowDetails(const ActionID& workspaceID);
  // Back to the state of a new process: no presenter, nothing selected, open or pending.
  void forgetRun();

  // WindowDetailsSheetSource: the shortcut manager holds workspace shortcuts back while a sheet is open.
  bool isWindowDetailsOpen() const override { return openWindowDetailsSlotID().has_value(); }

 private:
  void clearSelection();
  void removeDetails(const ActionID& workspaceID);

  WorkspaceDetailPresenting* detailPresenter_;
  platform::Observable<std::optional<ActionID>> selectedWorkspaceID_;
  platform::Observable<std::optional<UUID>> focusedSlotID_;
  platform::Observable<std::optional<UUID>> highlightedSlotID_;
  platform::Observable<std::optional<UUID>> hoveredSlotID_;
  platform::Observable<std::optional<UUID>> selectedSlotID_;
  // Iterated in id order, which decides the first entry.
  platform::Observable<std::map<ActionID, UUID>> windowDetailsSlotIDs_;
  platform::Observable<std::optional<ActionID>> renamingWorkspaceID_;
  platform::Observable<std::optional<ReplaceRequest>> replaceRequest_;
  platform::Observable<std::optional<ActionID>> createdEmptyWorkspaceID_;
  platform::Observable<std::optional<Notice>> pendingNotice_;
  platform::Observable<std::set<UUID>> addedSlotIDs_;
};

}  // namespace quillmere
