/*
 * Drives windows on a simulated desktop through moves, resizes and full-screen exits, and checks
 * both the writes that were sent and the state that resulted. The first and last groups go through
 * Accessibility, where a recorder sees each write before the desktop acts on it. The middle group
 * swaps in a table of System Events operations that notes each command and answers with values the
 * test chose. Tests clear the recorder after opening a window, so that only the call under test is
 * counted. Time is virtual, so waits are measured without real delay.
 */
#include <gtest/gtest.h>

#include <limits>

#include "WindowsFixture.h"
#include "kit/windows/Window.h"

namespace quillmere::testing {
namespace {

using platform::Task;

class WindowWritesTest : public WindowsTest {
 protected:
  // Launches an application with a single window and returns that window's number. It also
  // overwrites pid, so after a second call pid refers to the later launch.
  uint32_t open(Rect frame, std::optional<sim::WindowRules> rules = std::nullopt) {
    sim::WindowSpec s = spec("Note", frame);
    s.rules = rules;
    pid = launch("com.example.notes", {s});
    return firstWindow(pid);
  }
  pid_t pid{0};
};

// The tolerance is checked from both sides. A target 1.9 points off in all four values is skipped,
// while a difference of exactly 2 in one value is enough to write.
TEST_F(WindowWritesTest, FramesWithinTwoPointsAreNotWritten) {
  const Rect present{100, 100, 400, 300};
  struct Case {
    Rect target;
    bool writes;
  };
  const std::vector<Case> cases{
      {{101.9, 101.9, 401.9, 301.9}, false},
      {{98.1, 98.1, 398.1, 298.1}, false},
      {{102, 100, 400, 300}, true},
      {{100, 100, 400, 302}, true},
  };
  for (const Case& c : cases) {
    // Each case opens its own window, since a case that writes would leave a moved window behind
    // for the next one.
    const uint32_t number = open(present);
    recorder.clear();
    window(number)->setFrame(c.target, false, false, std::nullopt);
    EXPECT_EQ(!recorder.writes.empty(), c.writes) << c.target;
    if (c.writes) {
      EXPECT_EQ(frameOf(number), c.target);
    }
  }
}

TEST_F(WindowWritesTest, WriteOrderFollowsSizeFirstAndSizeOnly) {
  const uint32_t number = open({100, 100, 400, 300});
  recorder.clear();
  // With both flags set the target's origin is ignored: the size goes out twice and the window
  // stays at 100, 100 although the target names 300, 200.
  window(number)->setFrame({300, 200, 500, 400}, true, true, std::nullopt);
  EXPECT_EQ(recorder.writtenNames(), (std::vector<std::string>{"AXSize", "AXSize"}));
  EXPECT_EQ(frameOf(number), (Rect{100, 100, 500, 400}));

  recorder.clear();
  window(number)->setFrame({300, 200, 600, 450}, false, false, std::nullopt);
  // With both flags clear the position goes out before the size, and each is written once.
  EXPECT_EQ(recorder.writtenNames(), (std::vector<std::string>{"AXPosition", "AXSize"}));
  EXPECT_EQ(frameOf(number), (Rect{300, 200, 600, 450}));
}

TEST_F(WindowWritesTest, TheEnhancedInterfaceIsOffOnlyDuringTheWrites) {
  const uint32_t number = open({100, 100, 400, 300});
  desktop.setEnhancedUserInterface(pid, true);
  recorder.clear();
  window(number)->setFrame({200, 200, 500, 400}, false, false, std::nullopt);
  // The flag is switched off before the first geometry write and put back after the last. The
  // order of these four names is the rule being kept.
  EXPECT_EQ(recorder.writtenNames(), (std::vector<std::string>{"AXEnhancedUserInterface", "AXPosition", "AXSize",
                                                               "AXEnhancedUserInterface"}));
  // The first write must turn the flag off. The desktop is then asked whether the last write
  // turned it on again.
  EXPECT_EQ(*recorder.writes.front().value.get<bool>(), false);
  EXPECT_TRUE(desktop.application(pid)->enhancedUserInterface);

  // An application that had the flag off gets no flag writes, so the call must not switch it on as
  // a side effect.
  desktop.setEnhancedUserInterface(pid, false);
  recorder.clear();
  window(number)->setFrame({300, 200, 500, 400}, false, false, std::nullopt);
  EXPECT_EQ(recorder.writtenNames(), (std::vector<std::string>{"AXPosition", "AXSize"}));
}

TEST_F(WindowWritesTest, AZeroFrameMeansStaleAndAWindowThatCannotBeReFoundIsNotWritten) {
  // Opened only to give pid a running application; the window number is not needed.
  open({100, 100, 400, 300});
  // This element is built by hand instead of taken from the desktop, so the application exists but
  // the window behind the element does not.
  auto stale = Window::make(AXUIElement(AXElement(AXElement::Kind::window, pid, 0x7fff0000)));
  recorder.clear();
  stale->setFrame({0, 0, 500, 500}, false, false, std::nullopt);
  EXPECT_TRUE(recorder.writes.empty());
}

TEST_F(WindowWritesTest, TheApplicationsRulesDecideWhereTheWindowEnds) {
  sim::WindowRules rules;
  rules.minimumSize = Size{300, 200};
  rules.maxFrame = Rect{0, 24, 1440, 876};
  const uint32_t number = open({100, 100, 400, 300}, rules);
  // The target breaks both rules. At the minimum size of 300 x 200 a window starting at x 1300
  // would reach 1600, past the right edge at 1440, and y 10 lies above the top edge at 24.
  window(number)->setFrame({1300, 10, 100, 100}, false, false, std::nullopt);
  const Rect landed = frameOf(number);
  EXPECT_EQ(landed.size, (Size{300, 200})) << "not below the minimum size";
  // Only containment is checked, so the exact origin the desktop picks is left open.
  EXPECT_TRUE(rules.maxFrame->contains(landed)) << landed;

  // A window that refuses position writes: the failure is logged and the size still written.
  rules.positionSettable = false;
  // The rules are replaced on the open window, which keeps the minimum size and the frame limit
  // from above.
  desktop.setWindowRules(number, rules);
  window(number)->setFrame({10, 40, 500, 400}, false, false, std::nullopt);
  EXPECT_TRUE(logged("Failed to set position for window"));
  EXPECT_EQ(frameOf(number).size, (Size{500, 400}));
}

TEST_F(WindowWritesTest, RefusedWritesAreLoggedAndTheResultStillSucceeds) {
  sim::WindowRules rules;
  rules.refuseWrites = sim::kAXCannotComplete;
  const uint32_t number = open({100, 100, 400, 300}, rules);
  // The outcome is success although the frame did not move. Callers must not take success as proof
  // that the window reached the target; the log entries are what tell of the refusal.
  auto result = run(window(number)->setFrameWithResult({0, 30, 800, 600}, false, std::nullopt));
  EXPECT_EQ(result, std::optional<WindowWriteResult>(WindowWriteResult::success));
  EXPECT_EQ(frameOf(number), (Rect{100, 100, 400, 300}));
  EXPECT_TRUE(logged("Failed to set size for window"));
  // The error is logged by its symbolic name, so the text can be searched for.
  EXPECT_TRUE(logged("kAXErrorCannotComplete"));
}

TEST_F(WindowWritesTest, UnusableTargetsAreNeverWritten) {
  const uint32_t number = open({100, 100, 400, 300});
  recorder.clear();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  window(number)->setFrame({nan, 0, 100, 100}, false, false, std::nullopt);
  window(number)->setPosition({std::numeric_limits<double>::infinity(), 0});
  // This value is finite, so a check for NaN and infinity alone would let it through.
  window(number)->setSize({1e200, 10});
  EXPECT_TRUE(recorder.writes.empty());
}

// ---- System Events --------------------------------------------------------------------------------------

Task<WindowWriteResult> answer(WindowWriteResult r) { co_return r; }
// A coroutine with no wait of its own, like its two neighbours. The plain Rect becomes the success
// side of the Expected, so the fake cannot report a failure this way.
Task<platform::Expected<Rect, WindowWriteResult>> answerFrame(Rect r) { co_return r; }
Task<SystemEventsWindowBridge::FullScreenExit> answerExit(SystemEventsWindowBridge::FullScreenExit e) { co_return e; }

// A bridge that records what the window hands it.
struct FakeBridge {
  // One command as it was handed over. Fields that an operation does not carry stay empty, which
  // lets a test tell a window named by token from one named by number.
  struct Sent {
    std::string op;
    pid_t pid{0};
    std::string token;
    std::vector<std::int64_t> values;
    std::optional<uint32_t> windowID;
    std::optional<Rect> frame;
  };
  std::vector<Sent> sent;
  std::optional<pid_t> target;
  std::optional<SystemEventsWindowTarget> front;
  // Feeds both full-screen predicates in the table, so they cannot disagree in these tests.
  bool mayBeFullScreen{false};
  SystemEventsWindowBridge::FullScreenExit exit = SystemEventsWindowBridge::FullScreenExit::notFullScreen();
  WindowWriteResult result{WindowWriteResult::success};

  // Starts from the unavailable table and replaces the entries the tests use. The lambdas capture
  // this, so the bridge must stay in place and outlive the table. They read the fields when
  // called, so a test can change target, exit or result after installation.
  SystemEventsWindowOperations operations() {
    auto ops = SystemEventsWindowOperations::unavailable();
    ops.targetPID = [this] { return target; };
    ops.frontmostTargetWindowID = [this] { return front; };
    ops.looksFullScreen = [this](auto, auto, const auto&) { return mayBeFullScreen; };
    ops.mayBeFullScreen = [this](auto, auto, pid_t, const auto&, const auto&) { return mayBeFullScreen; };
    ops.setWindowFrame = [this](Rect f, pid_t p, std::optional<uint32_t> id) {
      sent.push_back({"setWindowFrame", p, {}, {}, id, f});
    };
    ops.setWindowPosition = [this](Point pt, pid_t p, std::optional<uint32_t> id) {
      // A bare point is stored in a Rect with an empty size, and a bare size in a Rect with an
      // empty origin, so one record type serves all three geometry commands.
      sent.push_back({"setWindowPosition", p, {}, {}, id, Rect{pt, {}}});
    };
    ops.setWindowSize = [this](Size s, pid_t p, std::optional<uint32_t> id) {
      sent.push_back({"setWindowSize", p, {}, {}, id, Rect{{}, s}});
    };
    ops.closeWindow = [this](pid_t p, std::optional<uint32_t> id) { sent.push_back({"closeWindow", p, {}, {}, id, {}}); };
    ops.minimizeWindow = [this](pid_t p, std::optional<uint32_t> id) {
      sent.push_back({"minimizeWindow", p, {}, {}, id, {}});
    };
    ops.toggleFullScreen = [this](pid_t p, std::optional<uint32_t> id) {
      sent.push_back({"toggleFullScreen", p, {}, {}, id, {}});
    };
    // The ShouldExecute argument is left unnamed and is never consulted, so the command is
    // recorded whatever it would have answered.
    ops.enqueueWindowOp = [this](std::string op, pid_t p, std::string token, std::vector<std::int64_t> values,
                                 SystemEventsWindowOperations::ShouldExecute) {
      sent.push_back({op, p, token, values, {}, {}});
    };
    ops.enqueueWindowOpConfirmed = [this](std::string op, pid_t p, std::string token, std::vector<std::int64_t> values,
                                          std::optional<std::string>, SystemEventsWindowOperations::ShouldExecute) {
      sent.push_back({op, p, token, values, {}, {}});
      // The lambda is not a coroutine itself. It records at once and passes the result by value,
      // so a later change to the field does not reach a task already handed out.
      return answer(result);
    };
    ops.setWindowFrameConfirmedByToken = [this](Rect f, pid_t p, std::string token,
                                                SystemEventsWindowOperations::ShouldExecute) {
      sent.push_back({"setWindowFrame", p, token, {}, {}, f});
      // Answers with x one point to the right of the request, so that a test can tell an observed
      // frame from the requested one.
      return answerFrame(Rect{f.x() + 1, f.y(), f.width(), f.height()});
    };
    ops.setWindowFrameConfirmed = [this](Rect f, pid_t p, std::optional<uint32_t> id) {
      sent.push_back({"setWindowFrame", p, {}, {}, id, f});
      return answer(result);
    };
    ops.raiseWindowConfirmed = [this](pid_t p, std::optional<uint32_t> id) {
      sent.push_back({"raiseWindow", p, {}, {}, id, {}});
      return answer(result);
    };
    ops.exitFullscreenIfNeededConfirmed = [this](pid_t p, std::optional<uint32_t> id) {
      sent.push_back({"exitFullScreenIfNeeded", p, {}, {}, id, {}});
      return answerExit(exit);
    };
    return ops;
  }
};

class SystemEventsWritesTest : public WindowWritesTest {
 protected:
  // The bridge is declared before ops, so it exists when its table is built and is destroyed after
  // the table's scope has ended.
  SystemEventsWritesTest() : ops(bridge.operations()) {}
  FakeBridge bridge;
  ScopedSystemEventsWindowOperations ops;
  // Constructed after the base fixture's Accessibility scope, so this choice is the one in force
  // during the test, and it is undone first.
  ScopedWindowControlBackend systemEvents{WindowControlBackend::systemEvents};
  // Facts with a token. Windows made from them are addressed by that token, while the ones made
  // from a pid and a number send the number.
  WindowHelperWindowFacts facts() {
    WindowHelperWindowFacts f;
    f.token = "[1,2,3]";
    f.windowID = 3;
    return f;
  }
};

// The halves show the rule: 2.5 becomes 3, where rounding to even would give 2, and -0.5 becomes
// -1. Values off the half go to the nearest integer, so 10.4 becomes 10 and 200.49 becomes 200.
TEST_F(SystemEventsWritesTest, TokenWritesSendIntegersRoundedHalfAwayFromZero) {
  auto w = Window::make(facts(), 1001, [] { return true; });
  w->setPosition({10.5, -10.5});
  w->setSize({2.5, -2.5});
  w->setFrame({10.4, -0.5, 300.5, 200.49}, false, false, std::nullopt);
  // Must hold before the entries are indexed below.
  ASSERT_EQ(bridge.sent.size(), 3u);
  EXPECT_EQ(bridge.sent[0].op, "setWindowPosition");
  EXPECT_EQ(bridge.sent[0].values, (std::vector<std::int64_t>{11, -11}));
  EXPECT_EQ(bridge.sent[1].values, (std::vector<std::int64_t>{3, -3}));
  EXPECT_EQ(bridge.sent[2].op, "setWindowFrame");
  EXPECT_EQ(bridge.sent[2].values, (std::vector<std::int64_t>{10, -1, 301, 200}));
  EXPECT_EQ(bridge.sent[2].token, "[1,2,3]");
}

TEST_F(SystemEventsWritesTest, TheProcessFallsBackToTheBridgesTarget) {
  auto w = Window::make(std::nullopt, 42);
  w->setFrame({0, 0, 100, 100}, false, false, std::nullopt);
  EXPECT_TRUE(bridge.sent.empty()) << "no pid and no target: nothing happens";
  // The plain call drops the write silently, while the variant with a result reports the same
  // situation as failed.
  EXPECT_EQ(run(w->setFrameWithResult({0, 0, 100, 100}, false, std::nullopt)),
            std::optional<WindowWriteResult>(WindowWriteResult::failed));

  // The same window object now works, which shows that the target is looked up at the time of the
  // write and not when the window is made.
  bridge.target = 1234;
  w->setFrame({0, 0, 100, 100}, false, false, std::nullopt);
  ASSERT_EQ(bridge.sent.size(), 1u);
  EXPECT_EQ(bridge.sent[0].pid, 1234);
  EXPECT_EQ(bridge.sent[0].windowID, std::optional<uint32_t>(42));
}

TEST_F(SystemEventsWritesTest, AConfirmedTokenWriteKeepsTheFrameTheHelperObserved) {
  auto w = Window::make(facts(), 1001, [] { return true; });
  EXPECT_EQ(run(w->setFrameWithResult({10, 20, 300, 200}, false, std::nullopt)),
            std::optional<WindowWriteResult>(WindowWriteResult::success));
  // The helper reported x 11 for a requested 10, and the reported value is the one kept.
  EXPECT_EQ(w->confirmedFrameAfterWrite(), (std::optional<Rect>(Rect{11, 20, 300, 200})));

  // A window addressed by number gets back only a result, with no frame. The bridge's failure is
  // passed on unchanged and no confirmed frame is stored.
  auto byID = Window::make(1001, 7);
  bridge.result = WindowWriteResult::scriptMissing;
  EXPECT_EQ(run(byID->setFrameWithResult({10, 20, 300, 200}, false, std::nullopt)),
            std::optional<WindowWriteResult>(WindowWriteResult::scriptMissing));
  EXPECT_EQ(byID->confirmedFrameAfterWrite(), std::nullopt);
}

TEST_F(SystemEventsWritesTest, AWindowNotSuspectedOfFullScreenIsNotAskedToLeaveIt) {
  pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  auto w = Window::make(pid, firstWindow(pid));
  // The fake suspects nothing by default, so the call succeeds without sending a command.
  EXPECT_EQ(run(w->exitFullScreenIfNeeded()), std::optional<WindowWriteResult>(WindowWriteResult::success));
  EXPECT_TRUE(bridge.sent.empty());
  EXPECT_TRUE(logged("[SE] full-screen check window=" + std::to_string(firstWindow(pid)) +
                     " frame=(100, 100, 400, 300) level=0 mayBeFullScreen=false"));
}

TEST_F(SystemEventsWritesTest, AfterLeavingFullScreenTheWaitEndsWhenTheFrameChangesOrAfter600ms) {
  pid = launch("com.example.notes", {spec("Note", {0, 0, 1440, 900})});
  const uint32_t number = firstWindow(pid);
  auto w = Window::make(pid, number);
  bridge.mayBeFullScreen = true;
  bridge.exit = SystemEventsWindowBridge::FullScreenExit::left();

  // The frame never changes: the full 0.6 s.
  auto start = loop.uptime();
  EXPECT_EQ(run(w->exitFullScreenIfNeeded()), std::optional<WindowWriteResult>(WindowWriteResult::success));
  EXPECT_NEAR(platform::toSeconds(loop.uptime() - start), 0.6, 0.026);

  // The window shrinks 100 ms in: the wait ends at the next poll.
  start = loop.uptime();
  // The timer fires while run moves the virtual clock, so the frame changes in the middle of the
  // wait. Until then it is still the full 1440 x 900 that the wait started from.
  auto timer = loop.after(std::chrono::milliseconds(100), [&] { desktop.setWindowFrame(number, {100, 100, 800, 600}); });
  EXPECT_EQ(run(w->exitFullScreenIfNeeded()), std::optional<WindowWriteResult>(WindowWriteResult::success));
  EXPECT_NEAR(platform::toSeconds(loop.uptime() - start), 0.1, 0.026);

  // When the exit itself fails, its reason becomes the result.
  bridge.exit = SystemEventsWindowBridge::FullScreenExit::failed(WindowWriteResult::automationNotPermitted);
  EXPECT_EQ(run(w->exitFullScreenIfNeeded()),
            std::optional<WindowWriteResult>(WindowWriteResult::automationNotPermitted));
}

// Sets done only after the awaited exit has returned, so the flag proves that a cancelled wait
// resumed and ran to its end. The window is taken by value to keep the reference in the
// coroutine's frame; done must outlive the task.
Task<WindowWriteResult> exitThenReport(WindowRef w, bool* done) {
  auto exit = w->exitFullScreenIfNeeded();
  WindowWriteResult r = co_await std::move(exit);
  *done = true;
  co_return r;
}

TEST_F(SystemEventsWritesTest, ACancelledWaitEndsAtOnceInsteadOfSpinning) {
  pid = launch("com.example.notes", {spec("Note", {0, 0, 1440, 900})});
  auto w = Window::make(pid, firstWindow(pid));
  bridge.mayBeFullScreen = true;
  bridge.exit = SystemEventsWindowBridge::FullScreenExit::left();
  bool done = false;
  // The lambda has no captures on purpose. Parameters are copied into the coroutine's frame,
  // whereas captures would live in the temporary closure, which is gone by the time the task
  // resumes.
  platform::TaskHandle task = platform::spawn(loop, [](WindowRef w, bool* done) -> Task<void> {
    auto exit = exitThenReport(std::move(w), done);
    (void)co_await std::move(exit);
  }(w, &done));
  loop.advance(std::chrono::milliseconds(60));
  // The wait must still be running here, or the cancellation below would test nothing.
  ASSERT_FALSE(done);
  const int polls = recorder.calls;
  task.cancel();
  loop.runUntilIdle();
  EXPECT_TRUE(done) << "the cancelled sleep ends the wait";
  // An unchanged count of Accessibility calls means that the window was not read again after the
  // cancellation.
  EXPECT_EQ(recorder.calls, polls);
  EXPECT_LT(platform::toSeconds(loop.uptime()), 0.6);
}

TEST_F(SystemEventsWritesTest, CommandsWithAResultGoThroughTheBridge) {
  auto w = Window::make(facts(), 1001, [] { return true; });
  EXPECT_EQ(run(w->minimizeWithResult()), std::optional<WindowWriteResult>(WindowWriteResult::success));
  EXPECT_EQ(bridge.sent.back().op, "minimizeWindow");
  // In the fake, the operation made for minimizing by number leaves the token empty, so a filled
  // token shows that the command went through the token queue.
  EXPECT_EQ(bridge.sent.back().token, "[1,2,3]");
  bridge.target.reset();
  // With neither a pid nor a target there is no process to address, and the answer is failed.
  EXPECT_EQ(run(Window::make(std::nullopt, 5)->closeWithResult()),
            std::optional<WindowWriteResult>(WindowWriteResult::failed));
}

// ---- Leaving full screen through Accessibility -----------------------------------------------------------

TEST_F(WindowWritesTest, LeavingFullScreenWaitsForTheApplication) {
  sim::WindowRules rules;
  rules.fullScreenDelay = std::chrono::milliseconds(700);
  const uint32_t number = open({100, 100, 400, 300}, rules);
  desktop.setFullScreen(number, true);
  // One second covers the 700 ms delay, so the window has finished entering full screen before the
  // clock is read.
  loop.advance(platform::seconds(1));
  ASSERT_TRUE(desktop.window(number)->fullScreen);

  const auto start = loop.uptime();
  EXPECT_EQ(run(window(number)->exitFullScreenIfNeeded()), std::optional<WindowWriteResult>(WindowWriteResult::success));
  EXPECT_FALSE(desktop.window(number)->fullScreen);
  // The elapsed time matches the application's delay, so success is reported once the window has
  // really left and not as soon as the request is sent.
  EXPECT_NEAR(platform::toSeconds(loop.uptime() - start), 0.7, 0.026);

  // Not in full screen: nothing to do.
  recorder.clear();
  EXPECT_EQ(run(window(number)->leaveFullScreen()), std::optional<bool>(true));
  EXPECT_TRUE(recorder.writes.empty());
}

TEST_F(WindowWritesTest, AWindowThatStaysInFullScreenFailsAfterOneAndAHalfSeconds) {
  sim::WindowRules rules;
  // The delay is longer than the 1.5 s the call is willing to wait, so it gives up while the
  // change is still under way.
  rules.fullScreenDelay = platform::seconds(3);
  const uint32_t number = open({100, 100, 400, 300}, rules);
  desktop.setFullScreen(number, true);
  loop.advance(platform::seconds(4));
  const auto start = loop.uptime();
  // Expects an optional that holds false, meaning the task finished with that answer. An empty
  // optional would not match.
  EXPECT_EQ(run(window(number)->leaveFullScreen()), std::optional<bool>(false));
  EXPECT_NEAR(platform::toSeconds(loop.uptime() - start), 1.5, 0.026);
}

// Leaves the target empty until the wait has produced an answer, which lets the caller tell a wait
// in progress from a finished one. The pointer must outlive the task.
Task<void> leaveAndReport(WindowRef w, std::optional<bool>* left) {
  auto leave = w->leaveFullScreen();
  *left = co_await std::move(leave);
}

TEST_F(WindowWritesTest, ACancelledAccessibilityWaitStopsPollingAtOnce) {
  sim::WindowRules rules;
  rules.fullScreenDelay = platform::seconds(3);
  const uint32_t number = open({100, 100, 400, 300}, rules);
  desktop.setFullScreen(number, true);
  loop.advance(platform::seconds(4));
  std::optional<bool> left;
  platform::TaskHandle task = platform::spawn(loop, leaveAndReport(window(number), &left));
  // Well inside the 1.5 s limit, so the task is still waiting when it is cancelled.
  loop.advance(std::chrono::milliseconds(100));
  ASSERT_FALSE(left);
  const auto cancelledAt = loop.uptime();
  task.cancel();
  loop.runUntilIdle();
  EXPECT_EQ(left, std::optional<bool>(false)) << "still in full screen at the last read";
  // Virtual time can be compared exactly, so even one more poll interval would show.
  EXPECT_EQ(loop.uptime(), cancelledAt) << "no further waiting";
}

TEST_F(WindowWritesTest, AWindowWithoutFullScreenCannotLeaveIt) {
  sim::WindowRules rules;
  rules.fullScreenCapable = false;
  const uint32_t number = open({100, 100, 400, 300}, rules);
  // The answer is failed, although this window was never in full screen: lacking the ability is
  // not treated as having already left.
  EXPECT_EQ(run(window(number)->exitFullScreenIfNeeded()), std::optional<WindowWriteResult>(WindowWriteResult::failed));
}

}  // namespace
}  // namespace quillmere::testing
