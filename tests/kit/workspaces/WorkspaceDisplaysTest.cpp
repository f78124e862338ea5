/*
 * Pins down how a saved display list is matched to the screens present now, how a frame finds its
 * screen, and how a display set is turned into a comparable signature. The tables feed hand-built
 * saved displays and screen snapshots to the mapper and compare whole result lists, one entry per
 * saved display: the index of a screen and whether it is a fallback. The remaining tests check the
 * text and equality of signatures and the copying of screens into a topology.
 */
#include <gtest/gtest.h>

#include "WorkspaceTestSupport.h"
#include "kit/workspaces/WorkspaceDisplayMapper.h"
#include "kit/workspaces/WorkspaceDisplaySignature.h"

namespace quillmere {
namespace {

using namespace workspace_test;
using Mapping = WorkspaceDisplayMapper::Mapping;
using Info = DisplayTopology::DisplayInfo;

// Name and visible frame stay empty, so a test that needs them sets them itself.
Info saved(Rect frame, bool primary, std::optional<std::string> uuid = std::nullopt) { return Info{frame, primary, std::move(uuid), std::nullopt, std::nullopt}; }

TEST(DisplayMapperTest, IdentityThenGeometryThenFallback) {
  struct Case {
    const char* name;
    std::vector<Info> saved;
    std::vector<WorkspaceScreenSnapshot> screens;
    std::vector<Mapping> expected;
  };
  // Geometry compares offsets from the primary, not raw origins. In the 8-point case x, y, width
  // and height each differ by exactly 8 and still match; in the next the width alone differs by
  // 8.5, so the entry falls back. In the shared uuid case the screen X sits at offset 100, which
  // the third saved display matches exactly, leaving the second to find the unnamed screen at 500.
  // In the last case subtracting (10, 10) turns the saved origin (110, 10) into (100, 0).
  const Case cases[] = {
      {"uuid wins wherever the screen is now",
       {saved(Rect(0, 0, 100, 100), true), saved(Rect(100, 0, 50, 50), false, "X")},
       {screen(Rect(0, 0, 100, 100), true), screen(Rect(-900, 300, 800, 600), false, "X")},
       {{0, false}, {1, false}}},
      {"two saved with one uuid: the closer offset gets the screen, the other tries geometry",
       {saved(Rect(0, 0, 100, 100), true, "P"), saved(Rect(500, 0, 100, 100), false, "X"), saved(Rect(100, 0, 100, 100), false, "X")},
       {screen(Rect(0, 0, 100, 100), true, "P"), screen(Rect(100, 0, 100, 100), false, "X"), screen(Rect(500, 0, 100, 100), false)},
       {{0, false}, {2, false}, {1, false}}},
      {"within 8 points by geometry",
       {saved(Rect(0, 0, 100, 100), true), saved(Rect(100, 8, 108, 92), false)},
       {screen(Rect(0, 0, 100, 100), true), screen(Rect(108, 0, 100, 100), false)},
       {{0, false}, {1, false}}},
      {"8.5 points off is no match",
       {saved(Rect(0, 0, 100, 100), true), saved(Rect(100, 0, 108.5, 100), false)},
       {screen(Rect(0, 0, 100, 100), true), screen(Rect(100, 0, 100, 100), false)},
       {{0, false}, {0, true}}},
      {"more saved displays than screens fall back to the primary",
       {saved(Rect(0, 0, 100, 100), true), saved(Rect(100, 0, 50, 50), false), saved(Rect(-50, 0, 50, 50), false)},
       {screen(Rect(-10, 0, 40, 40), false), screen(Rect(0, 0, 100, 100), true)},
       {{1, false}, {1, true}, {1, true}}},
      {"no primary anywhere: index 0 is both references",
       {saved(Rect(10, 10, 100, 100), false), saved(Rect(110, 10, 100, 100), false)},
       {screen(Rect(0, 0, 100, 100), false), screen(Rect(100, 0, 100, 100), false)},
       {{0, false}, {1, false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(WorkspaceDisplayMapper::mappings(c.saved, c.screens), c.expected) << c.name;
  // With no screens there is no index to fall back to, so the result is empty rather than one
  // fallback per saved display.
  EXPECT_TRUE(WorkspaceDisplayMapper::mappings({saved(Rect(0, 0, 1, 1), true)}, {}).empty());
  EXPECT_TRUE(WorkspaceDisplayMapper::mappings({}, {screen(Rect(0, 0, 1, 1))}).empty());
}

TEST(DisplayMapperTest, ScreenOfAFrame) {
  const std::vector<WorkspaceScreenSnapshot> two{screen(Rect(0, 0, 100, 100)), screen(Rect(100, 0, 100, 100), false)};
  // An empty screen list is what yields no index; a single screen is returned even for a frame
  // 5000 points away.
  EXPECT_FALSE(screenIndex(Rect(0, 0, 1, 1), {}));
  EXPECT_EQ(screenIndex(Rect(5000, 0, 1, 1), {two[1]}), 0u);
  // The frame spans x 50 to 150, so it covers 50 x 50 points of both screens.
  EXPECT_EQ(screenIndex(Rect(50, 0, 100, 50), two), 0u) << "equal overlap: the earlier";
  EXPECT_EQ(screenIndex(Rect(500, 500, 10, 10), two), 0u) << "outside every screen";
  // The frame spans x 110 to 190: it shares 40 x 80 points with the first screen, which ends at
  // 150, and 80 x 80 with the second.
  const std::vector<WorkspaceScreenSnapshot> overlapping{screen(Rect(0, 0, 150, 100)), screen(Rect(100, 0, 100, 100), false)};
  EXPECT_EQ(screenIndex(Rect(110, 0, 80, 80), overlapping), 1u) << "wholly inside a later screen";
}

TEST(DisplaySignatureTest, EntriesSortedIntegralAndBlindToNames) {
  EXPECT_EQ(WorkspaceDisplaySignature::entry(saved(Rect(-1920, 0, 1920, 1080), false)), "-|-1920,0,1920x1080|secondary");
  // Rounding goes outward: the edges 0.5 and 100.5 become 0 and 101, which gives the width 101.
  EXPECT_EQ(WorkspaceDisplaySignature::entry(saved(Rect(0.5, 0, 100, 50), true, "U")), "U|0,0,101x50|primary");
  const Info a = saved(Rect(0, 0, 100, 100), true, "A");
  const Info b = saved(Rect(100, 0, 50, 50), false, "B");
  const WorkspaceDisplaySignature ab({a, b});
  EXPECT_EQ(ab, WorkspaceDisplaySignature({b, a}));
  EXPECT_EQ(std::hash<WorkspaceDisplaySignature>()(ab), std::hash<WorkspaceDisplaySignature>()(WorkspaceDisplaySignature({b, a})));
  EXPECT_EQ(ab.description(), "A|0,0,100x100|primary; B|100,0,50x50|secondary");
  Info renamed = a;
  renamed.name = "Other";
  renamed.visibleFrame = Rect(0, 25, 100, 75);
  EXPECT_EQ(WorkspaceDisplaySignature({renamed, b}), ab);
  // Same frames and uuids with the primary role swapped must count as a different arrangement.
  Info aSecondary = a, bPrimary = b;
  aSecondary.isPrimary = false;
  bPrimary.isPrimary = true;
  EXPECT_NE(WorkspaceDisplaySignature({aSecondary, bPrimary}), ab);
  EXPECT_EQ(WorkspaceDisplaySignature(std::vector<Info>{}).description(), "");
  EXPECT_TRUE(WorkspaceDisplaySignature(std::vector<Info>{}).entries.empty());
  // Neither NaN nor 1e300 fits an integer, so the formatting has to cope with both without
  // throwing.
  EXPECT_NO_THROW(WorkspaceDisplaySignature::entry(saved(Rect(std::nan(""), 1e300, 1, 1), false)));
  EXPECT_EQ(restoreOnDisplaysTriggers(),
            (std::set<WorkspaceTrigger>{WorkspaceTrigger::displayConfiguration, WorkspaceTrigger::wake, WorkspaceTrigger::unlock}));
}

TEST(DisplayTopologyTest, FromScreensCopiesEveryField) {
  auto s = screen(Rect(1, 2, 3, 4), false, "U");
  s.name = "Side";
  EXPECT_EQ(displayTopologyOf({s}).displays,
            (std::vector<Info>{Info{Rect(1, 2, 3, 4), false, std::string("U"), std::string("Side"), s.visibleFrame}}));
  EXPECT_TRUE(displayTopologyOf({}).displays.empty());
}

}  // namespace
}  // namespace quillmere
