/*
 * Checks how the simulated desktop appears as screens: frames turned from global space, where y
 * grows downward, into AppKit space, where it grows upward, the choice of the main screen, change
 * notifications and display links. Tests alter the desktop and read the result through the screens
 * interface. Notifications and ticks come from the virtual loop, so nothing arrives until it is
 * run or advanced.
 */
#include "platform/sim/SimScreens.h"

#include <gtest/gtest.h>

#include "SimPlatformFixture.h"

namespace quillmere::sim {
namespace {

using platform::DisplayLinkFrame;
using platform::Screens;

class SimScreensTest : public SimPlatformTest {
 protected:
  SimScreensTest() {
    primary = desktop.addDisplay({1440, 900});
    // Right of the primary and 100 points higher.
    side = desktop.addDisplay({1920, 1080}, platform::Point{1440, -100}, 1.0, false);
    desktop.setRefreshRate(side, 120);
    // Settles the changes made here, so that a test which counts notifications starts from none
    // pending.
    loop.runUntilIdle();
  }
  uint32_t primary{0}, side{0};
};

TEST_F(SimScreensTest, FramesAreInAppKitCoordinatesFromThePrimaryScreensBottomLeft) {
  auto screens = sim.screens().screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].displayID, primary);
  EXPECT_EQ(screens[0].frame, Rect(0, 0, 1440, 900));
  // The menu bar (24) above and the Dock (64) below come off the primary's visible frame.
  EXPECT_EQ(screens[0].visibleFrame, Rect(0, 64, 1440, 812));
  EXPECT_EQ(screens[0].backingScaleFactor, 2.0);
  EXPECT_EQ(screens[0].maximumFramesPerSecond, 60);
  // Global (1440, -100, 1920, 1080): its bottom is at y = 980 in global space, 80 below the primary's.
  EXPECT_EQ(screens[1].frame, Rect(1440, -80, 1920, 1080));
  // Only the menu bar comes off, 1080 - 24 = 1056. The Dock is on the primary, so the bottom edge
  // stays at -80.
  EXPECT_EQ(screens[1].visibleFrame, Rect(1440, -80, 1920, 1056));
  EXPECT_EQ(screens[1].backingScaleFactor, 1.0);
  EXPECT_EQ(screens[1].maximumFramesPerSecond, 120);
  EXPECT_EQ(sim.screens().screen(side), screens[1]);
  EXPECT_FALSE(sim.screens().screen(99));
}

TEST_F(SimScreensTest, TheMainScreenIsTheKeyWindowsElseTheMainDisplays) {
  EXPECT_EQ(sim.screens().mainScreen()->displayID, primary);
  OwnWindow settings;
  // Lies wholly on the side display, which covers x from 1440 to 3360 and y from -100 to 980.
  settings.frame = {1600, 100, 500, 400};
  settings.key = true;
  desktop.addOwnWindow(settings);
  EXPECT_EQ(sim.screens().mainScreen()->displayID, side);
}

TEST_F(SimScreensTest, ChangesPostOneScreenParametersNotificationOnALaterTurn) {
  int posted = 0;
  auto token = sim.notifications().addObserver(Screens::kDidChangeScreenParametersNotification,
                                               [&](const platform::Notification&) { ++posted; });
  // Two different changes in one turn must be gathered into a single notification.
  desktop.moveDisplay(side, {1440, 0});
  desktop.setDock(DockConfig{.side = DockSide::left});
  EXPECT_EQ(posted, 0);
  loop.runUntilIdle();
  EXPECT_EQ(posted, 1);
  // A Dock on the left takes its 64 points from the width, 1440 - 64 = 1376, and frees the bottom.
  // The menu bar still takes 24, leaving 876.
  EXPECT_EQ(sim.screens().screens()[0].visibleFrame, Rect(64, 0, 1376, 876));

  desktop.setDock(DockConfig{.side = DockSide::left});  // the same again: nothing changed
  loop.runUntilIdle();
  EXPECT_EQ(posted, 1);
}

TEST_F(SimScreensTest, ADisplayLinkTicksAtItsDisplaysRefreshRateWhileRunning) {
  std::vector<DisplayLinkFrame> frames;
  auto link = sim.screens().makeDisplayLink(primary, [&](const DisplayLinkFrame& f) { frames.push_back(f); });
  loop.advance(platform::seconds(0.1));
  EXPECT_TRUE(frames.empty());  // made stopped
  link->start();
  loop.advance(platform::seconds(1));
  EXPECT_EQ(frames.size(), 60u);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[1].timestamp - frames[0].timestamp, platform::seconds(1.0 / 60));
  // A frame's target is the moment of the next tick, here 1/60 of a second later.
  EXPECT_EQ(frames[0].targetTimestamp, frames[1].timestamp);

  // The link is running, so it must pick up the new rate without a restart: half a second at 120
  // gives about 60 ticks. The tolerance of one allows for where the change falls between two
  // ticks.
  desktop.setRefreshRate(primary, 120);
  frames.clear();
  loop.advance(platform::seconds(0.5));
  EXPECT_NEAR(static_cast<double>(frames.size()), 60.0, 1.0);

  link->stop();
  frames.clear();
  loop.advance(platform::seconds(1));
  EXPECT_TRUE(frames.empty());
}

TEST_F(SimScreensTest, ALinkMayStopItselfFromItsCallback) {
  int ticks = 0;
  std::unique_ptr<platform::DisplayLink> link;
  link = sim.screens().makeDisplayLink(side, [&](const DisplayLinkFrame&) {
    // Destroys the link while its own callback is running, so the tick must not touch the link
    // after the callback returns. At 120 ticks a second, a count of 3 shows that no later tick
    // came.
    if (++ticks == 3) link.reset();
  });
  link->start();
  loop.advance(platform::seconds(1));
  EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace quillmere::sim
