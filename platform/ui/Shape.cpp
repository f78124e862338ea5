/*
 * Builds shape values and turns them into outlines on demand. The factories only record a kind and
 * its parameters; geometry comes about in path(), which insets the rectangle, draws the kind, then
 * transforms and finally trims. interiorRects() answers for the same outline without building it,
 * so a change to how path() treats insets or corners must be matched there. The modifiers work on
 * copies and leave the original as it was.
 */
#include "platform/ui/Shape.h"

#include <algorithm>

namespace quillmere::platform::ui {

Shape Shape::roundedRectangle(double cornerRadius, RoundedCornerStyle style) {
  // Going through the uneven form gives the radii the same clamping. The kind is then renamed, and
  // since equality compares kinds, an uneven shape with four equal radii does not equal this one.
  return unevenRoundedRectangle({cornerRadius, cornerRadius, cornerRadius, cornerRadius}, style).kindAs(Kind::roundedRectangle);
}

Shape Shape::roundedRectangle(Size cornerSize, RoundedCornerStyle style) {
  // Corners are kept circular, so the smaller side counts: a corner size of 12 by 8 gives radius
  // 8.
  return roundedRectangle(std::min(cornerSize.width, cornerSize.height), style);
}

Shape Shape::unevenRoundedRectangle(RectangleCornerRadii radii, RoundedCornerStyle style) {
  Shape s;
  s.kind_ = Kind::unevenRoundedRectangle;
  auto pos = [](double v) { return std::max(0.0, v); };
  s.radii_ = {pos(radii.topLeading), pos(radii.bottomLeading), pos(radii.bottomTrailing), pos(radii.topTrailing)};
  s.style_ = style;
  return s;
}

Shape Shape::circle() {
  Shape s;
  s.kind_ = Kind::circle;
  return s;
}

Shape Shape::capsule(RoundedCornerStyle style) {
  Shape s;
  s.kind_ = Kind::capsule;
  s.style_ = style;
  return s;
}

Shape Shape::ellipse() {
  Shape s;
  s.kind_ = Kind::ellipse;
  return s;
}

Shape Shape::custom(PathFunction makePath, std::string key) {
  Shape s;
  s.kind_ = Kind::custom;
  // Copies share one function object, which is what lets operator== recognise copies of a shape
  // without a key.
  s.custom_ = std::make_shared<const PathFunction>(std::move(makePath));
  s.key_ = std::move(key);
  return s;
}

Shape Shape::kindAs(Kind k) const {
  Shape s = *this;
  s.kind_ = k;
  return s;
}

Path Shape::path(const Rect& rectIn) const {
  Rect rect = rectIn.insetBy(inset_, inset_);
  // An inset of more than half a side leaves nothing to draw: a height of 60 inset by 31 is -2,
  // and the path is empty.
  if (rect.width() < 0 || rect.height() < 0) return {};
  Path p;
  switch (kind_) {
    case Kind::rectangle: p.addRect(rect); break;
    case Kind::roundedRectangle:
    case Kind::unevenRoundedRectangle: {
      // Insetting a rounded rectangle shrinks its corner radii by the same amount.
      auto shrink = [&](double r) { return std::max(0.0, r - inset_); };
      // Radius 10 inset by 2 becomes 8. A negative inset works the other way, so even a radius of
      // 0 grows into a rounded corner.
      p.addRoundedRect(rect, {shrink(radii_.topLeading), shrink(radii_.bottomLeading), shrink(radii_.bottomTrailing),
                              shrink(radii_.topTrailing)},
                       style_);
      break;
    }
    case Kind::circle: {
      const double d = std::min(rect.width(), rect.height());
      p.addEllipse({rect.midX() - d / 2, rect.midY() - d / 2, d, d});
      break;
    }
    case Kind::capsule: {
      // Taken from the rectangle after the inset, so the radius needs no shrinking of its own.
      const double r = std::min(rect.width(), rect.height()) / 2;
      p.addRoundedRect(rect, Size{r, r}, style_);
      break;
    }
    case Kind::ellipse: p.addEllipse(rect); break;
    case Kind::custom:
      // Tests both the pointer and the function in it, since calling an empty std::function
      // throws.
      if (custom_ && *custom_) p = (*custom_)(rect);
      break;
  }
  if (!transform_.isIdentity()) p = p.applying(transform_);
  // Trimming comes last, so its fractions are measured along the transformed outline.
  if (trimFrom_ > 0 || trimTo_ < 1) p = p.trimmedPath(trimFrom_, trimTo_);
  return p;
}

std::vector<Rect> Shape::interiorRects(const Rect& rectIn) const {
  if (!transform_.isIdentity() || trimFrom_ > 0 || trimTo_ < 1) return {};
  const Rect rect = rectIn.insetBy(inset_, inset_);
  if (rect.width() <= 0 || rect.height() <= 0) return {};
  // The corners of a rounded rectangle stay within squares of their extent along the edges (never more
  // than half the shorter side, continuous corners reaching 1.528665 radii): the bands between them are
  // bounded by the straight edges alone.
  auto bands = [&](double extent) -> std::vector<Rect> {
    // For 100 by 60 with continuous corners of radius 10 the extent is about 15.3, giving one band
    // of full width and 29.4 high, and one 69.4 wide of full height. The cap at half the shorter
    // side keeps both from turning negative.
    extent = std::clamp(extent, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (extent <= 0) return {rect};
    return {rect.insetBy(0, extent), rect.insetBy(extent, 0)};
  };
  const double reach = style_ == RoundedCornerStyle::continuous ? 1.528665 : 1.0;
  switch (kind_) {
    case Kind::rectangle: return {rect};
    case Kind::roundedRectangle:
    case Kind::unevenRoundedRectangle: {
      // The largest corner stands for all four, which can make the bands smaller than necessary
      // but never lets them reach into a corner.
      const double r = std::max({radii_.topLeading, radii_.topTrailing, radii_.bottomLeading, radii_.bottomTrailing}) - inset_;
      return bands(std::max(0.0, r) * reach);
    }
    // The extent is already at its cap, so the corner style makes no difference. At 100 by 40 it
    // is 20: the first band has no height, the second covers x 20 to 80.
    case Kind::capsule: return bands(std::min(rect.width(), rect.height()) / 2);
    case Kind::circle: {
      // The square inscribed in the circle.
      const double d = std::min(rect.width(), rect.height()) * 0.7071;
      return {Rect{rect.midX() - d / 2, rect.midY() - d / 2, d, d}};
    }
    case Kind::ellipse: return {rect.insetBy(rect.width() * 0.1465, rect.height() * 0.1465)};
    case Kind::custom: break;
  }
  return {};
}

Shape Shape::inset(double amount) const {
  Shape s = *this;
  s.inset_ += amount;
  return s;
}

Shape Shape::trim(double from, double to) const {
  Shape s = *this;
  // Trims compose: the new range is taken within the current one.
  const double span = trimTo_ - trimFrom_;
  // Trimming 0.5 to 1 and then 0 to 0.5 leaves 0.5 to 0.75 of the whole outline.
  s.trimFrom_ = trimFrom_ + std::clamp(from, 0.0, 1.0) * span;
  s.trimTo_ = trimFrom_ + std::clamp(to, 0.0, 1.0) * span;
  return s;
}

bool operator==(const Shape& a, const Shape& b) {
  if (a.kind_ != b.kind_ || !(a.radii_ == b.radii_) || a.style_ != b.style_ || a.inset_ != b.inset_ ||
      a.trimFrom_ != b.trimFrom_ || a.trimTo_ != b.trimTo_ || !(a.transform_ == b.transform_))
    return false;
  if (a.kind_ != Shape::Kind::custom) return true;
  // One key is enough to make the keys decide: a keyed shape never equals one without a key, and
  // two with the same key are equal whatever their functions draw.
  if (!a.key_.empty() || !b.key_.empty()) return a.key_ == b.key_;
  return a.custom_ == b.custom_;
}

}  // namespace quillmere::platform::ui
