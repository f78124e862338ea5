// The geometry values of the view layer beyond platform Point/Size/Rect: unit points (anchors as
// fractions of a rectangle), edge insets, angles and affine transforms. View coordinates are y-down,
// origin at the top-left, in points.
#pragma once

#include <cmath>
#include <numbers>
#include <ostream>

#include "platform/foundation/Geometry.h"

namespace quillmere::platform::ui {

using platform::Point;
using platform::Rect;
using platform::Size;

// A point in a rectangle as fractions of its width and height (0, 0 is the top-leading corner).
struct UnitPoint {
  double x{0.5};
  double y{0.5};

  static constexpr UnitPoint zero() { return {0, 0}; }
  static constexpr UnitPoint center() { return {0.5, 0.5}; }
  static constexpr UnitPoint leading() { return {0, 0.5}; }
  static constexpr UnitPoint trailing() { return {1, 0.5}; }
  static constexpr UnitPoint top() { return {0.5, 0}; }
  static constexpr UnitPoint bottom() { return {0.5, 1}; }
  static constexpr UnitPoint topLeading() { return {0, 0}; }
  static constexpr UnitPoint topTrailing() { return {1, 0}; }
  static constexpr UnitPoint bottomLeading() { return {0, 1}; }
  static constexpr UnitPoint bottomTrailing() { return {1, 1}; }

  Point in(const Rect& r) const { return {r.minX() + x * r.width(), r.minY() + y * r.height()}; }
  friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

struct EdgeInsets {
  double top{0};
  double leading{0};
  double bottom{0};
  double trailing{0};

  constexpr EdgeInsets() = default;
  constexpr EdgeInsets(double t, double l, double b, double r) : top(t), leading(l), bottom(b), trailing(r) {}
  static constexpr EdgeInsets all(double v) { return {v, v, v, v}; }
  double horizontal() const { return leading + trailing; }
  double vertical() const { return top + bottom; }
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// Edge sets, as a bit mask.
enum class Edges : unsigned {
  none = 0,
  top = 1,
  leading = 2,
  bottom = 4,
  trailing = 8,
  horizontal = 2 | 8,
  vertical = 1 | 4,
  all = 15,
};
constexpr Edges operator|(Edges a, Edges b) { return Edges(unsigned(a) | unsigned(b)); }
constexpr bool contains(Edges set, Edges e) { return (unsigned(set) & unsigned(e)) == unsigned(e); }

struct Angle {
  double radians{0};
  static constexpr Angle degrees(double d) { return {d * std::numbers::pi / 180.0}; }
  static constexpr Angle fromRadians(double r) { return {r}; }
  friend bool operator==(const Angle&, const Angle&) = default;
};

// x' = a x + c y + tx, y' = b x + d y + ty (Core Graphics' convention).
struct AffineTransform {
  double a{1}, b{0}, c{0}, d{1}, tx{0}, ty{0};

  static constexpr AffineTransform identity() { return {}; }
  static constexpr AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static constexpr AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(double radians) {
    const double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
  }
  // Applies `this` first, then `then`.
  constexpr AffineTransform concatenating(const AffineTransform& t) const {
    return {a * t.a + b * t.c,       a * t.b + b * t.d,       c * t.a + d * t.c,
            c * t.b + d * t.d,       tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
  }
  AffineTransform inverted() const {
    const double det = a * d - b * c;
    if (det == 0) return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  constexpr Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The bounding box of the transformed rectangle.
  Rect apply(const Rect& r) const {
    const Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                        apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const auto& q : p) {
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
  constexpr bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const EdgeInsets& e) {
  return os << "insets(" << e.top << ", " << e.leading << ", " << e.bottom << ", " << e.trailing << ')';
}

}  // namespace quillmere::platform::ui
