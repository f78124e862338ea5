/*
 * Builds the table of named rectangles from an action registry, turning each id's pair into a
 * Layout, and keeps one shared table without entries.
 */
#include "kit/workspaces/WorkspacePlacementLayouts.h"

#include "kit/actions/ActionRegistry.h"

namespace quillmere {

const WorkspacePlacementLayouts& WorkspacePlacementLayouts::empty() {
  static const WorkspacePlacementLayouts value;
  return value;
}

WorkspacePlacementLayouts WorkspacePlacementLayouts::from(const ActionRegistry& registry) {
  WorkspacePlacementLayouts out;
  for (auto& [id, entry] : ActionRegistry::unitRectsByActionID(registry)) out.layouts[id] = Layout{entry.first, entry.second};
  return out;
}

}  // namespace quillmere
