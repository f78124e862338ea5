/*
 * Works out by arithmetic alone where a popover goes, keeping no state. placePopover picks the
 * side of the anchor, lays the body beyond it, then shifts body and arrow tip to suit the screen.
 * Its result can be moved to other coordinates before popoverArrow turns it into a triangle, as
 * long as side, frame and tip stay in agreement. Anchor and screen must share one coordinate
 * system, with y growing downward.
 */
#include "platform/ui/PopoverPlacement.h"

#include <algorithm>


namespace quillmere::platform::ui {

namespace {

Edge opposite(Edge e) {
  switch (e) {
    case Edge::top: return Edge::bottom;
    case Edge::bottom: return Edge::top;
    case Edge::leading: return Edge::trailing;
    case Edge::trailing: return Edge::leading;
  }
  return Edge::bottom;
}

// The room beyond an edge of the anchor, on the screen.
double roomBeyond(Edge e, const Rect& anchor, const Rect& screen) {
  switch (e) {
    // Negative when the anchor's edge lies past the screen's, so such a side loses to one with
    // real room.
    case Edge::top: return anchor.minY() - screen.minY();
    case Edge::bottom: return screen.maxY() - anchor.maxY();
    case Edge::leading: return anchor.minX() - screen.minX();
    case Edge::trailing: return screen.maxX() - anchor.maxX();
  }
  return 0;
}

// Keeps [start, start + length) inside [low, high) where it fits; a longer one starts at `low`.
double within(double start, double length, double low, double high) {
  // Also keeps std::clamp from getting an upper bound below its lower one, which is undefined: a
  // length of 300 in [0, 200) would give the bounds 0 and -100.
  if (length >= high - low) return low;
  return std::clamp(start, low, high - length);
}

}  // namespace

PopoverPlacement placePopover(const Rect& anchor, Size content, Edge arrowEdge, const std::optional<Rect>& screen) {
  const bool vertical = arrowEdge == Edge::top || arrowEdge == Edge::bottom;
  const double need = kPopoverArrowLength + (vertical ? content.height : content.width);
  Edge side = arrowEdge;
  // Flips only for strictly more room, so a tie keeps the side asked for. With a need of 128, 50
  // above and 400 below flips top to bottom; 50 above and 40 below stays on top, though neither
  // fits.
  if (screen && roomBeyond(side, anchor, *screen) < need && roomBeyond(opposite(side), anchor, *screen) > roomBeyond(side, anchor, *screen))
    side = opposite(side);
  PopoverPlacement out;
  out.side = side;
  Rect body;
  switch (side) {
    case Edge::top:
      body = Rect{anchor.midX() - content.width / 2, anchor.minY() - kPopoverArrowLength - content.height, content.width, content.height};
      out.arrowTip = {anchor.midX(), anchor.minY()};
      break;
    case Edge::bottom:
      body = Rect{anchor.midX() - content.width / 2, anchor.maxY() + kPopoverArrowLength, content.width, content.height};
      out.arrowTip = {anchor.midX(), anchor.maxY()};
      break;
    case Edge::leading:
      body = Rect{anchor.minX() - kPopoverArrowLength - content.width, anchor.midY() - content.height / 2, content.width, content.height};
      out.arrowTip = {anchor.minX(), anchor.midY()};
      break;
    case Edge::trailing:
      body = Rect{anchor.maxX() + kPopoverArrowLength, anchor.midY() - content.height / 2, content.width, content.height};
      out.arrowTip = {anchor.maxX(), anchor.midY()};
      break;
  }
  if (screen) {
    // Along the anchor the body moves to stay whole; across it, it stays whole where the room allows.
    const double x = within(body.minX(), body.width(), screen->minX(), screen->maxX());
    const double y = within(body.minY(), body.height(), screen->minY(), screen->maxY());
    // Just the coordinate along the anchor is used; a shift across it would change the gap that
    // the arrow spans.
    if (vertical) body = Rect{x, body.minY(), body.width(), body.height()};
    else body = Rect{body.minX(), y, body.width(), body.height()};
    // The arrow stays on the body, clear of its rounded corners.
    const double inset = kPopoverCornerRadius + kPopoverArrowWidth / 2;
    // The inset is 8 + 9 = 17, so a body of 34 or less has no valid range and keeps its tip. For a
    // body from 0 to 200, a tip at 10 moves to 17.
    if (vertical && body.width() > 2 * inset) out.arrowTip.x = std::clamp(out.arrowTip.x, body.minX() + inset, body.maxX() - inset);
    if (!vertical && body.height() > 2 * inset) out.arrowTip.y = std::clamp(out.arrowTip.y, body.minY() + inset, body.maxY() - inset);
  }
  out.frame = body;
  return out;
}

Path popoverArrow(const PopoverPlacement& placed) {
  Path outline;
  const Rect& r = placed.frame;
  const Point tip = placed.arrowTip;
  const double half = kPopoverArrowWidth / 2;
  switch (placed.side) {
    // The base sits on the body edge facing the anchor. With the body's top at 108 and the tip at
    // y 100, it runs at y 109, 9 to each side of the tip.
    case Edge::bottom: outline.addLines({{tip.x - half, r.minY() + 1}, tip, {tip.x + half, r.minY() + 1}}); break;
    case Edge::top: outline.addLines({{tip.x - half, r.maxY() - 1}, tip, {tip.x + half, r.maxY() - 1}}); break;
    case Edge::trailing: outline.addLines({{r.minX() + 1, tip.y - half}, tip, {r.minX() + 1, tip.y + half}}); break;
    case Edge::leading: outline.addLines({{r.maxX() - 1, tip.y - half}, tip, {r.maxX() - 1, tip.y + half}}); break;
  }
  outline.closeSubpath();
  return outline;
}

}  // namespace quillmere::platform::ui
