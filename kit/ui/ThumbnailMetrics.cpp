/*
 * Derives thumbnail corner radii from one reference card: a card's scale against it multiplies
 * radii given in reference points, and caps keep small shapes from over-rounding.
 */
#include "kit/ui/ThumbnailMetrics.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/DesignTokensMetrics.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere::ThumbnailMetrics {

namespace {
constexpr double kWidth = DesignTokens::Size::paletteCardWidth;
constexpr double kHeight = DesignTokens::Size::paletteCardHeight;
}  // namespace

double referenceCornerRadius() {
  static const double radius = [] {
    const double b = std::min(1.0, std::min(kWidth, kHeight) / 200);
    return std::max(4.0, DesignTokens::Corner::large * std::sqrt(2 * b - b * b));
  }();
  return radius;
}

double thumbnailScale(platform::Size card) {
  // Written as negated comparisons so that a NaN side also gives 0.
  if (!(card.width > 0) || !(card.height > 0)) return 0;
  // The tighter side decides: a 176 x 55 card has scale 1, not 2.
  return std::min(card.height / kHeight, card.width / kWidth);
}

double containerCornerRadius(platform::Size card) {
  const double halfShorter = std::max(0.0, std::min(card.width, card.height) / 2);
  return std::max(0.0, std::min(thumbnailScale(card) * referenceCornerRadius(), halfShorter));
}

double zoneCornerRadius(platform::Size zone, double scale, double cap) {
  if (!(scale > 0)) return 0;
  // Dividing by the scale brings the side to reference points, where the limits apply; the next
  // line scales back. An 88 x 110 zone at scale 2 gives 0.12 x 88 / 2 = 5.28, then a radius of
  // 10.56 unless `cap` is lower.
  const double k = std::clamp(DesignTokens::Layout::cornerRadiusFraction * std::min(zone.width, zone.height) / scale,
                              2.0, DesignTokens::Corner::small);
  return std::max(0.0, std::min(scale * k, cap));
}

}  // namespace quillmere::ThumbnailMetrics
