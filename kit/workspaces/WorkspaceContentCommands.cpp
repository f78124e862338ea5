// The runner's commands that rewrite a stored workspace from the current windows: Update Positions and Add
// Current Windows, the update of one window's slot, and the replacement by a new capture. Each reads the
// windows afresh, looks the workspace up after the read, writes at most once and records the change.
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceContentRewrites.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "kit/workspaces/WorkspaceMovedWindows.h"
#include "kit/workspaces/WorkspaceSession.h"

namespace quillmere {

namespace {

// A workspace without a recorded topology counts as 0 displays, so its first topology also
// registers as growth in finishPositionUpdate().
std::size_t displayCount(const WorkspaceContent& content) {
  return content.displayTopology ? content.displayTopology->displays.size() : 0;
}

// The change as the library now stores it (the computed content when the workspace has gone meanwhile).
WorkspacePositionsChange recordedChange(const StoredWorkspace& stored, const WorkspaceContent& written, WorkspaceContentEditKind kind) {
  // Read back because validUndoableOperation() compares this content with the stored one for
  // equality. If the library stored it in a slightly different form, the computed content would
  // never match and the undo would be lost.
  const auto reread = WorkspaceLibrary::storedWorkspaceSnapshot(stored.id);
  return WorkspacePositionsChange{stored.id, stored.name, stored.content, reread ? reread->content : written, kind};
}

}  // namespace

// Gives nullopt when the windows could not be read, the workspace is gone or the write failed. A
// run that finds nothing to change still answers its counts.
platform::Task<std::optional<WorkspaceUpdateResult>> WorkspaceCommandRunner::updateWorkspace(std::string workspaceID,
                                                                                           WorkspaceContentEditKind kind) {
  const auto inventory = co_await readCurrentInventory();
  if (!inventory) co_return std::nullopt;
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID);
  if (!stored) co_return std::nullopt;
  auto [content, result] = kind.kind == WorkspaceContentEditKind::Case::addCurrentWindows
                               ? addingCurrentWindows(stored->content, *inventory)
                               : updatingPositions(stored->content, *inventory);
  // Equal content is neither written nor recorded, so an update without effect does not push out
  // the operation the user could still undo.
  if (content == stored->content) co_return result;
  if (!WorkspaceLibrary::write(content, stored->id)) co_return std::nullopt;
  session().setLastUndoable(WorkspaceUndoableOperation::positions(recordedChange(*stored, content, kind)));
  co_return result;
}

// Finds the slot that the planner gives to the front window, then checks that the window has
// moved. The failures stay distinct, so the caller can tell a window outside the workspace from
// one already in place.
platform::Task<WorkspacePositionUpdate> WorkspaceCommandRunner::updateFrontWindowPosition(std::string workspaceID) {
  const auto inventory = co_await readCurrentInventory();
  if (!inventory) co_return WorkspacePositionUpdate::failed();
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID);
  if (!stored) co_return WorkspacePositionUpdate::failed();
  const auto front = inventory->frontmostVisibleWindow();
  if (!front) co_return WorkspacePositionUpdate::noWindow();
  const std::string name = windowLabel(*front);
  const auto assignments = windowAssignments(stored->content, inventory->visibleWindows(), *inventory);
  std::optional<UUID> slotID;
  // The assignment is keyed by slot, so the search runs backwards, from the window's snapshot id
  // to the slot that holds it.
  for (const auto& slot : stored->content.slots) {
    const auto it = assignments.bySlot.find(slot.id);
    if (it != assignments.bySlot.end() && it->second.snapshotID == front->snapshotID) {
      slotID = slot.id;
      break;
    }
  }
  if (!slotID) co_return WorkspacePositionUpdate::notInWorkspace(name);
  if (!WorkspaceMovedWindows::movedSlotIDs(stored->content, *inventory).count(*slotID))
    co_return WorkspacePositionUpdate::alreadyInPlace(name);
  co_return finishPositionUpdate(*stored, *front, *inventory);
}

// Starts from the slot rather than the window. A slot id that the workspace does not contain ends
// as noWindow, just like a slot without a matching window.
platform::Task<WorkspacePositionUpdate> WorkspaceCommandRunner::updateSlotPosition(std::string workspaceID, UUID slotID) {
  const auto inventory = co_await readCurrentInventory();
  if (!inventory) co_return WorkspacePositionUpdate::failed();
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID);
  if (!stored) co_return WorkspacePositionUpdate::failed();
  const auto window = assignedWindow(stored->content, slotID, *inventory);
  if (!window) co_return WorkspacePositionUpdate::noWindow();
  if (!WorkspaceMovedWindows::movedSlotIDs(stored->content, *inventory).count(slotID))
    co_return WorkspacePositionUpdate::alreadyInPlace(windowLabel(*window));
  co_return finishPositionUpdate(*stored, *window, *inventory);
}

// The shared last step of both single-window updates: compute, compare, write, record. It does not
// suspend, so the stored workspace and inventory its callers pass in are still the ones they
// checked.
WorkspacePositionUpdate WorkspaceCommandRunner::finishPositionUpdate(const StoredWorkspace& stored, const WorkspaceWindowSnapshot& window,
                                                                     const WorkspaceWindowInventory& inventory) {
  const std::string name = windowLabel(window);
  const auto content = updatingPosition(stored.content, window, inventory);
  // updatingPosition() also gives nullopt when the window lies on no known screen, so that case is
  // reported as notInWorkspace too.
  if (!content) return WorkspacePositionUpdate::notInWorkspace(name);
  if (*content == stored.content) return WorkspacePositionUpdate::updated(name, false);
  if (!WorkspaceLibrary::write(*content, stored.id)) return WorkspacePositionUpdate::failed();
  session().setLastUndoable(
      WorkspaceUndoableOperation::positions(recordedChange(stored, *content, WorkspaceContentEditKind::updatePositions())));
  // The flag says whether the update had to add a display: going from 1 recorded display to 2
  // gives true, while refreshing an existing one gives false.
  return WorkspacePositionUpdate::updated(name, displayCount(*content) > displayCount(stored.content));
}

// Writes nothing. It is not a difference: a window present in both the workspace and the new
// capture is named among the removed and counted among the added. An empty capture is shown as 0
// added, although replaceWithCurrentWindows() would then decline.
platform::Task<std::optional<WorkspaceReplacePreview>> WorkspaceCommandRunner::replacePreview(std::string workspaceID) {
  const auto inventory = co_await readCurrentInventory();
  if (!inventory) co_return std::nullopt;
  const WorkspaceCapture capture(*inventory, WorkspaceCaptureScope::allApps());
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID);
  if (!stored) co_return std::nullopt;
  co_return WorkspaceReplacePreview{slotDisplayNames(stored->content), static_cast<std::int64_t>(capture.content.slots.size())};
}

platform::Task<std::optional<WorkspaceUpdateResult>> WorkspaceCommandRunner::replaceWithCurrentWindows(std::string workspaceID) {
  const auto inventory = co_await readCurrentInventory();
  if (!inventory) co_return std::nullopt;
  const WorkspaceCapture capture(*inventory, WorkspaceCaptureScope::allApps());
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID);
  if (!stored) co_return std::nullopt;
  // A workspace is never emptied this way.
  if (capture.content.slots.empty()) co_return std::nullopt;
  // Starts from a copy, so whatever else the content holds survives. Slots and topology have to be
  // replaced together, because a slot's display index points into the topology's list.
  WorkspaceContent content = stored->content;
  content.slots = capture.content.slots;
  content.displayTopology = capture.content.displayTopology;
  if (!WorkspaceLibrary::write(content, stored->id)) co_return std::nullopt;
  session().setLastUndoable(WorkspaceUndoableOperation::positions(recordedChange(*stored, content, WorkspaceContentEditKind::replaceAll())));
  WorkspaceUpdateResult result;
  // Counts the whole exchange: 5 stored slots replaced by 3 captured ones give 3 added and 5
  // removed, even if some windows are the same.
  result.addedSlotCount = static_cast<std::int64_t>(capture.content.slots.size());
  result.removedSlotCount = static_cast<std::int64_t>(stored->content.slots.size());
  co_return result;
}

}  // namespace quillmere
