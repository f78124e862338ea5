/*
 * Hashes the identifier's bytes (32-bit FNV-1a) to one of 360 hues at fixed saturation and
 * lightness, so equal identifiers get equal colours.
 */
#include "platform/appkit/ApplicationColour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillmere::platform {

ApplicationColour applicationColour(std::string_view bundleIdentifier) {
  std::uint32_t h = 2166136261u;
  for (unsigned char ch : bundleIdentifier) h = (h ^ ch) * 16777619u;
  const double hue = (h % 360) / 360.0;
  auto f = [&](double n) {
    const double k = std::fmod(n + hue * 12, 12.0);
    // Channels stay within 0.15 to 0.95; hue 0 gives red 0.95, green 0.15, blue 0.15.
    return 0.55 - 0.4 * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
  };
  return {f(0), f(8), f(4)};
}

}  // namespace quillmere::platform
