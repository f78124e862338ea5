/*
 * Drives the neighbour selector over small integer rectangles whose overlaps and centre distances
 * can be worked out by hand. Alignment, nearest neighbour, wrap-around and stacking are each
 * checked through one selector built by a shared helper, with tighter thresholds passed in where a
 * case needs them. The rectangles are x, y, width, height, so moving right or left compares y
 * ranges and moving up or down compares x ranges. Results are compared by item id, with an empty
 * optional for no neighbour.
 */
#include "core/services/SpatialNeighborSelector.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// A stand-alone element type: the selector learns its rectangle only through the callback passed
// at construction.
struct Item {
  int id;
  Rect frame;
};

using Selector = SpatialNeighborSelector<Item>;

// The defaults are 10 percent for alignment and 50 percent for stacking; a test passes its own
// threshold to check the absolute form, points, instead.
Selector selector(Selector::Threshold alignment = Selector::Threshold::percent(10),
                  Selector::Threshold stack = Selector::Threshold::percent(50)) {
  return Selector(alignment, stack, [](const Item& item) { return item.frame; });
}

// Item has no equality operator, so the tests compare ids and keep the empty result distinct from
// id 0.
std::optional<int> idOf(const std::optional<Item>& item) { return item ? std::optional<int>(item->id) : std::nullopt; }

TEST(SpatialNeighborSelectorTest, AlignmentByShareOfTheSourceOrTheWholeCandidate) {
  Selector s = selector();
  Rect source{0, 0, 100, 100};
  EXPECT_FALSE(s.isAligned({200, 95, 100, 100}, source, SpatialDirection::right));  // overlap 5
  EXPECT_TRUE(s.isAligned({200, 80, 100, 100}, source, SpatialDirection::right));   // overlap 20
  EXPECT_TRUE(s.isAligned({200, 40, 100, 10}, source, SpatialDirection::right));    // 10 %, but all of itself
  EXPECT_FALSE(s.isAligned(source, source, SpatialDirection::right));
  Selector points = selector(Selector::Threshold::points(30));
  // The y ranges 80 to 180 and 0 to 100 share 20, which is under the 30 points asked for, although
  // the same pair passes at 10 percent.
  EXPECT_FALSE(points.isAligned({200, 80, 100, 100}, source, SpatialDirection::right));
  EXPECT_TRUE(points.isAligned({40, 200, 100, 100}, source, SpatialDirection::down));  // x overlap 60
}

TEST(SpatialNeighborSelectorTest, NearestAlignedNeighbourBeyondTheCentre) {
  Selector s = selector();
  Item source{0, {400, 400, 100, 100}};
  std::vector<Item> items{source,
                          {1, {700, 400, 100, 100}},
                          {2, {550, 400, 100, 100}},
                          {3, {550, 900, 100, 100}},   // not aligned
                          {4, {450, 400, 100, 100}}};  // centre beyond by 50
  // The source's centre is at x 450. Items 1, 2 and 4 have centres at 750, 600 and 500, so item 4
  // wins at distance 50 even though it overlaps the source.
  EXPECT_EQ(idOf(s.neighbor(source, items, SpatialDirection::right, false)), 4);
  EXPECT_EQ(idOf(s.neighbor(source, items, SpatialDirection::left, false)), std::nullopt);
  // Equal distances keep the earlier one.
  std::vector<Item> tie{{5, {600, 400, 100, 100}}, {6, {200, 400, 100, 100}}, {7, {600, 400, 100, 100}}};
  EXPECT_EQ(idOf(s.neighbor(source, tie, SpatialDirection::right, false)), 5);
  // A centre level with the source's is not in the direction.
  std::vector<Item> level{{8, {400, 300, 100, 300}}};
  // The centre is 400 + 100 / 2 = 450, the same as the source's, so the distance is zero and the
  // item does not count.
  EXPECT_EQ(idOf(s.neighbor(source, level, SpatialDirection::right, false)), std::nullopt);
}

TEST(SpatialNeighborSelectorTest, WrapsToTheFarSide) {
  Selector s = selector();
  Item source{0, {400, 400, 100, 100}};
  std::vector<Item> leftOnly{{1, {100, 400, 100, 100}}, {2, {250, 400, 100, 100}}};
  EXPECT_EQ(idOf(s.neighbor(source, leftOnly, SpatialDirection::right, true)), 1);  // smallest minX
  std::vector<Item> noneAligned{source, {3, {0, 0, 50, 50}}, {4, {900, 900, 50, 50}}};
  // Neither item shares a y range with the source, so the wrap drops the alignment demand and
  // takes the smallest x: 0 against 900.
  EXPECT_EQ(idOf(s.neighbor(source, noneAligned, SpatialDirection::right, true)), 3);
  std::vector<Item> onlySource{source};
  // With nothing else in the list the wrap comes back to the source; an empty list still gives no
  // result.
  EXPECT_EQ(idOf(s.neighbor(source, onlySource, SpatialDirection::right, true)), 0);
  EXPECT_EQ(idOf(s.neighbor(source, {}, SpatialDirection::up, true)), std::nullopt);
}

TEST(SpatialNeighborSelectorTest, StackedNeighbourIsTheRearmost) {
  Selector s = selector();
  Item source{0, {0, 0, 1000, 1000}};
  Rect small{100, 100, 100, 100};
  EXPECT_TRUE(s.isStacked(small, source.frame));  // all of itself, though 1 % of the source
  EXPECT_FALSE(s.isStacked(source.frame, source.frame));
  std::vector<Item> frontToBack{source, {1, small}, {2, {2000, 0, 10, 10}}, {3, {0, 0, 900, 900}}, {4, {5000, 0, 5, 5}}};
  // Items 1 and 3 are stacked with the source, 2 and 4 lie outside it. The list runs front to
  // back, so the later match, item 3, is the rearmost.
  EXPECT_EQ(idOf(s.stackedNeighbor(source, frontToBack)), 3);
  EXPECT_EQ(idOf(s.stackedNeighbor(source, {})), std::nullopt);
  Selector area = selector(Selector::Threshold::percent(10), Selector::Threshold::points(20000));
  // As an absolute threshold the points are an area here: the overlap is 100 * 100 = 10000, below
  // 20000, and covering the whole candidate does not help.
  EXPECT_FALSE(area.isStacked(small, source.frame));
  // A rectangle of zero width has no area to take a share of, so the answer must be false.
  EXPECT_FALSE(Selector::overlapExceedsPercent(10, Rect{0, 0, 0, 10}, 0));
}

TEST(SpatialDirectionTest, AxesAndOpposites) {
  EXPECT_EQ(SpatialDirection(SpatialDirection::left).axis(), SpatialDirection::Axis::horizontal);
  EXPECT_EQ(SpatialDirection(SpatialDirection::up).opposite(), SpatialDirection::down);
  // The rank for down is the y origin, 20, negated.
  EXPECT_EQ(Selector::wrapRank({10, 20, 30, 40}, SpatialDirection::down), -20);
}

}  // namespace
}  // namespace quillmere
