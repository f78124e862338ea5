// Content rewrites from the live windows: Update Positions (every moved slot takes its window's place),
// the update of one window's slot, Add Current Windows (every visible window no slot takes becomes a slot)
// and the slot names of the replace preview. Slots are matched to windows by the planner, as a restore
// matches them; screens the workspace never saw are added to, or refresh, its saved displays. Pure.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/vocabulary/WorkspaceCommandResults.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/vocabulary/WorkspaceUndoModel.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"

namespace quillmere {

// The window the planner gives each slot that gets one, and their snapshot ids.
struct WorkspaceWindowAssignments {
  std::map<UUID, WorkspaceWindowSnapshot> bySlot;
  std::set<std::int64_t> snapshotIDs;
};

WorkspaceWindowAssignments windowAssignments(const WorkspaceContent& content, const std::vector<WorkspaceWindowSnapshot>& windows,
                                             const WorkspaceWindowInventory& inventory);
// Over the inventory's visible windows.
std::optional<WorkspaceWindowSnapshot> assignedWindow(const WorkspaceContent& content, const UUID& slotID,
                                                      const WorkspaceWindowInventory& inventory);
// The saved display index of each requested screen, growing or refreshing the content's saved displays.
std::map<std::size_t, std::int64_t> resolveDisplayIndices(WorkspaceContent& content, const std::set<std::size_t>& screenIndices,
                                                          const std::vector<WorkspaceScreenSnapshot>& screens);
// The slot takes the window's place on `screen`, recorded under `displayIndex`.
void refreshPosition(WorkspaceSlot& slot, const WorkspaceWindowSnapshot& window, const WorkspaceScreenSnapshot& screen,
                     std::int64_t displayIndex);

std::pair<WorkspaceContent, WorkspaceUpdateResult> updatingPositions(const WorkspaceContent& content, const WorkspaceWindowInventory& inventory);
// None when no slot has that window, or without screens. Does not check whether the slot moved.
std::optional<WorkspaceContent> updatingPosition(const WorkspaceContent& content, const WorkspaceWindowSnapshot& window,
                                                 const WorkspaceWindowInventory& inventory);
std::pair<WorkspaceContent, WorkspaceUpdateResult> addingCurrentWindows(const WorkspaceContent& content, const WorkspaceWindowInventory& inventory);
// One window label per slot: its application, then its title snapshot.
std::vector<std::string> slotDisplayNames(const WorkspaceContent& content);

}  // namespace quillmere
