// WorkspacePlacementLayouts: the named layout rectangles a slot can refer to by its placementLayoutID,
// keyed by the layout's action id: every placement with a fixed rectangle in an action registry. Never
// stored; an empty value stands in where no layout may be matched.
#pragma once

#include <string>
#include <unordered_map>

#include "core/appearance/GridRect.h"
#include "kit/vocabulary/ActionID.h"

namespace quillmere {

class ActionRegistry;

struct WorkspacePlacementLayouts {
  struct Layout {
    std::string name;
    NormalizedRect rect;  // fractions of a screen's visible frame
    friend bool operator==(const Layout&, const Layout&) = default;
  };

  std::unordered_map<ActionID, Layout> layouts;

  // The process-wide value without layouts.
  static const WorkspacePlacementLayouts& empty();
  // The presets with a unit rectangle and the custom layouts of `registry`.
  static WorkspacePlacementLayouts from(const ActionRegistry& registry);

  const Layout* layout(const ActionID& id) const {
    auto it = layouts.find(id);
    return it == layouts.end() ? nullptr : &it->second;
  }

  friend bool operator==(const WorkspacePlacementLayouts&, const WorkspacePlacementLayouts&) = default;
};

}  // namespace quillmere
