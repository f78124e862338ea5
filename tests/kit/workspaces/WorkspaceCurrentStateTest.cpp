/*
 * Checks how the library reads the present desktop: its displays, running applications and
 * on-screen windows. Each test shapes the simulated desktop through `desktop` or `launch`, then
 * reads it back through functions that take no desktop argument and compares the values. The
 * readers run after the change, because what they return is a copy of one moment. The screen
 * snapshots are also tested the other way, by finding the live screen that a snapshot came from.
 */
#include <gtest/gtest.h>

#include "WorkspaceIOFixture.h"
#include "kit/workspaces/WorkspaceAXWindowFacts.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/sim/SimPrivate.h"

namespace quillmere {
namespace {

using platform::Rect;

using WorkspaceCurrentStateTest = WorkspaceIOTest;

TEST_F(WorkspaceCurrentStateTest, DisplayUUIDsFollowTheDisplayNumbers) {
  const std::uint32_t second = desktop.addDisplay(platform::Size{1920, 1080});
  EXPECT_EQ(displayUUIDString(display), sim::SimPrivate::displayIdentifier(display));
  EXPECT_EQ(displayUUIDString(second), sim::SimPrivate::displayIdentifier(second));
  EXPECT_NE(displayUUIDString(display), displayUUIDString(second));
  // Numbers that belong to no display give nullopt, not an empty string, so a caller can tell "no
  // such display" from an identifier.
  EXPECT_EQ(displayUUIDString(0), std::nullopt);
  EXPECT_EQ(displayUUIDString(4242), std::nullopt);

  const auto screens = WorkspaceScreenSnapshot::currentScreens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].uuid, displayUUIDString(display));
  EXPECT_TRUE(screens[0].isPrimary);
  EXPECT_FALSE(screens[1].isPrimary);
  // addDisplay was given only a size, so this also checks the position: the new display's left
  // edge lies at x = 1440 in the shared coordinates.
  EXPECT_EQ(screens[1].frame, (Rect{1440, 0, 1920, 1080}));
  EXPECT_EQ(screens[1].uuid, displayUUIDString(second));
}

// A display's name is saved as a capture saves every text of the system: cut at a whole character to
// the bound the library holds, so a system that names a display at megabytes saves a workspace that
// opens at once and imports anywhere.
TEST_F(WorkspaceCurrentStateTest, AScreensNameIsCutAsACaptureCutsItsTexts) {
  const std::uint32_t second = desktop.addDisplay(platform::Size{1920, 1080});
  ASSERT_TRUE(desktop.setDisplayDetails(second, std::string(4 << 20, 'n'), std::nullopt, true));
  const auto screens = WorkspaceScreenSnapshot::currentScreens();
  ASSERT_EQ(screens.size(), 2u);
  // 4 << 20 is 4,194,304 one-byte characters, far over the bound, so the cut must land on exactly
  // the maximum count.
  EXPECT_EQ(screens[1].name, std::string(LibraryNames::maximumSlotTextCharacters, 'n'));
  EXPECT_EQ(displayTopologyOf(screens).displays[1].name, screens[1].name);
}

TEST_F(WorkspaceCurrentStateTest, AScreenSnapshotFindsItsScreenByUUIDAndExactFrame) {
  desktop.addDisplay(platform::Size{1920, 1080});
  const auto screens = WorkspaceScreenSnapshot::currentScreens();
  ASSERT_EQ(screens.size(), 2u);
  auto match = screens[1].matchingScreen();
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(displayUUIDString(match->displayID), screens[1].uuid);
  WorkspaceScreenSnapshot elsewhere = screens[1];
  elsewhere.uuid = "gone";
  EXPECT_TRUE(elsewhere.matchingScreen().has_value());  // the frame alone still finds it
  // With an unknown UUID only the frame can match, and it must match exactly: x = 1441 instead of
  // 1440 is enough to lose the screen.
  elsewhere.frame = Rect{1441, 0, 1920, 1080};
  EXPECT_FALSE(elsewhere.matchingScreen().has_value());
}

TEST_F(WorkspaceCurrentStateTest, RunningAppsLeaveOutThisProgramTheSystemAndBackgroundApplications) {
  launch("com.example.a");
  launch("com.apple.controlcenter");
  sim::AppSpec agent;
  agent.bundleIdentifier = "com.example.agent";
  agent.policy = sim::ActivationPolicy::accessory;
  desktop.launchApplication(agent);
  const pid_t hidden = launch("com.example.hidden");
  desktop.setApplicationHidden(hidden, true);
  loop.runUntilIdle();
  std::vector<std::string> ids;
  for (const auto& app : WorkspaceRunningApp::currentApps()) ids.push_back(app.bundleID);
  // Of the four launched applications two remain. The accessory policy rules out the agent, while
  // being hidden does not rule out an application.
  EXPECT_EQ(ids, (std::vector<std::string>{"com.example.a", "com.example.hidden"}));
  EXPECT_TRUE(WorkspaceRunningApp::currentApps().back().isHidden);
}

TEST_F(WorkspaceCurrentStateTest, OnScreenWindowsAreReadFreshFrontToBack) {
  // The last window listed is in front, so first[0] is "Front" with the default frame, not the 300
  // by 300 "Back".
  const pid_t pid = launch("com.example.a", {standardWindow("Back", Rect{0, 30, 300, 300}), standardWindow("Front")});
  auto first = WorkspaceOnScreenWindow::current();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].frame, (Rect{100, 100, 600, 400}));
  EXPECT_EQ(first[0].pid, pid);
  desktop.minimizeWindow(first[0].windowID);
  EXPECT_EQ(WorkspaceOnScreenWindow::current().size(), 1u);  // no stale cache
}

}  // namespace
}  // namespace quillmere
