// Palette placement: the nine named anchors of the palette on a screen, the rule between a stored
// relative position and the palette plate's origin, and the unrounded size of a palette for a card count.
// Relative coordinates are AppKit's: x right, y up, (0, 0) the bottom left of the available area.
// Values and a stateless engine; pure.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace quillmere {

struct PaletteAnchor {
  std::string id;
  double relativeX{0};
  double relativeY{0};

  static const std::vector<PaletteAnchor>& presets();
  // The first preset within `tolerance` (strictly) of (x, y) on both axes.
  static std::optional<PaletteAnchor> preset(double nearX, double y, double tolerance);
  friend bool operator==(const PaletteAnchor&, const PaletteAnchor&) = default;
};

struct PaletteRelativePosition {
  double x{0.5};
  double y{0};
  friend bool operator==(const PaletteRelativePosition&, const PaletteRelativePosition&) = default;
};

class PaletteLayoutEngine {
 public:
  static constexpr double horizontalInset = 24;
  static constexpr double verticalInset = 80;

  // The visible frame inset by 24 x 80, less the plate's size (each side at least 0).
  static platform::Rect availableArea(const platform::Rect& visibleFrame, platform::Size panelSize);
  // Relative position to the plate's origin (bottom-left, AppKit coordinates).
  static platform::Point origin(PaletteRelativePosition position, platform::Size panelSize, const platform::Rect& visibleFrame);
  // The plate's origin back to a relative position, unclamped; (0.5, 0) when the area is empty.
  static PaletteRelativePosition relativePosition(platform::Point origin, platform::Size panelSize,
                                                  const platform::Rect& visibleFrame);
};

// The palette's size for a number of cards with the shipped metrics, without pixel rounding.
struct DefaultPaletteGeometry {
  double itemWidth{88}, itemHeight{55}, spacing{16}, padding{20}, horizontalPadding{20};
  int maxColumns{6}, maxVisibleRows{2};
  int itemCount{1}, columns{1}, totalRows{1}, visibleRows{1};
  double totalWidth{0}, totalHeight{0}, visibleHeight{0};
};
DefaultPaletteGeometry defaultPaletteGeometry(int itemCount);

}  // namespace quillmere
