// The watchers of the workspace triggers on the simulated desktop: system events from the screens, the
// workspace and the screen lock; new windows through Accessibility or the window list.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "kit/windows/Window.h"
#include "kit/workspaces/WorkspaceWakeWatcher.h"
#include "kit/workspaces/WorkspaceWindowEnvironment.h"
#include "kit/workspaces/WorkspaceWindowOpenObserver.h"
#include "TriggerTestSupport.h"
#include "tests/support/DesktopTest.h"

namespace quillmere {
namespace {

using Event = WorkspaceSystemEvent;
using platform::Rect;

class TriggerWatchersTest : public testing::DesktopTest {
 protected:
  TriggerWatchersTest() : DesktopTest("quillmere-trigger-watchers") {}
  // Every Accessibility call of the application answers "cannot complete".
  static sim::AppFaults unresponsive() {
    sim::AppFaults faults;
    faults.answersAccessibility = false;
    return faults;
  }

  // Keeps the log lines that the retry tests count and compare.
  trigger_test::TriggerLog log;
};

// Five notifications come to four kinds of event, because sleep and lock share one. Each step
// settles before the next, so the expected order is the order of the causes.
TEST_F(TriggerWatchersTest, EachSystemNotificationReportsItsEventOnce) {
  std::vector<Event> events;
  WorkspaceWakeWatcher watcher([&](Event e) { events.push_back(e); });
  watcher.start();
  watcher.start();
  EXPECT_EQ(watcher.observerCount(), 5u) << "a second start does not double the observers";

  desktop.addDisplay({1920, 1080});
  settle();
  sim.lockScreen();
  settle();
  // Covers both ends of a sleep, so it yields the second willSleepOrLock and the didWake together.
  sim.workspace().simulateSleep(platform::seconds(60));
  settle();
  sim.unlockScreen();
  settle();
  EXPECT_EQ(events, (std::vector<Event>{Event::screenParametersChanged, Event::willSleepOrLock, Event::willSleepOrLock,
                                        Event::didWake, Event::unlocked}));

  watcher.stop();
  watcher.stop();
  // Emptied after the stop, so that anything found below was reported by a stopped watcher.
  events.clear();
  sim.lockScreen();
  settle();
  EXPECT_TRUE(events.empty());
  watcher.start();
  // The screen is still locked from the step above, and the restarted watcher reports to the
  // handler it was built with.
  sim.unlockScreen();
  settle();
  EXPECT_EQ(events, (std::vector<Event>{Event::unlocked}));
}

TEST_F(TriggerWatchersTest, AWatcherThatIsGoneReportsNothing) {
  // Lives outside the block, because a late report would be counted after the watcher is gone.
  int reports = 0;
  {
    WorkspaceWakeWatcher watcher([&](Event) { ++reports; });
    watcher.start();
    sim.lockScreen();  // delivered on a later turn, after the watcher is gone
  }
  settle();
  EXPECT_EQ(reports, 0);
}

class WindowOpenObserverTest : public TriggerWatchersTest {
 protected:
  std::vector<std::pair<pid_t, std::optional<uint32_t>>> reported;
  std::vector<pid_t> changed;
  // Declared after the two vectors its handlers fill, so it is destroyed before them. The first
  // handler receives the process and the window's id, the second the process alone.
  std::unique_ptr<WorkspaceWindowOpenObserver> observer{std::make_unique<WorkspaceWindowOpenObserver>(
      [this](pid_t pid, std::optional<uint32_t> id) { reported.emplace_back(pid, id); },
      [this](pid_t pid) { changed.push_back(pid); })};
};

TEST_F(WindowOpenObserverTest, AccessibilityReportsStandardWindowsAndDialogsOfWatchedRegularApplications) {
  const pid_t editor = launch("com.example.editor");
  const pid_t other = launch("com.example.other");
  const pid_t helper = launch("com.example.helper", sim::ActivationPolicy::accessory);
  observer->update({"com.example.editor", "com.example.helper", "com.example.absent"});
  EXPECT_EQ(observer->wantedPIDs(), (std::set<pid_t>{editor})) << "accessory and absent applications contribute nothing";
  EXPECT_TRUE(observer->isObserving(editor));

  const uint32_t standard = open(editor);
  const uint32_t dialog = open(editor, "AXDialog");
  open(editor, "AXFloatingWindow");
  // A standard subrole does not suffice: a sheet that carries one is left out like the floating
  // window before it.
  open(editor, "AXStandardWindow", "AXSheet");
  // This application is not in the update's list, and the helper after it is listed but is not a
  // regular application, so neither window is reported.
  open(other);
  open(helper);
  using Report = std::pair<pid_t, std::optional<uint32_t>>;
  EXPECT_EQ(reported, (std::vector<Report>{{editor, standard}, {editor, dialog}}));
  // The second handler follows the same filter as the first: two entries for the five windows and
  // sheets opened, both from the editor.
  EXPECT_EQ(changed, (std::vector<pid_t>{editor, editor}));

  // With the window-id service installed, its non-zero answer is the id.
  Window::setWindowIDLookup([](const AXUIElement&) { return std::optional<uint32_t>(0); });
  // Zero is no window's id, so it is treated as no answer and the number read from the window
  // itself is used.
  const uint32_t third = open(editor);
  Window::setWindowIDLookup([](const AXUIElement&) { return std::optional<uint32_t>(77); });
  open(editor);
  // The lookup is static and would otherwise answer for the windows of later tests.
  Window::setWindowIDLookup(nullptr);
  EXPECT_EQ(reported.at(2), (Report{editor, third})) << "an answer of 0 falls back to the window's own id";
  EXPECT_EQ(reported.at(3), (Report{editor, 77u}));

  // An empty set of applications withdraws the registration, so the window opened next leaves the
  // count at four.
  observer->update({});
  EXPECT_FALSE(observer->isObserving(editor));
  open(editor);
  EXPECT_EQ(reported.size(), 4u);
}

TEST_F(TriggerWatchersTest, ANewWindowMakesTheProcessUnreachableWindowsForgotten) {
  const pid_t editor = launch("com.example.editor");
  const pid_t other = launch("com.example.other");
  // One entry for each process, so the test can tell forgetting the editor's windows from clearing
  // the whole map.
  setUnreachableOtherDesktopWindows({{editor, {41}}, {other, {42}}});
  int reports = 0;
  WorkspaceWindowOpenObserver observer([&](pid_t, std::optional<uint32_t>) { ++reports; });
  observer.update({"com.example.editor"});
  open(editor);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(unreachableOtherDesktopWindows(), (WorkspaceWindowIDsByPID{{other, {42}}}));
  // The map is shared by the whole process and has to be empty again for the next test.
  setUnreachableOtherDesktopWindows({});
}

// The registration fails at 0 s and again at 0.5, 1.5, 3.5 and 7.5 s: one first attempt and four
// retries, each delay counted from the failure before it.
TEST_F(WindowOpenObserverTest, FailedRegistrationsRetryAfterHalfOneTwoAndFourSecondsThenGiveUp) {
  const pid_t editor = launch("com.example.editor");
  desktop.setApplicationFaults(editor, unresponsive());
  observer->update({"com.example.editor"});
  EXPECT_FALSE(observer->isObserving(editor));
  EXPECT_EQ(observer->retryAttempts(editor), 1);
  std::vector<double> attempts;
  for (double delay : {0.5, 1.0, 2.0, 4.0}) {
    // Stops 0.01 s short of each retry to show that the count has not moved yet, then crosses the
    // moment. A counter missing too early reads as 0 and fails the comparison.
    advance(delay - 0.01);
    EXPECT_EQ(observer->retryAttempts(editor).value_or(0), static_cast<int>(attempts.size()) + 1) << "not yet at " << delay;
    advance(0.01);
    attempts.push_back(delay);
  }
  EXPECT_EQ(observer->retryAttempts(editor), std::nullopt) << "the fifth failure gives up and clears the counter";
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 5u);
  // The status is kAXErrorCannotComplete, the answer of an application that does not respond.
  EXPECT_EQ(lines[0], "kAXWindowCreated registration failed pid=" + std::to_string(editor) + " status=-25204");
  advance(30);
  EXPECT_EQ(log.lines().size(), 5u);

  // The next update tries again; a registration that now succeeds clears the counter.
  desktop.setApplicationFaults(editor, sim::AppFaults{});
  // Names the same application as before, so an update with an unchanged list still registers a
  // process that has no observer.
  observer->update({"com.example.editor"});
  EXPECT_TRUE(observer->isObserving(editor));
}

TEST_F(WindowOpenObserverTest, AnObserverThatCannotBeCreatedIsLoggedOnceAndNotRetried) {
  const pid_t editor = launch("com.example.editor");
  desktop.setApplicationFaults(editor, unresponsive());
  observer->update({"com.example.editor"});
  // The application quits while its registration waits for a retry: there is no process to observe.
  ASSERT_TRUE(desktop.quitApplication(editor));
  // The moment of the first retry. The first log line came from the failed registration in
  // update(); this attempt adds the second, from a creation that fails because the process is
  // gone.
  advance(0.5);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "AXObserverCreate failed pid=" + std::to_string(editor));
  EXPECT_FALSE(observer->isObserving(editor));
  advance(30);
  EXPECT_EQ(log.lines().size(), 2u) << "no retry after a failed creation";
}

TEST_F(WindowOpenObserverTest, ARetryRecoversAndOneThatOutlivesStopDoesNothing) {
  const pid_t editor = launch("com.example.editor");
  desktop.setApplicationFaults(editor, unresponsive());
  observer->update({"com.example.editor"});
  desktop.setApplicationFaults(editor, sim::AppFaults{});
  advance(0.5);
  EXPECT_TRUE(observer->isObserving(editor));
  EXPECT_EQ(observer->retryAttempts(editor), std::nullopt);

  desktop.setApplicationFaults(editor, unresponsive());
  // Dropping the application first ends the working registration. Without that the next update
  // would have nothing to register, and no retry would be waiting when stop() is called.
  observer->update({});
  observer->update({"com.example.editor"});
  observer->stop();
  desktop.setApplicationFaults(editor, sim::AppFaults{});
  // Goes past the retry due at 0.5 s. The application answers again by then, so only the stop can
  // keep it from being observed.
  advance(1);
  EXPECT_FALSE(observer->isObserving(editor)) << "the process is no longer wanted";
}

TEST_F(WindowOpenObserverTest, DestroyingTheObserverEndsItsRegistrations) {
  const pid_t editor = launch("com.example.editor");
  observer->update({"com.example.editor"});
  sim::WindowSpec spec;
  spec.frame = Rect(0, 30, 300, 200);
  // Opened directly and not through open(), which would deliver the notification before the
  // observer could be destroyed.
  desktop.openWindow(editor, spec);
  observer.reset();  // the window-created notification is still on its way
  settle();
  EXPECT_TRUE(reported.empty());
}

TEST_F(WindowOpenObserverTest, SystemEventsPollsTheWindowListAfterABaseline) {
  // Chosen before update(), which decides between Accessibility observers and polling; the scope
  // puts the former backend back at the end.
  ScopedWindowControlBackend backend(WindowControlBackend::systemEvents);
  const pid_t editor = launch("com.example.editor");
  const uint32_t before = open(editor);
  // Takes the windows that exist now as the baseline, so the one opened just before is already
  // known.
  observer->update({"com.example.editor"});
  EXPECT_TRUE(observer->isPolling());
  EXPECT_FALSE(observer->isObserving(editor)) << "no Accessibility observer with System Events";
  advance(1);
  EXPECT_TRUE(reported.empty()) << "a window that exists when the process becomes wanted is never reported";

  const uint32_t later = open(editor);
  desktop.minimizeWindow(later);  // listed off screen at the first poll that sees it
  const uint32_t shown = open(editor);
  advance(0.5);
  // Back on screen, the window is still not reported: the poll that found it minimized made it a
  // known one.
  desktop.unminimizeWindow(later);
  advance(0.5);
  using Report = std::pair<pid_t, std::optional<uint32_t>>;
  EXPECT_EQ(reported, (std::vector<Report>{{editor, shown}})) << "once, at the first poll that sees it on screen";
  advance(2);
  EXPECT_EQ(reported.size(), 1u);
  (void)before;

  // With no process wanted the polling itself stops, so the window opened next is not seen at all.
  observer->update({});
  EXPECT_FALSE(observer->isPolling());
  open(editor);
  advance(2);
  EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
}  // namespace quillmere
