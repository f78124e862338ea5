/*
 * Compares, mirrors, clamps and insets points and rectangles by value, with no shared state.
 */
#include "core/services/Geometry.h"

#include <cmath>

namespace quillmere {

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool isApproximatelyEqual(Point a, Point b, double tolerance) {
  return std::abs(a.x - b.x) < tolerance && std::abs(a.y - b.y) < tolerance;
}

Point flipped(Point p, double height) { return {p.x, height - p.y}; }

// The far edge becomes the new origin: in height 100, y 10 with height 20 gives 100 - 30 = 70, and
// flipping again returns 10.
Rect flipped(const Rect& r, double height) { return Rect{r.x(), height - r.maxY(), r.width(), r.height()}; }

bool isApproximatelyEqual(const Rect& a, const Rect& b, double tolerance) {
  // Negating the less-than makes a NaN difference count as unequal.
  if (!(std::abs(a.x() - b.x()) < tolerance)) return false;
  if (!(std::abs(a.y() - b.y()) < tolerance)) return false;
  if (!(std::abs(std::abs(a.width()) - std::abs(b.width())) < tolerance)) return false;
  return std::abs(std::abs(a.height()) - std::abs(b.height())) < tolerance;
}

Rect clamped(const Rect& r, const Rect& bounds) {
  double width = std::abs(r.width()), height = std::abs(r.height());
  double x = r.minX(), y = r.minY();
  // Far edges are corrected first and near edges last, so the near edge wins for an oversized
  // rectangle: width 120 in bounds 0 to 100 gives x -20, then 0.
  if (x + width > bounds.maxX()) x = bounds.maxX() - width;
  if (y + height > bounds.maxY()) y = bounds.maxY() - height;
  if (x < bounds.minX()) x = bounds.minX();
  if (y < bounds.minY()) y = bounds.minY();
  return Rect{x, y, width, height};
}

// Edges act independently and add up: 10 on leading and trailing moves x by 10 and takes 20 off
// the width.
Rect inset(const Rect& r, double amount, platform::ui::Edges edges) {
  using platform::ui::Edges;
  Rect out = r;
  if (platform::ui::contains(edges, Edges::top)) {
    out.origin.y += amount;
    out.size.height -= amount;
  }
  if (platform::ui::contains(edges, Edges::bottom)) out.size.height -= amount;
  if (platform::ui::contains(edges, Edges::leading)) {
    out.origin.x += amount;
    out.size.width -= amount;
  }
  if (platform::ui::contains(edges, Edges::trailing)) out.size.width -= amount;
  return out;
}

bool isUsable(const Rect& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

}  // namespace quillmere
