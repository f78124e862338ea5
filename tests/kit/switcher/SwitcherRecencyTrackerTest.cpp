// The recency tracker on the simulated desktop: seeding from the window list, activations, focus
// changes and terminations as the system reports them.
#include "kit/switcher/SwitcherRecencyTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/DesktopTest.h"

namespace quillmere {
namespace {

using platform::Rect;

class SwitcherRecencyTrackerTest : public testing::DesktopTest {
 protected:
  SwitcherRecencyTrackerTest() : DesktopTest("quillmere-switcher-recency") {}
};

TEST_F(SwitcherRecencyTrackerTest, SeedsFromTheWindowListAndPutsTheFrontApplicationFirst) {
  const pid_t one = launch("com.example.one");
  const pid_t two = launch("com.example.two");
  const auto a = open(one);
  const auto b = open(one);
  const auto c = open(two);
  const auto d = open(one);
  desktop.minimizeWindow(d);  // off screen: seeded behind the on-screen windows
  settle();
  ASSERT_TRUE(desktop.activateApplication(two));
  settle();

  SwitcherRecencyTracker tracker;
  tracker.start();
  // The window list is front to back; the front application's front window goes first.
  const auto& order = tracker.order();
  ASSERT_EQ(order.windows.size(), 4u);
  EXPECT_EQ(order.windows.front(), c);
  EXPECT_EQ(order.windows.back(), d);
  EXPECT_EQ(order.apps, (std::vector<std::int32_t>{two, one}));
  EXPECT_EQ(order.windowApps.at(a), one);
  EXPECT_EQ(order.windowApps.at(b), one);
  EXPECT_TRUE(tracker.isObserving(one));
  EXPECT_TRUE(tracker.isObserving(two));
  EXPECT_FALSE(tracker.isObserving(desktop.ownPid()));

  // Starting again changes nothing and adds no second set of observers.
  const auto before = order;
  tracker.start();
  ASSERT_TRUE(desktop.activateApplication(one));
  settle();
  EXPECT_EQ(tracker.order().apps, (std::vector<std::int32_t>{one, two}));
  EXPECT_NE(tracker.order(), before);
}

TEST_F(SwitcherRecencyTrackerTest, FocusChangesMoveTheWindowAndReportTheProcess) {
  const pid_t one = launch("com.example.one");
  const pid_t two = launch("com.example.two");
  const auto a = open(one);
  const auto b = open(one);
  const auto c = open(two);
  ASSERT_TRUE(desktop.activateApplication(two));
  settle();

  SwitcherRecencyTracker tracker;
  std::vector<std::int32_t> focused;
  tracker.onWindowFocused = [&](std::int32_t pid) { focused.push_back(pid); };
  tracker.start();
  tracker.start();  // started already: no second set of registrations
  ASSERT_EQ(tracker.order().windows, (std::vector<std::uint32_t>{c, b, a}));

  // A background application's focus change: ahead of its own windows only.
  ASSERT_TRUE(desktop.setWindowFocused(a));
  settle();
  EXPECT_EQ(tracker.order().windows, (std::vector<std::uint32_t>{c, a, b}));
  EXPECT_EQ(tracker.order().apps, (std::vector<std::int32_t>{two, one}));
  EXPECT_EQ(focused, (std::vector<std::int32_t>{one}));

  // In the front application the window goes first.
  ASSERT_TRUE(desktop.activateApplication(one));
  ASSERT_TRUE(desktop.setWindowFocused(b));
  settle();
  EXPECT_EQ(tracker.order().windows.front(), b);
  EXPECT_EQ(tracker.order().apps.front(), one);
}

TEST_F(SwitcherRecencyTrackerTest, TerminationForgetsAndALaunchAddsNothingUntilSeeded) {
  const pid_t one = launch("com.example.one");
  const pid_t two = launch("com.example.two");
  open(one);
  open(two);
  SwitcherRecencyTracker tracker;
  tracker.start();

  ASSERT_TRUE(desktop.quitApplication(two));
  settle();
  EXPECT_EQ(tracker.order().apps, (std::vector<std::int32_t>{one}));
  EXPECT_EQ(tracker.order().windows.size(), 1u);
  EXPECT_FALSE(tracker.isObserving(two));

  const pid_t three = launch("com.example.three");
  const auto late = open(three);
  EXPECT_TRUE(tracker.isObserving(three));
  // Its new window takes focus when it opens, which the tracker hears; seeding again keeps it once.
  tracker.seedFromWindowServer();
  EXPECT_EQ(std::count(tracker.order().windows.begin(), tracker.order().windows.end(), late), 1);
  EXPECT_EQ(tracker.order().windowApps.at(late), three);

  // A background application's windows are not tracked, nor is the application observed.
  const pid_t agent = launch("com.example.agent", sim::ActivationPolicy::accessory);
  EXPECT_FALSE(tracker.isObserving(agent));

  tracker.stop();
  EXPECT_EQ(tracker.order(), SwitcherRecencyOrder{});
  EXPECT_FALSE(tracker.isStarted());
  EXPECT_FALSE(tracker.isObserving(one));
  ASSERT_TRUE(desktop.activateApplication(one));
  settle();
  EXPECT_TRUE(tracker.order().apps.empty());  // stopped: nothing is heard
}

}  // namespace
}  // namespace quillmere
