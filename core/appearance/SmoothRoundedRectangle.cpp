#include "core/appearance/SmoothRoundedRectangle.h"

#include <algorithm>
#include <cmath>

#include "platform/Platform.h"
#include "platform/appkit/Screens.h"

namespace quillmere::DesignTokens {

namespace {

// round() rounds halves away from zero, as the snapping wants.
double snap(double length, double pixelsPerPoint) {
  return std::max(std::round(length * pixelsPerPoint) / pixelsPerPoint, 0.0);
}

// An inset past the middle leaves an empty rectangle at the centre rather than a flipped one.
platform::Rect insetRect(const platform::Rect& rect, double inset) {
  const double width = std::fabs(rect.width()), height = std::fabs(rect.height());
  const double dx = std::min(inset, width / 2), dy = std::min(inset, height / 2);
  return platform::Rect(rect.minX() + dx, rect.minY() + dy, width - 2 * dx, height - 2 * dy);
}

}  // namespace

SmoothRoundedRectangle SmoothRoundedRectangle::snapped(double cornerRadius, double pixelLength, CornerStyle style) {
  const double pixelsPerPoint = pixelLength <= 0.0001 ? 10000.0 : std::max(1.0 / pixelLength, 1.0);
  return SmoothRoundedRectangle(snap(cornerRadius, pixelsPerPoint), style, 0);
}

SmoothRoundedRectangle::Outline SmoothRoundedRectangle::outline(const platform::Rect& rect, double backingScale) const {
  const double s = backingScale >= 1 ? backingScale : 1.0;
  const double inset = snap(insetAmount, s);
  const platform::Rect aligned = outwardAlignedRect(insetRect(rect, inset), s);
  const double halfShorter = std::max(std::min(aligned.width(), aligned.height()) / 2, 0.0);
  return Outline{aligned, std::min(halfShorter, snap(cornerRadius, s)), style};
}

double SmoothRoundedRectangle::mainScreenBackingScale() {
  if (!platform::Platform::installed()) return 1;
  platform::Screens* screens = platform::Platform::current().screens;
  if (!screens) return 1;
  auto main = screens->mainScreen();
  return main ? main->backingScaleFactor : 1;
}

platform::Rect outwardAlignedRect(const platform::Rect& rect, double scale) {
  const double s = scale >= 1 ? scale : 1.0;
  const double x0 = std::floor(rect.minX() * s) / s, y0 = std::floor(rect.minY() * s) / s;
  const double x1 = std::ceil(rect.maxX() * s) / s, y1 = std::ceil(rect.maxY() * s) / s;
  return platform::Rect(x0, y0, std::max(x1 - x0, 0.0), std::max(y1 - y0, 0.0));
}

}  // namespace quillmere::DesignTokens
