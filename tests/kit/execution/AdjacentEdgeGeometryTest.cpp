// The geometry of windows that share an edge: which edges moved, who lies against them, and where the
// neighbours go, clamped and re-planned.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/execution/AdjacentEdgeGeometry.h"

namespace quillmere {
namespace {

namespace G = AdjacentEdgeGeometry;
using G::Candidate;
using G::Edge;
using G::EdgeSet;
using platform::Rect;
using platform::Size;

const Rect kBounds{0, 24, 1440, 806};

struct EdgeCase {
  const char* name;
  Rect from;
  Rect to;
  EdgeSet moved;
  EdgeSet draggable;
  EdgeSet searched;
};

TEST(AdjacentEdgeGeometryTest, MovedDraggableAndSearchedEdges) {
  const Rect r{100, 100, 400, 300};
  const EdgeCase cases[] = {
      {"move right", r.offsetBy(50, 0), r, {Edge::minX, Edge::maxX}, {}, {}},
      {"widen right", r, Rect{100, 100, 450, 300}, {Edge::maxX}, {Edge::maxX}, {Edge::maxX}},
      {"widen both sides", r, Rect{80, 100, 440, 300}, {Edge::minX, Edge::maxX}, {Edge::minX, Edge::maxX}, {}},
      {"shrink both sides", r, Rect{120, 100, 360, 300}, {Edge::minX, Edge::maxX}, {Edge::minX, Edge::maxX}, {}},
      {"exactly the tolerance", r, Rect{100, 100, 402, 300}, {}, {}, {}},
      {"just past it", r, Rect{100, 100, 402.1, 300}, {Edge::maxX}, {Edge::maxX}, {Edge::maxX}},
      {"top-left corner", r, Rect{90, 80, 410, 320}, {Edge::minX, Edge::minY}, {Edge::minX, Edge::minY},
       {Edge::minX, Edge::minY}},
      {"move down, widen right", r, Rect{100, 130, 450, 300}, {Edge::maxX, Edge::minY, Edge::maxY}, {Edge::maxX},
       {Edge::maxX}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(G::movedEdges(c.from, c.to, 2.0), c.moved);
    EXPECT_EQ(G::draggableEdges(c.from, c.to, 2.0), c.draggable);
    EXPECT_EQ(G::searchedEdges(c.from, c.to, 2.0), c.searched);
  }
}

TEST(AdjacentEdgeGeometryTest, AdjacencyWithinTheToleranceAndSpan) {
  const Rect leader{100, 100, 400, 300};  // maxX 500, y 100..400
  struct Case {
    const char* name;
    Rect candidate;
    double gap;
    bool adjacent;
  };
  const Case cases[] = {
      {"flush", Rect{500, 100, 300, 300}, 0, true},
      {"gap plus exactly the tolerance", Rect{518, 100, 300, 300}, 8, true},  // d = 18, |18 - 8| = 10
      {"one tolerance further", Rect{528, 100, 300, 300}, 8, false},
      {"overlapping by the tolerance", Rect{490, 100, 300, 300}, 0, true},
      {"half as tall, flush with the top", Rect{500, 100, 300, 150}, 0, true},
      {"half as tall, flush with the bottom", Rect{500, 250, 300, 150}, 0, true},
      {"half as tall, aligned with neither end", Rect{500, 175, 300, 150}, 0, false},
      {"sticks out past the top", Rect{500, 80, 300, 150}, 0, false},
      {"sticks out past the top within the tolerance", Rect{500, 92, 300, 150}, 0, true},
      {"shorter than the tolerance", Rect{500, 100, 300, 9}, 0, false},
      {"taller than the leader, ends aligned within tolerance", Rect{500, 95, 300, 310}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = G::adjacentNeighbors({Edge::maxX}, {Candidate{7, c.candidate, {}}}, leader, c.gap, 10);
    EXPECT_EQ(found.count(Edge::maxX) == 1, c.adjacent);
  }
}

TEST(AdjacentEdgeGeometryTest, NeighboursByEdgeInListOrder) {
  const Rect leader{400, 300, 400, 300};
  std::vector<Candidate> candidates{
      {1, Rect{0, 300, 400, 300}, {}},    // left
      {2, Rect{800, 300, 300, 300}, {}},  // right
      {3, Rect{400, 0, 400, 300}, {}},    // above
      {4, Rect{400, 600, 400, 200}, {}},  // below
      {5, Rect{800, 0, 300, 300}, {}},    // diagonal: nothing
  };
  auto all = G::adjacentNeighbors({Edge::minX, Edge::maxX, Edge::minY, Edge::maxY}, candidates, leader, 0, 10);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[Edge::minX].front().id, 1u);
  EXPECT_EQ(all[Edge::maxX].front().id, 2u);
  EXPECT_EQ(all[Edge::minY].front().id, 3u);
  EXPECT_EQ(all[Edge::maxY].front().id, 4u);
  // Only the edges asked for; edges without a neighbour have no entry.
  auto some = G::adjacentNeighbors({Edge::maxX, Edge::maxY}, {candidates[1]}, leader, 0, 10);
  EXPECT_EQ(some.size(), 1u);
  EXPECT_TRUE(some.count(Edge::maxX));
}

G::Request widenRight(double newMaxX, Candidate neighbor, bool clamp, std::optional<Size> leaderMin = {}) {
  G::Request r;
  r.leaderBefore = Rect{0, 24, 720, 806};
  r.leaderTarget = Rect{0, 24, newMaxX, 806};
  r.leaderMinSize = leaderMin;
  r.neighbors[Edge::maxX] = {neighbor};
  r.gap = 0;
  r.bounds = kBounds;
  r.clampLeader = clamp;
  return r;
}

TEST(AdjacentEdgeGeometryTest, PlanMovesTheFacingEdgeAndKeepsTheRest) {
  Candidate right{2, Rect{720, 24, 720, 806}, {}};
  G::Plan p = G::plan(widenRight(900, right, true));
  EXPECT_EQ(p.leader, (Rect{0, 24, 900, 806}));
  ASSERT_EQ(p.neighbors.size(), 1u);
  EXPECT_EQ(p.neighbors[0].id, 2u);
  EXPECT_EQ(p.neighbors[0].edge, Edge::maxX);
  EXPECT_EQ(p.neighbors[0].before, right.frame);
  EXPECT_EQ(p.neighbors[0].target, (Rect{900, 24, 540, 806}));

  // A leader that shrinks away: the neighbour grows into the space, keeping the gap.
  G::Request shrink = widenRight(600, right, true);
  shrink.gap = 8;
  shrink.neighbors[Edge::maxX][0].frame = Rect{728, 24, 712, 806};
  p = G::plan(shrink);
  EXPECT_EQ(p.neighbors[0].target, (Rect{608, 24, 832, 806}));
}

TEST(AdjacentEdgeGeometryTest, KeptExtentStopsTheNeighbourOrTheLeader) {
  Candidate narrow{2, Rect{1340, 24, 100, 806}, {}};
  // Unclamped: the neighbour stays 100 wide while the leader overlaps it.
  G::Plan loose = G::plan(widenRight(1400, narrow, false));
  EXPECT_EQ(loose.leader, (Rect{0, 24, 1400, 806}));
  EXPECT_EQ(loose.neighbors[0].target, (Rect{1340, 24, 100, 806}));
  // Clamped: the leader stops where the neighbour keeps its 100 points.
  G::Plan clamped = G::plan(widenRight(1400, narrow, true));
  EXPECT_EQ(clamped.leader, (Rect{0, 24, 1340, 806}));
  EXPECT_EQ(clamped.neighbors[0].target, (Rect{1340, 24, 100, 806}));
  // With a gap the kept extent plus the gap is left.
  G::Request gapped = widenRight(1400, narrow, true);
  gapped.gap = 10;
  EXPECT_EQ(G::plan(gapped).leader, (Rect{0, 24, 1330, 806}));

  // A neighbour narrower than 100 keeps what it has; it grows when the leader shrinks away.
  Candidate sixty{2, Rect{1380, 24, 60, 806}, {}};
  EXPECT_EQ(G::plan(widenRight(1420, sixty, false)).neighbors[0].target.width(), 60);
  G::Request away = widenRight(1300, sixty, false);
  away.leaderBefore = Rect{0, 24, 1380, 806};
  EXPECT_EQ(G::plan(away).neighbors[0].target, (Rect{1300, 24, 140, 806}));

  // A minimum size larger than 100 is kept instead.
  Candidate withMin{2, Rect{720, 24, 720, 806}, Size{500, 0}};
  EXPECT_EQ(G::plan(widenRight(1200, withMin, true)).leader.maxX(), 940);
}

TEST(AdjacentEdgeGeometryTest, EmptyRangeOrNoAreaFallsBack) {
  Candidate right{2, Rect{720, 24, 720, 806}, {}};
  // The leader's minimum width does not fit beside what the neighbour keeps.
  G::Request tooWide = widenRight(1000, right, true, Size{1400, 0});
  G::Plan p = G::plan(tooWide);
  EXPECT_EQ(p.leader, tooWide.leaderTarget);
  EXPECT_TRUE(p.neighbors.empty());
  EXPECT_EQ(p.request, tooWide);

  // A coordinate that is not a number takes the fallback too.
  G::Request broken = widenRight(1000, right, true);
  broken.bounds = Rect{std::numeric_limits<double>::quiet_NaN(), 24, 1440, 806};
  EXPECT_TRUE(G::plan(broken).neighbors.empty());

  // A neighbour target without area (the neighbour has no height): fallback.
  G::Request flat = widenRight(1000, Candidate{2, Rect{720, 24, 720, 0}, {}}, false);
  EXPECT_TRUE(G::plan(flat).neighbors.empty());
}

TEST(AdjacentEdgeGeometryTest, EachEdgeWorksOnTheLeaderAsTheEarlierEdgesLeftIt) {
  G::Request r;
  r.leaderBefore = Rect{400, 224, 400, 300};
  r.leaderTarget = Rect{300, 124, 600, 500};  // every edge moved out by 100
  r.neighbors[Edge::minX] = {Candidate{1, Rect{0, 224, 400, 300}, {}}};
  r.neighbors[Edge::maxX] = {Candidate{2, Rect{800, 224, 150, 300}, {}}};  // keeps 100: stops the leader at 850
  r.neighbors[Edge::minY] = {Candidate{3, Rect{400, 24, 400, 200}, {}}};
  r.neighbors[Edge::maxY] = {Candidate{4, Rect{400, 524, 400, 306}, {}}};
  r.bounds = kBounds;
  r.clampLeader = true;
  G::Plan p = G::plan(r);
  EXPECT_EQ(p.leader, (Rect{300, 124, 550, 500}));
  ASSERT_EQ(p.neighbors.size(), 4u);
  EXPECT_EQ(p.neighbors[0].target, (Rect{0, 224, 300, 300}));
  EXPECT_EQ(p.neighbors[1].target, (Rect{850, 224, 100, 300}));
  EXPECT_EQ(p.neighbors[2].target, (Rect{400, 24, 400, 100}));
  EXPECT_EQ(p.neighbors[3].target, (Rect{400, 624, 400, 206}));
}

TEST(AdjacentEdgeGeometryTest, OnlyThePartOfANeighbourInsideTheBoundsCounts) {
  // The left neighbour sticks out of the screen: it follows the leader, and the leader's range counts its
  // kept extent from the bounds' edge.
  G::Request r;
  r.leaderBefore = Rect{200, 24, 600, 806};
  r.leaderTarget = Rect{100, 24, 700, 806};
  r.neighbors[Edge::minX] = {Candidate{1, Rect{-50, 24, 250, 806}, {}}};
  r.bounds = kBounds;
  G::Plan p = G::plan(r);
  EXPECT_EQ(p.neighbors[0].target, (Rect{-50, 24, 150, 806}));
  EXPECT_EQ(G::leaderEdgeRange(Edge::minX, r, r.neighbors[Edge::minX]).first, 100);
}

TEST(AdjacentEdgeGeometryTest, BoundsTestHasHalfAPointOfSlack) {
  EXPECT_FALSE(G::exceedsBounds(Rect{-0.5, 24, 100, 100}, kBounds));
  EXPECT_TRUE(G::exceedsBounds(Rect{-0.6, 24, 100, 100}, kBounds));
  EXPECT_TRUE(G::exceedsBounds(Rect{1340.6, 24, 100, 100}, kBounds));
  EXPECT_TRUE(G::exceedsBounds(Rect{0, 23.4, 100, 100}, kBounds));
  EXPECT_TRUE(G::exceedsBounds(Rect{0, 730.6, 100, 100}, kBounds));
  EXPECT_FALSE(G::exceedsBounds(Rect{0, 730.5, 100, 100}, kBounds));
}

TEST(AdjacentEdgeGeometryTest, ApproximateEqualityIncludesTheTolerance) {
  EXPECT_TRUE(G::approximatelyEqual(Rect{0, 0, 100, 100}, Rect{2, 2, 102, 98}, 2.0));
  EXPECT_FALSE(G::approximatelyEqual(Rect{0, 0, 100, 100}, Rect{0, 0, 102.1, 100}, 2.0));
}

TEST(AdjacentEdgeGeometryTest, ReplanLearnsTheMinimumThatAWindowRevealed) {
  Candidate right{2, Rect{720, 24, 720, 806}, {}};
  G::Plan first = G::plan(widenRight(1000, right, false));
  ASSERT_EQ(first.neighbors[0].target, (Rect{1000, 24, 440, 806}));

  // Everything landed: nothing to correct; neighbours not read count as landed.
  EXPECT_FALSE(G::replan(first, first.leader, {{2, Rect{1001, 24, 439, 806}}}, 2.0));
  EXPECT_FALSE(G::replan(first, first.leader, {}, 2.0));
  EXPECT_FALSE(G::replan(G::Plan{Rect{0, 0, 10, 10}, {}, {}}, std::nullopt, {}, 2.0));

  // The neighbour stayed 30 points wider: it learns that width as its minimum and the leader stops earlier.
  std::optional<G::Plan> second = G::replan(first, first.leader, {{2, Rect{970, 24, 470, 806}}}, 2.0);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->request.clampLeader);
  EXPECT_EQ(second->request.neighbors.at(Edge::maxX)[0].minSize, (Size{470, 0}));
  EXPECT_EQ(second->leader, (Rect{0, 24, 970, 806}));
  EXPECT_EQ(second->neighbors[0].target, (Rect{970, 24, 470, 806}));

  // A leader that stayed wider learns its minimum too.
  std::optional<G::Plan> leaderLearned = G::replan(first, Rect{0, 24, 1100, 806}, {}, 2.0);
  ASSERT_TRUE(leaderLearned);
  EXPECT_EQ(leaderLearned->request.leaderMinSize, (Size{1100, 0}));
}

}  // namespace
}  // namespace quillmere
