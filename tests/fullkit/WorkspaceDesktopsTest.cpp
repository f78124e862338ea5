// The workspace window I/O on the full flavour's desktop service: windows on other desktops, the lookup
// budget, the unreachable-window memory, and moves between desktops.
#include <gtest/gtest.h>

#include "FullKitFixture.h"
#include "kit/workspaces/WorkspaceAppLaunching.h"
#include "kit/workspaces/WorkspaceWindowActuator.h"
#include "kit/workspaces/WorkspaceWindowEnvironment.h"
#include "tests/support/RunTask.h"

namespace quillmere::testing {
namespace {

using platform::Rect;

// Runs the live workspace environment, launcher and window actuator against a simulated display
// that has a second space. The helpers open windows, put some on that space and drain the loop, so
// that a read starts from a settled window server. Where a test needs a slow lookup, an
// unrecognisable window or a late move, it sets that through priv() and then compares results,
// budget and log lines. The memory of unreachable windows lives outside the environments, so the
// fixture empties it both before and after a test. Time is the loop's own uptime, which lets the
// tests state durations in milliseconds.
class WorkspaceDesktopsTest : public FullKitTest {
 protected:
  WorkspaceDesktopsTest() {
    QuillmereFull::activate();
    setUnreachableOtherDesktopWindows({});
    // The added space does not become the current one, so `other` and `current` differ and the new
    // desktop has ordinal 2.
    other = priv().addSpace(display, 0);
    current = priv().currentSpace(display);
  }
  ~WorkspaceDesktopsTest() override { setUnreachableOtherDesktopWindows({}); }

  // An application with one window here and `elsewhere` windows on the other desktop.
  pid_t appWithWindows(const std::string& bundleID, int elsewhere, std::vector<std::uint32_t>* away = nullptr) {
    const pid_t pid = launch(bundleID);
    // The window that stays here is opened first, so it comes first in the listing; the tests rely
    // on that when they use index 0.
    open(pid, Rect{100, 100, 500, 400});
    for (int i = 0; i < elsewhere; ++i) {
      // Windows are shifted by 10 points each: with two elsewhere, x is 150 and then 160. The
      // numbers go into `away` in opening order.
      const std::uint32_t number = open(pid, Rect{150.0 + 10 * i, 150, 500, 400});
      priv().placeWindowOnSpace(number, other);
      if (away) away->push_back(number);
    }
    // The desktop change must have gone through the loop before a test reads the windows.
    loop.runUntilIdle();
    return pid;
  }
  WorkspaceAppRead read(LiveWorkspaceWindowEnvironment& env, pid_t pid, bool includeOtherDesktops) {
    // A task that gives no value fails the test here, and the caller still gets a timed-out read
    // to work with.
    auto r = runTask(loop, env.readWindows(pid, includeOtherDesktops));
    EXPECT_TRUE(r.has_value());
    return r.value_or(WorkspaceAppRead::timedOut());
  }
  std::vector<std::string> infoLines(const std::string& prefix) const {
    std::vector<std::string> out;
    // rfind with position 0 matches only at the start of the message, so this is a prefix test and
    // not a search.
    for (const auto& m : messages(LogLevel::info))
      if (m.rfind(prefix, 0) == 0) out.push_back(m);
    return out;
  }

  std::uint64_t other{0};
  std::uint64_t current{0};
};

TEST_F(WorkspaceDesktopsTest, WindowsOnAnotherDesktopAreReachedOnlyThroughTheDesktopService) {
  std::vector<std::uint32_t> away;
  const pid_t pid = appWithWindows("com.example.a", 2, &away);
  LiveWorkspaceWindowEnvironment env;
  EXPECT_EQ(read(env, pid, false).windows.size(), 1u);  // the windows list leaves them out
  EXPECT_TRUE(env.hasOtherDesktopWindows(pid));
  EXPECT_EQ(env.otherDesktopWindowIDs(pid, false), (std::set<std::uint32_t>(away.begin(), away.end())));

  const double before = platform::toSeconds(loop.uptime());
  const WorkspaceAppRead all = read(env, pid, true);
  ASSERT_EQ(all.windows.size(), 3u);
  EXPECT_EQ(all.windows[1].windowID, away[0]);  // reached ones follow the listed, by id
  EXPECT_EQ(all.windows[2].windowID, away[1]);
  EXPECT_GT(platform::toSeconds(loop.uptime()), before);  // reaching them costs time
  // The lookup pays for reached windows out of the budget, so some of it must be gone, while the
  // empty unread map below shows that it was enough for both windows.
  EXPECT_LT(env.lookup().remainingBudget, WorkspaceOtherDesktopLookup::budget);
  EXPECT_TRUE(env.unreadOtherDesktopWindows().empty());

  // The inventory knows their desktop; restricted to the current one it drops them and marks the process.
  WorkspaceWindowReadResult result;
  // Both inventories below get the same facts and applications; only the last argument differs, so
  // the drop from 3 windows to 1 comes from that restriction alone.
  result.factsByPID[pid] = all.windows;
  const auto apps = WorkspaceRunningApp::currentApps();
  const auto full = env.inventory(result, apps, apps, false);
  ASSERT_EQ(full.windows.size(), 3u);
  ASSERT_TRUE(full.windows[1].space.has_value());
  EXPECT_FALSE(full.windows[1].space->isCurrent);
  EXPECT_EQ(full.windows[1].space->desktop->ordinal, 2);
  EXPECT_TRUE(full.spaces.has_value());
  const auto here = env.inventory(result, apps, apps, true);
  EXPECT_EQ(here.windows.size(), 1u);
  EXPECT_EQ(here.pidsWithOtherDesktopWindows, std::set<pid_t>{pid});

  // The launch state counts a window elsewhere as ready when none is here.
  desktop.closeWindow(*read(env, pid, false).windows[0].windowID);
  LiveWorkspaceAppLauncher launcher;
  auto state = runTask(loop, launcher.launchState("com.example.a"));
  ASSERT_TRUE(state);
  EXPECT_EQ(*state, WorkspaceAppLaunchState::windows(true));
}

TEST_F(WorkspaceDesktopsTest, ASpentBudgetSkipsLaterProcessesAndCountsTheirWindowsUnread) {
  const pid_t a = appWithWindows("com.example.a", 1);
  const pid_t b = appWithWindows("com.example.b", 2);
  LiveWorkspaceWindowEnvironment env;
  // Each element asked for by token is slow: the first process's lookup spends the whole budget.
  priv().setRemoteTokenCost(std::chrono::milliseconds(60));
  // At 60 ms an element, three elements cost 180 ms against a budget of 150 ms. The rest may
  // therefore fall below zero, which is why the check is for at most 0.
  read(env, a, true);
  EXPECT_LE(env.lookup().remainingBudget, 0);
  const WorkspaceAppRead second = read(env, b, true);
  // The window here comes from the ordinary listing and costs no lookup budget, so it is still
  // read; the two elsewhere are only counted.
  EXPECT_EQ(second.windows.size(), 1u);
  EXPECT_EQ(env.unreadOtherDesktopWindows().at(b), 2);
  // Comparing the whole list also shows that the line appears once and names the second process,
  // not the one that spent the budget.
  EXPECT_EQ(infoLines("[WorkspaceSpaces] lookup budget"),
            std::vector<std::string>{"[WorkspaceSpaces] lookup budget (150 ms) used up; pid " + std::to_string(b) +
                                     ": 2 windows on other desktops skipped"});
}

TEST_F(WorkspaceDesktopsTest, UnreachableWindowsAreRememberedUntilTheirProcessIsForgotten) {
  std::vector<std::uint32_t> away;
  const pid_t pid = appWithWindows("com.example.a", 1, &away);
  // The element lookup cannot recognise the window: its element reads no window number.
  priv().setWindowIdReadsZero(away[0]);
  {
    // This environment ends with its block, so what the later one knows can only come from the
    // shared memory.
    LiveWorkspaceWindowEnvironment env;
    EXPECT_EQ(read(env, pid, true).windows.size(), 1u);
    EXPECT_EQ(env.unreadOtherDesktopWindows().at(pid), 1);
  }
  EXPECT_EQ(unreachableOtherDesktopWindows(), (WorkspaceWindowIDsByPID{{pid, {away[0]}}}));
  // The first number is how many windows were reached, the second how many were looked for.
  EXPECT_EQ(infoLines("[WorkspaceSpaces] pid "),
            std::vector<std::string>{"[WorkspaceSpaces] pid " + std::to_string(pid) +
                                     ": 0 of 1 windows on other desktops reachable"});
  {
    // A later environment does not ask again, yet still counts the window as unread.
    LiveWorkspaceWindowEnvironment env;
    EXPECT_EQ(env.lookup().unreachable, unreachableOtherDesktopWindows());
    read(env, pid, true);
    // An untouched budget is the proof that the remembered window was not looked up again.
    EXPECT_EQ(env.lookup().remainingBudget, WorkspaceOtherDesktopLookup::budget);
    EXPECT_EQ(env.unreadOtherDesktopWindows().at(pid), 1);
  }
  // Only this process had an entry, so forgetting it must leave the whole map empty.
  removeUnreachableOtherDesktopWindows(pid);
  EXPECT_TRUE(unreachableOtherDesktopWindows().empty());
}

TEST_F(WorkspaceDesktopsTest, DesktopMovesAreWatchedUntilTheWindowServerShowsThem) {
  const pid_t pid = launch("com.example.a");
  const std::uint32_t number = open(pid, Rect{100, 100, 500, 400});
  auto env = std::make_shared<LiveWorkspaceWindowEnvironment>();
  auto actuator = makeWorkspaceWindowActuator(env);
  WorkspaceWindowSnapshot snapshot;
  snapshot.pid = pid;
  snapshot.windowID = number;
  EXPECT_EQ(actuator->currentSpace(snapshot), current);

  // A delay of 30 ms lies well within the 200 ms that the actuator watches, so this move is seen
  // and answers true.
  priv().setMoveDelay(std::chrono::milliseconds(30));
  auto moved = runTask(loop, actuator->moveWindow(snapshot, other));
  ASSERT_TRUE(moved);
  EXPECT_TRUE(*moved);
  EXPECT_EQ(actuator->currentSpace(snapshot), other);
  EXPECT_EQ(infoLines("[WorkspaceSpaces] moved"),
            std::vector<std::string>{"[WorkspaceSpaces] moved window " + std::to_string(number) + " to space " +
                                     std::to_string(other) + " (30 ms)"});

  // One second outlasts the watch, so the move must be reported as failed although the window
  // would arrive later.
  priv().setMoveDelay(std::chrono::seconds(1));
  const double start = platform::toSeconds(loop.uptime());
  moved = runTask(loop, actuator->moveWindow(snapshot, current));
  ASSERT_TRUE(moved);
  EXPECT_FALSE(*moved);
  // The task has to give up after its 200 ms, within 10 ms either way, and not wait for the full
  // second.
  EXPECT_NEAR(platform::toSeconds(loop.uptime()) - start, 0.2, 0.01);
  EXPECT_EQ(infoLines("[WorkspaceSpaces] move failed"),
            std::vector<std::string>{"[WorkspaceSpaces] move failed: window " + std::to_string(number) + " to space " +
                                     std::to_string(current) + " (still on [" + std::to_string(other) + "] after 200 ms)"});
}

TEST_F(WorkspaceDesktopsTest, ACancelledMoveWatchEndsAtOnceWithItsFailureLine) {
  const pid_t pid = launch("com.example.a");
  const std::uint32_t number = open(pid, Rect{100, 100, 500, 400});
  auto actuator = makeWorkspaceWindowActuator(std::make_shared<LiveWorkspaceWindowEnvironment>());
  WorkspaceWindowSnapshot snapshot;
  snapshot.pid = pid;
  snapshot.windowID = number;
  // The move cannot complete during the 20 ms below, so the watch is still waiting when it is
  // cancelled.
  priv().setMoveDelay(std::chrono::seconds(1));
  platform::Promise<bool> answer;
  auto future = answer.future();
  platform::TaskHandle handle = platform::spawn(loop, actuator->moveWindow(snapshot, other), answer);
  loop.advance(std::chrono::milliseconds(20));
  handle.cancel();
  // The cancelled task needs the loop to turn before it can log its line and fill the promise.
  loop.runUntilIdle();
  ASSERT_TRUE(future.ready());
  EXPECT_FALSE(future.get());
  // Uptime counts from the start of the loop: 20 ms were advanced, so less than 10 ms is left for
  // the setup and the cancellation together. A watch that ran on to 200 ms would fail here.
  EXPECT_LT(platform::toSeconds(loop.uptime()), 0.03);
  EXPECT_EQ(infoLines("[WorkspaceSpaces] move failed").size(), 1u);
}

}  // namespace
}  // namespace quillmere::testing
