// The help demo scenes as tables of loop phase against state: each scene's moments where its timeline
// turns, its still picture, and the loop's ends meeting.
#include <gtest/gtest.h>

#include "platform/ui/Node.h"
#include "kit/help/KeyboardShortcutDemo.h"
#include "kit/help/LinkedResizeDemo.h"
#include "kit/help/SwitcherDemo.h"
#include "kit/help/WorkspaceRestoreDemo.h"

namespace quillmere {
namespace {

using platform::Rect;

// Compares the four components one by one with 1e-9 of slack, because scene rectangles come out of
// interpolation and may miss a whole number by a rounding error. The checks are EXPECT, so one
// call reports each component that differs, and `what` carries the phase into the message.
void expectRect(const Rect& actual, const Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << what;
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << what;
  EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << what;
  EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << what;
}

// Builds the scene afresh for each phase and reads its state without a run loop or a view, so a
// row depends on its `t` alone and rows can be added in any order.
TEST(SwitcherDemoScene, PhaseAgainstState) {
  struct Row {
    double t;
    double highlight, presence, raise;
    bool command, tab;
  };
  // Rows placed right on a turning phase fix which side it belongs to: at 0.10 Command is already
  // down while the panel's presence is still 0. The raise holds at 1 through the still stretch
  // 0.62-0.90, so 0.95 lies halfway from there to the loop's end and expects 0.5.
  const std::vector<Row> rows{
      {0, 0, 0, 0, false, false},
      {0.10, 0, 0, 0, true, false},
      {0.22, 0, 1, 0, true, true},
      {0.27, 1, 1, 0, true, false},  // the Tab interval ends before 0.27
      {0.43, 2, 1, 0, true, false},
      {0.47, 2, 1, 0, true, false},  // the still picture
      {0.55, 2, 1, 0, false, false},  // Command up, the panel still fully shown
      {0.62, 2, 0, 1, false, false},
      {0.95, 2, 0, 0.5, false, false},
  };
  for (const Row& r : rows) {
    const SwitcherDemo::State s = SwitcherDemo(r.t).state();
    EXPECT_NEAR(s.highlight, r.highlight, 1e-9) << r.t;
    EXPECT_NEAR(s.panelPresence, r.presence, 1e-9) << r.t;
    EXPECT_NEAR(s.raise, r.raise, 1e-9) << r.t;
    EXPECT_EQ(s.commandDown, r.command) << r.t;
    EXPECT_EQ(s.tabDown, r.tab) << r.t;
  }
}

// The loop plays two shortcuts, one per half. At 0.5 the third key changes its glyph and the
// window is back at its starting place, and both happen at opacity 0, so neither jump shows.
TEST(KeyboardShortcutDemoScene, PhaseAgainstState) {
  struct Row {
    double t;
    Rect window;
    double windowOpacity;
    std::vector<bool> down;
    std::string third;
    double capsule;
  };
  // `left` and `full` keep a margin of 4 on a canvas 240 wide: 240 - 2 * 4 = 232 for the full
  // width. Two halves of 114 with a gap of 4 between them fill the same 232.
  const Rect r0{60, 22, 120, 76}, left{4, 4, 114, 112}, full{4, 4, 232, 112};
  // The keys go down starting with the first and come up starting with the last: at 0.11 only key
  // 0 is down, at 0.86 only key 2 is up.
  const std::vector<Row> rows{
      {0.0, r0, 0, {false, false, false}, "\u2190", 0},
      {0.1, r0, 1, {false, false, false}, "\u2190", 1},  // the windows are open at both ends
      {0.11, r0, 1, {true, false, false}, "\u2190", 1},
      {0.31, left, 1, {true, true, true}, "\u2190", 1},  // the still picture
      {0.4, left, 1, {false, false, false}, "\u2190", 1},
      {0.49, left, 0.25, {false, false, false}, "\u2190", 0},
      {0.5, r0, 0, {false, false, false}, "\u21A9", 0},
      {0.8, full, 1, {true, true, true}, "\u21A9", 1},
      {0.86, full, 1, {true, true, false}, "\u21A9", 1},
  };
  for (const Row& r : rows) {
    const KeyboardShortcutDemo::State s = KeyboardShortcutDemo(r.t).state();
    expectRect(s.window, r.window, std::to_string(r.t));
    EXPECT_NEAR(s.windowOpacity, r.windowOpacity, 1e-9) << r.t;
    // Stops this test on a wrong count, since the lines below index three keys.
    ASSERT_EQ(s.keys.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(s.keys[i].isDown, r.down[i]) << r.t << " key " << i;
    EXPECT_EQ(s.keys[2].glyph, r.third) << r.t;
    EXPECT_NEAR(s.capsuleOpacity, r.capsule, 1e-9) << r.t;
  }
  // Centred on the canvas in both halves, whatever the glyphs measure.
  EXPECT_NEAR(KeyboardShortcutDemo::capsuleCentre().x, 120, 1e-9);
  EXPECT_NEAR(KeyboardShortcutDemo::capsuleCentre().y, 132, 1e-9);
  // Fixes the number of motion ranges at 23. The player takes its cuts from this list, so a
  // movement added to the scene needs its range there, and this sum changes with it.
  EXPECT_EQ(KeyboardShortcutDemo::motionRanges().size(), 5u + 12u + 4u + 2u);
}

// Follows one shared edge as it is dragged from 112 to 150 and back. While the pointer is a resize
// pointer its x equals the edge, so a change to the edge's timing has to move the pointer with it.
TEST(LinkedResizeDemoScene, PhaseAgainstState) {
  using Kind = HelpDemoPointer::Kind;
  struct Row {
    double t;
    double edge;
    platform::Point pointer;
    Kind kind;
    double opacity;
  };
  const std::vector<Row> rows{
      {0, 112, {176, 112}, Kind::arrow, 0},
      {0.06, 112, {0, 0}, Kind::arrow, 1},
      {0.13, 112, {0, 0}, Kind::arrow, 1},
      {0.15, 112, {112, 74}, Kind::resizeLeftRight, 1},
      {0.46, 150, {150, 74}, Kind::resizeLeftRight, 1},
      {0.55, 150, {150, 74}, Kind::resizeLeftRight, 1},
      {0.92, 112, {112, 74}, Kind::resizeLeftRight, 1},
  };
  for (const Row& r : rows) {
    const LinkedResizeDemo::State s = LinkedResizeDemo(r.t).state();
    EXPECT_NEAR(s.edge, r.edge, 1e-9) << r.t;
    // An x of 0 in a row means "position not checked": at 0.06 and 0.13 the pointer is on its way,
    // and only its kind and opacity are compared.
    if (r.pointer.x != 0) {
      EXPECT_NEAR(s.pointer.x, r.pointer.x, 1e-9) << r.t;
      EXPECT_NEAR(s.pointer.y, r.pointer.y, 1e-9) << r.t;
    }
    EXPECT_EQ(s.pointerKind, r.kind) << r.t;
    EXPECT_NEAR(s.pointerOpacity, r.opacity, 1e-9) << r.t;
  }
  // The windows never pass their limits, and the loop's two ends match apart from the pointer.
  for (double t = 0; t < 1; t += 0.01) {
    // Adding 0.01 repeatedly gathers rounding error, which does no harm here because the limits
    // must hold at any phase. The 1e-9 lets a width rest exactly on its limit.
    const LinkedResizeDemo::State s = LinkedResizeDemo(t).state();
    EXPECT_GE(s.leftWindow.size.width, 96 - 1e-9);
    EXPECT_GE(s.rightWindow.size.width, 74 - 1e-9);
  }
  // Samples just below 1, because the phase wraps to 0 there. The edge must be back at 112, its
  // value at phase 0, or the windows would jump at each restart.
  EXPECT_NEAR(LinkedResizeDemo(0.999999).state().edge, 112, 1e-6);
}

// A scatter of 1 puts a window at its scattered place. The outlines and the capsule are compared
// exactly, so at these phases they must have reached their end values, not merely be close to
// them.
TEST(WorkspaceRestoreDemoScene, PhaseAgainstState) {
  // 0.79 and 0.9 show the windows home again well before the loop ends, in the same places as at
  // phase 0, so the restart is not seen.
  for (double t : {0.0, 0.79, 0.9}) {
    const WorkspaceRestoreDemo::State s = WorkspaceRestoreDemo(t).state();
    for (std::size_t k = 0; k < 3; ++k) {
      expectRect(s.windows[k], WorkspaceRestoreDemo::savedPlaces()[k], "saved " + std::to_string(t));
      EXPECT_EQ(s.outlineOpacity[k], 0) << t;
    }
    EXPECT_EQ(s.capsuleOpacity, 0) << t;
  }
  for (double t : {0.36, 0.42, 0.49}) {
    const WorkspaceRestoreDemo::State s = WorkspaceRestoreDemo(t).state();
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(s.scatter[k], 1, 1e-9) << t;
      expectRect(s.windows[k], WorkspaceRestoreDemo::scatteredPlaces()[k], "scattered " + std::to_string(t));
      EXPECT_EQ(s.outlineOpacity[k], 1) << t;
    }
  }
  // Key 0 goes down exactly at 0.42, with that phase included, and key 1 follows later; by the
  // still picture at 0.49 all four are down.
  EXPECT_FALSE(WorkspaceRestoreDemo(0.41).state().keysDown[0]);
  EXPECT_TRUE(WorkspaceRestoreDemo(0.42).state().keysDown[0]);
  EXPECT_FALSE(WorkspaceRestoreDemo(0.42).state().keysDown[1]);
  const auto still = WorkspaceRestoreDemo(0.49).state();
  EXPECT_EQ(still.keysDown, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(still.capsuleOpacity, 1);
  EXPECT_EQ(WorkspaceRestoreDemo(0.72).state().keysDown, (std::array<bool, 4>{false, false, false, false}));
  // The last window returns first.
  EXPECT_LT(WorkspaceRestoreDemo(0.62).state().scatter[2], WorkspaceRestoreDemo(0.62).state().scatter[0]);
  // The icon does not grow in proportion to the window: the height rises 5.4 times from 20 to 108,
  // the icon only 2.5 times from 8 to 20.
  EXPECT_EQ(HelpDemoAppWindow::iconSide({40, 20}), 8);
  EXPECT_EQ(HelpDemoAppWindow::iconSide({112, 108}), 20);
}

}  // namespace
}  // namespace quillmere

#include "kit/help/DockPreviewsDemo.h"
#include "kit/help/HelpDemoTrackpad.h"
#include "kit/help/PinchToCloseDemo.h"
#include "kit/help/WindowContentsDemo.h"

namespace quillmere {
namespace {

// The contents wait for the switch: at 0.15 the toggle is halfway and the contents are still at 0.
TEST(WindowContentsDemoScene, PhaseAgainstState) {
  struct Row {
    double t, toggle, contents, knob;
  };
  for (const Row& r : std::vector<Row>{{0, 0, 0, 2}, {0.15, 0.5, 0, 8.5}, {0.3, 1, 1, 15}, {0.6, 1, 1, 15}, {0.8, 0, 0, 2}, {0.95, 0, 0, 2}}) {
    const WindowContentsDemo::State s = WindowContentsDemo(r.t).state();
    EXPECT_NEAR(s.toggle, r.toggle, 1e-9) << r.t;
    EXPECT_NEAR(s.contents, r.contents, 1e-9) << r.t;
    // The knob of 15 in a track of 32 by 19 keeps an inset of (19 - 15) / 2 = 2, so it travels
    // from 2 to 32 - 15 - 2 = 15. A toggle of 0.5 gives 2 + 13 / 2 = 8.5.
    EXPECT_NEAR((HelpDemoToggle{s.toggle, {32, 19}, 15}.knobOffset()), r.knob, 1e-9) << r.t;
  }
}

// Order matters in this scene: the pointer rests on the second card by 0.56, the ring appears only
// after 0.58 and is gone by 0.68, and at 0.70 the panel has closed with the window fully raised.
TEST(DockPreviewsDemoScene, PhaseAgainstState) {
  const auto at56 = DockPreviewsDemo(0.56).state();
  EXPECT_NEAR(at56.pointer.x, 154, 1e-9);
  EXPECT_NEAR(at56.pointer.y, 86, 1e-9);
  EXPECT_TRUE(at56.secondCardLit);
  EXPECT_EQ(at56.panelPresence, 1);
  EXPECT_FALSE(at56.ringSide);
  EXPECT_FALSE(DockPreviewsDemo(0.58).state().ringSide);
  EXPECT_TRUE(DockPreviewsDemo(0.6).state().ringSide);
  EXPECT_FALSE(DockPreviewsDemo(0.68).state().ringSide);
  const auto at70 = DockPreviewsDemo(0.70).state();
  EXPECT_NEAR(at70.panelPresence, 0, 1e-9);
  EXPECT_NEAR(at70.raise, 1, 1e-9);
  // The tolerances are wider here because a phase of 0.999999 leaves a small remainder of the
  // final movement.
  const auto end = DockPreviewsDemo(0.999999).state();
  EXPECT_NEAR(end.pointer.x, 210, 1e-3);
  EXPECT_NEAR(end.pointer.y, 70, 1e-3);
  EXPECT_NEAR(end.raise, 0, 1e-4);
}

// The tabs stand 54 apart. Closing the middle one takes its width and opacity to exactly 0, and
// the third slides from 142 to 88, the place the middle one had.
TEST(PinchToCloseDemoScene, PhaseAgainstState) {
  const auto start = PinchToCloseDemo(0).state();
  EXPECT_EQ(start.tabs[0].x, 34);
  EXPECT_EQ(start.tabs[1].x, 88);
  EXPECT_EQ(start.tabs[2].x, 142);
  EXPECT_EQ(start.pointer, (platform::Point{143, 53.5}));
  EXPECT_EQ(start.pointerOpacity, 0);
  EXPECT_EQ(start.fingerPresence, 0);
  EXPECT_EQ(start.pinch, 0);
  // The pinch stays complete after the tab has closed, instead of easing back. It returns to 0
  // with the new loop, where the finger presence is 0 as well.
  for (double t : {0.5, 0.7, 0.95}) EXPECT_EQ(PinchToCloseDemo(t).state().pinch, 1) << t;
  const auto closed = PinchToCloseDemo(0.85).state();
  EXPECT_EQ(closed.tabs[1].width, 0);
  EXPECT_EQ(closed.tabs[1].opacity, 0);
  EXPECT_NEAR(closed.tabs[2].x, 88, 1e-9);
  const auto both = PinchToCloseDemo(0.43).state();
  EXPECT_NEAR(both.pointerOpacity, 0.5, 1e-9);
  EXPECT_NEAR(both.badge, 0.5, 1e-9);
}

// One touch is centred at x 21. A swipe carries it from 13.5 before the centre at progress 0 to
// 8.25 past it at progress 1, and several touches spread around that point 10.5 apart.
TEST(HelpDemoTrackpadTouches, SwipesAndPinches) {
  using G = HelpDemoTrackpad::Gesture;
  auto xs = [](const HelpDemoTrackpad& pad) {
    std::vector<double> out;
    for (const auto& p : pad.touchPoints()) out.push_back(p.x);
    return out;
  };
  // These offsets are exact in binary, so the lists can be compared with ==. A zero direction
  // gives no travel, a progress of -3 acts as 0, and a finger count of 0 still draws one touch.
  EXPECT_EQ(xs({G::swiping({0, 0}, 0.9), 1, 1}), (std::vector<double>{21}));
  EXPECT_EQ(xs({G::swiping({1, 0}, 0), 1, 1}), (std::vector<double>{21 - 13.5}));
  EXPECT_EQ(xs({G::swiping({1, 0}, -3), 0, 1}), (std::vector<double>{21 - 13.5}));
  EXPECT_EQ(xs({G::swiping({1, 0}, 1), 2, 1}), (std::vector<double>{21 + 8.25 - 5.25, 21 + 8.25 + 5.25}));
  // Four touches stay centred on 21 at progress 1, without the 8.25 that one or two touches get.
  EXPECT_EQ(xs({G::swiping({1, 0}, 1), 4, 1}), (std::vector<double>{21 - 15.75, 21 - 5.25, 21 + 5.25, 21 + 15.75}));
  // The direction is not normalised: a diagonal swipe moves the full 8.25 along both axes.
  const auto diagonal = HelpDemoTrackpad{G::swiping({1, 1}, 1), 1, 1}.touchPoints();
  EXPECT_NEAR(diagonal[0].x, 21 + 8.25, 1e-9);
  EXPECT_NEAR(diagonal[0].y, 15.75 + 8.25, 1e-9);
  // A pinch draws two touches even for a finger count of -1, and with a progress of 2 they stand
  // 0.8 * 10.5 = 8.4 apart.
  const auto pinch = HelpDemoTrackpad{G::pinching(2), -1, 1}.touchPoints();
  ASSERT_EQ(pinch.size(), 2u);
  EXPECT_NEAR(pinch[1].x - pinch[0].x, 0.8 * 10.5, 1e-9);
}

}  // namespace
}  // namespace quillmere

#include "kit/help/DockGesturesDemo.h"
#include "kit/help/SwitcherGesturesDemo.h"

namespace quillmere {
namespace {

// The window starts as a 12 by 12 square centred on (120, 135) and grows from there. The swipe is
// complete at 0.45 before any of the window shows, and the window fades out before the wrap, which
// hides its return to the small square.
TEST(DockGesturesDemoScene, PhaseAgainstState) {
  const auto start = DockGesturesDemo(0).state();
  EXPECT_EQ(start.iconPresence, 0);
  EXPECT_EQ(start.windowOpacity, 0);
  expectRect(start.window, {114, 129, 12, 12}, "start");
  const auto still = DockGesturesDemo(0.45).state();
  EXPECT_EQ(still.pointerPresence, 1);
  EXPECT_EQ(still.iconPresence, 1);
  EXPECT_EQ(still.bubblePresence, 1);
  EXPECT_NEAR(still.swipe, 1, 1e-9);
  EXPECT_EQ(still.windowOpacity, 0);
  const auto grown = DockGesturesDemo(0.64).state();
  expectRect(grown.window, {6, 6, 111, 112}, "grown");
  EXPECT_NEAR(grown.windowOpacity, 1, 1e-9);
  EXPECT_NEAR(DockGesturesDemo(0.9999999).state().windowOpacity, 0, 1e-5);
}

TEST(SwitcherGesturesDemoScene, PhaseAgainstState) {
  expectRect(SwitcherGesturesDemo(0.5).movingFrame(), {0, 0, 0.5, 1}, "0.5");
  // Frames are fractions of the area they sit in. Halfway back at 0.93 the blend is {0.10, 0.09,
  // 0.56, 0.84}, and by 0.98 the window has arrived.
  expectRect(SwitcherGesturesDemo(0.93).movingFrame(), lerpRect({0.20, 0.18, 0.62, 0.68}, {0, 0, 0.5, 1}, 0.5), "0.93");
  expectRect(SwitcherGesturesDemo(0.98).movingFrame(), {0.20, 0.18, 0.62, 0.68}, "0.98");
  const SwitcherGestureState icons = SwitcherGesturesIconsDemo(0.3).state();
  EXPECT_NEAR(icons.placement, 0.5, 1e-9);
  EXPECT_NEAR(1 - 0.2 * icons.placement, 0.9, 1e-9);
  // Compares addresses, not contents: both scenes must hand out the same list object, so an equal
  // copy would fail.
  EXPECT_EQ(&SwitcherGesturesDemo::motionRanges(), &SwitcherGesturesIconsDemo::motionRanges());
  EXPECT_NEAR(SwitcherGesturesIconsDemo::stripSize().height, 69.52, 1e-9);
}

}  // namespace
}  // namespace quillmere

#include "kit/help/GestureLevelsDemo.h"
#include "kit/help/HelpDemoSwipeTouches.h"
#include "kit/help/WindowGesturesDemo.h"

namespace quillmere {
namespace {

// The swipe runs from 0.10 over 0.12 of the loop, so at 0.2 it is 0.1 / 0.12 through, while the
// window is only a quarter of the way. The second swipe takes over at exactly 0.5, when fingers,
// pointer and window are all at 0.
TEST(HelpDemoSwipeTouchesTiming, PhaseAgainstState) {
  const HelpDemoSwipeTouches::Swipe a{{90, 27}, {-1, 0}, ActionID("layout.place.preset.leftHalf"), CursorPreviewOverlay::OverlayMode::followMouse};
  const auto at20 = HelpDemoSwipeTouches{0.2, a, a, {}}.state();
  EXPECT_EQ(at20.pointerOpacity, 0);
  EXPECT_NEAR(at20.previewOpacity, 0.8, 1e-9);
  EXPECT_NEAR(at20.swipeProgress, HelpDemoCurve::easeInOut(0.1 / 0.12), 1e-9);
  EXPECT_NEAR(HelpDemoSwipeTouches::windowProgress(0.2), HelpDemoCurve::easeInOut(0.25), 1e-9);
  const auto at50 = HelpDemoSwipeTouches{0.5, a, a, {}}.state();
  EXPECT_TRUE(at50.secondHalf);
  EXPECT_EQ(at50.fingerPresence, 0);
  EXPECT_EQ(at50.pointerOpacity, 0);
  EXPECT_NEAR(HelpDemoSwipeTouches::windowPresence(0.5), 0, 1e-12);
  EXPECT_EQ(HelpDemoSwipeTouches::windowPresence(0), 0);
  // Without keys the trackpad stays centred; with a key it makes room for the capsule and comes back.
  for (double t : {0.1, 0.6, 0.99}) EXPECT_EQ(HelpDemoSwipeTouches::trackpadFrame({}, t).origin.x, 99) << t;
  // The capsule's width is measured, not written down. Capsule, a gap of 8 and the trackpad of 42
  // are centred together on 120, which moves the trackpad right by half of the capsule and the
  // gap: k / 2 + 4.
  const double k = HelpDemoShortcutHUD::size({"\u2325"}).width;
  EXPECT_NEAR(HelpDemoSwipeTouches::trackpadFrame({"\u2325"}, 0.7).origin.x, 99 + k / 2 + 4, 1e-9);
  EXPECT_NEAR(HelpDemoSwipeTouches::trackpadFrame({"\u2325"}, 0.95).origin.x, 99, 1e-9);
}

// The first half is a plain swipe to the left place; the second repeats it to the right with
// Option held. The key and its capsule must therefore stay away throughout the first half.
TEST(WindowGesturesDemoScene, PhaseAgainstState) {
  expectRect(WindowGesturesDemo(0.3).state().window, {4, 4, 114, 108}, "0.3");
  expectRect(WindowGesturesDemo(0.5).state().window, {60, 22, 120, 76}, "0.5");
  const auto still = WindowGesturesDemo(0.8).state();
  expectRect(still.window, {122, 4, 114, 108}, "0.8");
  EXPECT_TRUE(still.optionDown);
  EXPECT_EQ(still.capsuleOpacity, 1);
  EXPECT_FALSE(WindowGesturesDemo(0.56).state().optionDown);
  EXPECT_FALSE(WindowGesturesDemo(0.3).state().optionDown);
  EXPECT_EQ(WindowGesturesDemo(0.3).state().capsuleOpacity, 0);
  // The capsule's centre does not depend on the key's width: the group starts at 120 - (k + 50) /
  // 2, and adding k / 2 gives 95 for any k.
  EXPECT_NEAR(WindowGesturesDemo::capsuleCentre().x, 95, 1e-9);
  EXPECT_NEAR(WindowGesturesDemo::capsuleCentre().y, 132, 1e-9);
}

// The halves show two levels, each with its own badge, and both badges are 0 at the change at 0.5.
// The second level moves the window by 118 from x 17 to 135 and leaves its size alone.
TEST(GestureLevelsDemoScene, PhaseAgainstState) {
  const auto levelOne = GestureLevelsDemo(0.3).state();
  expectRect(levelOne.window, {62.5, 45, 51.5, 64}, "0.3");
  EXPECT_EQ(levelOne.badgeOne, 1);
  EXPECT_EQ(levelOne.badgeTwo, 0);
  EXPECT_EQ(levelOne.capsuleOpacity, 0);
  const auto middle = GestureLevelsDemo(0.5).state();
  EXPECT_NEAR(middle.badgeOne, 0, 1e-12);
  EXPECT_EQ(middle.badgeTwo, 0);
  expectRect(middle.window, {17, 54, 56, 42}, "0.5");
  const auto still = GestureLevelsDemo(0.8).state();
  expectRect(still.window, {135, 54, 56, 42}, "0.8");
  EXPECT_EQ(still.badgeTwo, 1);
  EXPECT_TRUE(still.controlDown);
  EXPECT_FALSE(GestureLevelsDemo(0.56).state().controlDown);
  // The ending is staggered: Control is up by 0.86, the capsule is gone by 0.9, and the badge is
  // still fading at 0.96.
  EXPECT_FALSE(GestureLevelsDemo(0.86).state().controlDown);
  EXPECT_LT(GestureLevelsDemo(0.96).state().badgeTwo, 1);
  EXPECT_EQ(GestureLevelsDemo(0.9).state().capsuleOpacity, 0);
  // The scene adds four ranges of its own to those of the shared swipe timing, so a range added
  // there must not break this count.
  EXPECT_EQ(GestureLevelsDemo::motionRanges().size(), HelpDemoSwipeTouches::motionRanges().size() + 4);
}

}  // namespace
}  // namespace quillmere

#include "kit/help/MouseGesturesDemo.h"

namespace quillmere {
namespace {

// Option is held at 0.4 and released by 0.42, while the preview lasts a little longer and is gone
// at 0.45. The window already stands in its left place at 0.4, before the release.
TEST(MouseGesturesDemoScene, PhaseAgainstState) {
  const auto at20 = MouseGesturesDemo(0.2).state();
  EXPECT_EQ(at20.pointerOpacity, 0);
  EXPECT_EQ(at20.dragProgress, 0);
  EXPECT_EQ(at20.trailOpacity, 0);
  const auto at42 = MouseGesturesDemo(0.42).state();
  EXPECT_EQ(at42.pointerOpacity, 1);
  EXPECT_NEAR(at42.dragPoint.x, 100, 1e-9);
  EXPECT_NEAR(at42.dragPoint.y, 70, 1e-9);
  EXPECT_FALSE(at42.optionDown);
  EXPECT_NEAR(at42.previewOpacity, 1, 1e-9);
  EXPECT_NEAR(MouseGesturesDemo(0.45).state().previewOpacity, 0, 1e-9);
  const auto still = MouseGesturesDemo(0.4).state();
  expectRect(still.window, {4, 4, 114, 108}, "0.4");
  EXPECT_TRUE(still.optionDown);
  EXPECT_NEAR(still.trailOpacity, 1, 1e-9);
  // The second half's trail waits for its own drag.
  EXPECT_EQ(MouseGesturesDemo(0.65).state().trailOpacity, 0);
  expectRect(MouseGesturesDemo(0.9).state().window, {4, 4, 232, 108}, "0.9");
  EXPECT_NEAR(MouseGesturesDemo::fastFraction(), 0.03, 1e-12);
}

}  // namespace
}  // namespace quillmere
