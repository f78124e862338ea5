/*
 * Checks how the program sees itself through the simulated platform: its identity, its activation,
 * its windows and its ending. Each test changes either the application object or the shared
 * desktop and then reads the other side, so both must answer from one state. Work that is put off,
 * such as ending the program, shows only once the virtual loop has run.
 */
#include "platform/sim/SimOwnApplication.h"

#include <gtest/gtest.h>

#include "SimPlatformFixture.h"

namespace quillmere::sim {
namespace {

using platform::ActivationPolicy;

class SimOwnApplicationTest : public SimPlatformTest {
 protected:
  // Puts a second application on the desktop, so that something else can be in front once the
  // program deactivates.
  SimOwnApplicationTest() {
    desktop.addDisplay({1440, 900});
    AppSpec editor;
    editor.bundleIdentifier = "com.example.editor";
    editor.windows = {WindowSpec{.title = "Doc", .frame = {100, 100, 600, 400}}};
    desktop.launchApplication(editor);
    loop.runUntilIdle();
  }
  SimOwnApplication& app() { return sim.ownApplication(); }
};

TEST_F(SimOwnApplicationTest, IdentityArgumentsEnvironmentAndTheDebuggerProbe) {
  EXPECT_EQ(app().bundle().identifier(), "com.brindlow.quillmere");
  EXPECT_EQ(app().processIdentifier(), desktop.ownPid());
  EXPECT_EQ(app().arguments(), (std::vector<std::string>{"/Applications/Quillmere.app/Contents/MacOS/Quillmere", "--flag"}));
  EXPECT_EQ(app().environment().at("HOME"), "/Users/test");
  // Without an override the answer follows the real process, so comparing with the probe also
  // holds under a debugger.
  EXPECT_EQ(app().isDebuggerAttached(), platform::processIsTraced());
  app().setDebuggerAttachedOverride(true);
  EXPECT_TRUE(app().isDebuggerAttached());
  app().setDebuggerAttachedOverride(false);
  EXPECT_FALSE(app().isDebuggerAttached());
}

TEST_F(SimOwnApplicationTest, PolicyAndActivationAreTheDesktopsAndTheWorkspaceSeesThem) {
  EXPECT_EQ(app().activationPolicy(), ActivationPolicy::accessory);
  EXPECT_FALSE(app().isActive());
  app().activate(true);
  EXPECT_TRUE(app().isActive());
  EXPECT_TRUE(sim.workspace().runningApplication(desktop.ownPid())->isActive());
  app().deactivate();
  EXPECT_FALSE(app().isActive());
  EXPECT_NE(desktop.frontmostPid(), std::nullopt);

  EXPECT_TRUE(app().setActivationPolicy(ActivationPolicy::regular));
  EXPECT_EQ(sim.workspace().runningApplication(desktop.ownPid())->activationPolicy(), ActivationPolicy::regular);
}

TEST_F(SimOwnApplicationTest, WindowsFrontToBackAsTheWindowServerShowsThem) {
  OwnWindow settings;
  settings.frame = {100, 200, 500, 300};  // global
  settings.title = "Settings";
  settings.key = true;
  uint32_t first = desktop.addOwnWindow(settings);
  OwnWindow toast;
  toast.frame = {600, 40, 200, 60};
  toast.ignoresMouse = true;
  toast.runtimeSurface = true;
  toast.level = 101;
  uint32_t second = desktop.addOwnWindow(toast);

  auto windows = app().windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].number, second);
  // The toast comes first because its level of 101 puts it above the settings window, which keeps
  // the default level.
  EXPECT_EQ(windows[1].number, first);
  // The one record of a window: what the window server keeps, frames global.
  EXPECT_EQ(windows[0], *desktop.ownWindow(second));
  EXPECT_EQ(windows[1], *desktop.ownWindow(first));
  EXPECT_EQ(windows[1].frame, Rect(100, 200, 500, 300));
  EXPECT_TRUE(windows[0].ignoresMouse && windows[0].runtimeSurface);
  ASSERT_TRUE(app().keyWindow());
  // The key window is the rear one here: being key does not depend on the order of the windows.
  EXPECT_EQ(app().keyWindow()->title, "Settings");
}

TEST_F(SimOwnApplicationTest, TerminateEndsTheProgramOnTheNextTurn) {
  int ended = 0;
  app().setTerminationHandler([&] { ++ended; });
  // Two requests within one turn must still end the program once, and the handler must not run
  // inside the call.
  app().terminate();
  app().terminate();
  EXPECT_TRUE(app().isTerminating());
  EXPECT_EQ(ended, 0);
  loop.runUntilIdle();
  EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace quillmere::sim
