// The names of the built-in placements and of the other fixed action families, and the list of every
// fixed action id they make (the ids that carry no item id or grid rectangle). The placements' geometry,
// titles and coding belong to the execution engine and are not here.
#pragma once

#include <string>
#include <vector>

#include "kit/execution/ActionID.h"

namespace quillmere {

// The 64 preset names in their fixed order ("fill", "almostMaximize", "center", ...).
const std::vector<std::string>& presetLayoutNames();
// The nine move positions: top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight, center.
const std::vector<std::string>& movePositionNames();
// The eight screen directions: left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight.
const std::vector<std::string>& screenDirectionNames();
// The 108 fixed ids: presets, move positions, nudges, the macOS centre, resize steps, window control,
// screen moves, restore, focus and quick actions, in that order.
const std::vector<ActionID>& fixedActionIDs();

}  // namespace quillmere
