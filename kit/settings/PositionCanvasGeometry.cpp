/*
 * Converts between one screen's points and the editor's canvas in one chain: placementArea and
 * travel bound the palette's origin, screenOrigin turns a relative position into such an origin,
 * canvasPoint scales, centres and flips it, and paletteRect lays the preview on the result.
 * dragResult goes the other way, from a canvas translation back to a relative position. Nothing is
 * cached, so the fields must describe the same screen, canvas and palette for all calls of one
 * drawing.
 */
#include "kit/settings/PositionCanvasGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

using platform::Point;
using platform::Rect;
using platform::Size;

Rect PositionCanvasGeometry::referenceVisibleFrame(const std::vector<platform::Screen>& screens,
                                                   const std::optional<platform::Screen>& mainScreen, Point mouse) {
  // The mouse is tested against the full frame, so a pointer over the menu bar or the Dock still
  // picks its screen, although the visible frame returned leaves those out.
  for (const auto& screen : screens)
    if (screen.frame.contains(mouse)) return screen.visibleFrame;
  if (mainScreen) return mainScreen->visibleFrame;
  if (!screens.empty()) return screens.front().visibleFrame;
  return Rect(0, 0, 1920, 1080);
}

Size PositionCanvasGeometry::paletteSizeFor(int itemCount) {
  const DefaultPaletteGeometry g = defaultPaletteGeometry(std::max(itemCount, 1));
  return {g.totalWidth, g.visibleHeight};
}

double PositionCanvasGeometry::cornerRadius(Size size, double pixelScale) {
  const double w = std::max(size.width, 0.0), h = std::max(size.height, 0.0);
  // The curve rises steeply and flattens at a shorter side of 200. A side of 100 gives t = 0.5 and
  // 16 × √0.75 ≈ 13.9 before rounding; 200 or more gives 16, and an empty size the floor of 4.
  const double t = std::min(1.0, std::min(w, h) / 200);
  const double radius = std::max(4.0, 16 * std::sqrt(2 * t - t * t));
  return PixelGrid(pixelScale).round(radius);
}

double PositionCanvasGeometry::scale() const {
  if (canvasSize.width <= 0 || canvasSize.height <= 0 || visibleFrame.width() <= 0 || visibleFrame.height() <= 0)
    return 0.5;
  // Taking the smaller ratio keeps the whole frame visible: 1920 × 1080 in a 480 × 300 canvas
  // gives min(0.25, 0.28) = 0.25, with spare height left over.
  return std::min(canvasSize.width / visibleFrame.width(), canvasSize.height / visibleFrame.height());
}

Rect PositionCanvasGeometry::placementArea() const {
  const double h = PaletteLayoutEngine::horizontalInset, v = PaletteLayoutEngine::verticalInset;
  return Rect(visibleFrame.minX() + h, visibleFrame.minY() + v, visibleFrame.width() - 2 * h,
              visibleFrame.height() - 2 * v);
}

Size PositionCanvasGeometry::travel() const {
  const Rect area = placementArea();
  return {std::max(0.0, area.width() - paletteSize.width), std::max(0.0, area.height() - paletteSize.height)};
}

Point PositionCanvasGeometry::screenOrigin(double relativeX, double relativeY) const {
  const Rect area = placementArea();
  const Size t = travel();
  return {area.minX() + relativeX * t.width, area.minY() + relativeY * t.height};
}

Point PositionCanvasGeometry::canvasPoint(Point p) const {
  const double s = scale();
  // The axis that does not set the scale has canvas left over; half of it goes on each side.
  const double offsetX = (canvasSize.width - visibleFrame.width() * s) / 2;
  const double offsetY = (canvasSize.height - visibleFrame.height() * s) / 2;
  return {offsetX + (p.x - visibleFrame.minX()) * s, canvasSize.height - offsetY - (p.y - visibleFrame.minY()) * s};
}

Size PositionCanvasGeometry::previewSize() const {
  const PixelGrid grid(pixelScale);
  const double s = scale();
  return {grid.round(s * paletteSize.width), grid.round(s * paletteSize.height)};
}

Rect PositionCanvasGeometry::paletteRect(Point origin) const {
  const Point bottomLeft = canvasPoint(origin);
  const Size size = previewSize();
  return Rect(bottomLeft.x, bottomLeft.y - size.height, size.width, size.height);
}

Point PositionCanvasGeometry::anchorPoint(const PaletteAnchor& anchor, double r) const {
  const Rect rect = paletteRect(screenOrigin(anchor.relativeX, anchor.relativeY));
  // The rectangle's y grows downwards while relativeY grows upwards, hence 1 - relativeY: an
  // anchor at relativeY 1 lands on the top edge.
  const Point p{rect.minX() + rect.width() * anchor.relativeX, rect.minY() + rect.height() * (1 - anchor.relativeY)};
  // The inner max keeps the upper bound from falling below r on a canvas narrower than 2r, since
  // std::clamp is undefined with reversed bounds.
  return {std::clamp(p.x, r, std::max(r, canvasSize.width - r)), std::clamp(p.y, r, std::max(r, canvasSize.height - r))};
}

PaletteRelativePosition PositionCanvasGeometry::dragResult(PaletteRelativePosition start, Size translation,
                                                           double magnetThreshold) const {
  const Rect area = placementArea();
  const Size t = travel();
  const double s = scale();
  const Point startOrigin = screenOrigin(start.x, start.y);
  // The canvas's y grows downwards, the screen's upwards.
  const Point candidate{std::clamp(startOrigin.x + translation.width / s, area.minX(), area.minX() + t.width),
                        std::clamp(startOrigin.y - translation.height / s, area.minY(), area.minY() + t.height)};
  for (const PaletteAnchor& anchor : PaletteAnchor::presets()) {
    // Distance is measured from the clamped origin, so a drag far past a corner still snaps to it.
    // The comparison is strict: a threshold of 0 turns snapping off.
    const Point o = screenOrigin(anchor.relativeX, anchor.relativeY);
    if (std::hypot(candidate.x - o.x, candidate.y - o.y) < magnetThreshold) return {anchor.relativeX, anchor.relativeY};
  }
  // Both divisions need a travel above 0; clamping has already kept the quotients within 0 to 1.
  if (t.width > 0 && t.height > 0)
    return {(candidate.x - area.minX()) / t.width, (candidate.y - area.minY()) / t.height};
  return {0.5, 0};
}

}  // namespace quillmere
