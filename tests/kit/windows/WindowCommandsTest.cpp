/*
 * Tests the commands on a window: minimize, close, full screen, raise and activation. The first
 * group works on a simulated desktop through accessibility, where a recorder keeps the writes and
 * presses and can make a read fail. The second switches the backend to System Events and records
 * which operation is sent and how it addresses the window. The last group follows the activator,
 * whose memory of its latest check is tested by moving the virtual clock.
 */
#include <gtest/gtest.h>

#include "WindowsFixture.h"
#include "kit/windows/Window.h"
#include "kit/windows/WindowActivator.h"

namespace quillmere::testing {
namespace {

using platform::Task;

class WindowCommandsTest : public WindowsTest {
 protected:
  // The rules and the buttons decide which ways a command has to reach its goal, so a test closes
  // one route by passing a rule or leaving out a button. The pid is stored for the test, and the
  // number of the window is returned.
  uint32_t open(sim::WindowRules rules = {}, uint32_t buttons = sim::kStandardButtons) {
    sim::WindowSpec s = spec("Note", {100, 100, 400, 300});
    s.rules = rules;
    s.buttons = buttons;
    pid = launch("com.example.notes", {s});
    return firstWindow(pid);
  }
  std::vector<std::string> actionNames() const {
    std::vector<std::string> out;
    for (const auto& a : recorder.actions) out.push_back(a.name);
    return out;
  }
  pid_t pid{0};
};

TEST_F(WindowCommandsTest, MinimizeWritesTheAttributeOrPressesTheButton) {
  const uint32_t number = open();
  EXPECT_TRUE(window(number)->minimize());
  EXPECT_TRUE(desktop.window(number)->minimized);
  EXPECT_EQ(recorder.writtenNames(), std::vector<std::string>{"AXMinimized"});

  // The second call finds the goal already reached and reports success. Without clearing the
  // recorder, the write of the first call would hide whether this one did anything.
  recorder.clear();
  EXPECT_TRUE(window(number)->minimize()) << "already minimized";
  EXPECT_TRUE(recorder.writes.empty());
  EXPECT_TRUE(recorder.actions.empty());
}

TEST_F(WindowCommandsTest, AMinimizeTheWindowRefusesFallsBackToItsButton) {
  sim::WindowRules refusing;
  // The attribute still counts as settable but the write fails, so the command has to try it, log
  // the failure and then press the button.
  refusing.refuseWrites = sim::kAXCannotComplete;
  const uint32_t number = open(refusing);
  EXPECT_TRUE(window(number)->minimize());
  EXPECT_TRUE(desktop.window(number)->minimized);
  EXPECT_EQ(actionNames(), std::vector<std::string>{"AXPress"});
  EXPECT_TRUE(logged("Failed to set AXMinimized for window"));
}

TEST_F(WindowCommandsTest, MinimizeWithoutAWayToDoItFails) {
  sim::WindowRules rules;
  // Both routes are closed: the attribute cannot be set, and the window has a close button but
  // none to minimize.
  rules.minimizedSettable = false;
  const uint32_t number = open(rules, sim::kCloseButton);
  EXPECT_FALSE(window(number)->minimize());
  EXPECT_TRUE(logged("Minimize is unavailable for window"));
}

TEST_F(WindowCommandsTest, CloseFindsTheButtonAmongTheChildrenWhenTheAttributeIsMissing) {
  const uint32_t number = open();
  // The fault hits the read of this one attribute; nullopt lets the others through. The button
  // itself still exists, so it can be found by searching the window's children.
  recorder.readFault = [](const AXElement&, std::string_view name) -> std::optional<AXError> {
    if (name == "AXCloseButton") return AXError::attributeUnsupported;
    return std::nullopt;
  };
  EXPECT_TRUE(window(number)->close());
  EXPECT_EQ(desktop.window(number), nullptr);
}

TEST_F(WindowCommandsTest, CloseWithoutAButtonFails) {
  // The window does have a button, but the wrong one. It must not be pressed, and the window must
  // still be there afterwards.
  const uint32_t number = open({}, sim::kMinimizeButton);
  EXPECT_FALSE(window(number)->close());
  EXPECT_TRUE(logged("Close button is unavailable for window"));
  EXPECT_NE(desktop.window(number), nullptr);
}

TEST_F(WindowCommandsTest, AToggleOfAnUnreadableStateEntersFullScreen) {
  sim::WindowRules rules;
  // Without a delay the simulated window changes at once, so its state can be checked right after
  // the call.
  rules.fullScreenDelay = platform::Duration(0);
  const uint32_t number = open(rules);
  // The fault affects reads through accessibility, not the look into the simulated desktop at the
  // end of the test.
  recorder.readFault = [](const AXElement&, std::string_view name) -> std::optional<AXError> {
    if (name == "AXFullScreen") return AXError::cannotComplete;
    return std::nullopt;
  };
  EXPECT_TRUE(window(number)->toggleFullscreen());
  ASSERT_EQ(recorder.writes.size(), 1u);
  EXPECT_EQ(recorder.writes[0].name, "AXFullScreen");
  // An unknown state counts as not being full screen, so the toggle writes true.
  EXPECT_EQ(*recorder.writes[0].value.get<bool>(), true);
  EXPECT_TRUE(desktop.window(number)->fullScreen);
}

TEST_F(WindowCommandsTest, AWindowThatCannotGoFullScreenIsZoomedInstead) {
  sim::WindowRules rules;
  rules.fullScreenSettable = false;
  const uint32_t number = open(rules);
  EXPECT_TRUE(window(number)->toggleFullscreen());
  EXPECT_EQ(actionNames(), std::vector<std::string>{"AXPress"});
  // The default delay applies here, so the press has started the change but not completed it, and
  // the state is found as pending.
  EXPECT_EQ(desktop.window(number)->fullScreenPending, std::optional<bool>(true)) << "the green button";

  sim::WindowRules none;
  none.fullScreenSettable = false;
  // Without the zoom button the second route is gone too, and the toggle reports failure.
  const uint32_t plain = open(none, sim::kCloseButton | sim::kMinimizeButton);
  EXPECT_FALSE(window(plain)->toggleFullscreen());
  EXPECT_TRUE(logged("Fullscreen is unavailable for window"));
}

// ---- System Events commands ---------------------------------------------------------------------------

struct SentCommand {
  std::string op;
  pid_t pid;
  std::optional<uint32_t> windowID;
  std::string token;
};

Task<WindowWriteResult> succeed() { co_return WindowWriteResult::success; }

// Replaces the operations with ones that note the command instead of running a script. A command
// by window number leaves the token empty, and one by token leaves the number unset, so a test can
// tell how the window was addressed.
class SystemEventsCommandsTest : public WindowCommandsTest {
 protected:
  SystemEventsCommandsTest() : installedOps(operations()) {}
  SystemEventsWindowOperations operations() {
    auto ops = SystemEventsWindowOperations::unavailable();
    // Both values are read at the time of the call, so a test can change them after the fixture
    // has been built.
    ops.targetPID = [this] { return target; };
    ops.frontmostTargetWindowID = [this] { return front; };
    // Makes one recorder per operation name. The inner lambda copies the pointer op, which stays
    // valid because the names passed in are string literals.
    auto byID = [this](const char* op) {
      return [this, op](pid_t p, std::optional<uint32_t> id) { sent.push_back({op, p, id, {}}); };
    };
    ops.closeWindow = byID("closeWindow");
    ops.minimizeWindow = byID("minimizeWindow");
    ops.toggleFullScreen = byID("toggleFullScreen");
    ops.enqueueWindowOp = [this](std::string op, pid_t p, std::string token, std::vector<std::int64_t>,
                                 SystemEventsWindowOperations::ShouldExecute) {
      sent.push_back({op, p, std::nullopt, token});
    };
    ops.enqueueWindowOpConfirmed = [this](std::string op, pid_t p, std::string token, std::vector<std::int64_t>,
                                          std::optional<std::string>, SystemEventsWindowOperations::ShouldExecute) {
      sent.push_back({op, p, std::nullopt, token});
      return succeed();
    };
    ops.raiseWindowConfirmed = [this](pid_t p, std::optional<uint32_t> id) {
      sent.push_back({"raiseWindow", p, id, {}});
      return succeed();
    };
    return ops;
  }
  std::vector<SentCommand> sent;
  std::optional<pid_t> target;
  std::optional<SystemEventsWindowTarget> front;
  ScopedSystemEventsWindowOperations installedOps;
  // The backend is switched for as long as the fixture lives. Tests of this class therefore reach
  // windows through the operations above.
  ScopedWindowControlBackend systemEvents{WindowControlBackend::systemEvents};
};

TEST_F(SystemEventsCommandsTest, CommandsWithoutAProcessToAddressFail) {
  // The window has a number but no process of its own.
  auto w = Window::make(std::nullopt, 9);
  EXPECT_FALSE(w->close());
  EXPECT_FALSE(w->minimize());
  EXPECT_FALSE(w->toggleFullscreen());
  EXPECT_TRUE(sent.empty());

  // The target process now fills the gap: the same window object succeeds, and its commands carry
  // pid 1234 together with its own number 9.
  target = 1234;
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(w->minimize());
  EXPECT_TRUE(w->toggleFullscreen());
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].op, "closeWindow");
  EXPECT_EQ(sent[0].pid, 1234);
  EXPECT_EQ(sent[0].windowID, std::optional<uint32_t>(9));
  EXPECT_EQ(sent[2].op, "toggleFullScreen");
}

TEST_F(SystemEventsCommandsTest, RaiseSkipsAWindowAlreadyInFrontUnlessItHasAnIdentity) {
  // Process and number both match the front window, so raising it succeeds without sending
  // anything.
  front = SystemEventsWindowTarget{1001, 7};
  EXPECT_EQ(run(Window::make(1001, 7)->raiseToFront()), std::optional<WindowWriteResult>(WindowWriteResult::success));
  EXPECT_TRUE(sent.empty());

  WindowHelperWindowFacts facts;
  facts.token = "[1001,0,7]";
  facts.windowID = 7;
  // Window 7 is still in front, but this one carries a token, so the match by number is not enough
  // and the token is validated by an operation.
  EXPECT_EQ(run(Window::make(facts, 1001, {})->raiseToFront()),
            std::optional<WindowWriteResult>(WindowWriteResult::success));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, "validateWindow");

  sent.clear();
  EXPECT_EQ(run(Window::make(1001, 8)->raiseToFront()), std::optional<WindowWriteResult>(WindowWriteResult::success));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, "raiseWindow");
  EXPECT_TRUE(logged("after the shortcut via the window control script: success"));

  // With neither a process of its own nor a target, a raise answers failed instead of asking for a
  // window without an owner.
  EXPECT_EQ(run(Window::make(std::nullopt, 8)->raiseToFront()),
            std::optional<WindowWriteResult>(WindowWriteResult::failed));
}

// ---- Activation -------------------------------------------------------------------------------------------

class WindowActivatorTest : public WindowsTest {
 protected:
  // A reference to the shared instance, not one this class builds or owns.
  WindowActivator& activator = WindowActivator::shared();
};

TEST_F(WindowActivatorTest, ActivationBringsABackgroundWindowToTheFront) {
  pid_t notes = launch("com.example.notes", {spec("Back", {100, 100, 400, 300}), spec("Front", {200, 200, 400, 300})});
  // Mail is launched second and takes the front, so activating the rear window of the first
  // application has to change both the frontmost application and the order of its windows.
  pid_t mail = launch("com.example.mail", {spec("Mail", {300, 300, 400, 300})});
  ASSERT_EQ(desktop.frontmostPid(), mail);
  const uint32_t back = desktop.windowsOf(notes).back()->number;
  auto w = window(back);
  EXPECT_TRUE(activator.needsActivation(*w));
  // Moves the clock past the tenth of a second for which a check is remembered, so activate has to
  // look at the state anew.
  loop.charge(std::chrono::milliseconds(150));
  activator.activate(*w, false);
  EXPECT_EQ(desktop.frontmostPid(), notes);
  EXPECT_EQ(desktop.application(notes)->mainWindow, back);
  EXPECT_EQ(desktop.windows().front()->number, back);
  // No activation may be left in progress, and the check kept from the end must say that the
  // window is active.
  EXPECT_TRUE(activator.activatingWindows().empty());
  ASSERT_TRUE(activator.lastCheckedWindow());
  EXPECT_TRUE(activator.lastCheckedWindow()->active);
  EXPECT_FALSE(logged("Activation incomplete"));
}

TEST_F(WindowActivatorTest, ACheckIsRememberedForATenthOfASecond) {
  pid_t notes = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  auto w = window(firstWindow(notes));
  EXPECT_FALSE(activator.needsActivation(*w));
  // Drops the calls of the first check, so the count below covers repeated checks alone.
  recorder.clear();
  loop.charge(std::chrono::milliseconds(50));
  EXPECT_FALSE(activator.needsActivation(*w));
  EXPECT_EQ(recorder.calls, 0) << "answered from memory";
  // 50 ms and 100 ms add up to 150 ms since the first check, beyond the limit, so the state is
  // read again.
  loop.charge(std::chrono::milliseconds(100));
  EXPECT_FALSE(activator.needsActivation(*w));
  EXPECT_GT(recorder.calls, 0);
}

TEST_F(WindowActivatorTest, AnActiveWindowIsSkippedUnlessForced) {
  pid_t notes = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  auto w = window(firstWindow(notes));
  activator.activate(*w, false);
  EXPECT_TRUE(logged("already active, skipping"));
  EXPECT_TRUE(recorder.actions.empty());
  activator.activate(*w, true);
  // The count is 2 because the skipped call logs its request as well; the raise below is what
  // tells the forced call apart.
  EXPECT_EQ(loggedCount("Request activate"), 2);
  ASSERT_FALSE(recorder.actions.empty());
  EXPECT_EQ(recorder.actions.back().name, "AXRaise");
}

TEST_F(WindowActivatorTest, WhatNeedsActivation) {
  pid_t notes = launch("com.example.notes", {spec("One", {100, 100, 400, 300}), spec("Two", {200, 200, 400, 300})});
  const uint32_t notMain = desktop.windowsOf(notes).back()->number;
  EXPECT_TRUE(activator.needsActivation(*window(notMain))) << "frontmost application, not its main window";
  // Lets the remembered answer for this window run out. Otherwise the next check could repeat it
  // instead of judging the window made from a process and a number.
  loop.charge(std::chrono::milliseconds(150));
  EXPECT_FALSE(activator.needsActivation(*Window::make(notes, notMain))) << "System Events: the process is enough";

  // A window whose id cannot be had: nothing at all.
  auto stale = Window::make(AXUIElement(AXElement(AXElement::Kind::window, notes, 0x7fff0000)));
  // Forced, so the skip for active windows cannot be what stops it. The call has to end before the
  // request is even logged.
  activator.activate(*stale, true);
  EXPECT_FALSE(logged("Request activate"));
}

}  // namespace
}  // namespace quillmere::testing
