/*
 * Checks the simulated platform as a whole: that its record reaches the given loop, files and
 * desktop, that installing it makes it the current one, and that it is uninstalled again when its
 * scope or its owner ends. The remaining tests cover state that outlives a single call, namely
 * stored defaults, the screen lock and display UUIDs. Lock notifications are queued, so the loop
 * has to run before they can be compared.
 */
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimPlatformFixture.h"
#include "platform/Platform.h"

namespace quillmere::sim {
namespace {

using platform::Platform;

TEST_F(SimPlatformTest, TheRecordReachesEveryInterfaceOverTheOneDesktop) {
  Platform& p = sim.record();
  const void* fields[] = {p.mainLoop, p.clock, p.defaults, p.notifications, p.distributedNotifications,
                          p.files, p.bundle, p.localizer, p.systemLog, p.accessibility, p.windowServer,
                          p.events, p.workspace, p.screens, p.ownApplication};
  for (const void* f : fields) EXPECT_NE(f, nullptr);
  EXPECT_EQ(p.mainLoop, &loop);
  EXPECT_EQ(p.files->root(), home.path());

  {
    // Installation lasts for this block only; the check after it relies on the scope having ended.
    platform::ScopedPlatform installed(p);
    ASSERT_TRUE(Platform::installed());
    // The display is added after the installation, so both interfaces have to read the desktop as
    // it is now.
    desktop.addDisplay({1440, 900});
    EXPECT_EQ(Platform::current().windowServer->mainDisplay(), Platform::current().screens->screens()[0].displayID);
    EXPECT_EQ(Platform::current().ownApplication->processIdentifier(), desktop.ownPid());
  }
  EXPECT_FALSE(Platform::installed());
}

TEST_F(SimPlatformTest, DefaultsLiveUnderTheGivenRoot) {
  auto& standard = sim.defaults().standard();
  EXPECT_TRUE(standard.set("enabled", platform::DefaultsValue(true)));
  EXPECT_TRUE(standard.synchronize());
  EXPECT_TRUE(std::filesystem::exists(home.path() / "Preferences"));
}

TEST_F(SimPlatformTest, ScreenLockAndUnlockArePostedOnTheDistributedCentreOnce) {
  std::vector<std::string> heard;
  auto token = sim.distributedNotifications().addObserver(
      "", [&](const platform::DistributedNotification& n) { heard.push_back(n.name); });
  EXPECT_TRUE(sim.lockScreen());
  EXPECT_FALSE(sim.lockScreen()) << "a locked screen does not lock again";
  EXPECT_TRUE(heard.empty()) << "delivered on a later turn";
  loop.runUntilIdle();
  // The loop ran in between, so the lock was delivered before the unlock was posted. The refused
  // repeats must add nothing, which leaves two names.
  EXPECT_TRUE(sim.unlockScreen());
  EXPECT_FALSE(sim.unlockScreen());
  loop.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"com.apple.screenIsLocked", "com.apple.screenIsUnlocked"}));
  EXPECT_FALSE(sim.isScreenLocked());
}

TEST_F(SimPlatformTest, ADisplayGivenAUUIDKeepsItWhenItComesBackUnderANewNumber) {
  const std::string uuid = "5A1D2C3B-0000-4000-8000-00000000BEEF";
  uint32_t first = desktop.addDisplay({1920, 1080}, std::nullopt, 2.0, false, uuid);
  uint32_t plain = desktop.addDisplay({1440, 900});
  EXPECT_EQ(desktop.displayUUID(first), uuid);
  EXPECT_EQ(desktop.displayUUID(plain), SimPrivate::displayIdentifier(plain)) << "others follow their numbers";
  ASSERT_TRUE(desktop.removeDisplay(first));
  EXPECT_EQ(desktop.displayUUID(first), std::nullopt);
  EXPECT_EQ(desktop.displayWithUUID(uuid), nullptr);
  // The UUID is free again after the removal. The display returns under another number, and a
  // lookup by UUID must lead to that new number.
  uint32_t back = desktop.addDisplay({1920, 1080}, platform::Point{-1920, 0}, 2.0, false, uuid);
  EXPECT_NE(back, first);
  EXPECT_EQ(desktop.displayUUID(back), uuid);
  EXPECT_EQ(desktop.displayWithUUID(uuid)->id, back);
}

TEST(SimPlatformLifetime, DestroyingAnInstalledPlatformUninstallsIt) {
  platform::TemporaryDirectory home;
  platform::VirtualMainLoop loop;
  Desktop desktop(loop);
  {
    // The inner block destroys the platform while the loop and the desktop it refers to are still
    // alive. Nothing uninstalls it by hand, so its destruction has to clear the installed pointer.
    SimPlatform::Options options;
    options.root = home.path();
    SimPlatform sim(loop, desktop, options);
    Platform::install(&sim.record());
  }
  EXPECT_FALSE(Platform::installed());
}

}  // namespace
}  // namespace quillmere::sim
