/*
 * Plain conversions and queries over values that were already read: nothing here asks the system,
 * and the results are copies that do not depend on the inventory.
 */
#include "kit/workspaces/WorkspaceWindowInventory.h"

namespace quillmere {

DisplayTopology displayTopologyOf(const std::vector<WorkspaceScreenSnapshot>& screens) {
  DisplayTopology t;
  t.displays.reserve(screens.size());
  // Filled by position: uuid and name have the same type, so swapping them would still compile.
  for (const auto& s : screens)
    t.displays.push_back(DisplayTopology::DisplayInfo{s.frame, s.isPrimary, s.uuid, s.name, s.visibleFrame});
  return t;
}

std::vector<WorkspaceWindowSnapshot> WorkspaceWindowInventory::visibleWindows() const {
  std::vector<WorkspaceWindowSnapshot> out;
  for (const auto& w : windows)
    if (!w.isMinimized && !w.isAppHidden) out.push_back(w);
  return out;
}

std::optional<WorkspaceWindowSnapshot> WorkspaceWindowInventory::frontmostVisibleWindow() const {
  const WorkspaceWindowSnapshot* best = nullptr;
  for (const auto& w : windows) {
    if (w.isMinimized || w.isAppHidden || !w.zIndex) continue;
    // Strictly less, so with zIndex 3, 1, 1 the second window wins.
    if (!best || *w.zIndex < *best->zIndex) best = &w;
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace quillmere
