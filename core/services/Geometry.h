// Pure geometry on points and rectangles that every engine placing windows or drawing overlays uses. No
// coordinate space is implied: each caller says whether it holds global (top-left, y down) or AppKit
// (bottom-left, y up) values. Widths, heights and the min/mid/max values are the standardised ones.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/ui/UIGeometry.h"

namespace quillmere {

using platform::Point;
using platform::Rect;
using platform::Size;

// Euclidean distance.
double distance(Point a, Point b);
// Both coordinate differences strictly below `tolerance`.
bool isApproximatelyEqual(Point a, Point b, double tolerance);
// Mirrored inside a space of `height`: (x, height - y).
Point flipped(Point p, double height);
// Mirrored inside a space of `height`: (x, height - maxY, width, height).
Rect flipped(const Rect& r, double height);
// Origin x, origin y, width and height each differ by strictly less than `tolerance`.
bool isApproximatelyEqual(const Rect& a, const Rect& b, double tolerance);
// Moved (size kept) so that it lies inside `bounds`; a rectangle larger than the bounds ends with its
// minimum edges on the bounds' minimum edges.
Rect clamped(const Rect& r, const Rect& bounds);
// Inset by `amount` on the chosen edges only, in top-left orientation (top moves y; leading moves x);
// a negative amount grows the rectangle.
Rect inset(const Rect& r, double amount, platform::ui::Edges edges);
inline Point center(const Rect& r) { return {r.midX(), r.midY()}; }
// False when any of x, y, width and height is not finite.
bool isUsable(const Rect& r);
inline double scaled(double length, double factor) { return length * factor; }

}  // namespace quillmere
