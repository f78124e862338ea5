// The geometry of DesignTokens' rounded rectangle: a corner radius snapped to device pixels when made, an
// inset that grows with inset(by:) (so a stroked border lies inside the frame), and the outline for a
// rectangle on a display of a given backing scale: inset, aligned outwards to the pixel grid, with the
// radius clamped to half the shorter side (so Corner::capsule draws a capsule). Views draw it through
// shape(), whose path reads the main screen's backing scale each time it is made.
#pragma once

#include <cstdio>

#include "core/services/PixelGrid.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"

namespace quillmere::DesignTokens {

struct SmoothRoundedRectangle {
  using CornerStyle = platform::ui::RoundedCornerStyle;

  // The rectangle and radius to draw, in points.
  struct Outline {
    platform::Rect rect;
    double cornerRadius{0};
    CornerStyle style{CornerStyle::continuous};
    friend bool operator==(const Outline&, const Outline&) = default;
  };

  double cornerRadius{0};
  CornerStyle style{CornerStyle::continuous};
  double insetAmount{0};

  // The fields as given.
  constexpr SmoothRoundedRectangle(double cornerRadius, CornerStyle style, double insetAmount)
      : cornerRadius(cornerRadius), style(style), insetAmount(insetAmount) {}
  // What views use: the radius rounded to whole device pixels of `pixelLength` points (whole points when
  // a pixel is a point or more, multiples of 0.0001 for a pixel length of 0.0001 or less), never negative.
  static SmoothRoundedRectangle snapped(double cornerRadius, double pixelLength,
                                        CornerStyle style = CornerStyle::continuous);

  // A copy inset by `amount` more.
  SmoothRoundedRectangle inset(double amount) const {
    return SmoothRoundedRectangle(cornerRadius, style, insetAmount + amount);
  }

  // The outline in `rect` on a display of `backingScale` pixels per point (below 1, or not a number, counts
  // as 1).
  Outline outline(const platform::Rect& rect, double backingScale) const;
  // The outline as a path, on a display of `backingScale`.
  platform::ui::Path path(const platform::Rect& rect, double backingScale) const;
  // The outline on the main screen (scale 1 without one).
  platform::ui::Path path(const platform::Rect& rect) const;
  // The view layer's shape for it; a change of radius or inset is not interpolated.
  platform::ui::Shape shape() const;

  // The main screen's backing scale, or 1 when there is no main screen (or no platform installed).
  static double mainScreenBackingScale() { return PixelGrid::mainScreenBackingScale(); }

  friend bool operator==(const SmoothRoundedRectangle&, const SmoothRoundedRectangle&) = default;
};

// Defined here so that only code that draws links the view layer.
inline platform::ui::Path SmoothRoundedRectangle::path(const platform::Rect& rect, double backingScale) const {
  const Outline o = outline(rect, backingScale);
  return platform::ui::Path::roundedRect(o.rect, o.cornerRadius, o.style);
}

inline platform::ui::Path SmoothRoundedRectangle::path(const platform::Rect& rect) const {
  return path(rect, mainScreenBackingScale());
}

inline platform::ui::Shape SmoothRoundedRectangle::shape() const {
  char key[96];
  std::snprintf(key, sizeof key, "SmoothRoundedRectangle(%.17g,%d,%.17g)", cornerRadius, static_cast<int>(style),
                insetAmount);
  const SmoothRoundedRectangle self = *this;
  return platform::ui::Shape::custom([self](const platform::Rect& rect) { return self.path(rect); }, key);
}

}  // namespace quillmere::DesignTokens
