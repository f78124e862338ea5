// Recognising a border drag from the window list: candidates near the press, edges near a point, and the
// detection test that tells a resize from a move.
#include <gtest/gtest.h>

#include "kit/execution/DragResizeDetection.h"

namespace quillmere {
namespace {

namespace D = DragResizeDetection;
using AdjacentEdgeGeometry::Candidate;
using AdjacentEdgeGeometry::Edge;
using AdjacentEdgeGeometry::EdgeSet;
using platform::Point;
using platform::Rect;

// Only the number, frame and level differ between the windows in these tests; the default level 0
// counts as a normal window.
WindowInfo info(std::uint32_t id, Rect frame, int level = 0) { return WindowInfo(id, 1001, frame, level, "App", {}, {}, 1, true); }

TEST(DragResizeDetectionTest, CandidatesLieInABandAroundTheBorder) {
  const Rect f{100, 100, 400, 300};  // x 100..500, y 100..400
  struct Case {
    const char* name;
    Point press;
    bool candidate;
  };
  // The band is the frame grown by 12 (x 88..512) less the frame shrunk by 12 (x 112..488). Both
  // rectangles hold their min edge but not their max edge, so presses at 88 and 488 are in the
  // band while 512 and 112 are not.
  const Case cases[] = {
      {"12 left of the left border", {88, 200}, true},
      {"12 right of the right border", {512, 200}, false},  // the outer rectangle's max edge is outside
      {"12 inside the left border", {112, 200}, false},    // on the inner rectangle's min edge
      {"12 inside the right border", {488, 200}, true},
      {"13 inside the left border", {113, 200}, false},
      {"on the top border", {300, 100}, true},
      {"far away", {800, 800}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(D::candidates({info(1, f)}, c.press, 12).size(), c.candidate ? 1u : 0u);
  }
  // A window at most 24 wide is border everywhere.
  EXPECT_EQ(D::candidates({info(1, Rect{100, 100, 24, 300})}, Point{112, 250}, 12).size(), 1u);
  // One point more leaves an inner rectangle of x 112..113, and 112.4 falls inside it. At width 24
  // the inner rectangle has no width, so it can exclude no press.
  EXPECT_EQ(D::candidates({info(1, Rect{100, 100, 25, 300})}, Point{112.4, 250}, 12).size(), 0u);
}

TEST(DragResizeDetectionTest, AtMostEightNormalWindowsFrontToBack) {
  std::vector<WindowInfo> list;
  // The press at (0, 100) is right on this window's left border, so its level is what excludes it.
  list.push_back(info(100, Rect{0, 0, 200, 200}, 3));  // a panel: never
  list.push_back(info(101, Rect{}, 0));                // empty: never
  // All ten share the left border under the press, so numbers 9 and 10 can drop out only through
  // the limit of eight. The widths differ to make each frame recognisable.
  for (std::uint32_t i = 1; i <= 10; ++i) list.push_back(info(i, Rect{0, 0, 200.0 + i, 200}));
  auto found = D::candidates(list, Point{0, 100}, 12);
  ASSERT_EQ(found.size(), 8u);
  // Getting 1 to 8 in list order also shows that the two rejected entries in front used up no
  // places.
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(found[i].id, i + 1);
  EXPECT_FALSE(found[0].minSize);
  EXPECT_EQ(found[0].frame, (Rect{0, 0, 201, 200}));
}

TEST(DragResizeDetectionTest, EdgesNearAPointIgnoreTheOtherCoordinate) {
  const Rect f{100, 100, 400, 300};
  EXPECT_EQ(D::edges({500, 400}, f, 12), (EdgeSet{Edge::maxX, Edge::maxY}));
  // A distance of exactly 12 still counts here (512 - 500), unlike at the outer max edge of the
  // candidate band.
  EXPECT_EQ(D::edges({512, 2000}, f, 12), (EdgeSet{Edge::maxX}));  // beyond the end of the edge
  EXPECT_EQ(D::edges({300, 250}, f, 12), EdgeSet{});
  // In a window 20 wide, x 110 is 10 from both vertical edges, so both are reported.
  EXPECT_EQ(D::edges({110, 250}, Rect{100, 100, 20, 300}, 12), (EdgeSet{Edge::minX, Edge::maxX}));
}

TEST(DragResizeDetectionTest, DetectionTellsAResizeFromAMove) {
  const Rect f{100, 100, 400, 300};
  const Point rightBorder{500, 250};
  const Point corner{500, 400};
  const std::vector<Candidate> one{{1, f, {}}};
  struct Case {
    const char* name;
    std::vector<Candidate> candidates;
    // Current frames by window number, compared with the frames the candidates had at the press.
    std::map<std::uint32_t, Rect> frames;
    Point press;
    D::Outcome expected;
  };
  // A candidate says something only once its frame differs by more than 2. Shifting both opposite
  // edges equally makes it a move, while a resize must involve an edge near the press. Candidates
  // are tried in order and the first verdict ends the search: in the two-window move case, window
  // 2's left edge went from 500 to 480 and would otherwise be detected.
  const Case cases[] = {
      {"nothing changed yet", one, {{1, f}}, rightBorder, D::Outcome::undecided()},
      {"changed by exactly 2", one, {{1, Rect{100, 100, 402, 300}}}, rightBorder, D::Outcome::undecided()},
      {"resized by 2.1 on the pressed edge", one, {{1, Rect{100, 100, 402.1, 300}}}, rightBorder,
       D::Outcome::detected({1, {Edge::maxX}, f, Rect{100, 100, 402.1, 300}})},
      {"moved", one, {{1, f.offsetBy(30, 0)}}, rightBorder, D::Outcome::move()},
      {"resized at the bottom while pressed at the right", one, {{1, Rect{100, 100, 400, 350}}}, rightBorder,
       D::Outcome::undecided()},
      {"corner", one, {{1, Rect{100, 100, 450, 350}}}, corner,
       D::Outcome::detected({1, {Edge::maxX, Edge::maxY}, f, Rect{100, 100, 450, 350}})},
      {"gone from the list", one, {}, rightBorder, D::Outcome::undecided()},
      {"empty frame", one, {{1, Rect{}}}, rightBorder, D::Outcome::undecided()},
      {"a move decides before a later resize",
       {{1, f, {}}, {2, Rect{500, 100, 300, 300}, {}}},
       {{1, f.offsetBy(-30, 0)}, {2, Rect{480, 100, 320, 300}}},
       rightBorder,
       D::Outcome::move()},
      {"the first unchanged candidate is skipped",
       {{1, f, {}}, {2, Rect{500, 100, 300, 300}, {}}},
       {{1, f}, {2, Rect{520, 100, 280, 300}}},
       rightBorder,
       D::Outcome::detected({2, {Edge::minX}, Rect{500, 100, 300, 300}, Rect{520, 100, 280, 300}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(D::detect(c.candidates, c.frames, c.press), c.expected);
  }
}

}  // namespace
}  // namespace quillmere
