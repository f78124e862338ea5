// The toast window and presenter on the simulated desktop: placement, automatic dismissal by kind,
// hovering and clicking a clickable toast, replacement within a session, undo toasts and their
// countdown, and which results are shown.
#include <gtest/gtest.h>

#include "core/backends/SystemEventsWindowBridge.h"
#include "kit/execution/WorkspaceActionApplier.h"
#include "kit/overlays/RuntimeToastFeedback.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "platform/ui/Accessibility.h"
#include "tests/support/ViewHarness.h"
#include "tests/kit/overlays/OverlaysFixture.h"
#include "tests/support/DrawnExtent.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using Kind = RuntimeToastContent::Kind;

// The tests go through the shared presenter, whose window is null until something is presented.
// What reached the simulated desktop (frame, level, mouse handling) is read through onDesktop(),
// and the toast's own state (presentation, width, content) through window(). Time moves only when
// a test advances it, so delays can be checked just before and just after they end.
class ToastWindowTest : public OverlaysTest {
 protected:
  RuntimeToastPresenter& presenter() { return RuntimeToastPresenter::shared(); }
  // Dereferences without a check, so a toast must have been presented first; a test that expects
  // no window asks presenter().window() instead.
  RuntimeToastWindow& window() { return *presenter().window(); }
  // Finds the toast by its window number among the desktop's own windows, and gives null when the
  // desktop has none with that number.
  const sim::OwnWindow* onDesktop() { return desktop.ownWindow(window().window().windowNumber()); }
  // The pointer is tested first because window() may not be called before the window exists.
  bool shown() { return presenter().window() && window().isVisible(); }
  // A click at a point of the window (window coordinates, y down from its top-left).
  void clickAt(platform::Point p) {
    ui::MouseEvent down;
    down.type = ui::MouseEvent::Type::down;
    down.location = p;
    window().window().sendMouse(down);
    // Copied from the press so that both events carry the same location and make one click.
    ui::MouseEvent up = down;
    up.type = ui::MouseEvent::Type::up;
    window().window().sendMouse(up);
  }
  platform::Rect frame() { return window().window().frame(); }
};

TEST_F(ToastWindowTest, AOneLineToastSitsBelowTheMenuBarAndGoesAfterTwoSeconds) {
  ASSERT_TRUE(presenter().present(RuntimeToastContent(Kind::failed, "Action couldn\u2019t be completed"), std::nullopt));
  loop.runUntilIdle();
  ASSERT_TRUE(shown());
  const sim::OwnWindow* w = onDesktop();
  ASSERT_NE(w, nullptr);
  // The capsule (52 high) plus a 24-point shadow margin on each side, its top 16 points below the menu bar.
  const double menuBar = 900 - sim.screens().screens().front().visibleFrame.maxY();
  EXPECT_EQ(w->frame.height(), 100);
  // The window starts a shadow margin above the capsule: 16 - 24 puts its top 8 points above the
  // lower edge of the menu bar, while the capsule itself stays 16 below it.
  EXPECT_EQ(w->frame.minY(), menuBar + 16 - 24);
  // The middle of the 1440-point-wide display.
  EXPECT_EQ(w->frame.midX(), 720);
  // A lower bound only, because the message may need more than the least width of 236.
  EXPECT_GE(w->frame.width(), 236 + 48);
  // This toast has no target, so the mouse must reach whatever lies under it.
  EXPECT_TRUE(w->ignoresMouse);
  EXPECT_EQ(w->level, ui::kFloatingWindowLevel);
  EXPECT_EQ(w->collectionBehavior, 345u);
  EXPECT_EQ(ui::accessibilityAnnouncements().back(), "Action couldn\u2019t be completed");
  {
    // The capsule sits in the middle of the wider canvas, so the window shows all of it.
    auto* host = window().hostingView();
    ui::ViewHarness h(host->host(), &loop);
    EXPECT_EQ(h.findText("Action couldn\u2019t be completed").frame().midX(), host->frame().width() / 2);
    EXPECT_EQ(host->frame().midX(), window().canvas()->frame().width() / 2);
  }
  // Dismissal has two stages. At 1.99 s the toast is still presented; at 2.01 s the presentation
  // has ended but the window is still fading; 0.31 s later it is hidden and the width kept for the
  // session is forgotten.
  advance(1.99);
  EXPECT_TRUE(window().presentationID());
  advance(0.02);
  EXPECT_FALSE(window().presentationID());
  advance(0.31);
  EXPECT_FALSE(shown());
  EXPECT_FALSE(window().shownCapsuleWidth());
}

TEST_F(ToastWindowTest, DismissDelayFollowsTheSecondLineAndTheTarget) {
  struct Case {
    RuntimeToastContent content;
    double delay;
  };
  // One line stays 2 seconds, a second line makes it 2.5, and a toast with a target to open gets
  // 3.
  const Case cases[] = {
      {RuntimeToastContent(Kind::done, "One"), 2.0},
      {RuntimeToastContent(Kind::partial, "One", "Two"), 2.5},
      {RuntimeToastContent::accessibilityOff(), 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.primaryMessage + " " + std::to_string(c.delay));
    presenter().present(c.content, std::nullopt);
    // The delay is bracketed by a hundredth of a second on each side: for 2.5, still presented at
    // 2.49 and over at 2.51.
    advance(c.delay - 0.01);
    EXPECT_TRUE(window().presentationID());
    advance(0.02);
    EXPECT_FALSE(window().presentationID());
    // Lets the fade end, so that the next case starts from a hidden window and not as a
    // replacement.
    advance(1);
  }
}

TEST_F(ToastWindowTest, HoveringAClickableToastHoldsItAndLeavingGivesItOneSecond) {
  presenter().present(RuntimeToastContent::automationOff(), std::nullopt);
  loop.runUntilIdle();
  // A target makes the toast clickable, and its window then has to take the mouse instead of
  // ignoring it.
  ASSERT_TRUE(window().isClickable());
  EXPECT_FALSE(onDesktop()->ignoresMouse);
  // Still within the 3 seconds that a toast with a target gets.
  advance(2.5);
  window().pointerInsideChanged(true);
  // Far beyond the normal delay, so a dismissal that was merely postponed by the hover would show
  // up here.
  advance(30);
  EXPECT_TRUE(window().presentationID());
  // Leaving does not use up the half second that was left but starts a new full second: presented
  // at 0.99, over at 1.01.
  window().pointerInsideChanged(false);
  advance(0.99);
  EXPECT_TRUE(window().presentationID());
  advance(0.02);
  EXPECT_FALSE(window().presentationID());
}

TEST_F(ToastWindowTest, ClicksCountOnlyInsideTheCapsuleAndThenOpenTheTarget) {
  presenter().present(RuntimeToastContent::accessibilityOff(), std::nullopt);
  loop.runUntilIdle();
  // Read from the window because its width follows the text; the click in the middle is worked out
  // from it.
  const platform::Size size = frame().size;
  clickAt({5, 5});                            // the shadow margin
  // The point is past the 24-point margin but only (2, 2) into the capsule's box. The round end
  // has a radius of 26, half of 52, and the point is about 34 from its centre.
  clickAt({24 + 2, 24 + 2});                  // outside the round end
  EXPECT_TRUE(desktop.openedURLs().empty());
  EXPECT_TRUE(window().presentationID());
  // A hit opens the target and ends the presentation at once, without waiting for the delay.
  clickAt({size.width / 2, size.height / 2});
  ASSERT_EQ(desktop.openedURLs().size(), 1u);
  EXPECT_EQ(desktop.openedURLs()[0], "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
  EXPECT_FALSE(window().presentationID());
  // A click on the fading toast does nothing more.
  window().clickView()->accessibilityPerformPress();
  EXPECT_EQ(desktop.openedURLs().size(), 1u);
}

TEST_F(ToastWindowTest, AReplacementKeepsTheWidthOfTheSessionAndCallsTheOldDismissalOnce) {
  const std::string wide(60, 'W');
  int dismissed = 0;
  // The calls made directly on the window need a resolved screen; with no preference this picks an
  // attached one.
  auto screen = RuntimeToastPresenter::presentationScreen(std::nullopt);
  ASSERT_TRUE(screen);
  presenter().present(RuntimeToastContent(Kind::info, wide), std::nullopt);
  const double wideWidth = *window().shownCapsuleWidth();
  EXPECT_GT(wideWidth, 236);
  // Goes to the window itself because the dismissal callback is handed over there. The text "x"
  // would fit in 236, but the session is still on and keeps the wide capsule.
  window().present(RuntimeToastContent(Kind::info, "x"), *screen, ui::kFloatingWindowLevel, [&] { ++dismissed; });
  EXPECT_EQ(*window().shownCapsuleWidth(), wideWidth);
  // Replacing a toast counts as its dismissal, so the callback of the one before runs now, not
  // when the window goes.
  window().present(RuntimeToastContent(Kind::info, "y"), *screen, ui::kFloatingWindowLevel);
  EXPECT_EQ(dismissed, 1);
  // After the window has gone, a new session starts narrow again.
  advance(5);
  ASSERT_FALSE(shown());
  presenter().present(RuntimeToastContent(Kind::info, "x"), std::nullopt);
  EXPECT_EQ(*window().shownCapsuleWidth(), 236);
}

// The capsule's drawn columns in the row 12 points above the window's middle: its fill, above the icon and
// the lines (whose text may run on past the fill while it springs).
testing::DrawnExtent capsuleExtent(const ui::Bitmap& picture) {
  testing::DrawnExtent e;
  // At scale 1 a window 100 high gives row 38, which is 14 points below the capsule's top at 24.
  const int y = picture.pixelHeight() / 2 - 12;
  for (int x = 0; x < picture.pixelWidth(); ++x)
    if (picture.pixel(x, y).alpha > 0.5) {
      // A negative left means that no drawn column has been met yet, so left is set once while
      // right moves on to the last one. A row with nothing drawn leaves the extent as it was made.
      if (e.left < 0) e.left = x;
      e.right = x;
    }
  return e;
}

// A toast replaced by a wider one springs to its width about the middle of the window, which grows at
// once: in every frame of the change the capsule is drawn whole and centred, and it ends wider.
TEST_F(ToastWindowTest, AToastThatWidensStaysCentredAndWholeInEveryFrame) {
  presenter().present(RuntimeToastContent(Kind::info, "Short"), std::nullopt);
  // Short of the 2-second delay, so the next toast replaces this one within the same session.
  advance(0.5);
  ASSERT_TRUE(shown());
  ui::Window& w = window().window();
  const testing::DrawnExtent narrow = capsuleExtent(w.render(1));
  // Fails both when the capsule touches the window's edge (0) and when the row met nothing at all
  // (negative).
  ASSERT_GT(narrow.left, 0);
  // Columns run from 0 to width - 1, so a centred capsule has left + right equal to width - 1. In
  // a window 284 wide, a capsule of 236 covers columns 24 to 259, and 24 + 259 = 283.
  EXPECT_NEAR(narrow.left + narrow.right, static_cast<int>(w.frame().width()) - 1, 2) << "the first toast is not centred";
  // The round ends take a few columns off the row.
  EXPECT_NEAR(testing::drawnExtent(w.render(1)).left, narrow.left, 4) << "the row misses the capsule";

  presenter().present(RuntimeToastContent(Kind::info, std::string(60, 'W')), std::nullopt);
  loop.runUntilIdle();
  // Starting from the narrow capsule makes the first frame of the change count as well.
  testing::DrawnExtent last = narrow;
  // 45 frames of a sixtieth are 0.75 s, well before the wider toast's own dismissal, so no fade
  // mixes into the pictures.
  for (int frame = 1; frame <= 45; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const testing::DrawnExtent e = capsuleExtent(w.render(1));
    // Taken anew in each frame, so that the capsule is measured against the window as it is at
    // that moment.
    const int width = static_cast<int>(w.frame().width());
    EXPECT_GT(e.left, 0) << "cut at the left edge";
    EXPECT_LT(e.right, width - 1) << "cut at the right edge";
    EXPECT_NEAR(e.left + e.right, width - 1, 2) << "drawn off the middle: " << e.left << ".." << e.right << " of " << width;
    // One column is allowed for rounding. A spring that swings back by more than that between two
    // frames fails here too.
    EXPECT_GE(e.right - e.left, last.right - last.left - 1) << "the capsule narrowed on its way to the wider toast";
    last = e;
    advance(1.0 / 60);
  }
  // The checks in the loop would also pass for a capsule that never changed its width; this one
  // rules that out.
  EXPECT_GT(last.right - last.left, narrow.right - narrow.left + 100) << "the wider toast did not widen";
  EXPECT_NEAR(testing::drawnExtent(w.render(1)).right, last.right, 4) << "settled, the lines stay inside the capsule";
}

TEST_F(ToastWindowTest, PresentingDuringTheFadeBringsItBackAndTheOldFadeDoesNotHideIt) {
  presenter().present(RuntimeToastContent(Kind::info, "First"), std::nullopt);
  advance(2.1);  // fading
  ASSERT_TRUE(shown());
  ASSERT_LT(window().window().alphaValue(), 1);
  presenter().present(RuntimeToastContent(Kind::info, "Second"), std::nullopt);
  // Longer than what was left of the first toast's fade, so its end has come by now and would have
  // hidden the window if it still counted.
  advance(0.5);
  EXPECT_TRUE(shown());
  EXPECT_EQ(window().window().alphaValue(), 1);
  EXPECT_EQ(window().presentedContent()->primaryMessage, "Second");
}

TEST_F(ToastWindowTest, UndoRunsOnceAndOnlyWhileItsToastIsOnScreen) {
  int undone = 0;
  auto id = presenter().presentUndoToast("Deleted \u201cLeft\u201d", std::nullopt, ui::kFloatingWindowLevel, [&] { ++undone; });
  ASSERT_TRUE(id);
  // Held by the test so that the countdown's end can still be checked once the toast has gone.
  auto countdown = window().undoCountdown;
  ASSERT_TRUE(countdown);
  EXPECT_EQ(countdown->phase().kind, RuntimeUndoCountdown::Phase::Kind::running);
  EXPECT_FALSE(onDesktop()->ignoresMouse);
  // The countdown ends an undo toast. A dismissal pending beside it would close the toast even
  // while the countdown is paused.
  EXPECT_FALSE(window().hasPendingDismissal());
  auto* host = window().hostingView();
  ASSERT_NE(host, nullptr);
  {
    ui::ViewHarness h(host->host(), &loop);
    ASSERT_TRUE(h.find("runtimeToast.undo.button"));
    EXPECT_TRUE(h.find("runtimeToast.undo.title"));
    h.click(h.find("runtimeToast.undo.button"));
  }
  EXPECT_EQ(undone, 1);
  EXPECT_TRUE(countdown->isFinished());
  EXPECT_FALSE(window().presentationID());
  // Goes past the 5 seconds of the countdown: after the click, neither its expiry nor the fade may
  // run the undo again.
  advance(10);
  EXPECT_EQ(undone, 1);

  auto again = presenter().presentUndoToast("Deleted", std::nullopt, ui::kFloatingWindowLevel, [&] { ++undone; });
  countdown = window().undoCountdown;
  // Leaves 4 of the 5 seconds, so the toast is certainly still up when the next one replaces it.
  advance(1);
  ASSERT_TRUE(window().presentationID());
  // Replaced by an ordinary toast: the undo is lost.
  presenter().present(RuntimeToastContent(Kind::info, "Other"), std::nullopt);
  EXPECT_TRUE(countdown->isFinished());
  // The closure is released, not merely left uncalled, so nothing can run it later through a
  // countdown that someone still holds.
  EXPECT_FALSE(countdown->undo);
  advance(10);
  EXPECT_EQ(undone, 1);
  (void)again;
}

// A click on a toast's button goes through the toast's window without taking the keys from the window
// that has them: after Undo, typing goes on where it was.
TEST_F(ToastWindowTest, AClickOnTheUndoButtonLeavesTheKeyWindowKey) {
  ui::Window editor(platform::Rect{100, 100, 400, 300}, ui::kTitled);
  // The editor has to be key before the toast appears, or the check at the end would prove
  // nothing.
  editor.makeKeyAndOrderFront();
  int undone = 0;
  presenter().presentUndoToast("Removed", std::nullopt, ui::kFloatingWindowLevel, [&] { ++undone; });
  advance(1);
  // The tree is kept in a variable because the button found below is a pointer into it.
  const ui::AXElement tree = ui::accessibilityTree(window().window());
  const ui::AXElement* button = tree.find("runtimeToast.undo.button");
  ASSERT_NE(button, nullptr) << tree.dump();
  // The element's frame is used as it is, in the window coordinates that clickAt() takes.
  clickAt(button->frame.center());
  EXPECT_EQ(undone, 1);
  EXPECT_TRUE(editor.isKeyWindow()) << "the toast took the keys";
  EXPECT_FALSE(window().window().isKeyWindow());
}

TEST_F(ToastWindowTest, LeftAloneTheUndoToastExpiresAndUnderThePointerItWaits) {
  int undone = 0;
  presenter().presentUndoToast("Removed", std::nullopt, ui::kFloatingWindowLevel, [&] { ++undone; });
  // An undo toast lasts 5 seconds: still presented at 4.9, over at 5.1.
  advance(4.9);
  EXPECT_TRUE(window().presentationID());
  advance(0.2);
  EXPECT_FALSE(window().presentationID());
  // Waits until the window is hidden, so that the next toast starts a new session.
  advance(1);
  ASSERT_FALSE(shown());

  // Under the pointer: paused from the start, with the whole duration left.
  presenter().presentUndoToast("Removed", std::nullopt, ui::kFloatingWindowLevel, [&] { ++undone; });
  // This toast is there to give the frame. The pointer is put in its middle, and the next toast
  // then appears under a pointer that has not moved.
  const platform::Rect f = frame();
  pointerAtAppKit({f.midX(), f.midY()});
  presenter().presentUndoToast("Removed again", std::nullopt, ui::kFloatingWindowLevel, [&] { ++undone; });
  auto countdown = window().undoCountdown;
  EXPECT_EQ(countdown->phase(), RuntimeUndoCountdown::Phase::paused(5));
  advance(30);
  EXPECT_TRUE(window().presentationID());
  // The flag says where the pointer is, and updatePauseState() then acts on it, so the flag has to
  // be set first.
  countdown->pointerInside = false;
  countdown->updatePauseState();
  // The whole 5 seconds run from here, since none passed under the pointer. Expiry must still
  // leave the undo uncalled.
  advance(5.1);
  EXPECT_FALSE(window().presentationID());
  EXPECT_EQ(undone, 0);
}

TEST_F(ToastWindowTest, VoiceOversCursorOnTheUndoToastHoldsTheCountdown) {
  presenter().presentUndoToast("Removed", std::nullopt, ui::kFloatingWindowLevel, [] {});
  auto countdown = window().undoCountdown;
  // Builds a new tree on each call and returns a copy of the element, because the pointer that
  // find() gives would dangle once the local tree is gone.
  auto element = [&](const std::string& id) {
    const ui::AXElement tree = ui::accessibilityTree(window().window());
    const ui::AXElement* found = tree.find(id);
    return found ? std::optional<ui::AXElement>(*found) : std::nullopt;
  };
  auto button = element("runtimeToast.undo.button");
  ASSERT_TRUE(button);
  // The refused move must not pause anything either: the 2 seconds that follow are taken off the
  // countdown.
  EXPECT_FALSE(ui::moveAccessibilityFocus(*button)) << "no cursor while VoiceOver is off";
  desktop.setVoiceOverEnabled(true);
  advance(2);
  ASSERT_TRUE(ui::moveAccessibilityFocus(*element("runtimeToast.undo.button")));
  EXPECT_EQ(countdown->phase().kind, RuntimeUndoCountdown::Phase::Kind::paused);
  // 5 - 2 = 3; the attempt made with VoiceOver off held nothing back.
  EXPECT_NEAR(countdown->remaining(), 3, 1e-6);
  advance(30);
  EXPECT_TRUE(window().presentationID()) << "held while VoiceOver is on the button";
  // From the button to the title: still inside.
  ASSERT_TRUE(ui::moveAccessibilityFocus(*element("runtimeToast.undo.title")));
  advance(30);
  EXPECT_TRUE(window().presentationID());
  // Away from the toast: the countdown runs on with what was left.
  ui::clearAccessibilityFocus();
  EXPECT_EQ(countdown->phase().kind, RuntimeUndoCountdown::Phase::Kind::running);
  // The 60 seconds under the cursor cost nothing. Of the 3 left, 2.9 keep the toast and 3.1 end
  // it.
  advance(2.9);
  EXPECT_TRUE(window().presentationID());
  advance(0.2);
  EXPECT_FALSE(window().presentationID());
  desktop.setVoiceOverEnabled(false);
}

TEST_F(ToastWindowTest, DismissingAReplacedUndoToastLeavesTheNewerOne) {
  auto first = presenter().presentUndoToast("One", std::nullopt, ui::kFloatingWindowLevel, [] {});
  auto second = presenter().presentUndoToast("Two", std::nullopt, ui::kFloatingWindowLevel, [] {});
  // The first id no longer names what is on screen, so the call has no effect. Matching by id
  // keeps a late caller from closing a toast that belongs to another.
  presenter().dismissUndoToast(*first);
  EXPECT_EQ(window().presentationID(), second);
  presenter().dismissUndoToast(*second);
  EXPECT_FALSE(window().presentationID());
}

TEST_F(ToastWindowTest, FeedbackShowsFailuresButNotSettingsPaneRunsOrSuccesses) {
  const ActionResult failed = ActionResult::of(ActionResult::Outcome::failed);
  EXPECT_FALSE(presenter().presentFeedback(failed, TriggerSource::settingsPane));
  // Not only is no toast shown, the window has not even been made.
  EXPECT_FALSE(presenter().window());
  EXPECT_FALSE(presenter().presentFeedback(ActionResult::of(ActionResult::Outcome::success), TriggerSource::keyboard));
  EXPECT_FALSE(presenter().window());
  ActionResult reported = failed;
  reported.toastAlreadyShown = true;
  // True here does not mean that this call showed a toast. The result counts as dealt with,
  // because its toast was already shown or, for a refusal over an own window, because none is
  // wanted; the missing window proves that nothing appeared.
  EXPECT_TRUE(presenter().presentFeedback(reported, TriggerSource::keyboard));
  EXPECT_TRUE(presenter().presentFeedback(ActionResult::of(ActionResult::Outcome::refusedOwnWindow), TriggerSource::unknown));
  EXPECT_FALSE(presenter().window());
  EXPECT_TRUE(presenter().presentFeedback(failed, TriggerSource::keyboard));
  EXPECT_EQ(window().presentedContent()->primaryMessage, "Action couldn\u2019t be completed");
}

TEST_F(ToastWindowTest, NothingShownAnswersFalse) {
  const auto content = RuntimeToastContent::windowActionFailure(ActionResult::Outcome::failed);
  {
    // Lives only in this block, so that the checks after it can fail to present for one reason
    // alone, the missing display.
    ScopedRuntimeSurfaces off(false);
    EXPECT_FALSE(presenter().presentActionResult(content, std::nullopt, TriggerSource::keyboard));
    EXPECT_FALSE(presenter().presentUndoToast("t", std::nullopt, ui::kFloatingWindowLevel, [] {}));
    EXPECT_FALSE(presenter().window());
  }
  // The fixture has a single display, so after this there is no screen to fall back on.
  desktop.removeDisplay(display);
  EXPECT_FALSE(presenter().presentActionResult(content, std::nullopt, TriggerSource::keyboard));
  EXPECT_FALSE(presenter().present(*content, std::nullopt));
}

TEST_F(ToastWindowTest, TheToastFollowsThePreferredScreenWhileItIsAttached) {
  const std::uint32_t second = desktop.addDisplay(platform::Size{1920, 1080}, platform::Point{1440, 0});
  auto screens = sim.screens().screens();
  ASSERT_EQ(screens.size(), 2u);
  // A copy, which goes on naming its display after that has been detached.
  const platform::Screen other = screens[1];
  EXPECT_EQ(RuntimeToastPresenter::presentationScreen(other)->displayID, other.displayID);
  // The preferred screen is looked up among those attached, so a remembered one that has gone
  // gives way to the first screen.
  desktop.removeDisplay(second);
  EXPECT_EQ(RuntimeToastPresenter::presentationScreen(other)->displayID, screens[0].displayID);
}

TEST_F(ToastWindowTest, InstalledTheEnginesReportThroughThePresenter) {
  RuntimeToastFeedback::install();
  // Calls the hook directly, in place of a script that is really missing; the toast proves that
  // install() had set it.
  SystemEventsWindowBridge::hooks().onScriptMissing();
  EXPECT_EQ(window().presentedContent(), RuntimeToastContent::windowControlScriptNotInstalled());
  WorkspaceActionApplier::makeDefault().showRefusal(WorkspaceApplyRefusal::busy);
  EXPECT_EQ(window().presentedContent()->primaryMessage, "Another workspace is still being restored");
  EXPECT_EQ(window().presentedContent()->kind, Kind::failed);
  RuntimeToastFeedback::uninstall();
  // The toasts above left their window behind. Without dropping it, the last check would find that
  // old window and could not tell whether the refusal had shown anything.
  presenter().dropWindow();
  WorkspaceActionApplier::makeDefault().showRefusal(WorkspaceApplyRefusal::busy);
  EXPECT_FALSE(presenter().window());
}

}  // namespace
}  // namespace quillmere
