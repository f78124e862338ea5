/*
 * Checks which Apple event makes the detector report a start at login. The detector takes no
 * argument: it answers from the current Apple event, which the tests set first and clear
 * afterwards.
 */
#include <gtest/gtest.h>

#include "kit/workspaces/LoginLaunchDetector.h"
#include "platform/appkit/AppleEvents.h"

namespace quillmere {
namespace {

using platform::AppleEvent;

TEST(LoginLaunchDetectorTest, OnlyALoginItemLaunchEventCounts) {
  struct Case {
    const char* name;
    std::optional<AppleEvent> event;
    bool expected;
  };
  // The right event with another property value; `url` below is the reverse, the login marker on
  // another event. Both must fail, so neither half is enough alone.
  AppleEvent otherMarker = AppleEvent::openApplication(false);
  otherMarker.parameters[platform::keyAEPropData] = {platform::fourCharCode("xxxx")};
  AppleEvent url{platform::kInternetEventClass, platform::kAEGetURL, {}};
  url.parameters[platform::keyAEPropData] = {platform::keyAELaunchedAsLogInItem};
  const Case cases[] = {
      {"started as a login item", AppleEvent::openApplication(true), true},
      {"started from the Finder or the Dock", AppleEvent::openApplication(false), false},
      {"another property", otherMarker, false},
      {"started by a URL", url, false},
      {"outside launch handling", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::AppleEventManager::setCurrentAppleEvent(c.event);
    EXPECT_EQ(LiveLoginLaunchDetector().isLaunchedAtLogin(), c.expected);
  }
  // The current event outlives the loop, so it is cleared for the tests that follow.
  platform::AppleEventManager::setCurrentAppleEvent(std::nullopt);
}

TEST(LoginLaunchDetectorTest, TheLaunchEventIsCurrentForAScopeOnly) {
  {
    platform::ScopedCurrentAppleEvent launch(AppleEvent::openApplication(true));
    EXPECT_TRUE(LiveLoginLaunchDetector().isLaunchedAtLogin());
  }
  EXPECT_FALSE(LiveLoginLaunchDetector().isLaunchedAtLogin());
  // The bytes 6f 61 70 70 spell "oapp".
  EXPECT_EQ(platform::kAEOpenApplication, 0x6f617070u);
}

}  // namespace
}  // namespace quillmere
