/*
 * Converts between a relative palette position and a plate origin inside a screen's visible frame,
 * and sizes the palette for a card count. origin and relativePosition both build on availableArea,
 * which makes them inverses while that area has room on both axes.
 */
#include "kit/palette/PaletteLayoutEngine.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

const std::vector<PaletteAnchor>& PaletteAnchor::presets() {
  // The y axis points up, so 1 is the top row. The order matters to preset, which returns the
  // first match.
  static const std::vector<PaletteAnchor> list{
      {"topLeft", 0, 1},      {"topCenter", 0.5, 1},    {"topRight", 1, 1},
      {"centerLeft", 0, 0.5}, {"center", 0.5, 0.5},     {"centerRight", 1, 0.5},
      {"bottomLeft", 0, 0},   {"bottomCenter", 0.5, 0}, {"bottomRight", 1, 0},
  };
  return list;
}

std::optional<PaletteAnchor> PaletteAnchor::preset(double nearX, double y, double tolerance) {
  for (const auto& anchor : presets()) {
    if (std::abs(anchor.relativeX - nearX) < tolerance && std::abs(anchor.relativeY - y) < tolerance) return anchor;
  }
  return std::nullopt;
}

platform::Rect PaletteLayoutEngine::availableArea(const platform::Rect& v, platform::Size s) {
  const platform::Rect inset{v.minX() + horizontalInset, v.minY() + verticalInset, v.width() - 2 * horizontalInset,
                             v.height() - 2 * verticalInset};
  // The result is the range in which the plate's origin may move. A 1440 x 875 frame at (0, 0) and
  // a 719 x 166 plate leave 1392 - 719 = 673 by 715 - 166 = 549, starting at (24, 80), so relative
  // (0.5, 0) gives the origin (360.5, 80).
  return {inset.minX(), inset.minY(), std::max(0.0, inset.width() - s.width), std::max(0.0, inset.height() - s.height)};
}

platform::Point PaletteLayoutEngine::origin(PaletteRelativePosition p, platform::Size s, const platform::Rect& v) {
  const platform::Rect a = availableArea(v, s);
  return {a.minX() + p.x * a.width(), a.minY() + p.y * a.height()};
}

PaletteRelativePosition PaletteLayoutEngine::relativePosition(platform::Point o, platform::Size s,
                                                              const platform::Rect& v) {
  const platform::Rect a = availableArea(v, s);
  // Both sides must be positive to avoid a division by zero; one empty axis is enough to give the
  // fallback for both.
  if (a.width() > 0 && a.height() > 0) return {(o.x - a.minX()) / a.width(), (o.y - a.minY()) / a.height()};
  return {0.5, 0};
}

DefaultPaletteGeometry defaultPaletteGeometry(int itemCount) {
  DefaultPaletteGeometry g;
  g.itemCount = itemCount;
  g.columns = std::min(itemCount, g.maxColumns);
  g.totalRows = static_cast<int>(std::ceil(itemCount / 6.0));
  g.visibleRows = g.totalRows >= 2 ? 2 : 1;
  g.visibleHeight = g.visibleRows * 55 + (g.visibleRows - 1) * 16 + 40;
  // 95 is the height of a single row with its padding, 55 + 40. Two rows are 166 high, which gives
  // 20 + 71 / 2 = 55.5.
  g.horizontalPadding = 20 + (g.visibleHeight - 95) / 2;
  g.totalWidth = 2 * g.horizontalPadding + std::max(g.columns - 1, 0) * 16 + g.columns * 88;
  g.totalHeight = 40 + std::max(g.totalRows - 1, 0) * 16 + g.totalRows * 55;
  return g;
}

}  // namespace quillmere
