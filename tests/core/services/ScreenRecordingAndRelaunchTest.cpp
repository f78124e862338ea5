#include <gtest/gtest.h>

#include <sstream>

#include "ServicesFixture.h"
#include "core/services/AppRelaunch.h"
#include "core/services/ScreenRecordingPermission.h"
#include "platform/services/ProcessLauncher.h"

namespace quillmere {
namespace {

TEST(ScreenRecordingGrantProbeTest, TheSwitchCountsOnlyAfterTheProgramPath) {
  EXPECT_FALSE(ScreenRecordingGrantProbe::isRequested({"--check-screen-recording"}));
  EXPECT_TRUE(ScreenRecordingGrantProbe::isRequested({"quillmere", "--check-screen-recording", "--verbose"}));
  EXPECT_FALSE(ScreenRecordingGrantProbe::isRequested({"quillmere", "--check-screen-recording=1"}));
  EXPECT_FALSE(ScreenRecordingGrantProbe::isRequested({}));
}

TEST(ScreenRecordingGrantProbeTest, ParsesTheProbesOutput) {
  EXPECT_EQ(ScreenRecordingGrantProbe::parse("1\n"), true);
  EXPECT_EQ(ScreenRecordingGrantProbe::parse(" 0 "), false);
  for (const char* other : {"yes", "", "10", " \n"}) EXPECT_EQ(ScreenRecordingGrantProbe::parse(other), std::nullopt);
  EXPECT_EQ(ScreenRecordingGrantProbe::output(true), "1");
}

class ScreenRecordingTest : public ServicesTest {};

TEST_F(ScreenRecordingTest, TheProbeAnswersTheSystemsPreflight) {
  std::ostringstream out;
  EXPECT_FALSE(ScreenRecordingGrantProbe::answerIfRequested({"quillmere"}, out));
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(ScreenRecordingGrantProbe::answerIfRequested({"quillmere", "--check-screen-recording"}, out));
  EXPECT_EQ(out.str(), "0\n");
  EXPECT_FALSE(ScreenRecordingPermission::isGranted());
}

TEST(ScreenRecordingRequestSessionTest, NotifiesOnlyOnChange) {
  ScreenRecordingRequestSession session;
  int changes = 0;
  auto subscription = session.isGrantedPendingRelaunch().observe([&](const bool&) { ++changes; });
  session.setGrantedPendingRelaunch(false);
  EXPECT_EQ(changes, 0);
  session.markGrantedPendingRelaunch();
  session.markGrantedPendingRelaunch();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(session.isGrantedPendingRelaunch().peek());
}

class AppRelaunchTest : public ServicesTest {};

TEST(AppRelaunchBundleTest, OnlyAppBundlesRelaunch) {
  EXPECT_TRUE(AppRelaunch::isAppBundle("/Applications/Quillmere.APP"));
  EXPECT_TRUE(AppRelaunch::isAppBundle("/Applications/Quillmere.app/"));
  EXPECT_FALSE(AppRelaunch::isAppBundle("/usr/bin/quillmere"));
  EXPECT_FALSE(AppRelaunch::isAppBundle("/Applications/Quillmere.apps"));
}

TEST_F(AppRelaunchTest, OutcomesAndTheOrderOfTerminate) {
  std::vector<std::string> events;
  bool launched = false;
  AppRelaunch::Launcher launcher = [&](const std::filesystem::path&, AppRelaunch::LaunchCompletion done) {
    launched = true;
    done(std::nullopt);
  };
  AppRelaunch("/usr/bin/quillmere", launcher, [&] { events.push_back("terminate"); })
      .relaunch([&](AppRelaunch::Outcome o) { events.push_back(o == AppRelaunch::Outcome::notAnAppBundle ? "refused" : "?"); });
  EXPECT_FALSE(launched);
  AppRelaunch("/Applications/Quillmere.APP", launcher, [&] { events.push_back("terminate"); })
      .relaunch([&](AppRelaunch::Outcome o) { events.push_back(o == AppRelaunch::Outcome::launched ? "launched" : "?"); });
  AppRelaunch::Launcher failing = [](const std::filesystem::path&, AppRelaunch::LaunchCompletion done) {
    done(std::string("no such application"));
  };
  AppRelaunch("/Applications/Quillmere.app", failing, [&] { events.push_back("terminate"); })
      .relaunch([&](AppRelaunch::Outcome o) { events.push_back(o == AppRelaunch::Outcome::failed ? "failed" : "?"); });
  EXPECT_EQ(events, (std::vector<std::string>{"refused", "launched", "terminate", "failed"}));
}

TEST_F(AppRelaunchTest, TheDefaultsLaunchANewInstanceOnALaterTurnThenTerminate) {
  std::optional<AppRelaunch::Outcome> outcome;
  AppRelaunch().relaunch([&](AppRelaunch::Outcome o) { outcome = o; });
  EXPECT_FALSE(outcome);
  ASSERT_EQ(sim.processLauncher().launches().size(), 1u);
  EXPECT_TRUE(sim.processLauncher().launches()[0].configuration.createsNewApplicationInstance);
  EXPECT_EQ(sim.processLauncher().launches()[0].bundle, std::filesystem::path("/Applications/Quillmere.app"));
  loop.runUntilIdle();
  EXPECT_EQ(outcome, AppRelaunch::Outcome::launched);
  EXPECT_TRUE(sim.ownApplication().isTerminating());

  sim.processLauncher().setLaunchError("damaged");
  AppRelaunch().relaunch([&](AppRelaunch::Outcome o) { outcome = o; });
  loop.runUntilIdle();
  EXPECT_EQ(outcome, AppRelaunch::Outcome::failed);
}

}  // namespace
}  // namespace quillmere
