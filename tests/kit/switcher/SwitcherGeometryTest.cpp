/*
 * Checks the switcher's layout arithmetic on plain values, with no service, window or event loop.
 * A geometry is built from an item count, a presentation and a display's visible area; it yields
 * the cell grid, the box around it and the larger window frame. The tests then follow its use:
 * placing the box, finding the cells that show at a scroll offset, and choosing the display to
 * open on. Expected numbers are written out, so a changed margin, gap or rounding rule shows as a
 * differing value.
 */
#include "kit/switcher/SwitcherGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace quillmere {
namespace {

using platform::Point;
using platform::Rect;
using platform::Size;

// The height of 875 limits the box to 0.8 * 875 = 700, the value met in the scrolling cases.
const Rect kLaptop{0, 25, 1440, 875};

// Content is the cells, the gaps between them and 10 of padding on each side. For 25 icons in ten
// columns the width is 10 * 104 + 9 * 2 + 20 = 1078 and the height is 3 * 96 + 2 * 2 + 20 = 312. A
// card's cell is its slot plus 12 across and 32 down, so 144 x 90 gives 156 x 122. Frames or slots
// left as nullopt are not compared.
TEST(SwitcherGeometry, LaysOutIconCellsAndWindowCards) {
  struct Case {
    const char* name;
    int count;
    SwitcherPresentation presentation;
    Rect visible;
    int columns, rows;
    Size cell;
    double contentWidth, contentHeight;
    std::optional<Rect> container, windowFrame;
    std::optional<Size> slot;
  };
  const Case cases[] = {
      {"icons, none: laid out like one", 0, SwitcherPresentation::iconCells, kLaptop, 1, 1, {104, 96}, 124, 116,
       Rect{658, 405, 124, 116}, Rect{634, 381, 172, 164}, Size{144, 90}},
      {"icons, one", 1, SwitcherPresentation::iconCells, kLaptop, 1, 1, {104, 96}, 124, 116,
       Rect{658, 405, 124, 116}, Rect{634, 381, 172, 164}, Size{144, 90}},
      {"icons, 25 at ten columns", 25, SwitcherPresentation::iconCells, kLaptop, 10, 3, {104, 96}, 1078, 312,
       std::nullopt, std::nullopt, std::nullopt},
      {"icons, 200 scroll", 200, SwitcherPresentation::iconCells, kLaptop, 10, 20, {104, 96}, 1078, 1978,
       Rect{181, 113, 1078, 700}, Rect{157, 89, 1126, 748}, std::nullopt},
      {"cards, 3 at full scale", 3, SwitcherPresentation::windowCards, kLaptop, 3, 1, {156, 122}, 488, 142,
       Rect{476, 392, 488, 142}, Rect{452, 368, 536, 190}, Size{144, 90}},
      {"cards, 40 step down once", 40, SwitcherPresentation::windowCards, Rect{0, 0, 1440, 875}, 8, 5, {134, 109},
       1092, 565, std::nullopt, std::nullopt, Size{122, 77}},
      {"cards, none", 0, SwitcherPresentation::windowCards, kLaptop, 1, 1, {156, 122}, 176, 142, std::nullopt,
       std::nullopt, Size{144, 90}},
  };
  for (const auto& c : cases) {
    const SwitcherGeometry g(c.count, c.presentation, c.visible);
    EXPECT_EQ(g.presentation, c.presentation) << c.name;
    EXPECT_EQ(g.cells.columns, c.columns) << c.name;
    EXPECT_EQ(g.cells.rows, c.rows) << c.name;
    EXPECT_EQ(g.cells.cellSize, c.cell) << c.name;
    EXPECT_EQ(g.cells.gap, c.presentation == SwitcherPresentation::iconCells ? 2 : 0) << c.name;
    EXPECT_EQ(g.container.width(), c.contentWidth) << c.name;
    EXPECT_EQ(g.contentHeight, c.contentHeight) << c.name;
    // Only the box is limited, the content height is not: 200 icons need 1978 but get a box of
    // 700, and the remainder is reached by scrolling.
    EXPECT_EQ(g.container.height(), std::min(c.contentHeight, std::floor(0.8 * c.visible.height()))) << c.name;
    if (c.container) {
      EXPECT_EQ(g.container, *c.container) << c.name;
    }
    if (c.windowFrame) {
      EXPECT_EQ(g.windowFrame, *c.windowFrame) << c.name;
    }
    // The window reaches 24 beyond the box on every side: a box of 124 x 116 at x 658 gives a
    // window 172 wide at x 634.
    EXPECT_EQ(g.windowFrame, g.container.insetBy(-24, -24)) << c.name;
    if (c.slot) {
      EXPECT_EQ(g.grid.thumbnailSlot, *c.slot) << c.name;
    }
    if (c.presentation == SwitcherPresentation::windowCards) {
      EXPECT_EQ(g.grid.columns, c.columns) << c.name;
      EXPECT_EQ(g.grid.rows, c.rows) << c.name;
    } else {
      // Icon cells have no use for the thumbnail grid, so it keeps one fixed value whatever the
      // item count.
      EXPECT_EQ(g.grid, (DockPreviewGrid{1, 1, Size{144, 90}})) << c.name;
    }
    // The same inputs give an equal value, so the model is left alone.
    EXPECT_EQ(SwitcherGeometry(c.count, c.presentation, c.visible), g) << c.name;
  }
  // The presentation takes part in the comparison, so switching between icons and cards counts as
  // a change even with the same count and display.
  EXPECT_NE(SwitcherGeometry(3, SwitcherPresentation::iconCells, kLaptop),
            SwitcherGeometry(3, SwitcherPresentation::windowCards, kLaptop));
}

// Each axis is handled by itself. It is centred and rounded while the box fits the visible area
// less 8 on each side, otherwise it starts at that inset. A box 142 high gives 25 + (875 - 142) /
// 2 = 391.5, so 392; one 1500 wide starts at x 8 while its height is still centred.
TEST(SwitcherGeometry, PlacesTheBoxCentredInsideTheInsetOrPinnedToItsTopLeft) {
  struct Case {
    Size size;
    Rect visible, expected;
  };
  const Case cases[] = {
      {{488, 142}, kLaptop, {476, 392, 488, 142}},          // 391.5 rounds away from zero
      {{1500, 100}, kLaptop, {8, 413, 1500, 100}},          // wider than the inset: its left edge
      {{100, 900}, kLaptop, {670, 33, 100, 900}},           // taller: its top edge
      {{2000, 2000}, Rect{-1440, 0, 1440, 900}, {-1432, 8, 2000, 2000}},
      {{11, 11}, Rect{-100, -100, 100, 100}, {-56, -56, 11, 11}},  // -55.5 rounds away from zero
  };
  for (const auto& c : cases) EXPECT_EQ(SwitcherGeometry::containerFrame(c.size, c.visible), c.expected) << c.size;
}

TEST(SwitcherGeometry, VisibleCellsNeedHalfTheirHeightInsideTheBox) {
  // Icon cells 104 x 96, gap 2; 200 items give a box 700 high at y 113, first cell at y 123.
  const SwitcherGeometry g(200, SwitcherPresentation::iconCells, kLaptop);
  std::vector<SwitcherItem> items(200);
  // Each id equals the item's index, so with ten columns id / 10 is the row: item 37 is in row 3.
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].pid = 1;
    items[i].window.id = static_cast<std::int64_t>(i);
  }
  auto rowsOf = [&](double offset) {
    std::set<std::int64_t> rows;
    for (const auto& [item, rect] : g.visibleCells(items, offset)) rows.insert(item.window.id / 10);
    return rows;
  };
  // Unscrolled: rows 0 to 6 lie inside the box (113 to 813); row 7 (809 to 905) has 4 points inside.
  EXPECT_EQ(rowsOf(0), (std::set<std::int64_t>{0, 1, 2, 3, 4, 5, 6}));
  // Scrolled by 58: row 0 spans 65..161, exactly half (48) inside the box from 113: still visible.
  EXPECT_TRUE(rowsOf(58).contains(0));
  // Row 0 now spans 64 to 160, and 160 - 113 = 47 is one short of the half, 48.
  EXPECT_FALSE(rowsOf(59).contains(0));  // 47 inside: less than half
  EXPECT_FALSE(rowsOf(500).contains(0));  // entirely above the box

  const auto cells = g.visibleCells(items, 0);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.front().second, (Rect{191, 123, 104, 96}));
  // One cell and one gap further on both axes: 191 + 104 + 2 = 297 and 123 + 96 + 2 = 221.
  EXPECT_EQ(cells[11].second, (Rect{297, 221, 104, 96}));  // row 1, column 1
  // Cells come in item order, which lets callers use a cell's position in the list.
  for (std::size_t i = 1; i < cells.size(); ++i) EXPECT_LT(cells[i - 1].first.window.id, cells[i].first.window.id);
  EXPECT_TRUE(g.visibleCells({}, 0).empty());
}

// A point over no display, whether in the gap between two or beyond them all, falls back to the
// first entry, so the order of the list matters. With an empty list there is nothing to fall back
// to and the answer is nullopt.
TEST(SwitcherGeometry, OpensOnTheDisplayUnderThePointerElseTheFirst) {
  const DockPreviewDisplay left{Rect{0, 0, 1440, 900}, Rect{0, 25, 1440, 875}, 2};
  const DockPreviewDisplay right{Rect{1500, 0, 1920, 1080}, Rect{1500, 0, 1920, 1080}, 1};
  const std::vector<DockPreviewDisplay> displays{left, right};
  EXPECT_EQ(SwitcherGeometry::display(Point{1600, 10}, displays), right);
  EXPECT_EQ(SwitcherGeometry::display(Point{1500, 0}, displays), right);  // minimum edges inside
  EXPECT_EQ(SwitcherGeometry::display(Point{1440, 10}, displays), left);  // the gap: the first display
  EXPECT_EQ(SwitcherGeometry::display(Point{-5, -5}, displays), left);
  EXPECT_EQ(SwitcherGeometry::display(Point{10, 10}, {}), std::nullopt);
}

}  // namespace
}  // namespace quillmere
