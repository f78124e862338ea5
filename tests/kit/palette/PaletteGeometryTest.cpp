// The palette grid's arithmetic: sizes for card counts at two scales, card frames and the hit test's edges.
#include <gtest/gtest.h>

#include "kit/palette/PaletteGeometry.h"

namespace quillmere {
namespace {

// Builds grids through at(), which takes the standard metrics at scale 2 unless a test asks for
// another, and compares sizes, card frames and hit results with fixed numbers. Those numbers come
// from cards of 88 x 55 points, gaps of 16 and a padding of 20 above and below, so changing one
// metric moves expectations in several tests at once.
PaletteGeometry at(int count, double scale = 2) { return PaletteGeometry(count, PaletteGridMetrics::standard(PixelGrid(scale))); }

TEST(PaletteGeometryTest, CardAreaForCardCounts) {
  struct Case {
    int cards;
    double scale;
    int columns, totalRows, visibleRows;
    double padding, width, visibleHeight, totalHeight, radius;
  };
  // A row of six is 6 x 88 + 5 x 16 + 2 x 20 = 648 wide. With a second row the side padding
  // becomes 55.5, or 56 on the whole points of scale 1, which gives 719 and 720. Thirteen cards
  // need three rows, 237 high, but two stay visible, so the radius remains half of 166.
  const Case cases[] = {
      {-3, 2, 1, 1, 1, 20, 128, 95, 95, 47.5},  {0, 2, 1, 1, 1, 20, 128, 95, 95, 47.5},
      {1, 2, 1, 1, 1, 20, 128, 95, 95, 47.5},   {6, 2, 6, 1, 1, 20, 648, 95, 95, 47.5},
      {7, 2, 6, 2, 2, 55.5, 719, 166, 166, 83}, {12, 2, 6, 2, 2, 55.5, 719, 166, 166, 83},
      {13, 2, 6, 3, 2, 55.5, 719, 166, 237, 83}, {12, 1, 6, 2, 2, 56, 720, 166, 166, 83},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cards << " cards at scale " << c.scale);
    const PaletteGeometry g = at(c.cards, c.scale);
    EXPECT_EQ(g.itemCount, std::max(1, c.cards));
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_EQ(g.totalRows, c.totalRows);
    EXPECT_EQ(g.visibleRows, c.visibleRows);
    EXPECT_DOUBLE_EQ(g.horizontalPadding, c.padding);
    EXPECT_DOUBLE_EQ(g.totalWidth, c.width);
    EXPECT_DOUBLE_EQ(g.visibleHeight, c.visibleHeight);
    EXPECT_DOUBLE_EQ(g.totalHeight, c.totalHeight);
    EXPECT_DOUBLE_EQ(g.cornerRadius, c.radius);
  }
}

TEST(PaletteGeometryTest, ItemFramesFillRowsOfTheMaximumColumns) {
  const PaletteGeometry g = at(8);
  EXPECT_EQ(g.itemFrame(0), (platform::Rect{55.5, 20, 88, 55}));
  EXPECT_EQ(g.itemFrame(5), (platform::Rect{55.5 + 5 * 104, 20, 88, 55}));
  EXPECT_EQ(g.itemFrame(6), (platform::Rect{55.5, 91, 88, 55}));
  EXPECT_EQ(g.itemFrame(8), platform::Rect{}) << "an index equal to the count";
  EXPECT_EQ(g.itemFrame(-1), platform::Rect{});
}

TEST(PaletteGeometryTest, HitTestEdgesGapsAndMissingCells) {
  const PaletteGeometry g = at(8);  // a row of 6, then 2 cards
  struct Case {
    platform::Point point;
    std::optional<int> index;
    const char* what;
  };
  // Columns repeat after 104 points and rows after 71. The point (159.5, 100) opens column 1 of
  // row 1, index 6 + 1 = 7, while (263.5, 100) opens column 2, whose index 8 equals the count and
  // finds nothing.
  const Case cases[] = {
      {{55.5, 20}, 0, "top-left corner of the first card"},
      {{143.5, 75}, 0, "right and bottom edge of the first card"},
      {{144, 75}, std::nullopt, "half a point into the gap to the right"},
      {{143.5, 75.5}, std::nullopt, "half a point into the gap below"},
      {{50, 40}, std::nullopt, "left padding"},
      {{60, 10}, std::nullopt, "top padding"},
      {{159.5, 100}, 7, "second card of the second row"},
      {{263.5, 100}, std::nullopt, "past the last card of an incomplete row"},
      {{60, 150}, std::nullopt, "bottom padding"},
  };
  for (const auto& c : cases) EXPECT_EQ(g.paletteHitTest(c.point), c.index) << c.what;
}

TEST(PaletteGeometryTest, HitTestReachesRowsBelowTheVisibleArea) {
  const PaletteGeometry g = at(13);
  // Row 2 starts at 20 + 2 x 71 = 162, so y 170 lies on card 12 although the visible height ends
  // at 166.
  EXPECT_EQ(g.paletteHitTest({60, 170}), 12) << "bounded by the total height, not the visible one";
  EXPECT_EQ(at(0).paletteHitTest({30, 30}), 0) << "the empty palette's one cell; callers check their list";
}

}  // namespace
}  // namespace quillmere
