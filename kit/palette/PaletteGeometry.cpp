/*
 * Turns a card count and grid metrics into the palette's capsule-shaped area, and maps between
 * card indexes and points. The constructor computes every size once; itemFrame and paletteHitTest
 * then use the same padding, pitch and column count, so a change to one has to be mirrored in the
 * other.
 */
#include "kit/palette/PaletteGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

PaletteGridMetrics PaletteGridMetrics::standard(PixelGrid grid) {
  PaletteGridMetrics m;
  // The hairline floor keeps a card from rounding to nothing; the hit test divides by card size
  // plus spacing.
  m.itemWidth = std::max(grid.hairline(), grid.roundedLength(88));
  m.itemHeight = std::max(grid.hairline(), grid.roundedLength(55));
  m.spacing = std::max(0.0, grid.roundedLength(16));
  m.padding = std::max(0.0, grid.roundedLength(20));
  m.maxColumns = 6;
  m.maxVisibleRows = 2;
  m.pixelGrid = grid;
  return m;
}

PixelGrid PaletteGridMetrics::gridForPixelLength(double pixelLength) {
  if (pixelLength <= 0.0001) return PixelGrid(10000);
  return PixelGrid(std::max(1.0 / pixelLength, 1.0));
}

// At scale 2 with standard metrics, 8 cards give 6 columns and 2 rows: the visible height is 16 +
// 110 + 40 = 166, the horizontal padding 83 - 47.5 + 20 = 55.5 and the width 111 + 80 + 528 = 719.
// With a single row the padding is plain 20. The extra width keeps the corner cards clear of the
// larger corner radius.
PaletteGeometry::PaletteGeometry(int count, const PaletteGridMetrics& m) : metrics(m) {
  const PixelGrid& g = m.pixelGrid;
  const double w = m.itemWidth, h = m.itemHeight, s = m.spacing, p = m.padding;
  const int n = std::max(1, count);
  const int c = std::max(1, m.maxColumns);
  columns = std::min(c, n);
  totalRows = static_cast<int>(std::ceil(static_cast<double>(n) / c));
  visibleRows = std::max(1, std::min(m.maxVisibleRows, totalRows));
  const double unrounded = (visibleRows - 1) * s + visibleRows * h + 2 * p;
  horizontalPadding = g.roundedLength(unrounded / 2 - (h + 2 * p) / 2 + p);
  totalWidth = g.roundedLength(2 * horizontalPadding + std::max(0, columns - 1) * s + columns * w);
  totalHeight = g.roundedLength(2 * p + std::max(0, totalRows - 1) * s + totalRows * h);
  visibleHeight = g.roundedLength(unrounded);
  cornerRadius = g.roundedLength(unrounded / 2);
  itemCount = n;
  itemSize = {w, h};
  spacing = s;
  padding = p;
}

platform::Rect PaletteGeometry::itemFrame(int index) const {
  if (index < 0 || index >= itemCount) return {};
  const int c = std::max(1, metrics.maxColumns);
  const int column = index % c, row = index / c;
  const PixelGrid& g = metrics.pixelGrid;
  const double x = g.roundedLength((itemSize.width + spacing) * column + horizontalPadding);
  const double y = g.roundedLength((spacing + itemSize.height) * row + padding);
  return {x, y, itemSize.width, itemSize.height};
}

std::optional<int> PaletteGeometry::paletteHitTest(platform::Point point) const {
  const double x = point.x, y = point.y;
  const double w = itemSize.width, h = itemSize.height, s = spacing;
  if (x < horizontalPadding || x > totalWidth - horizontalPadding) return std::nullopt;
  if (y < padding || y > totalHeight - padding) return std::nullopt;
  // With a pitch of 88 + 16 = 104, an offset of 90 falls in column 0, and the dx test then rejects
  // it as a gap.
  const int column = static_cast<int>((x - horizontalPadding) / (w + s));
  const int row = static_cast<int>((y - padding) / (s + h));
  const double dx = x - horizontalPadding - (w + s) * column;
  if (dx < 0 || dx > w) return std::nullopt;
  const double dy = y - padding - (s + h) * row;
  if (dy < 0 || dy > h) return std::nullopt;
  if (column < 0 || column >= columns) return std::nullopt;
  const int index = column + row * std::max(1, metrics.maxColumns);
  if (index < 0 || index >= itemCount) return std::nullopt;
  return index;
}

}  // namespace quillmere
