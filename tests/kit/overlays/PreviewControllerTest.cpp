// The frame preview on the virtual display link: growing from the pointer and settling on the target,
// morphing, the 1/60 s throttle, fading out and tearing down, windowless targets, and screen loss.
#include <gtest/gtest.h>

#include "core/appearance/MotionPreference.h"
#include "kit/actions/PreviewPresenters.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "kit/overlays/PreviewController.h"
#include "tests/kit/overlays/OverlaysFixture.h"

namespace quillmere {
namespace {

using platform::Rect;

// Drives a PreviewController through open and close on a simulated screen and watches its
// rectangle and alpha springs. Opening sets the springs' targets, the virtual display link steps
// them as the loop advances, and the surface takes the values; once they settle the link stops,
// and a finished fade removes the panel. Values read right after open are therefore starting
// values, and those read after settle are final ones. No window is passed to open, so targets come
// from the action and the screen's safe frame.
class PreviewControllerTest : public OverlaysTest {
 protected:
  PreviewControllerTest() {
    controller = PreviewController::make();
    // Windowless previews here: the target comes from the action and the screen's safe frame.
  }
  platform::Screen screen() { return sim.screens().screens().front(); }
  // The safe frame in the coordinates the surface uses, so that surface frames can be compared
  // with it directly.
  Rect safePanel() {
    const platform::Screen s = screen();
    return PreviewController::panelRect(ScreenSafeFrame::safeFrame(s), s.frame, s.frame.height());
  }
  // An empty rectangle stands for a missing surface, so a comparison fails instead of
  // dereferencing null.
  Rect surfaceFrame() { return controller->surface() ? controller->surface()->frame() : Rect{}; }
  // Two virtual seconds are ample both for a move to come to rest and for a fade to end with the
  // panel torn down.
  void settle(double seconds = 2) { advance(seconds); }

  std::shared_ptr<PreviewController> controller;
  const Action leftHalf{PresetLayout::leftHalf};
  const Action rightHalf{PresetLayout::rightHalf};
};

TEST_F(PreviewControllerTest, FirstOpenGrowsFromThePointerAndSettlesOnTheTarget) {
  pointerAtAppKit({300, 500});
  controller->open(screen(), nullptr, leftHalf, std::nullopt);
  ASSERT_TRUE(controller->hasPanel());
  const auto& spring = *controller->frameSpring();
  // With no visible rectangle to start from, the springs begin as a zero-width one at the pointer.
  EXPECT_EQ(spring.x.value, 300);
  EXPECT_EQ(spring.y.value, 400);  // 900 - 500, measured from the top
  EXPECT_EQ(spring.w.value, 0);
  EXPECT_EQ(controller->alphaSpring()->value, 0);
  EXPECT_TRUE(controller->isPhysicsRunning());
  EXPECT_EQ(controller->panelWindow()->level(), 999);
  EXPECT_TRUE(controller->panelWindow()->ignoresMouseEvents());

  advance(0.1);
  const Rect midway = surfaceFrame();
  EXPECT_GT(midway.width(), 0);
  settle();
  const Rect safe = safePanel();
  const Rect target{safe.minX(), safe.minY(), safe.width() / 2, safe.height()};
  // Exact equality holds because settling snaps the springs to their targets; otherwise they would
  // only come close.
  EXPECT_EQ(surfaceFrame(), target);
  EXPECT_EQ(controller->surface()->alphaValue(), 1);
  EXPECT_FALSE(controller->isPhysicsRunning());
  // The link must stop with the physics, or a resting preview would go on receiving frames.
  EXPECT_FALSE(controller->displayLink().isRunning());
}

TEST_F(PreviewControllerTest, ADifferentActionMorphsFromWhereTheRectangleIs) {
  controller->open(screen(), nullptr, leftHalf, std::nullopt);
  settle();
  const Rect before = surfaceFrame();
  controller->open(screen(), nullptr, rightHalf, std::nullopt);
  // The second open changes the targets only: position, width and alpha keep their current values,
  // so the rectangle slides over without a jump or a flicker.
  EXPECT_EQ(controller->frameSpring()->x.value, before.minX());
  EXPECT_EQ(controller->frameSpring()->w.value, before.width());
  EXPECT_EQ(controller->alphaSpring()->value, 1);
  settle();
  EXPECT_EQ(surfaceFrame().minX(), safePanel().midX());
}

TEST_F(PreviewControllerTest, TheSameActionWithinAFrameIsDroppedAndLaterRetargets) {
  pointerAtAppKit({300, 500});
  controller->open(screen(), nullptr, leftHalf, std::nullopt);
  // Still invisible, so an accepted call would grow the rectangle from the pointer's new place.
  pointerAtAppKit({700, 500});
  controller->open(screen(), nullptr, leftHalf, std::nullopt);
  // No time has passed since the first open, so the repeated call is dropped and the start stays
  // at 300.
  EXPECT_EQ(controller->frameSpring()->x.value, 300);
  // 0.02 s is longer than 1/60 s (about 0.0167 s), so the same action is accepted again and starts
  // from the pointer's new x, 700.
  loop.charge(platform::seconds(0.02));
  controller->open(screen(), nullptr, leftHalf, std::nullopt);
  EXPECT_EQ(controller->frameSpring()->x.value, 700);
  // A different action always passes.
  pointerAtAppKit({900, 500});
  controller->open(screen(), nullptr, rightHalf, std::nullopt);
  EXPECT_EQ(controller->frameSpring()->x.value, 900);
}

TEST_F(PreviewControllerTest, CloseFadesInPlaceAndTearsThePanelDown) {
  controller->close();  // never opened: nothing
  EXPECT_FALSE(controller->hasPanel());
  controller->open(screen(), nullptr, leftHalf, std::nullopt);
  settle();
  const Rect settled = surfaceFrame();
  controller->close();
  advance(0.05);
  // Closing moves only the alpha: 0.05 s in, the surface is fainter but has not shifted.
  EXPECT_EQ(surfaceFrame(), settled);
  EXPECT_LT(controller->surface()->alphaValue(), 1);
  // Opened again before the fade ends: the same panel fades back in.
  auto* window = controller->panelWindow();
  controller->open(screen(), nullptr, leftHalf, std::nullopt);
  // The same window pointer shows that the fade was turned round and no second panel was built.
  EXPECT_EQ(controller->panelWindow(), window);
  settle();
  EXPECT_EQ(controller->surface()->alphaValue(), 1);
  controller->close();
  settle();
  EXPECT_FALSE(controller->hasPanel());
  EXPECT_FALSE(controller->isPhysicsRunning());
}

TEST_F(PreviewControllerTest, WithReduceMotionTheRectangleIsPlacedAtOnce) {
  // Motion reads as reduced until this object goes out of scope at the end of the test.
  ScopedMotionPreferenceReader reduce([] { return true; });
  controller->open(screen(), nullptr, leftHalf, std::nullopt);
  const auto& spring = *controller->frameSpring();
  const Rect safe = safePanel();
  // The rectangle starts at its target and not at the pointer, while the alpha still runs from 0
  // to 1, so the preview fades in without travelling.
  EXPECT_EQ(spring.x.value, safe.minX());
  EXPECT_EQ(spring.w.value, safe.width() / 2);
  EXPECT_EQ(controller->alphaSpring()->value, 0);
  EXPECT_EQ(controller->alphaSpring()->target, 1);
}

TEST_F(PreviewControllerTest, WindowlessTargetsByActionKind) {
  const Rect safe{0, 25, 1000, 800};
  EXPECT_EQ(PreviewController::windowlessTarget(leftHalf, safe), (Rect{0, 25, 500, 800}));
  // Half of 1000 by 800 is 500 by 400. Here y grows downwards, so the bottom right quarter starts
  // at x = 0 + 500 and y = 25 + 400 = 425.
  EXPECT_EQ(PreviewController::windowlessTarget(Action(LayoutAction(MoveAction(MovePosition::bottomRight))), safe),
            (Rect{500, 425, 500, 400}));
  // A nudge is relative to a window's present place; with no window the whole safe frame is the
  // target.
  EXPECT_EQ(PreviewController::windowlessTarget(Action(LayoutAction(MoveAction(NudgeDirection::left))), safe), safe);
  // An empty rectangle means there is nothing to preview, both for a focus action and for no
  // action.
  EXPECT_EQ(PreviewController::windowlessTarget(Action(FocusAction::left), safe), Rect{});
  EXPECT_EQ(PreviewController::windowlessTarget(std::nullopt, safe), Rect{});
}

TEST_F(PreviewControllerTest, ANonLayoutActionFadesThePreviewOut) {
  controller->open(screen(), nullptr, leftHalf, std::nullopt);
  settle();
  controller->open(screen(), nullptr, Action(FocusAction::left), std::nullopt);
  EXPECT_EQ(controller->alphaSpring()->target, 0);
  settle();
  EXPECT_FALSE(controller->hasPanel());
}

TEST_F(PreviewControllerTest, LosingTheScreenRemovesThePanelAtOnce) {
  const std::uint32_t second = desktop.addDisplay(platform::Size{1280, 800}, platform::Point{1440, 0});
  loop.runUntilIdle();
  // The loop has run since the display was added, so the screen list already holds it as its
  // second entry.
  platform::Screen other = sim.screens().screens()[1];
  controller->open(other, nullptr, leftHalf, std::nullopt);
  settle();
  ASSERT_TRUE(controller->hasPanel());
  desktop.removeDisplay(second);
  loop.runUntilIdle();
  // No time is advanced after the removal, so the panel went without a fade.
  EXPECT_FALSE(controller->hasPanel());
}

TEST_F(PreviewControllerTest, TheShortcutManagersSeamOpensAndClosesAController) {
  ShortcutPreviewControllerPresenter presenter;
  // The presenter hands its controller out under another type; the cast holds only as long as that
  // object is a PreviewController.
  auto* preview = static_cast<PreviewController*>(presenter.controller().get());
  presenter.open(screen(), nullptr, leftHalf);
  EXPECT_TRUE(preview->hasPanel());
  presenter.close();
  settle();
  EXPECT_FALSE(preview->hasPanel());
}

TEST(PreviewSprings, SettlingSnapsToTheTargetsAndAFadedAlphaFinishes) {
  auto spring = [](double value, double target, double velocity) {
    return Spring{value, target, velocity, PreviewController::springConfiguration, 1};
  };
  // In the order x, y, width, height: x is 0.2 off and still moving slowly, and the width is 0.3
  // off. Both count as close enough to settle.
  RectSpring frame{spring(0.2, 0, 0.1), spring(0, 0, 0), spring(10.3, 10, 0), spring(5, 5, 0)};
  Spring alpha = spring(1, 1, 0);
  EXPECT_EQ(PreviewController::stepSprings(frame, alpha, 1.0 / 60), PreviewController::StepOutcome::settled);
  EXPECT_EQ(frame.w.value, 10);
  EXPECT_EQ(frame.x.velocity, 0);
  // The frame is at rest after the first call, so from here the alpha alone decides: 0.005 on the
  // way to 0 is finished, and 0.5 on the way to 1 is still running.
  Spring fading = spring(0.005, 0, 0);
  EXPECT_EQ(PreviewController::stepSprings(frame, fading, 1.0 / 60), PreviewController::StepOutcome::finished);
  Spring moving = spring(0.5, 1, 0);
  EXPECT_EQ(PreviewController::stepSprings(frame, moving, 1.0 / 60), PreviewController::StepOutcome::running);
}

}  // namespace
}  // namespace quillmere
