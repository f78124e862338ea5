/*
 * Keeps the shared interface state of the workspace views consistent while workspaces are
 * selected, revealed, edited and removed. Most paths run through select(), which resets the marks
 * tied to a slot and then has the presenter show the window, or through clearSelection(), which
 * empties the same marks without calling the presenter. Library changes arrive through
 * reconcile(), which discards state that points at removed workspaces or at slots that no longer
 * exist. Focus requests and notices are one-shot: the take methods clear them as they hand them
 * out, and leave them pending for a caller they are not meant for.
 */
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"

#include <algorithm>

#include "core/services/Logger.h"
#include "kit/vocabulary/Localized.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

WorkspaceSettingsRouter& WorkspaceSettingsRouter::shared() {
  static WorkspaceSettingsRouter router;
  // The initialiser of this static runs once, so the reset is registered a single time however
  // often shared() is called. The closure needs no capture because `router` has static storage.
  static const bool registered = [] {
    platform::SharedStateResets::add("WorkspaceSettingsRouter", [] { router.forgetRun(); });
    return true;
  }();
  (void)registered;
  return router;
}

// Each observable field has its own line here, so a new field needs one too, or its value would
// outlast the reset. Windows are not closed, and none is shown again until setDetailPresenter() is
// called.
void WorkspaceSettingsRouter::forgetRun() {
  detailPresenter_ = nullptr;
  selectedWorkspaceID_.set(std::nullopt);
  focusedSlotID_.set(std::nullopt);
  highlightedSlotID_.set(std::nullopt);
  hoveredSlotID_.set(std::nullopt);
  selectedSlotID_.set(std::nullopt);
  windowDetailsSlotIDs_.set({});
  renamingWorkspaceID_.set(std::nullopt);
  replaceRequest_.set(std::nullopt);
  createdEmptyWorkspaceID_.set(std::nullopt);
  pendingNotice_.set(std::nullopt);
  addedSlotIDs_.set({});
}

bool WorkspaceSettingsRouter::onScreenEditorDidClose(const ActionID& workspaceID, bool hasWindows,
                                                     const std::function<void(const ActionID&)>& deleteWorkspace,
                                                     const std::function<void()>& showSettings) {
  const bool isNew = createdEmptyWorkspaceID() == workspaceID;
  // The mark is used up before the deletion is tried. If the deletion throws, the workspace is
  // selected like any other, and a later close of the editor on it, even with no windows, no
  // longer deletes it.
  if (isNew) setCreatedEmptyWorkspaceID(std::nullopt);
  if (isNew && !hasWindows) {
    try {
      deleteWorkspace(workspaceID);
      if (detailPresenter_) detailPresenter_->close(workspaceID);
      forget(workspaceID);
      if (showSettings) showSettings();
      return true;
    } catch (const std::exception& e) {
      Logger::error("Delete of empty workspace " + workspaceID.rawValue() + " failed: " + e.what(), "QuillmereKit/WorkspaceSettingsRouter",
                    "onScreenEditorDidClose(workspaceID:hasWindows:delete:)");
    } catch (...) {
      Logger::error("Delete of empty workspace " + workspaceID.rawValue() + " failed: unknown error", "QuillmereKit/WorkspaceSettingsRouter",
                    "onScreenEditorDidClose(workspaceID:hasWindows:delete:)");
    }
    setPendingNotice(Notice{InlineToastMessage::Kind::failure,
                            appshell::localized("settings.workspaces.delete.failed", "Couldn\u2019t delete the workspace; try again"),
                            std::nullopt});
  }
  select(workspaceID);
  return false;
}

void WorkspaceSettingsRouter::select(const ActionID& workspaceID) {
  // The comparison has to precede the assignment below. Selecting the current workspace again
  // keeps its rename, selected slot and added marks; only a change of workspace drops them.
  if (selectedWorkspaceID_.peek() != workspaceID) {
    addedSlotIDs_.set({});
    renamingWorkspaceID_.set(std::nullopt);
    selectedSlotID_.set(std::nullopt);
  }
  selectedWorkspaceID_.set(workspaceID);
  focusedSlotID_.set(std::nullopt);
  highlightedSlotID_.set(std::nullopt);
  hoveredSlotID_.set(std::nullopt);
  // Comes last, so a presenter that reads the router while showing the window finds the new
  // selection in place.
  if (detailPresenter_) detailPresenter_->show(workspaceID);
}

// The details entry goes only for the workspace that was selected, while the rename is dropped
// whichever workspace it belongs to.
void WorkspaceSettingsRouter::clearSelection() {
  if (const auto selected = selectedWorkspaceID_.peek()) {
    removeDetails(*selected);
    selectedWorkspaceID_.set(std::nullopt);
  }
  renamingWorkspaceID_.set(std::nullopt);
  focusedSlotID_.set(std::nullopt);
  highlightedSlotID_.set(std::nullopt);
  hoveredSlotID_.set(std::nullopt);
  selectedSlotID_.set(std::nullopt);
  addedSlotIDs_.set({});
}

void WorkspaceSettingsRouter::removeDetails(const ActionID& workspaceID) {
  // Heard only when there was one: a window kept out of sight reads the map and would count as changed.
  windowDetailsSlotIDs_.update([&](auto& map) { map.erase(workspaceID); });
}

void WorkspaceSettingsRouter::forget(const ActionID& workspaceID) {
  if (renamingWorkspaceID_.peek() == workspaceID) renamingWorkspaceID_.set(std::nullopt);
  removeDetails(workspaceID);
  if (selectedWorkspaceID_.peek() == workspaceID) clearSelection();
}

void WorkspaceSettingsRouter::reveal(const ActionID& workspaceID, const std::optional<UUID>& slotID) {
  // select() has to come first, since it clears the focus and highlight that are set below.
  // Without a slot both simply stay empty.
  select(workspaceID);
  removeDetails(workspaceID);
  focusedSlotID_.set(slotID);
  highlightedSlotID_.set(slotID);
  Logger::debug([&] {
    return "Workspace reveal requested: workspace " + workspaceID.rawValue() + ", slot " +
           (slotID ? slotID->uppercaseText() : std::string("none"));
  });
}

// An id that is neither in `workspaces` nor in `removedIDs` keeps its state, because absence from
// the list alone does not count as removal.
void WorkspaceSettingsRouter::reconcile(const std::vector<CatalogAction>& workspaces, const std::set<ActionID>& removedIDs) {
  if (detailPresenter_) detailPresenter_->updateWindows(workspaces, removedIDs);
  if (const auto& renaming = renamingWorkspaceID_.peek(); renaming && removedIDs.count(*renaming)) renamingWorkspaceID_.set(std::nullopt);
  if (const auto& request = replaceRequest_.peek(); request && removedIDs.count(request->workspaceID)) replaceRequest_.set(std::nullopt);

  auto find = [&](const ActionID& id) -> const CatalogAction* {
    auto it = std::find_if(workspaces.begin(), workspaces.end(), [&](const CatalogAction& a) { return a.id == id; });
    return it == workspaces.end() ? nullptr : &*it;
  };
  auto holdsSlot = [](const CatalogAction& action, const UUID& slotID) {
    const WorkspaceContent* content = action.content.workspace();
    return content && std::any_of(content->slots.begin(), content->slots.end(), [&](const WorkspaceSlot& s) { return s.id == slotID; });
  };
  // A copy, because removeDetails() erases from the live map, which would invalidate the iterator
  // of a loop running over it.
  const std::map<ActionID, UUID> entries = windowDetailsSlotIDs_.peek();
  for (const auto& [workspaceID, slotID] : entries) {
    bool keep = true;
    if (removedIDs.count(workspaceID)) {
      keep = false;
    } else if (const CatalogAction* found = find(workspaceID)) {
      // An entry that is no longer a workspace holds no slots, so its details entry is dropped as
      // well.
      keep = holdsSlot(*found, slotID);
    }
    if (!keep) removeDetails(workspaceID);
  }

  const auto selected = selectedWorkspaceID_.peek();
  if (!selected) return;
  if (removedIDs.count(*selected)) {
    clearSelection();
    return;
  }
  const CatalogAction* workspace = find(*selected);
  if (!workspace) return;
  // Stays empty when the content is not a workspace, which then clears the highlight, the hover
  // and all added marks. With slots A and B, a highlight on C is cleared and added marks {B, C}
  // shrink to {B}.
  std::set<UUID> slots;
  if (const WorkspaceContent* content = workspace->content.workspace())
    for (const auto& s : content->slots) slots.insert(s.id);
  if (const auto& h = highlightedSlotID_.peek(); h && !slots.count(*h)) highlightedSlotID_.set(std::nullopt);
  if (const auto& h = hoveredSlotID_.peek(); h && !slots.count(*h)) hoveredSlotID_.set(std::nullopt);
  addedSlotIDs_.edit([&](std::set<UUID>& added) {
    for (auto it = added.begin(); it != added.end();) it = slots.count(*it) ? std::next(it) : added.erase(it);
  });
}

void WorkspaceSettingsRouter::openWindowDetails(const UUID& slotID, const ActionID& workspaceID) {
  selectedSlotID_.set(slotID);
  // There is one entry for each workspace, so opening another slot's details replaces the earlier
  // one. Closing them later leaves the selected slot as it is.
  windowDetailsSlotIDs_.edit([&](auto& map) { map[workspaceID] = slotID; });
}

void WorkspaceSettingsRouter::closeWindowDetails(const ActionID& workspaceID) { removeDetails(workspaceID); }

void WorkspaceSettingsRouter::setHovered(const UUID& slotID, bool isHovering) {
  if (isHovering) {
    hoveredSlotID_.set(slotID);
  } else if (hoveredSlotID_.peek() == slotID) {
    hoveredSlotID_.set(std::nullopt);
  }
}

std::optional<UUID> WorkspaceSettingsRouter::activeSlotID(const std::vector<UUID>& slots) const {
  const std::set<UUID> wanted(slots.begin(), slots.end());
  for (const auto& [workspaceID, slotID] : windowDetailsSlotIDs_.get())
    if (wanted.count(slotID)) return slotID;
  return hoveredSlotID_.get();
}

// isWindowDetailsOpen() rests on this answer, so the fallback matters: with W2 selected and only
// W1 holding an entry, W1's slot is returned and a sheet still counts as open.
std::optional<UUID> WorkspaceSettingsRouter::openWindowDetailsSlotID() const {
  const auto& entries = windowDetailsSlotIDs_.get();
  if (const auto& selected = selectedWorkspaceID_.get()) {
    auto it = entries.find(*selected);
    if (it != entries.end()) return it->second;
  }
  if (entries.empty()) return std::nullopt;
  return entries.begin()->second;
}

// The request is cleared on success, so a second call for the same slot answers false until a new
// reveal().
bool WorkspaceSettingsRouter::takeFocus(const UUID& slotID) {
  if (focusedSlotID_.peek() != slotID) return false;
  focusedSlotID_.set(std::nullopt);
  return true;
}

void WorkspaceSettingsRouter::markAdded(const std::vector<UUID>& slotIDs, const ActionID& workspaceID) {
  // The added set carries no workspace id and belongs to the selected one, so marks for another
  // workspace are ignored. Call this after select(), which empties the set on a change of
  // workspace.
  if (selectedWorkspaceID_.peek() != workspaceID) return;
  addedSlotIDs_.edit([&](std::set<UUID>& added) { added.insert(slotIDs.begin(), slotIDs.end()); });
}

bool WorkspaceSettingsRouter::isShownByPane(const Notice& notice) {
  return !notice.host || notice.host->kind == WorkspaceDialogHost::Kind::pane;
}

bool WorkspaceSettingsRouter::isShownByWindow(const Notice& notice, const ActionID& workspaceID,
                                              const std::optional<ActionID>& keyWorkspaceID) {
  // With no key workspace window the optional is empty and equals no id, so a notice without a
  // host is then left to the pane.
  if (!notice.host) return keyWorkspaceID == workspaceID;
  return notice.host->kind == WorkspaceDialogHost::Kind::window && notice.host->workspaceID == workspaceID;
}

std::optional<WorkspaceSettingsRouter::Notice> WorkspaceSettingsRouter::takeNoticeForPane() {
  const auto notice = pendingNotice_.peek();
  // A notice meant for a window stays pending here, so that window can still take it.
  if (!notice || !isShownByPane(*notice)) return std::nullopt;
  pendingNotice_.set(std::nullopt);
  return notice;
}

std::optional<WorkspaceSettingsRouter::Notice> WorkspaceSettingsRouter::takeNoticeForWindow(const ActionID& workspaceID) {
  const auto notice = pendingNotice_.peek();
  // Without a presenter there is no key workspace, so a window can take only notices addressed to
  // it by host.
  const std::optional<ActionID> key = detailPresenter_ ? detailPresenter_->keyWorkspaceID() : std::nullopt;
  if (!notice || !isShownByWindow(*notice, workspaceID, key)) return std::nullopt;
  pendingNotice_.set(std::nullopt);
  return notice;
}

}  // namespace quillmere
