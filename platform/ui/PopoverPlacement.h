// Where a popover shows: beyond the edge of its anchor that its arrow edge names, flipped to the opposite
// edge when that side of the anchor lacks room on the screen, and moved along the anchor to stay whole
// on the screen (a popover is a window of its own, cut only by its screen). Main thread.
#pragma once

#include <optional>

#include "platform/ui/Input.h"
#include "platform/ui/Path.h"
#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui {

struct PopoverPlacement {
  Rect frame;        // the body, in the owner host's coordinates
  Edge side;         // the anchor's edge the body lies beyond
  Point arrowTip;    // on the anchor's edge, in the owner host's coordinates
};

// The arrow: as long as the gap between anchor and body, and twice as wide at its base.
inline constexpr double kPopoverArrowLength = 8;
inline constexpr double kPopoverArrowWidth = 18;
inline constexpr double kPopoverCornerRadius = 8;

// `screen`: the room the popover has, in the same coordinates as `anchor`; none: no limit.
PopoverPlacement placePopover(const Rect& anchor, Size content, Edge arrowEdge, const std::optional<Rect>& screen);
// The arrow from the body's edge to the anchor, its base a point into the body so that no seam shows.
Path popoverArrow(const PopoverPlacement& placed);

}  // namespace quillmere::platform::ui
