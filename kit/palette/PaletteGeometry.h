// PaletteGridMetrics and PaletteGeometry: the arithmetic of a palette card grid. From a card count and the
// metrics they give the columns and rows, the capsule-shaped card area, each card's frame and the card
// under a point. Every length is rounded to the metrics' pixel grid. Values; pure.
//
// Coordinates of itemFrame and paletteHitTest: the card area's, origin top left, y down.
#pragma once

#include <optional>

#include "core/services/PixelGrid.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct PaletteGridMetrics {
  double itemWidth{88};
  double itemHeight{55};
  double spacing{16};
  double padding{20};
  int maxColumns{6};  // at least 1: rows and hit tests divide by it
  int maxVisibleRows{2};
  PixelGrid pixelGrid{1};

  // 88 x 55 cards, spacing 16, padding 20, 6 columns, 2 visible rows, all rounded to `grid`.
  static PaletteGridMetrics standard(PixelGrid grid);
  // The grid of a view's environment pixel length: 1 / length, 10000 at 0.0001 or less, at least 1.
  static PixelGrid gridForPixelLength(double pixelLength);
};

struct PaletteGeometry {
  int itemCount{1};
  int columns{1};
  int totalRows{1};
  int visibleRows{1};
  double totalWidth{0};
  double totalHeight{0};
  double visibleHeight{0};
  double horizontalPadding{0};
  double cornerRadius{0};
  platform::Size itemSize{};
  double spacing{0};
  double padding{0};
  PaletteGridMetrics metrics{};

  // A count below 1 counts as 1.
  PaletteGeometry(int itemCount, const PaletteGridMetrics& metrics);

  // The zero rect for an index outside [0, itemCount).
  platform::Rect itemFrame(int index) const;
  // Edges inclusive; none in the padding, a gap, or past the last cell.
  std::optional<int> paletteHitTest(platform::Point point) const;
};

}  // namespace quillmere
