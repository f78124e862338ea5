/*
 * Feeds script lines to a ScriptHost one at a time and checks their effect on the simulated
 * desktop, the printed output or the error text. Each test gets a fresh fixture, and with it its
 * own host and line count, so a test that needs a window first adds a display, launches an
 * application and opens one. Accepted lines are followed by a look at the resulting state, while
 * malformed ones must make the run return false.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"

namespace quillmere::simhost {
namespace {

class AppCommandsTest : public testing::Test {
 protected:
  // Counts from 1 and includes rejected lines, so the number in an error message is the position
  // of the run call within its test.
  bool run(const std::string& line) { return host.runLine(line, ++lineNumber); }
  // The window must exist, because the lookup's pointer is dereferenced directly.
  const sim::AppWindow& window(uint32_t number) { return *host.desktop().window(number); }

  // Declared before host, which is built on both streams, so that they are also destroyed after
  // it.
  std::ostringstream out, err;
  ScriptHost host{out, err};
  int lineNumber{0};
};

TEST_F(AppCommandsTest, FaultsReachTheApplicationAndItsWindows) {
  ASSERT_TRUE(run("display add 1000x800"));
  ASSERT_TRUE(run("app launch com.example.a"));
  ASSERT_TRUE(run("window open com.example.a \"W\" 0,30,500,400 min 300x200"));
  // The window is already open, so the faults have to reach existing windows too, not just the
  // application's own record.
  ASSERT_TRUE(run("app fault com.example.a latency 0.25 step 10x20 refuse-writes -25200 fixed-size"));
  const sim::Application* app = host.desktop().runningApplication("com.example.a");
  EXPECT_EQ(app->faults.latency, platform::seconds(0.25));
  EXPECT_EQ(app->faults.refuseWrites, -25200);
  const sim::WindowRules& rules = window(1).rules;
  EXPECT_EQ(rules.minimumSize, (platform::Size{300, 200}));  // kept from the open
  EXPECT_EQ(rules.sizeStep, (platform::Size{10, 20}));
  EXPECT_FALSE(rules.sizeSettable);
  EXPECT_EQ(rules.refuseWrites, -25200);
  // Changes this one window: accept takes its refusal code from -25200 back to 0.
  ASSERT_TRUE(run("window fault 1 accept max-frame visible"));
  EXPECT_EQ(window(1).rules.refuseWrites, 0);
  // On the 800-high display the visible area runs from y 24 to y 736, a height of 712.
  EXPECT_EQ(window(1).rules.maxFrame, (platform::Rect{0, 24, 1000, 800 - 24 - 64}));
  EXPECT_FALSE(run("app fault com.example.a latency -1"));
  EXPECT_FALSE(run("app fault com.example.a refuse-writes 5"));
  EXPECT_FALSE(run("app fault com.example.a wobble"));
  EXPECT_NE(err.str().find("line 7: error code must be a negative whole number"), std::string::npos) << err.str();
}

TEST_F(AppCommandsTest, PointerMovesAndUserMovesAreNotClamped) {
  ASSERT_TRUE(run("display add 1000x800"));
  ASSERT_TRUE(run("pointer move 12.5,40"));
  EXPECT_EQ(host.desktop().pointer(), (platform::Point{12.5, 40}));
  ASSERT_TRUE(run("app launch com.example.a"));
  ASSERT_TRUE(run("window open com.example.a \"W\" 0,30,500,400 min 300x200"));
  // Smaller than the 300x200 minimum given at opening, and still applied in full.
  ASSERT_TRUE(run("window resize \"W\" 100x100"));
  ASSERT_TRUE(run("window move 1 -40,-10"));
  EXPECT_EQ(window(1).frame, (platform::Rect{-40, -10, 100, 100}));
  EXPECT_FALSE(run("pointer move 1"));
  EXPECT_FALSE(run("window open com.example.a \"Flat\" 0,0,0,100"));
}

TEST_F(AppCommandsTest, InstalledApplicationsWaitForTheProgramToLaunchThem) {
  ASSERT_TRUE(run("display add 1000x800"));
  ASSERT_TRUE(run("app install com.example.mail name \"Mail\" delay 2 window \"Inbox\" 10,40,500,400 window \"Draft\" 20,60,300,200"));
  EXPECT_EQ(host.desktop().runningApplication("com.example.mail"), nullptr);
  const sim::AppSpec* spec = host.desktop().installedApplication("com.example.mail");
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(spec->name, "Mail");
  EXPECT_EQ(spec->launchDelay, platform::seconds(2));
  // Stops the test here if a window is missing, before windows[1] is read.
  ASSERT_EQ(spec->windows.size(), 2u);
  EXPECT_EQ(spec->windows[1].title, "Draft");
  EXPECT_EQ(spec->windows[1].frame, (platform::Rect{20, 60, 300, 200}));
  EXPECT_FALSE(spec->activateOnLaunch);
  EXPECT_FALSE(run("app install com.example.b window \"Flat\" 0,0,0,10"));
  EXPECT_FALSE(run("app install com.example.b window \"No frame\""));
  EXPECT_FALSE(run("app install"));
}

TEST_F(AppCommandsTest, DisplaysEndWithTheirUUIDs) {
  ASSERT_TRUE(run("display add 1000x800"));
  ASSERT_TRUE(run("displays"));
  // The newline in the searched text pins the UUID to the end of the display's line.
  EXPECT_NE(out.str().find(" uuid 00000000-0000-4000-8000-000000000001\n"), std::string::npos) << out.str();
}

TEST_F(AppCommandsTest, HelpListsTheCommands) {
  std::string help = host.help();
  for (const char* usage : {"app launch BUNDLE_ID [name \"NAME\"] [delay SECONDS]", "app quit BUNDLE_ID",
                            "app install BUNDLE_ID [name \"NAME\"] [delay SECONDS] [window \"TITLE\" X,Y,W,H]...",
                            "window open BUNDLE_ID \"TITLE\" X,Y,W,H [min WxH]", "window close WINDOW",
                            "window focus WINDOW", "window minimize WINDOW", "pointer move X,Y", "windows"})
    EXPECT_NE(help.find(usage), std::string::npos) << usage;
}

}  // namespace
}  // namespace quillmere::simhost
