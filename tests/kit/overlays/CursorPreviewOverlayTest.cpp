// The cursor card: placement in both modes, the session anchor and the trigger modifier, hiding and
// restoring the pointer, and showing and fading the card.
#include <gtest/gtest.h>

#include "core/services/CursorHooks.h"
#include "core/services/DecimalText.h"
#include "core/services/Logger.h"
#include "kit/overlays/CursorPreviewOverlay.h"
#include "tests/kit/overlays/OverlaysFixture.h"

namespace quillmere {
namespace {

using platform::Point;
using platform::Rect;
using Mode = CursorPreviewOverlay::OverlayMode;

// Replaces the system's hide and unhide calls with counters, so the tests can tell how often the
// pointer was really switched, apart from what the overlay believes.
class CursorPreviewOverlayTest : public OverlaysTest {
 protected:
  CursorPreviewOverlayTest() {
    CursorVisibilityController::resetForTesting();
    CursorVisibilityController::setHideHandler([this] { ++systemHides; });
    CursorVisibilityController::setUnhideHandler([this] { ++systemUnhides; });
    overlay = CursorPreviewOverlay::make();
  }
  ~CursorPreviewOverlayTest() override {
    // The order matters: the overlay goes first, then the loop runs whatever its release queued
    // while the counters captured by the handlers still exist, and the static controller is reset
    // last so that no state reaches the next test.
    overlay.reset();
    loop.runUntilIdle();
    CursorVisibilityController::resetForTesting();
  }
  Rect visible() { return sim.screens().screens().front().visibleFrame; }
  Rect frame() { return overlay->panel().frame(); }

  std::shared_ptr<CursorPreviewOverlay> overlay;
  int systemHides{0};
  int systemUnhides{0};
  const Action leftHalf{PresetLayout::leftHalf};
};

TEST_F(CursorPreviewOverlayTest, SizesCarryTheCardPaddingAndShadowRoom) {
  EXPECT_EQ(CursorPreviewOverlay::panelSize(Mode::followMouse), (platform::Size{82, 71.5}));
  EXPECT_EQ(CursorPreviewOverlay::panelSize(Mode::centered), (platform::Size{124, 99}));
}

TEST_F(CursorPreviewOverlayTest, FollowingThePointerTheCardStaysInsideTheVisibleFrame) {
  // Away from the edges the card is centred on the pointer: 700 less half of 82 gives 659.
  overlay->show(leftHalf, false, Point{700, 400});
  ASSERT_TRUE(overlay->panel().isVisible());
  EXPECT_EQ(overlay->panel().alphaValue(), 1);
  EXPECT_EQ(overlay->panel().level(), 1000);
  ASSERT_NE(overlay->hostingView(), nullptr);
  EXPECT_EQ(overlay->currentAction(), leftHalf);
  // 400 - 35.75 lands on the nearest device pixel at scale 2.
  EXPECT_EQ(frame(), (Rect{659, 364.5, 82, 71.5}));
  const Rect v = visible();
  // Five points from the right edge a centred card would stick out, so it moves to the left of the
  // pointer with a gap of 10.
  overlay->position(Point{v.maxX() - 5, 400});
  EXPECT_EQ(frame().minX(), v.maxX() - 5 - 82 - 10);
  overlay->position(Point{700, v.minY() + 5});
  EXPECT_EQ(frame().minY(), v.minY() + 5 + 20);
  // In a corner both axes are clamped: 2 - 41 would put the left edge at -39, and half the height
  // above maxY - 2 would pass the top.
  overlay->position(Point{2, v.maxY() - 2});
  EXPECT_EQ(frame().minX(), v.minX());
  EXPECT_EQ(frame().maxY(), v.maxY());
}

TEST_F(CursorPreviewOverlayTest, CentredTheCardStaysOnTheAnchorClampedInside) {
  overlay->activeMode = Mode::centered;
  overlay->updateFrame();
  overlay->beginSession(false);  // the anchor is the pointer now
  const Point anchor = OverlayPlatform::mouseLocation();
  // The point passed here is far from the anchor on purpose; in centred mode it must not move the
  // card.
  overlay->show(leftHalf, false, Point{anchor.x + 300, anchor.y - 200});
  EXPECT_EQ(frame().size, (platform::Size{124, 99}));
  EXPECT_EQ(frame().midX(), std::max(anchor.x, visible().minX() + 62));
  // Half the card is taken off the anchor, then the result is clamped: (5 - 20, 5 - 10) is (-15,
  // -5) and becomes (0, 0), while (50, 50) gives (30, 40) unchanged.
  EXPECT_EQ(CursorPreviewOverlay::centeredOrigin(Point{5, 5}, Rect{0, 0, 100, 100}, {40, 20}), (Point{0, 0}));
  EXPECT_EQ(CursorPreviewOverlay::centeredOrigin(Point{50, 50}, Rect{0, 0, 100, 100}, {40, 20}), (Point{30, 40}));
  // A card of 40 does not fit a width of 30, so x stays at the frame's minimum. Its height does
  // fit, and y is held to 30 - 20 = 10.
  EXPECT_EQ(CursorPreviewOverlay::centeredOrigin(Point{50, 50}, Rect{0, 0, 30, 30}, {40, 20}), (Point{0, 10}));
}

TEST_F(CursorPreviewOverlayTest, TheTriggerModifierAloneHoldsACentredCard) {
  overlay->activeMode = Mode::centered;
  overlay->show(leftHalf, false, Point{700, 400});
  desktop.setModifierFlags(0x80000);  // option, the default trigger
  // While the trigger is held alone, this dismiss leaves the anchor and the action in place. The
  // second one clears both at once, and the panel itself goes after its fade.
  overlay->dismiss(true, false, 0);
  EXPECT_TRUE(overlay->sessionAnchorPoint());
  EXPECT_TRUE(overlay->currentAction());
  desktop.setModifierFlags(0x80000 | 0x20000);  // with shift: not the trigger alone
  overlay->dismiss(true, false, 0);
  EXPECT_FALSE(overlay->sessionAnchorPoint());
  EXPECT_FALSE(overlay->currentAction());
  advance(1);
  EXPECT_FALSE(overlay->panel().isVisible());
}

TEST_F(CursorPreviewOverlayTest, ThePointerIsHiddenOnceAndShownAgain) {
  overlay->beginSession(true);
  // A repeated start must not add a second hide, or the single dismiss below would leave the
  // pointer hidden.
  overlay->beginSession(true);
  EXPECT_TRUE(overlay->isCursorHidden());
  EXPECT_EQ(CursorVisibilityController::hideCount(), 1);
  EXPECT_EQ(systemHides, 1);
  // On an invisible panel a dismiss restores the pointer and clears the anchor, keeping the action.
  overlay->dismiss(true, true, 0);
  EXPECT_FALSE(overlay->isCursorHidden());
  EXPECT_FALSE(CursorVisibilityController::isHidden());
  EXPECT_EQ(systemUnhides, 1);
  EXPECT_FALSE(overlay->sessionAnchorPoint());

  overlay->show(leftHalf, true, Point{700, 400});
  EXPECT_TRUE(CursorVisibilityController::isHidden());
  overlay.reset();  // released while hiding the pointer
  loop.runUntilIdle();
  EXPECT_FALSE(CursorVisibilityController::isHidden());
  EXPECT_EQ(CursorVisibilityController::osAssertCount(), 0);
}

TEST_F(CursorPreviewOverlayTest, ADelayedDismissWaitsAndANewSessionCancelsIt) {
  overlay->show(leftHalf, false, Point{700, 400});
  overlay->dismiss(false, false, 0.5);
  EXPECT_TRUE(overlay->hasDelayedHide());
  overlay->beginSession(false);
  // Well past the 0.5 seconds, so a card still up means the pending hide was cancelled and not
  // merely late.
  advance(2);
  EXPECT_TRUE(overlay->panel().isVisible());
  EXPECT_EQ(overlay->panel().alphaValue(), 1);
  overlay->dismiss(false, false, 0.5);
  advance(0.4);
  EXPECT_EQ(overlay->panel().alphaValue(), 1);
  // At 0.9 seconds in all, the delay has run out and the fade has had up to 0.4 seconds to finish.
  advance(0.5);
  EXPECT_FALSE(overlay->panel().isVisible());
}

TEST_F(CursorPreviewOverlayTest, AShowDuringTheFadeBringsTheCardBack) {
  overlay->show(leftHalf, false, Point{700, 400});
  overlay->dismiss(false, false, 0);
  advance(0.05);
  ASSERT_LT(overlay->panel().alphaValue(), 1);
  overlay->show(Action(PresetLayout::rightHalf), false, Point{700, 400});
  // Long enough for the interrupted fade to have ended; its completion must not hide the card that
  // was shown again.
  advance(1);
  EXPECT_TRUE(overlay->panel().isVisible());
  EXPECT_EQ(overlay->panel().alphaValue(), 1);
}

// The fade that a new show interrupts ends without hiding; the log gives the alpha as decimal text.
TEST_F(CursorPreviewOverlayTest, AnInterruptedFadeLogsTheAlphaItWasAt) {
  Logger::Options options;
  options.debuggerAttached = true;
  options.clock = &loop;
  options.echoToStandardOutput = false;
  // Declared before the scoped binding so that it is destroyed after it.
  Logger logger(std::move(options));
  Logger::ScopedShared shared(logger);
  overlay->show(leftHalf, false, Point{700, 400});
  overlay->dismiss(false, false, 0);
  advance(0.05);
  // Read before the next show, which sets the alpha back to 1. The virtual clock does not move in
  // between, so the logged value has to match this one.
  const double alpha = overlay->panel().alphaValue();
  ASSERT_GT(alpha, 0.001);
  ASSERT_LT(alpha, 1);
  overlay->show(Action(PresetLayout::rightHalf), false, Point{700, 400});
  std::vector<std::string> lines;
  for (const auto& entry : logger.history()) {
    if (entry.message.rfind("[CursorPreview] Hide aborted", 0) == 0) lines.push_back(entry.message);
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[CursorPreview] Hide aborted: Alpha restored to " + decimalText(alpha));
  EXPECT_EQ(decimalText(1), "1.0");
  EXPECT_EQ(decimalText(0.35), "0.35");
}

TEST_F(CursorPreviewOverlayTest, NothingShowsWhileSurfacesAreSuppressed) {
  // Stays in force to the end of the test, so both the session start and the show ask for a hidden
  // pointer and neither gets it.
  ScopedRuntimeSurfaces off(false);
  overlay->beginSession(true);
  overlay->show(leftHalf, true, Point{700, 400});
  EXPECT_FALSE(overlay->panel().isVisible());
  EXPECT_FALSE(overlay->isCursorHidden());
  EXPECT_EQ(systemHides, 0);
}

TEST_F(CursorPreviewOverlayTest, MovedToADisplayOfAnotherScaleTheCardTakesItsSizeAndPlace) {
  desktop.addDisplay(platform::Size{1440, 900}, Point{1440, 0}, 1.0);  // right of the first, one pixel a point
  overlay->show(leftHalf, false, Point{700, 400});
  ASSERT_EQ(frame().size, (platform::Size{82, 71.5})) << "on the first display, two pixels a point";
  // The pointer and the panel reach the second display; the window server moves the panel there.
  pointerAtAppKit(Point{2100, 500});
  overlay->panel().setFrame(Rect{2000, 450, 82, 71.5});
  // The card is laid out again from the loop, after the move. At one pixel a point the height 71.5
  // becomes 72, so half of it is 36 and the card centred on (2100, 500) starts at (2059, 464).
  loop.runUntilIdle();
  EXPECT_EQ(frame().size, (platform::Size{82, 72})) << "aligned to whole pixels of the new display";
  EXPECT_EQ(frame().minX(), 2100 - 41);
  EXPECT_EQ(frame().minY(), 500 - 36);
}

}  // namespace
}  // namespace quillmere
