// The metrics every layout thumbnail shares: the 88 x 55 reference card, the thumbnail scale of a card
// against it, and the container and zone corner radii that scale with it, so that cards, backdrops,
// cycle pictures, add tiles and selection rings of one size have the same corners.
#pragma once

#include "platform/foundation/Geometry.h"

namespace quillmere::ThumbnailMetrics {

// The reference card's corner radius: max(4, 16 x sqrt(2b - b^2)) with b = min(1, 55 / 200); about 11.02.
double referenceCornerRadius();
// min(H / 55, W / 88); 0 for a card with a side that is not positive.
double thumbnailScale(platform::Size card);
// min(scale x reference radius, half the shorter side), never negative.
double containerCornerRadius(platform::Size card);
// The corner radius of a w x h zone on a card of thumbnail scale `scale`: 12 % of its shorter side in
// reference points, kept within 2 ... 8 reference points, never above `cap`; 0 when the scale is 0.
double zoneCornerRadius(platform::Size zone, double scale, double cap);

}  // namespace quillmere::ThumbnailMetrics
