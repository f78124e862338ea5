// The frame planner: every preset on a screen with a menu bar and a Dock, the resize steps at their
// limits, moves, the fill search, and the choice of a neighbouring display.
#include <gtest/gtest.h>

#include <vector>

#include "kit/execution/FramePlanner.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "tests/kit/execution/ExecutionFixture.h"

namespace quillmere {
namespace {

using platform::Rect;
constexpr Rect S{0, 24, 1440, 812};  // 1440 x 900 with a 24 pt menu bar and a 64 pt Dock

void expectNear(const Rect& actual, const Rect& expected, const char* what = "") {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-6) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-6) << what;
  EXPECT_NEAR(actual.width(), expected.width(), 1e-6) << what;
  EXPECT_NEAR(actual.height(), expected.height(), 1e-6) << what;
}

Rect plan(const LayoutAction& action, const Rect& current, const Rect& safe = S, double padding = 0) {
  return FramePlanner::plan(action, current, safe, padding, nullptr).targetFrame;
}

TEST(FramePlanner, EveryFixedPresetOnTheSafeFrame) {
  struct Case {
    PresetLayout preset;
    Rect frame;
  };
  const Case cases[] = {
      {PresetLayout::fill, {0, 24, 1440, 812}},
      {PresetLayout::almostMaximize, {72, 64.6, 1296, 730.8}},
      {PresetLayout::centerSixtyPercent, {288, 186.4, 864, 487.2}},
      {PresetLayout::centerSeventyPercent, {216, 145.8, 1008, 568.4}},
      {PresetLayout::centerEightyPercent, {144, 105.2, 1152, 649.6}},
      {PresetLayout::leftHalf, {0, 24, 720, 812}},
      {PresetLayout::rightHalf, {720, 24, 720, 812}},
      {PresetLayout::topHalf, {0, 24, 1440, 406}},
      {PresetLayout::bottomHalf, {0, 430, 1440, 406}},
      {PresetLayout::horizontalCenterHalf, {360, 24, 720, 812}},
      {PresetLayout::verticalCenterHalf, {0, 227, 1440, 406}},
      {PresetLayout::topLeftQuarter, {0, 24, 720, 406}},
      {PresetLayout::topRightQuarter, {720, 24, 720, 406}},
      {PresetLayout::bottomLeftQuarter, {0, 430, 720, 406}},
      {PresetLayout::bottomRightQuarter, {720, 430, 720, 406}},
      {PresetLayout::leftThird, {0, 24, 480, 812}},
      {PresetLayout::rightThird, {960, 24, 480, 812}},
      {PresetLayout::leftTwoThirds, {0, 24, 960, 812}},
      {PresetLayout::rightTwoThirds, {480, 24, 960, 812}},
      {PresetLayout::horizontalCenterThird, {480, 24, 480, 812}},
      {PresetLayout::centerTwoThirds, {240, 24, 960, 812}},
      {PresetLayout::topThird, {0, 24, 1440, 270.6666667}},
      {PresetLayout::bottomThird, {0, 565.3333333, 1440, 270.6666667}},
      {PresetLayout::topTwoThirds, {0, 24, 1440, 541.3333333}},
      {PresetLayout::bottomTwoThirds, {0, 294.6666667, 1440, 541.3333333}},
      {PresetLayout::verticalCenterThird, {0, 294.6666667, 1440, 270.6666667}},
      {PresetLayout::firstFourth, {0, 24, 360, 812}},
      {PresetLayout::secondFourth, {360, 24, 360, 812}},
      {PresetLayout::thirdFourth, {720, 24, 360, 812}},
      {PresetLayout::fourthFourth, {1080, 24, 360, 812}},
      {PresetLayout::leftThreeFourths, {0, 24, 1080, 812}},
      {PresetLayout::centerThreeFourths, {180, 24, 1080, 812}},
      {PresetLayout::rightThreeFourths, {360, 24, 1080, 812}},
      {PresetLayout::topLeftSixth, {0, 24, 480, 406}},
      {PresetLayout::topCenterSixth, {480, 24, 480, 406}},
      {PresetLayout::topRightSixth, {960, 24, 480, 406}},
      {PresetLayout::bottomLeftSixth, {0, 430, 480, 406}},
      {PresetLayout::bottomCenterSixth, {480, 430, 480, 406}},
      {PresetLayout::bottomRightSixth, {960, 430, 480, 406}},
      {PresetLayout::topLeftEighth, {0, 24, 360, 406}},
      {PresetLayout::topCenterLeftEighth, {360, 24, 360, 406}},
      {PresetLayout::topCenterRightEighth, {720, 24, 360, 406}},
      {PresetLayout::topRightEighth, {1080, 24, 360, 406}},
      {PresetLayout::bottomLeftEighth, {0, 430, 360, 406}},
      {PresetLayout::bottomCenterLeftEighth, {360, 430, 360, 406}},
      {PresetLayout::bottomCenterRightEighth, {720, 430, 360, 406}},
      {PresetLayout::bottomRightEighth, {1080, 430, 360, 406}},
      {PresetLayout::topLeftNinth, {0, 24, 480, 270.6666667}},
      {PresetLayout::topCenterNinth, {480, 24, 480, 270.6666667}},
      {PresetLayout::topRightNinth, {960, 24, 480, 270.6666667}},
      {PresetLayout::midLeftNinth, {0, 294.6666667, 480, 270.6666667}},
      {PresetLayout::midCenterNinth, {480, 294.6666667, 480, 270.6666667}},
      {PresetLayout::midRightNinth, {960, 294.6666667, 480, 270.6666667}},
      {PresetLayout::bottomLeftNinth, {0, 565.3333333, 480, 270.6666667}},
      {PresetLayout::bottomCenterNinth, {480, 565.3333333, 480, 270.6666667}},
      {PresetLayout::bottomRightNinth, {960, 565.3333333, 480, 270.6666667}},
      {PresetLayout::topLeftTwoThirds, {0, 24, 960, 406}},
      {PresetLayout::topRightTwoThirds, {480, 24, 960, 406}},
      {PresetLayout::bottomLeftTwoThirds, {0, 430, 960, 406}},
      {PresetLayout::bottomRightTwoThirds, {480, 430, 960, 406}},
  };
  ASSERT_EQ(std::size(cases), 60u);
  for (const auto& c : cases) expectNear(plan(c.preset, Rect{100, 100, 300, 200}), c.frame, std::string(c.preset.rawValue()).c_str());
}

TEST(FramePlanner, ComputedPresets) {
  const Rect window{100, 100, 300, 200};
  expectNear(plan(PresetLayout::center, window), Rect{360, 227, 720, 406});
  expectNear(plan(PresetLayout::maximizeHeight, window), Rect{100, 24, 300, 812});
  expectNear(plan(PresetLayout::maximizeWidth, window), Rect{0, 100, 1440, 200});
  // No fill search given: the window stays.
  expectNear(plan(PresetLayout::fillAvailableSpace, window), window);
  // The documented example, and the division before the multiplication of grid cells.
  expectNear(plan(PresetLayout::leftHalf, window, Rect{0, 25, 1440, 875}), Rect{0, 25, 720, 875});
  expectNear(plan(PlacementSpec::inlineGrid(GridRect(1, 2, 5, 7)), window, Rect{0, 0, 1200, 600}), Rect{100, 100, 500, 350});
}

TEST(FramePlanner, ResizeStepsAtTheirLimits) {
  // Growing a window that fills the safe frame is cropped back to it; flush left grows right only.
  expectNear(plan(ResizeAction::larger, S), S);
  expectNear(plan(ResizeAction::larger, Rect{0, 100, 400, 300}), Rect{0, 80, 420, 340});
  // Shrink steps stop at 100 pt and leave narrower sides alone.
  Rect r{200, 200, 150, 500};
  const platform::Size steps[] = {{110, 460}, {100, 420}, {100, 380}};
  for (const platform::Size& expected : steps) {
    r = plan(ResizeAction::smaller, r);
    EXPECT_EQ(r.size, expected);
  }
  EXPECT_EQ(plan(ResizeAction::smallerWidth, Rect{200, 200, 80, 300}).width(), 80);
  // Scale steps keep proportions, with the smaller side at least 100 + the preview padding.
  expectNear(plan(ResizeAction::scaleDown, Rect{500, 300, 300, 200}), Rect{530, 320, 240, 160});
  Rect small = plan(ResizeAction::scaleDown, Rect{500, 300, 120, 110});
  EXPECT_NEAR(small.width(), 120.0 * 100 / 110, 1e-9);
  EXPECT_NEAR(small.height(), 100, 1e-9);
  Rect tiny = plan(ResizeAction::scaleDown, Rect{500, 300, 80, 60});
  EXPECT_NEAR(tiny.width(), 80.0 * 100 / 60, 1e-9);
  EXPECT_NEAR(tiny.height(), 100, 1e-9);
  expectNear(plan(ResizeAction::scaleDown, Rect{500, 300, 100, 40}), Rect{500, 300, 100, 40});
  Rect up = plan(ResizeAction::scaleUp, Rect{500, 300, 300, 200});
  EXPECT_NEAR(up.width(), 340, 1e-9);
  EXPECT_NEAR(up.height(), 200.0 * 340 / 300, 1e-9);
  EXPECT_NEAR(plan(ResizeAction::scaleDown, Rect{500, 300, 120, 110}, S, 50).height(), 150, 1e-9);
  EXPECT_FALSE(FramePlanner::scaledDown(Rect{0, 0, 0, 10}, 20, 0));
}

TEST(FramePlanner, MovesKeepTheSizeInsideTheSafeFrame) {
  const Rect atLeft{0, 300, 400, 300};
  expectNear(plan(LayoutAction(MoveAction(NudgeDirection::left)), atLeft), atLeft);
  expectNear(plan(LayoutAction(MoveAction(NudgeDirection::up)), atLeft), Rect{0, 280, 400, 300});
  expectNear(plan(LayoutAction(MoveAction::macOSCenter()), Rect{3, 3, 400, 300}, Rect{0, 25, 1440, 875}),
             Rect{520, 168.75, 400, 300});
  expectNear(plan(LayoutAction(MoveAction(MovePosition::bottomRight)), Rect{3, 3, 400, 300}), Rect{1040, 536, 400, 300});
  // A window larger than the safe frame ends at its top-left edges.
  expectNear(plan(LayoutAction(MoveAction(MovePosition::center)), Rect{50, 50, 1600, 1000}), Rect{0, 24, 1600, 1000});
}

TEST(FramePlanner, TargetsOutsideTheSafeFrameStayUnclipped) {
  const Rect outside{2000, 100, 300, 200};
  expectNear(plan(ResizeAction::larger, outside), Rect{1980, 80, 340, 240});
  const Rect straddling{1300, 100, 300, 200};
  expectNear(plan(ResizeAction::larger, straddling), Rect{1280, 80, 160, 240});
}

WindowInfo other(std::uint32_t id, Rect frame) {
  WindowInfo w;
  w.id = id;
  w.pid = 7;
  w.frame = frame;
  return w;
}

TEST(FillAvailableSpace, GrowsIntoTheLargestEmptyArea) {
  const Rect F{200, 200, 300, 300};
  // Alone on the screen: the whole safe frame.
  expectNear(FramePlanner::fillAvailableSpace(1, F, S, {}), S);
  // Its own entry does not count.
  std::vector<WindowInfo> self{other(1, Rect{0, 24, 1440, 812})};
  expectNear(FramePlanner::fillAvailableSpace(1, F, S, self), S);
  // A window on the right over the whole height: up to it, full height.
  std::vector<WindowInfo> right{other(2, Rect{900, 24, 540, 812})};
  expectNear(FramePlanner::fillAvailableSpace(1, F, S, right), Rect{0, 24, 900, 812});
  // Touching the right edge exactly is an obstacle.
  std::vector<WindowInfo> touching{other(2, Rect{500, 24, 940, 812})};
  expectNear(FramePlanner::fillAvailableSpace(1, F, S, touching), Rect{0, 24, 500, 812});
  // An overlapping window is ignored.
  std::vector<WindowInfo> overlapping{other(2, Rect{400, 300, 400, 400})};
  expectNear(FramePlanner::fillAvailableSpace(1, F, S, overlapping), S);
  // Surrounded closely on every side: nothing better than where it is.
  std::vector<WindowInfo> boxed{other(2, Rect{0, 24, 200, 812}), other(3, Rect{500, 24, 940, 812}),
                                other(4, Rect{200, 24, 300, 176}), other(5, Rect{200, 500, 300, 336})};
  expectNear(FramePlanner::fillAvailableSpace(1, F, S, boxed), F);
  // A frame that is not finite is never an obstacle.
  std::vector<WindowInfo> broken{other(2, Rect{std::nan(""), 24, 100, 100})};
  expectNear(FramePlanner::fillAvailableSpace(1, F, S, broken), S);
}

TEST(DisplayTargeting, NeighbourThenFallback) {
  const Rect C{0, 0, 1440, 900};
  // To the right and offset down by half its height.
  const std::vector<Rect> one{{1440, 450, 1920, 1080}};
  EXPECT_EQ(FramePlanner::neighborIndex(ScreenAction::right, C, one), 0u);
  EXPECT_FALSE(FramePlanner::neighborIndex(ScreenAction::bottomRight, C, one));
  EXPECT_EQ(FramePlanner::fallbackIndex(ScreenAction::bottomRight, C, one), 0u);
  EXPECT_FALSE(FramePlanner::neighborIndex(ScreenAction::left, C, one));
  EXPECT_FALSE(FramePlanner::fallbackIndex(ScreenAction::left, C, one));
  // Touching only at the bottom edge counts for the diagonals, not for left or right.
  const std::vector<Rect> below{{1440, 900, 800, 600}};
  EXPECT_EQ(FramePlanner::neighborIndex(ScreenAction::bottomRight, C, below), 0u);
  EXPECT_FALSE(FramePlanner::neighborIndex(ScreenAction::right, C, below));
  // Ties go to the screen listed first.
  const std::vector<Rect> twins{{1440, 0, 1440, 900}, {-1440, 0, 1440, 900}, {1440, 0, 1440, 900}};
  EXPECT_EQ(FramePlanner::neighborIndex(ScreenAction::right, C, twins), 0u);
  EXPECT_EQ(FramePlanner::neighborIndex(ScreenAction::left, C, twins), 1u);
  EXPECT_FALSE(FramePlanner::neighborIndex(ScreenAction::top, C, {}));
}

TEST(DisplayTargeting, FrameOnTheTargetDisplay) {
  const Rect Cs{0, 24, 1440, 812}, Ts{1440, 0, 1280, 775};
  // A left-half window lands on the left half there.
  expectNear(FramePlanner::frameOnDisplay(PlacementSpec(PresetLayout::leftHalf), Rect{0, 24, 720, 812}, Cs, Ts),
             Rect{1440, 0, 640, 775});
  // maximizeWidth moves proportionally instead.
  Rect moved = FramePlanner::frameOnDisplay(PlacementSpec(PresetLayout::maximizeWidth), Rect{0, 100, 1440, 300}, Cs, Ts);
  expectNear(moved, Rect{1440, 0 + (250 - 24) / 812.0 * 775 - 150, 1280, 300});
  // Too large for the target: shrunk to fit and kept inside.
  expectNear(FramePlanner::frameOnDisplay(std::nullopt, Rect{-100, 24, 1600, 1000}, Cs, Ts), Rect{1440, 0, 1280, 775});
}

}  // namespace
}  // namespace quillmere
