// Shape: a value that makes a path for a rectangle: rectangles, rounded rectangles (continuous or
// circular corners, per-corner radii), circles, capsules, ellipses and custom paths, with the insettable
// and trim operations. Shapes are values: two built from the same parameters compare equal; a custom
// shape equals its copies (or another with the same non-empty key).
//
//   Shape::roundedRectangle(10).inset(2).path(Rect{0, 0, 100, 60})
//   Shape::custom([](Rect r) { Path p; p.addArc(...); return p; }, "ring")
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Path.h"

namespace quillmere::platform::ui {

class Shape {
 public:
  enum class Kind : uint8_t { rectangle, roundedRectangle, unevenRoundedRectangle, circle, capsule, ellipse, custom };
  using PathFunction = std::function<Path(const Rect&)>;

  // A rectangle.
  Shape() = default;
  static Shape rectangle() { return {}; }
  static Shape roundedRectangle(double cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::continuous);
  static Shape roundedRectangle(Size cornerSize, RoundedCornerStyle style = RoundedCornerStyle::continuous);
  static Shape unevenRoundedRectangle(RectangleCornerRadii radii,
                                      RoundedCornerStyle style = RoundedCornerStyle::continuous);
  // The largest circle centred in the rectangle.
  static Shape circle();
  // A rounded rectangle whose corner radius is half its shorter side.
  static Shape capsule(RoundedCornerStyle style = RoundedCornerStyle::circular);
  static Shape ellipse();
  static Shape custom(PathFunction makePath, std::string key = {});

  // The outline in `rect`.
  Path path(const Rect& rect) const;
  // Rectangles that lie wholly inside the outline in `rect` (none where that is not simply known: custom,
  // transformed or trimmed shapes). A clip to the shape leaves drawing inside one of them untouched.
  std::vector<Rect> interiorRects(const Rect& rect) const;
  // The shape drawn in the rectangle inset by `amount` on every side (negative grows it); insets add up.
  Shape inset(double amount) const;
  // Only the part from `from` to `to` of the outline's length.
  Shape trim(double from, double to) const;

  Kind kind() const { return kind_; }
  double cornerRadius() const { return radii_.topLeading; }
  const RectangleCornerRadii& cornerRadii() const { return radii_; }
  double insetAmount() const { return inset_; }

  friend bool operator==(const Shape& a, const Shape& b);

 private:
  Shape kindAs(Kind k) const;
  Kind kind_{Kind::rectangle};
  RectangleCornerRadii radii_{};
  RoundedCornerStyle style_{RoundedCornerStyle::continuous};
  double inset_{0};
  double trimFrom_{0};
  double trimTo_{1};
  AffineTransform transform_{};
  std::shared_ptr<const PathFunction> custom_;
  std::string key_;
};

}  // namespace quillmere::platform::ui
