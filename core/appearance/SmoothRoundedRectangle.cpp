#include "core/appearance/SmoothRoundedRectangle.h"

#include <algorithm>
#include <cmath>

namespace quillmere::DesignTokens {

namespace {

// An inset past the middle leaves an empty rectangle at the centre rather than a flipped one.
platform::Rect insetRect(const platform::Rect& rect, double inset) {
  const double width = std::fabs(rect.width()), height = std::fabs(rect.height());
  const double dx = std::min(inset, width / 2), dy = std::min(inset, height / 2);
  return platform::Rect(rect.minX() + dx, rect.minY() + dy, width - 2 * dx, height - 2 * dy);
}

}  // namespace

SmoothRoundedRectangle SmoothRoundedRectangle::snapped(double cornerRadius, double pixelLength, CornerStyle style) {
  const double pixelsPerPoint = pixelLength <= 0.0001 ? 10000.0 : std::max(1.0 / pixelLength, 1.0);
  return SmoothRoundedRectangle(PixelGrid(pixelsPerPoint).roundedLength(cornerRadius), style, 0);
}

SmoothRoundedRectangle::Outline SmoothRoundedRectangle::outline(const platform::Rect& rect, double backingScale) const {
  // PixelGrid counts a scale below 1 as 1; a scale that is not a number fails its comparison the same way.
  const PixelGrid grid(backingScale >= 1 ? backingScale : 1.0);
  const platform::Rect aligned = grid.outwardAlignedRect(insetRect(rect, grid.roundedLength(insetAmount)));
  const double halfShorter = std::max(std::min(aligned.width(), aligned.height()) / 2, 0.0);
  return Outline{aligned, std::min(halfShorter, grid.roundedLength(cornerRadius)), style};
}

}  // namespace quillmere::DesignTokens
