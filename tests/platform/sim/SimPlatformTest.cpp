#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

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
    platform::ScopedPlatform installed(p);
    ASSERT_TRUE(Platform::installed());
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

TEST(SimPlatformLifetime, DestroyingAnInstalledPlatformUninstallsIt) {
  platform::TemporaryDirectory home;
  platform::VirtualMainLoop loop;
  Desktop desktop(loop);
  {
    SimPlatform::Options options;
    options.root = home.path();
    SimPlatform sim(loop, desktop, options);
    Platform::install(&sim.record());
  }
  EXPECT_FALSE(Platform::installed());
}

}  // namespace
}  // namespace quillmere::sim
