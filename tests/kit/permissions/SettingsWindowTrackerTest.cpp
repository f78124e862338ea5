/*
 * Checks how a settings window is found in window lists, converted to AppKit coordinates and
 * followed while it moves or disappears. The geometry tests call the static functions on hand-made
 * entries. The fixture tests feed the tracker a process and a frame through its environment and
 * collect its callbacks while the clock advances. The last test uses the default environment on
 * the simulated desktop, where moves arrive through Accessibility.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "kit/permissions/SettingsWindowTracker.h"
#include "tests/support/ViewWindowsFixture.h"

namespace quillmere {
namespace {

using platform::Rect;
using Display = SettingsWindowTracker::Display;

// An empty layer or alpha leaves the key out of the entry, which is a different case from a value
// of zero.
platform::WindowDict entry(int64_t pid, Rect bounds, std::optional<int64_t> layer = 0, std::optional<double> alpha = 1.0) {
  platform::WindowDict d;
  d[platform::WindowKey::ownerPID] = pid;
  d[platform::WindowKey::bounds] = platform::WindowValue::Dictionary{
      {"X", bounds.x()}, {"Y", bounds.y()}, {"Width", bounds.width()}, {"Height", bounds.height()}};
  if (layer) d[platform::WindowKey::layer] = *layer;
  if (alpha) d[platform::WindowKey::alpha] = *alpha;
  return d;
}

// A primary display 1000 high, and a second one to its right.
const std::vector<Display> displays{{Rect{0, 0, 1600, 1000}, Rect{0, 0, 1600, 1000}},
                                    {Rect{1600, 200, 1200, 800}, Rect{1600, 0, 1200, 800}}};

// The y axis is flipped at the primary height: 1000 - (50 + 500) = 450, then two points lower,
// 448. The second window has 600 of its 700 points of width on the second display and gives 1000 -
// (100 + 500) - 2 = 398.
TEST(SettingsWindowTrackerGeometry, WindowServerRectanglesBecomeAppKitFramesTwoPointsLow) {
  EXPECT_EQ(SettingsWindowTracker::appKitFrame(Rect{100, 50, 700, 500}, displays), (Rect{100, 448, 700, 500}));
  // Mostly on the second display: converted through it.
  EXPECT_EQ(SettingsWindowTracker::appKitFrame(Rect{1500, 100, 700, 500}, displays), (Rect{1500, 398, 700, 500}));
  // On no display: unchanged.
  EXPECT_EQ(SettingsWindowTracker::appKitFrame(Rect{5000, 5000, 400, 300}, displays), (Rect{5000, 5000, 400, 300}));
}

TEST(SettingsWindowTrackerGeometry, OnlyLargeVisibleNormalWindowsOfTheProcessQualify) {
  struct Case {
    const char* name;
    platform::WindowDict window;
    bool qualifies;
  };
  // The minimum size is inclusive, and one point less in either direction fails. A missing layer
  // counts as normal and a missing alpha as visible.
  const Case cases[] = {
      {"360 x 240", entry(7, Rect{0, 0, 360, 240}), true},
      {"359 wide", entry(7, Rect{0, 0, 359, 240}), false},
      {"239 high", entry(7, Rect{0, 0, 360, 239}), false},
      {"another process", entry(8, Rect{0, 0, 800, 600}), false},
      {"a floating layer", entry(7, Rect{0, 0, 800, 600}, 3), false},
      {"no layer", entry(7, Rect{0, 0, 800, 600}, std::nullopt), true},
      {"transparent", entry(7, Rect{0, 0, 800, 600}, 0, 0.0), false},
      {"no alpha", entry(7, Rect{0, 0, 800, 600}, 0, std::nullopt), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SettingsWindowTracker::candidateFrame(c.window, 7, displays).has_value(), c.qualifies);
  }
  // Of two, the larger is followed.
  auto frame = SettingsWindowTracker::windowServerFrame(
      {entry(7, Rect{0, 0, 400, 300}), entry(7, Rect{10, 20, 900, 700}), entry(7, Rect{0, 0, 500, 300})}, 7, displays);
  ASSERT_TRUE(frame);
  // The largest stands between two smaller ones, so taking the first or the last entry would fail
  // here.
  EXPECT_EQ(frame->width(), 900);
}

class SettingsWindowTrackerTest : public ::testing::Test, protected testing::ViewWindowsFixture {
 protected:
  // The environment reads the fixture's members at each call, so a test moves the window or ends
  // its process just by assigning frame or pid, even after start().
  std::unique_ptr<SettingsWindowTracker> make() {
    SettingsWindowTracker::Environment e;
    e.settingsProcess = [this] { return pid; };
    e.windowServerFrame = [this](pid_t) { return frame; };
    e.isAccessibilityTrusted = [] { return false; };
    auto tracker = std::make_unique<SettingsWindowTracker>(e);
    tracker->frameDidChange = [this](Rect f) { reported.push_back(f); };
    tracker->trackingDidFinish = [this] { ++finished; };
    return tracker;
  }
  std::optional<pid_t> pid;
  std::optional<Rect> frame;
  std::vector<Rect> reported;
  int finished{0};
};

TEST_F(SettingsWindowTrackerTest, FramesAreReportedOnChangeAndAgainAfterARestart) {
  pid = 42;
  frame = Rect{10, 20, 700, 500};
  auto tracker = make();
  tracker->start();
  // The first report comes from start() itself, before the clock has moved.
  EXPECT_EQ(reported.size(), 1u);
  advance(0.5);
  EXPECT_EQ(reported.size(), 1u);
  frame = Rect{30, 20, 700, 500};
  advance(1.0 / 30);
  EXPECT_EQ(reported.size(), 2u);
  // Starting again forgets the last report, so the unchanged frame is reported once more.
  tracker->start();
  EXPECT_EQ(reported.size(), 3u);
  EXPECT_EQ(tracker->timerInterval(), SettingsWindowTracker::fastPollInterval);
}

TEST_F(SettingsWindowTrackerTest, AQuitAfterBeingSeenFinishesAfterTenMissedPolls) {
  pid = 42;
  frame = Rect{10, 20, 700, 500};
  auto tracker = make();
  tracker->start();
  // Only the process goes away; frame keeps its value, so the missing process alone makes each
  // poll a miss.
  pid.reset();
  for (int i = 0; i < 9; ++i) tracker->poll();
  EXPECT_EQ(finished, 0);
  tracker->poll();
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(tracker->isTracking());
  EXPECT_FALSE(tracker->lastKnownFrame());
}

TEST_F(SettingsWindowTrackerTest, NeverSeenItGivesUpAfterTenSeconds) {
  auto tracker = make();
  tracker->start();  // the first miss
  // With the miss in start(), 298 ticks make 299 misses. The next tick is the 300th, ten seconds'
  // worth at 30 a second.
  advance(298.0 / 30);
  EXPECT_EQ(finished, 0);
  // The extra millisecond keeps rounding of the fractions from leaving the clock just short of the
  // tick.
  advance(1.0 / 30 + 0.001);
  EXPECT_EQ(finished, 1);
  advance(5);
  EXPECT_EQ(finished, 1);
}

TEST_F(SettingsWindowTrackerTest, TheLiveEnvironmentFollowsSystemSettingsThroughAccessibility) {
  desktop.systemSettings().open("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
  advance(1);
  SettingsWindowTracker tracker;
  std::vector<Rect> frames;
  tracker.frameDidChange = [&](Rect f) { frames.push_back(f); };
  tracker.start();
  ASSERT_FALSE(frames.empty());
  EXPECT_TRUE(tracker.hasWindowSubscription());
  EXPECT_EQ(tracker.timerInterval(), SettingsWindowTracker::observedPollInterval);

  // A move reaches the tracker through "AXMoved" before its next timer tick.
  const size_t before = frames.size();
  desktop.systemSettings().move({300, 200});
  // Runs queued work without advancing the clock, so the new frame cannot come from a timer tick.
  loop.runUntilIdle();
  ASSERT_GT(frames.size(), before);
  EXPECT_EQ(frames.back().minX(), 300);
}

}  // namespace
}  // namespace quillmere
