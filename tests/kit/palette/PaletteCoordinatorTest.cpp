// The palette's side of a window drag: the trigger, following the pointer across displays, the drop rules
// for Accessibility and System Events windows, and what becomes of the result.
#include <gtest/gtest.h>

#include "platform/ui/KeptLayerCache.h"
#include "tests/kit/palette/PaletteFixture.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere {
namespace {

using platform::Point;
using platform::Rect;

// Takes a coordinator through window drags: start, movement, drop, and the wait in which the
// action is applied. Moves of the window are recorded instead of carried out, and the requests and
// feedback collect in `applies`, where a test can also set the result or error that comes back.
// Most checks turn on when the window returns to its starting origin: before the action, after a
// failure, or not at all. Time passes just when a test advances it, which separates what a drop
// does at once from what follows.
class PaletteCoordinatorTest : public PaletteTest {
 protected:
  PaletteCoordinatorTest() {
    PaletteCoordinator::Environment e;
    e.panel = panelEnvironment();
    // Read when the coordinator asks, so a test can turn the trigger off after the coordinator has
    // been made.
    e.isTriggerEnabled = [this] { return triggerEnabled; };
    e.setWindowPosition = [this](Window&, Point p) { moves.push_back(p); };
    coordinator = PaletteCoordinator::make(std::move(e));
  }
  // A drag of `window` that begins now, with the palette shown and settled.
  void startDrag(const WindowRef& window) {
    coordinator->windowDragStarted(window, initial);
    coordinator->paletteDragMoved();
    advance(0.5);
  }
  // Needs a palette that is already loaded, so call it after startDrag with the trigger on.
  Point card(std::size_t i) { return cardCentre(*coordinator->loadedPalette(), i); }
  const ActionExecutionRequest& onlyRequest() {
    // A non-fatal check, because gtest's fatal ones work only in functions that return void.
    EXPECT_EQ(applies->requests.size(), 1u);
    return applies->requests.front();
  }

  bool triggerEnabled{true};
  Rect initial{100, 100, 800, 600};
  std::vector<Point> moves;
  std::shared_ptr<PaletteCoordinator> coordinator;
  WindowRef accessibilityWindow{Window::makeApplication(4242)};
  // Made from a process id and a second number, where the window above has a process id alone. The
  // tests use this one for the System Events rules.
  WindowRef systemEventsWindow{Window::make(std::optional<pid_t>(4343), std::optional<std::uint32_t>(7))};
};

TEST_F(PaletteCoordinatorTest, WithTheTriggerOffNoPanelIsMade) {
  triggerEnabled = false;
  coordinator->windowDragStarted(accessibilityWindow, initial);
  EXPECT_FALSE(coordinator->loadedPalette());
  // Without a panel a drop is simply refused, so the caller needs no check of its own.
  EXPECT_FALSE(coordinator->drop({10, 10}, initial));
}

TEST_F(PaletteCoordinatorTest, ThePaletteMovesOncePerChangeOfDisplay) {
  // The second display begins at x = 1440, so comparing a frame's edges with 1440 tells which
  // display the palette is on.
  desktop.addDisplay(platform::Size{1280, 800}, Point{1440, 0});
  pointerAtAppKit({300, 500});
  startDrag(accessibilityWindow);
  const auto first = coordinator->paletteScreenID();
  const Rect onFirst = coordinator->loadedPalette()->window().frame();
  EXPECT_LT(onFirst.maxX(), 1440);
  pointerAtAppKit({1700, 500});
  coordinator->paletteDragMoved();
  EXPECT_NE(coordinator->paletteScreenID(), first);
  const Rect onSecond = coordinator->loadedPalette()->window().frame();
  EXPECT_GE(onSecond.minX(), 1440);
  placement.followsMouse = true;  // a re-placement now would follow the pointer
  // The second display runs from x = 1440 to 2720, so 1700 and 1900 are both on it. The pointer
  // moves 200 points without changing display.
  pointerAtAppKit({1900, 400});
  coordinator->paletteDragMoved();
  EXPECT_EQ(coordinator->loadedPalette()->window().frame(), onSecond) << "moving within a display re-places nothing";
}

TEST_F(PaletteCoordinatorTest, ADropInAGapHidesAndAppliesNothing) {
  startDrag(accessibilityWindow);
  const Rect first = coordinator->loadedPalette()->cardScreenFrames()[0];
  // Eight points to the right of the first card, at half its height: beside a card, but not on
  // one.
  EXPECT_FALSE(coordinator->drop({first.maxX() + 8, first.midY()}, initial));
  advance(0.5);
  EXPECT_TRUE(applies->requests.empty());
  EXPECT_FALSE(coordinator->loadedPalette()->isVisible());
}

TEST_F(PaletteCoordinatorTest, DropRulesByBackingAndKind) {
  struct Case {
    const char* what;
    bool systemEvents;
    Action action;
    bool sendsFrame;
    bool movesBackFirst;
  };
  // An Accessibility window goes back to its starting origin before the action runs, and the
  // request carries no frame. For a System Events window, layouts and screen moves leave it where
  // it was dropped and send the starting frame along instead. Window controls and quick actions
  // need no such frame, so there the window is moved back as in the first case.
  const Case cases[] = {
      {"layout on an Accessibility window", false, presetAction("leftHalf"), false, true},
      {"layout on a System Events window", true, presetAction("leftHalf"), true, false},
      {"screen move on a System Events window", true, Action(ScreenAction::right), true, false},
      {"window control on a System Events window", true, Action(WindowControlAction::minimize), false, true},
      {"quick action on a System Events window", true, Action(QuickAction::hide), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    actions = {c.action};
    applies->requests.clear();
    moves.clear();
    // A palette kept from the previous case still has that case's card, so it must reload before
    // card 0 can stand for the new action. In the first case none is loaded yet.
    if (coordinator->loadedPalette()) coordinator->loadedPalette()->reloadLayouts();
    startDrag(c.systemEvents ? systemEventsWindow : accessibilityWindow);
    EXPECT_TRUE(coordinator->drop(card(0), initial));
    // Checked before time advances: the move back has to happen within the drop itself, ahead of
    // the action.
    EXPECT_EQ(moves.size(), c.movesBackFirst ? 1u : 0u);
    if (c.movesBackFirst && !moves.empty()) {
      EXPECT_EQ(moves[0], initial.origin);
    }
    advance(0.5);
    const auto& r = onlyRequest();
    EXPECT_EQ(r.actionID, c.action.actionID());
    EXPECT_EQ(r.source, TriggerSource::palette);
    EXPECT_EQ(r.bindingKey, std::optional<std::string>("palette"));
    EXPECT_EQ(r.dragStartFrame, c.sendsFrame ? std::optional<Rect>(initial) : std::nullopt);
    // Ends the drag and lets the palette settle, so the next case does not start in the middle of
    // this one.
    coordinator->windowDragEnded();
    advance(0.5);
  }
}

TEST_F(PaletteCoordinatorTest, AFailedSystemEventsApplyPutsTheWindowBackUnlessCancelled) {
  struct Case {
    const char* what;
    ActionResult result;
    bool movesBack;
  };
  ActionResult withFrame = ActionResult::of(ActionResult::Outcome::failed);
  // A failure that still reports a frame. The window is then left alone, unlike after a failure
  // with no frame.
  withFrame.updatedFrame = Rect{0, 0, 10, 10};
  ActionResult cancelled = ActionResult::of(ActionResult::Outcome::failed);
  // The outcome is `failed` here as well; this text alone marks the result as cancelled.
  cancelled.analyticsOutcome = "cancelled";
  const Case cases[] = {
      {"failed without a frame", ActionResult::of(ActionResult::Outcome::failed), true},
      {"failed with a frame", withFrame, false},
      {"cancelled", cancelled, false},
      {"success", ActionResult::of(ActionResult::Outcome::success), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    applies->result = c.result;
    applies->feedback.clear();
    moves.clear();
    startDrag(systemEventsWindow);
    coordinator->drop(card(0), initial);
    advance(0.5);
    // The drop itself moves nothing for a layout on this window, so a move seen here comes from
    // the result: it failed, has no frame and was not cancelled.
    EXPECT_EQ(moves.size(), c.movesBack ? 1u : 0u);
    const bool success = c.result.outcome == ActionResult::Outcome::success;
    EXPECT_EQ(applies->feedback.size(), success ? 0u : 1u) << "failures are offered as a toast";
    EXPECT_EQ(coordinator->loadedPalette()->isVisible(), !success) << "a success hides the palette";
    coordinator->windowDragEnded();
    advance(0.5);
  }
}

TEST_F(PaletteCoordinatorTest, ACancelledApplyIsSilentAndAnErrorPutsTheWindowBack) {
  // Cancellation arrives as an exception here, not as a result. Unlike the cancelled result in the
  // test above, it leaves no feedback.
  applies->error = std::make_exception_ptr(platform::CancellationError());
  startDrag(systemEventsWindow);
  coordinator->drop(card(0), initial);
  advance(0.5);
  EXPECT_TRUE(moves.empty());
  EXPECT_TRUE(applies->feedback.empty());
  applies->error = std::make_exception_ptr(std::runtime_error("no window"));
  // Dropped again within the same drag, so the palette must have survived the cancelled apply.
  coordinator->drop(card(0), initial);
  advance(0.5);
  // The cancelled apply made no move, so this one belongs to the error.
  EXPECT_EQ(moves.size(), 1u);
  EXPECT_TRUE(applies->feedback.empty());
}

}  // namespace
}  // namespace quillmere
