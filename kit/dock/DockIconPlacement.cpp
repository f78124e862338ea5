/*
 * Pure arithmetic without stored state: besideIcon picks an origin from the Dock's side and the
 * icon or label edge, and insideDisplay clamps that origin to a display.
 */
#include "kit/dock/DockIconPlacement.h"

#include <algorithm>

namespace quillmere {

using platform::Point;
using platform::Rect;
using platform::Size;

Point DockIconPlacement::besideIcon(Size size, DockOrientation orientation, const Rect& icon,
                                    const std::optional<Rect>& label) {
  const double w = size.width, h = size.height;
  switch (orientation) {
    case DockOrientation::left:
      return {label ? label->maxX() + kLabelGap : icon.maxX() + kIconGap, icon.midY() - h / 2};
    case DockOrientation::right:
      return {(label ? label->minX() - kLabelGap : icon.minX() - kIconGap) - w, icon.midY() - h / 2};
    case DockOrientation::bottom:
    default:
      return {icon.midX() - w / 2, (label ? label->minY() - kLabelGap : icon.minY() - kIconGap) - h};
  }
}

Rect DockIconPlacement::insideDisplay(Point origin, Size size, const Rect& d) {
  // The max comes last, so a panel too wide for its display keeps its left edge: for a display
  // from 0 to 500 and a width of 600, min gives at most -108 and max lifts it to 8.
  const double x = std::max(d.minX() + kDisplayMargin, std::min(origin.x, d.maxX() - kDisplayMargin - size.width));
  const double y = std::max(d.minY() + kDisplayMargin, std::min(origin.y, d.maxY() - kDisplayMargin - size.height));
  return Rect{x, y, size.width, size.height};
}

}  // namespace quillmere
