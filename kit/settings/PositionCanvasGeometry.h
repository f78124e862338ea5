// PositionCanvasGeometry: the palette position editor's mapping between one screen's usable area and the
// editor's canvas: the fitted scale, the palette's preview rectangle, where each anchor's dot sits, and
// the position a drag of the preview leads to (clamped to the placement area, snapping to anchors within
// a distance in screen points). Screen coordinates are AppKit's (y up); the canvas's y grows downwards.
// Made afresh for every drawing and drag step from the screens of that moment. Pure.
#pragma once

#include <optional>
#include <vector>

#include "core/services/PixelGrid.h"
#include "kit/palette/PaletteLayoutEngine.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct PositionCanvasGeometry {
  platform::Size canvasSize;
  platform::Rect visibleFrame;
  platform::Size paletteSize;  // unscaled, screen points
  double pixelScale{1};

  // The visible frame of the first screen holding the mouse, else the main screen's, else the first
  // screen's; 1920 × 1080 at (0, 0) with no screen at all.
  static platform::Rect referenceVisibleFrame(const std::vector<platform::Screen>& screens,
                                              const std::optional<platform::Screen>& mainScreen, platform::Point mouse);
  // The palette's total width and visible height for `itemCount` cards (none counts as one).
  static platform::Size paletteSizeFor(int itemCount);
  // The canvas's corner radius for a size, on a pixel grid: 16 for the editor's canvas.
  static double cornerRadius(platform::Size size, double pixelScale);

  // The smaller of the two fits, or 0.5 when a side is not above 0.
  double scale() const;
  // The visible frame inset 24 × 80.
  platform::Rect placementArea() const;
  // How far the palette's origin may travel in the area, each side at least 0.
  platform::Size travel() const;
  platform::Point screenOrigin(double relativeX, double relativeY) const;
  platform::Point canvasPoint(platform::Point screenPoint) const;
  platform::Size previewSize() const;
  // The preview's rectangle in the canvas (top-left origin) for a palette origin on the screen.
  platform::Rect paletteRect(platform::Point screenOrigin) const;
  // Where an anchor's dot is centred: the palette's matching corner, edge midpoint or centre as placed at
  // that anchor, kept `dotRadius` inside the canvas.
  platform::Point anchorPoint(const PaletteAnchor& anchor, double dotRadius = 8) const;
  // The position after dragging from `start` by `translation` canvas points: clamped to the area, the
  // first anchor (table order) whose origin is nearer than `magnetThreshold` screen points wins exactly.
  PaletteRelativePosition dragResult(PaletteRelativePosition start, platform::Size translation,
                                     double magnetThreshold) const;
};

}  // namespace quillmere
