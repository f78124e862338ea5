// The runner's edits of stored workspaces that touch no window: removing slots (one, or a desktop's), re-
// placing one slot, applying recorded slot edits, taking back a content change, and creating an empty
// workspace or a copy. Each looks the workspace up afresh and writes at most once.
#include <cmath>

#include "core/backends/WindowControlBackend.h"
#include "core/services/Logger.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/vocabulary/Trimmed.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "kit/workspaces/WorkspaceSpacesService.h"

namespace quillmere {

// Returns nothing if the workspace is missing, removingSlots yields no content, or the write
// fails; the session's undoable operation is replaced only after a successful write. The ordinal
// does not select slots, it just labels the edit.
std::optional<WorkspaceUpdateResult> WorkspaceCommandRunner::removeSlots(const std::string& workspaceID, const std::set<UUID>& slotIDs,
                                                                         std::int64_t ordinal) {
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID);
  if (!stored) return std::nullopt;
  const auto content = removingSlots(stored->content, slotIDs);
  if (!content) return std::nullopt;
  if (!WorkspaceLibrary::write(*content, workspaceID)) return std::nullopt;
  // Read back because revert compares the stored content with `after` for equality, so `after`
  // should be what the library now returns. If the reread fails, the content that was written
  // stands in.
  const auto reread = WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID);
  WorkspacePositionsChange change{stored->id, stored->name, stored->content, reread ? reread->content : *content,
                                  WorkspaceContentEditKind::removeDesktopWindows(ordinal)};
  // The session gets its copy before the change is moved into the result below; the other way
  // round it would store a moved-from value.
  session().setLastUndoable(WorkspaceUndoableOperation::positions(change));
  WorkspaceUpdateResult result;
  // Counted from the contents, not from slotIDs: going from 8 slots to 5 reports 3.
  result.removedSlotCount = static_cast<std::int64_t>(stored->content.slots.size() - content->slots.size());
  result.change = std::move(change);
  return result;
}

// Restores `before` as long as the workspace still holds exactly `after`. A missing workspace or a
// failed write gives false.
bool WorkspaceCommandRunner::revert(const WorkspacePositionsChange& change) {
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(change.workspaceID);
  if (!stored) return false;
  // Already back at the old content counts as success and needs no write.
  if (stored->content == change.before) return true;
  // The content was changed again since, and writing `before` would discard that later edit.
  if (!(stored->content == change.after)) return false;
  if (!WorkspaceLibrary::write(change.before, change.workspaceID)) return false;
  // Cleared only if the session still offers this very change, so a newer undoable operation
  // survives.
  if (session().lastUndoable().peek() == WorkspaceUndoableOperation::positions(change)) session().setLastUndoable(std::nullopt);
  return true;
}

// Gives one slot a new frame, as fractions of its display, and optionally another display. Unlike
// removeSlots it leaves the session's undoable operation alone and returns a record with both
// placements to the caller.
std::optional<WorkspaceSlotEditRecord> WorkspaceCommandRunner::placeSlot(const std::string& workspaceID, const UUID& slotID,
                                                                         std::optional<std::int64_t> displayIndex,
                                                                         std::optional<WorkspaceDesktop> desktop,
                                                                         const NormalizedRect& frame) {
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID);
  if (!stored) return std::nullopt;
  auto& slots = stored->content.slots;
  const auto it = std::find_if(slots.begin(), slots.end(), [&](const WorkspaceSlot& s) { return s.id == slotID; });
  if (it == slots.end()) return std::nullopt;
  const bool movesDisplay = displayIndex && *displayIndex != it->displayIndex;
  std::optional<WorkspaceDesktop> target = it->desktop;
  // The desktop argument counts only when the display changes; without one, the target display's
  // current desktop is used. A slot that stays on its display keeps its desktop.
  if (movesDisplay) target = desktop ? desktop : currentDesktop(*displayIndex, stored->content);
  // A full-screen slot is never re-placed.
  if (it->isFullScreen.value_or(false)) return std::nullopt;
  // Clamped to the unit square; nothing without area is placed.
  const double x0 = std::max(frame.x, 0.0), y0 = std::max(frame.y, 0.0);
  // The far edges are clamped, not the size: x 0.8 with width 0.4 ends at 1.0 and is stored with
  // width 0.2.
  const double x1 = std::min(frame.x + frame.width, 1.0), y1 = std::min(frame.y + frame.height, 1.0);
  // A NaN in the frame survives the clamping, because max and min return their first argument when
  // a comparison with NaN is false, so it has to be caught here.
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || x1 - x0 <= 0 || y1 - y0 <= 0)
    return std::nullopt;
  if (displayIndex && !isValidDisplayIndex(stored->content, *displayIndex)) return std::nullopt;
  // Edits go to a copy. The snapshot stays untouched, so `it` remains valid and still shows the
  // old placement for the record.
  WorkspaceContent content = stored->content;
  WorkspaceSlot& slot = content.slots[static_cast<std::size_t>(it - slots.begin())];
  slot.frameFraction = NormalizedRect{x0, y0, x1 - x0, y1 - y0};
  // The recorded frame and the layout id go with the former place and are not kept beside the new
  // fraction.
  slot.recordedFrame.reset();
  slot.placementLayoutID.reset();
  if (movesDisplay) {
    slot.displayIndex = *displayIndex;
    slot.desktop = target;
  }
  // A placement that changes nothing is neither written nor recorded.
  if (content == stored->content) return std::nullopt;
  if (!WorkspaceLibrary::write(content, workspaceID)) return std::nullopt;
  // The edit to the new placement comes first, the one back to the old placement second.
  return WorkspaceSlotEditRecord{slotID, WorkspaceSlotEdit::place(slotID, WorkspaceSlotPlacement::of(slot)),
                                 WorkspaceSlotEdit::place(slotID, WorkspaceSlotPlacement::of(*it))};
}

std::optional<WorkspaceSlotEditRecord> WorkspaceCommandRunner::removeSlot(const std::string& workspaceID, const UUID& slotID) {
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID);
  if (!stored) return std::nullopt;
  // Built from the content before the removal, while the slot can still be found there.
  auto record = removeRecord(stored->content, slotID);
  const auto content = removingSlot(stored->content, slotID);
  if (!record || !content) return std::nullopt;
  if (!WorkspaceLibrary::write(*content, workspaceID)) return std::nullopt;
  return record;
}

// All edits are applied to one copy and written together. False means a missing workspace, edits
// without effect, or a failed write.
bool WorkspaceCommandRunner::applySlotEdits(const std::string& workspaceID, const std::vector<WorkspaceSlotEdit>& edits) {
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID);
  if (!stored) return false;
  const WorkspaceContent content = applying(stored->content, edits);
  if (content == stored->content) return false;
  return WorkspaceLibrary::write(content, workspaceID);
}

std::optional<std::string> WorkspaceCommandRunner::createEmptyWorkspace(std::optional<std::string> name) {
  std::string chosen = trimmed(name.value_or(""));
  // A missing name and one that is blank after trimming both get an untitled name chosen against
  // the saved names.
  if (chosen.empty()) chosen = WorkspaceLibrary::untitledWorkspaceName(WorkspaceLibrary::savedWorkspaceNames());
  WorkspaceContent content;
  const auto screens = WorkspaceScreenSnapshot::currentScreens();
  // Without any screen the topology keeps its default instead of describing an empty set.
  if (!screens.empty()) content.displayTopology = displayTopologyOf(screens);
  content.launchMissingApps = true;
  // Creation reports failure by throwing; it is logged and turned into an empty result, so callers
  // need no handler for standard exceptions.
  try {
    return LibraryServices::createWorkspace(chosen, content).rawValue();
  } catch (const std::exception& error) {
    Logger::error(std::string("[Workspace] createWorkspace (empty) failed: ") + error.what());
    return std::nullopt;
  }
}

std::optional<std::string> WorkspaceCommandRunner::duplicate(const std::string& workspaceID) {
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID);
  if (!stored) return std::nullopt;
  WorkspaceContent content = stored->content;
  // Fresh ids keep the copy's slots distinct from the source's, since slot edits find their slot
  // by id.
  for (auto& slot : content.slots) slot.id = UUID::random();
  // The copy has the same topology as its source, so automatic applying and triggers are dropped;
  // otherwise both could respond to the same event.
  content.autoApplyOnTopologyMatch = false;
  content.triggers.reset();
  try {
    return LibraryServices::createWorkspace(
               WorkspaceLibrary::duplicateWorkspaceName(stored->name, WorkspaceLibrary::savedWorkspaceNames()), content)
        .rawValue();
  } catch (const std::exception& error) {
    Logger::error("[Workspace] duplicate of " + workspaceID + " failed: " + error.what());
    return std::nullopt;
  }
}

std::optional<WorkspaceDesktop> WorkspaceCommandRunner::currentDesktop(std::int64_t displayIndex, const WorkspaceContent& content) const {
  const auto screens = WorkspaceScreenSnapshot::currentScreens();
  std::optional<WorkspaceSpacesLayout> layout;
  // With the System Events backend the layout is not queried and stays empty, and the desktop is
  // worked out without it.
  if (!WindowControlBackend::isSystemEvents()) layout = WorkspaceSpaces::currentLayout(screens);
  // The qualification is needed: inside the class the plain name finds this member, which hides
  // the free function.
  return quillmere::currentDesktop(content, displayIndex, screens, layout);
}

}  // namespace quillmere
