/*
 * Checks the geometry helpers, the choice of a screen for a rectangle, the Stage Manager strip and
 * the pixel grid. The first groups are pure calculations with exact expected values. Tests on the
 * screens fixture start with no displays, which lets them check the fallback first and then add
 * displays to the simulated desktop. Pixel-grid results depend on the scale: at scale 2 values
 * fall on multiples of 0.5, at scale 1 on whole numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ServicesFixture.h"
#include "core/services/Geometry.h"
#include "core/services/PixelGrid.h"
#include "core/services/ScreenUtility.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Window.h"
#include "platform/sim/SimWindowBridge.h"

namespace quillmere {
namespace {

using platform::ui::Edges;

// Flipping a rectangle also takes off its height: 100 - 20 - 40 = 40, while the point gives 100 -
// 20 = 80. The approximate comparison needs a difference strictly below the tolerance, so with a
// tolerance of 0 even identical values are not equal.
TEST(GeometryTest, PointsAndRectangles) {
  EXPECT_DOUBLE_EQ(distance({0, 0}, {3, 4}), 5);
  EXPECT_EQ(flipped(Point{10, 20}, 100), (Point{10, 80}));
  EXPECT_EQ(flipped(Rect{10, 20, 30, 40}, 100), (Rect{10, 40, 30, 40}));
  EXPECT_FALSE(isApproximatelyEqual(Rect{0, 0, 10, 10}, Rect{1, 0, 10, 10}, 1));  // equal to the tolerance
  EXPECT_TRUE(isApproximatelyEqual(Rect{0, 0, 10, 10}, Rect{0.5, 0, 10, 10.5}, 1));
  EXPECT_FALSE(isApproximatelyEqual(Rect{0, 0, 10, 10}, Rect{0, 0, 10, 10}, 0));
  EXPECT_FALSE(isApproximatelyEqual(Point{0, 0}, Point{0, 0}, 0));
  EXPECT_EQ(center(Rect{0, 0, 10, 20}), (Point{5, 10}));
}

// A rectangle past the far edges moves back to 100 - 20 = 80. One that is wider than the bounds
// cannot fit; it starts at the minimum edge, keeps its width of 150 and hangs over on the far
// side.
TEST(GeometryTest, ClampedKeepsTheSizeAndFavoursTheMinimumEdges) {
  Rect bounds{0, 0, 100, 100};
  EXPECT_EQ(clamped(Rect{10, 10, 20, 20}, bounds), (Rect{10, 10, 20, 20}));
  EXPECT_EQ(clamped(Rect{90, 95, 20, 20}, bounds), (Rect{80, 80, 20, 20}));
  EXPECT_EQ(clamped(Rect{-5, -5, 20, 20}, bounds), (Rect{0, 0, 20, 20}));
  EXPECT_EQ(clamped(Rect{50, 0, 150, 20}, bounds), (Rect{0, 0, 150, 20}));
}

// An inset on one edge changes the size by the amount once, on two opposite edges twice: 100 - 5 -
// 5 = 90. The leading edge also moves the origin. A negative amount makes the rectangle grow.
TEST(GeometryTest, InsetOnChosenEdges) {
  Rect r{10, 10, 100, 100};
  EXPECT_EQ(inset(r, 5, Edges::none), r);
  EXPECT_EQ(inset(r, 5, Edges::vertical), (Rect{10, 15, 100, 90}));
  EXPECT_EQ(inset(r, 5, Edges::leading), (Rect{15, 10, 95, 100}));
  EXPECT_EQ(inset(r, -5, Edges::trailing), (Rect{10, 10, 105, 100}));
}

TEST(GeometryTest, UsableRectangles) {
  double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(isUsable(Rect{0, 0, 10, 10}));
  EXPECT_FALSE(isUsable(Rect{0, 0, 10, inf}));
  EXPECT_FALSE(isUsable(Rect{0, 0, 10, std::nan("")}));
  // An infinite origin is refused even when the size is finite.
  EXPECT_FALSE(isUsable(Rect{inf, inf, 0, 0}));
}

// Without screens there is no answer; with screens that do not touch the frame, the first is
// chosen. Otherwise the larger shared area decides: the frame at x 80 shares 20 x 10 with the
// first screen and 10 x 10 with the second.
TEST(ScreenUtilityTest, BestScreenIndex) {
  const std::vector<Rect> two{{0, 0, 100, 100}, {100, 0, 100, 100}};
  EXPECT_EQ(ScreenUtility::bestScreenIndex({0, 0, 10, 10}, {}), std::nullopt);
  EXPECT_EQ(ScreenUtility::bestScreenIndex({5000, 5000, 10, 10}, {{0, 0, 100, 100}}), 0u);
  EXPECT_EQ(ScreenUtility::bestScreenIndex({5000, 5000, 10, 10}, two), 0u);
  EXPECT_EQ(ScreenUtility::bestScreenIndex({90, 0, 20, 10}, two), 0u);    // equal areas: the earlier
  EXPECT_EQ(ScreenUtility::bestScreenIndex({80, 0, 30, 10}, two), 0u);    // more on the first
  EXPECT_EQ(ScreenUtility::bestScreenIndex({100, 0, 100, 100}, two), 1u);  // equal to a screen: contained
  // Intersects screen 0 (which overlaps screen 1 here) but lies wholly inside screen 1.
  EXPECT_EQ(ScreenUtility::bestScreenIndex({60, 10, 30, 30}, {{0, 0, 80, 80}, {50, 0, 100, 100}}), 1u);
}

class ScreensTest : public ServicesTest {};

TEST_F(ScreensTest, GlobalFramesAndTheScreenForAFrame) {
  EXPECT_EQ(ScreenUtility::screen({0, 0, 10, 10}), std::nullopt);
  desktop.addDisplay({1920, 1080});
  desktop.addDisplay({1440, 900});
  auto screens = sim.screens().screens();
  ASSERT_EQ(screens.size(), 2u);
  // The second display lies to the right of the first, so its global frame starts at x 1920.
  EXPECT_EQ(ScreenGeometry::globalFrame(screens[1]), (Rect{1920, 0, 1440, 900}));
  auto chosen = ScreenUtility::screen({2000, 100, 300, 300});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->displayID, screens[1].displayID);
  EXPECT_GT(ScreenGeometry::topInset(screens[0]), 0);
  EXPECT_EQ(ScreenGeometry::flip({10, 100}, screens[0]), (Point{10, 980}));
  auto mode = ScreenGeometry::displayMode(screens[0]);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->width, 1920);

  platform::Screen noID = screens[1];
  // An ID of 0 means no ID. The global frame can then not be asked for by display and is worked
  // out by flipping against the top edge of the first screen.
  noID.displayID = 0;
  EXPECT_EQ(ScreenGeometry::displayID(noID), std::nullopt);
  EXPECT_EQ(ScreenGeometry::globalFrame(noID), flipped(noID.frame, screens[0].frame.maxY()));
}

// With no first screen to flip against, the screen's own top edge serves: 250 - 200 - 50 = 0.
TEST(ScreenGeometryTest, AScreenWithoutAnIDOnASystemWithoutScreensFlipsAgainstItself) {
  platform::Screen screen;
  screen.frame = Rect{0, 200, 100, 50};
  EXPECT_EQ(ScreenGeometry::globalFrame(screen).y(), 0);
}

// The strip has a position only when Stage Manager is on and "AutoHide" is a Boolean false. It
// then lies on the side away from the Dock: a Dock on the left puts it at the trailing edge, while
// a Dock on the right or with no stored orientation leaves it at the leading edge.
TEST_F(ScreensTest, StageManagerStrip) {
  using SM = SystemWindowManager::StageManager;
  platform::UserDefaults* wm = sim.defaults().suite("com.apple.WindowManager");
  platform::UserDefaults* dock = sim.defaults().suite("com.apple.dock");
  EXPECT_EQ(SM::stripPosition(), std::nullopt);
  wm->setSystemValue("GloballyEnabled", true);
  EXPECT_EQ(SM::stripPosition(), std::nullopt);  // no "AutoHide": hidden
  wm->setSystemValue("AutoHide", "no");
  EXPECT_EQ(SM::stripPosition(), std::nullopt);  // not a Boolean
  wm->setSystemValue("AutoHide", false);
  EXPECT_EQ(SM::stripPosition(), SM::Position::leading);
  dock->setSystemValue("orientation", "left");
  EXPECT_EQ(SM::stripPosition(), SM::Position::trailing);
  dock->setSystemValue("orientation", "right");
  EXPECT_EQ(SM::stripPosition(), SM::Position::leading);
  // A missing store reads as switched off, and the position falls back to the leading edge.
  EXPECT_FALSE(SM::isEnabled(nullptr));
  EXPECT_EQ(SM::position(nullptr), SM::Position::leading);
}

TEST(PixelGridTest, ScaleIsNeverBelowOne) {
  EXPECT_EQ(PixelGrid(0.5).scale, 1);
  EXPECT_EQ(PixelGrid(2).scale, 2);
}

// Lengths are rounded in pixels: 0.25 x 2 = 0.5 goes up to one pixel, which is 0.5 points, and a
// negative length becomes 0. A line wider than 0 gets at least one pixel, so 0.1 does not vanish,
// but a width of 0 stays 0.
TEST(PixelGridTest, LengthsAndLinesOnScaleTwo) {
  PixelGrid grid(2);
  EXPECT_EQ(grid.roundedLength(0.25), 0.5);
  EXPECT_EQ(grid.roundedLength(-0.3), 0);
  EXPECT_EQ(grid.lineWidth(0.1), 0.5);
  EXPECT_EQ(grid.lineWidth(0), 0);
  EXPECT_EQ(grid.lineWidth(1.3), 1.5);
  EXPECT_EQ(grid.hairline(), 0.5);
}

TEST(PixelGridTest, StrokesAndRectanglesOnScaleOne) {
  PixelGrid grid(1);
  // A stroke one pixel wide is sharp when centred in a pixel, at 10.5; a width of two pixels is
  // centred on the pixel edge, at 10.
  EXPECT_EQ(grid.alignedStroke(10, 1), 10.5);
  EXPECT_EQ(grid.alignedStroke(10, 2), 10);
  EXPECT_EQ(grid.alignedStroke(10, 0), 10);
  // Both edges of the stroke land on pixel centres. Edges at 0.3 and 10.3 go to 0.5 and 10.5;
  // edges at 0 and 10 lie halfway between two centres and go outwards, to -0.5 and 10.5, so the
  // size grows to 11.
  EXPECT_EQ(grid.strokeRect({0.3, 0.3, 10, 10}, 1), (Rect{0.5, 0.5, 10, 10}));
  EXPECT_EQ(grid.strokeRect({0, 0, 10, 10}, 1), (Rect{-0.5, -0.5, 11, 11}));
  EXPECT_EQ(grid.outwardAlignedRect({0.2, 0.2, 1.5, 1.5}), (Rect{0, 0, 2, 2}));
  using Rule = PixelGrid::ValueRoundingRule;
  EXPECT_EQ(grid.round(0.75, Rule::nearest), 1);
  EXPECT_EQ(grid.round(0.75, Rule::down), 0);
  EXPECT_EQ(grid.round(0.75, Rule::up), 1);
  // Halves round away from zero, so -0.5 gives -1 and 2.5 gives 3.
  EXPECT_EQ(grid.round(-0.5, Rule::nearest), -1);
  EXPECT_EQ(grid.round(2.5), 3);
}

// Points round to the nearest half point either way. Sizes round up, so 1.2 becomes 1.5. For a
// rectangle from 0.3 to 1.3 the paths differ: the aligner moves both edges to the nearest, 0.5 and
// 1.5, while without one the edges go outwards, to 0 and 1.5.
TEST(PixelGridTest, AlignmentThroughAnAlignerOrByRounding) {
  PixelGrid grid(2);
  ScaleBackingAligner aligner(2);
  EXPECT_EQ(grid.alignedPoint({1.3, 1.2}, nullptr), (Point{1.5, 1}));
  EXPECT_EQ(grid.alignedPoint({1.3, 1.2}, &aligner), (Point{1.5, 1}));
  EXPECT_EQ(grid.alignedSize({1.3, 1.2}, &aligner), (Size{1.5, 1.5}));
  EXPECT_EQ(grid.alignedRect({0.3, 0.3, 1, 1}, &aligner), (Rect{0.5, 0.5, 1, 1}));
  EXPECT_EQ(grid.alignedRect({0.3, 0.3, 1, 1}, nullptr), (Rect{0, 0, 1.5, 1.5}));
}

TEST_F(ScreensTest, BackingScaleOfAWindowsScreen) {
  EXPECT_EQ(PixelGrid::backingScale(std::nullopt), 1);  // no screen at all
  desktop.addDisplay({1920, 1080}, std::nullopt, 2.0);
  desktop.addDisplay({1440, 900}, std::nullopt, 1.0);
  platform::OwnWindow window;
  window.frame = Rect{2000, 100, 300, 200};  // global: on the second screen
  EXPECT_EQ(PixelGrid::backingScale(window), 1);
  window.frame = Rect{100, 100, 300, 200};
  EXPECT_EQ(PixelGrid::backingScale(window), 2);
  EXPECT_EQ(PixelGrid::backingScale(std::nullopt), 2);  // the main screen's
}

TEST_F(ScreensTest, BackingScaleOfAScreenOrTheMainOne) {
  // The cast chooses the overload for a screen, since a bare null pointer would fit the ones for a
  // view and a window as well.
  EXPECT_EQ(PixelGrid::backingScale(static_cast<const platform::Screen*>(nullptr)), 1);  // no screen at all
  desktop.addDisplay({1920, 1080}, std::nullopt, 2.0);
  platform::Screen screen;
  screen.backingScaleFactor = 3;
  EXPECT_EQ(PixelGrid::backingScale(&screen), 3);
  screen.backingScaleFactor = 0.5;
  EXPECT_EQ(PixelGrid::backingScale(&screen), 1);  // never below one pixel per point
  EXPECT_EQ(PixelGrid::backingScale(static_cast<const platform::Screen*>(nullptr)), 2);  // the main screen's
}

TEST_F(ScreensTest, BackingScaleOfAViewAndOfAWindow) {
  using platform::ui::PlatformView;
  using platform::ui::Window;
  PlatformView loose(Rect{0, 0, 40, 20});
  EXPECT_EQ(PixelGrid::backingScale(&loose), 1) << "no window and no screen at all";
  EXPECT_EQ(loose.backingScaleFactor(), 1);
  EXPECT_EQ(PixelGrid::backingScale(static_cast<const Window*>(nullptr)), 1);
  // The main screen doubles pixels and the second does not, so that no fixed answer passes.
  desktop.addDisplay({1440, 900}, std::nullopt, 2.0);
  desktop.addDisplay({1920, 1080}, std::nullopt, 1.0);
  EXPECT_EQ(PixelGrid::backingScale(&loose), 2) << "a view outside any window: the main screen's";
  EXPECT_EQ(loose.backingScaleFactor(), 2);
  EXPECT_EQ(PixelGrid::backingScale(static_cast<const PlatformView*>(nullptr)), 2);
  EXPECT_EQ(PixelGrid::backingScale(static_cast<const Window*>(nullptr)), 2);

  // Connects the window to the simulated desktop. It is declared before the window so that it
  // outlives it.
  sim::SimWindowBridge bridge(desktop);
  Window window(Rect{1600, 100, 300, 200}, platform::ui::kTitled, false, &bridge);  // on the second screen
  window.setContentView(std::make_unique<PlatformView>(Rect{0, 0, 300, 200}));
  // The parent takes ownership of the view; the plain pointer stays usable as long as the view is
  // in the tree.
  auto* inWindow = window.contentView()->addSubview(std::make_unique<PlatformView>(Rect{0, 0, 40, 20}));
  EXPECT_EQ(PixelGrid::backingScale(inWindow), 1) << "a view in a window: its window's screen's";
  EXPECT_EQ(PixelGrid::backingScale(&window), 1);
  // Moving the window is enough to change the answer for it and for the view inside it, so the
  // scale must not be remembered from an earlier call.
  window.setFrame(Rect{100, 100, 300, 200});
  EXPECT_EQ(PixelGrid::backingScale(inWindow), 2);
  EXPECT_EQ(PixelGrid::backingScale(&window), 2);
}

}  // namespace
}  // namespace quillmere
