/*
 * Checks how the availability controller turns a user setting, an accessibility grant and a
 * post-event grant into event-tap access, and when it announces a change. The fixture supplies the
 * inputs from plain fields, so a test changes a field, calls refresh() and then looks at the
 * notification count and the log. Other tests use the real preferences store or the platform's own
 * grants. The last tests cover the permission capabilities and their request steps.
 */
#include "core/services/ExecutionAvailability.h"

#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "core/services/Logger.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere {
namespace {

class ExecutionAvailabilityTest : public ServicesTest {
 protected:
  ExecutionAvailabilityTest() {
    // The options are built by a function called on the spot, so that the logger can be made in
    // place from the finished value.
    logger.emplace([this] {
      Logger::Options o;
      o.systemLog = &sim.systemLog();
      o.echoToStandardOutput = false;
      return o;
    }());
    // Makes this logger the shared one, so that lines written through the static logging calls
    // land in the simulated system log.
    scope.emplace(*logger);
    token = sim.notifications().addObserver(ExecutionAvailabilityController::didChangeNotification,
                                            [this](const platform::Notification&) { ++notifications; });
  }

  // The functions read the fixture's fields at every call, so changing a field takes effect at the
  // next reading without a new controller. They capture the fixture, which must outlive the
  // controller.
  ExecutionAvailabilityController::Dependencies fakes() {
    ExecutionAvailabilityController::Dependencies d;
    d.isUserEnabledProvider = [this] { return enabled; };
    d.isAccessibilityTrustedProvider = [this] { return trusted; };
    d.isPostEventGrantedProvider = [this] {
      // Counts the questions, so that a test can tell "not asked" from "asked and granted".
      ++postEventAsks;
      return postEvent;
    };
    d.backendProvider = [this] { return backend; };
    return d;
  }
  // Filters by text because other messages may share the same log category.
  std::vector<std::string> availabilityLines() {
    std::vector<std::string> lines;
    for (const auto& entry : sim.systemLog().entries("app")) {
      if (entry.message.find("[ExecutionAvailability]") != std::string::npos) lines.push_back(entry.message);
    }
    return lines;
  }

  bool enabled{true}, trusted{true}, postEvent{true};
  int postEventAsks{0};
  WindowControlBackend backend{WindowControlBackend::accessibility};
  int notifications{0};
  std::optional<Logger> logger;
  // Declared after the logger and so destroyed before it, while the logger it refers to still
  // exists.
  std::optional<Logger::ScopedShared> scope;
  platform::ObserverToken token;
};

// The first refresh sets the baseline and has nothing to compare with. Later ones announce and log
// when the inputs differ from the last reading, so two refreshes after one change give one
// notification and one line.
TEST_F(ExecutionAvailabilityTest, FirstReadingIsSilentAndEachChangeAnnouncesOnce) {
  ExecutionAvailabilityController controller(fakes());
  controller.refresh();
  controller.refresh();
  EXPECT_EQ(notifications, 0);
  EXPECT_TRUE(availabilityLines().empty());
  trusted = false;
  controller.refresh();
  controller.refresh();
  EXPECT_EQ(notifications, 1);
  auto lines = availabilityLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" - [ExecutionAvailability] enabled=true accessibility=false listen=false intercept=false"),
            std::string::npos)
      << lines[0];
}

// With the accessibility backend the post-event grant is not even asked for. With system events a
// refused grant leaves listening allowed but takes away intercepting.
TEST_F(ExecutionAvailabilityTest, PostEventPermissionCountsOnlyWithSystemEvents) {
  ExecutionAvailabilityController controller(fakes());
  controller.refresh();
  EXPECT_EQ(postEventAsks, 0);
  backend = WindowControlBackend::systemEvents;
  postEvent = false;
  controller.refresh();
  ASSERT_TRUE(controller.observedInputs());
  EXPECT_EQ(controller.observedInputs()->eventTapAccess, (EventTapAccess{true, false}));
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(controller.currentEventTapAccess(), (EventTapAccess{true, false}));
  // No refresh follows: currentEventTapAccess() asks the providers anew, whereas observedInputs()
  // holds the last reading. The grant is still refused here, but no longer matters.
  backend = WindowControlBackend::accessibility;
  EXPECT_EQ(controller.currentEventTapAccess(), (EventTapAccess{true, true}));
}

TEST_F(ExecutionAvailabilityTest, StartObservesThePreferencesStoreOnceAndFollowsTheLastReading) {
  ExecutionAvailabilityController::Dependencies d = fakes();
  d.isUserEnabledProvider = {};  // the real preference
  ExecutionAvailabilityController controller(std::move(d));
  AppPreferences::setEnabled(true);
  EXPECT_TRUE(controller.isUserEnabled());
  AppPreferences::setEnabled(false);
  EXPECT_FALSE(controller.isUserEnabled());  // before start: the preference at every call
  // Delivers the announcements of the two writes above, so that they cannot be taken for changes
  // after the start.
  loop.runUntilIdle();

  controller.start();
  // A second start must not add a second observer.
  controller.start();
  EXPECT_TRUE(controller.isObserving());
  AppPreferences::setEnabled(true);
  EXPECT_FALSE(controller.isUserEnabled());  // not yet refreshed: the change is announced on a later turn
  loop.runUntilIdle();
  EXPECT_TRUE(controller.isUserEnabled());
  EXPECT_EQ(notifications, 1);  // one observer, one refresh

  // A write to another store must not lead to an announcement, even under the same key.
  sim.defaults().suite("com.example.other")->set("enabled", false);
  loop.runUntilIdle();
  EXPECT_EQ(notifications, 1);
}

// A controller built without dependencies follows the simulated trust setting at each call, with
// no refresh between.
TEST_F(ExecutionAvailabilityTest, DefaultProvidersReadThePlatform) {
  ExecutionAvailabilityController controller;
  desktop.setAccessibilityTrusted(false);
  EXPECT_FALSE(controller.currentEventTapAccess().canListen);
  desktop.setAccessibilityTrusted(true);
  EXPECT_TRUE(controller.currentEventTapAccess().canListen);
}

// Raw values are case-sensitive. Both flag values give the same list, with accessibility as its
// one entry.
TEST(PermissionCapabilityTest, VocabularyAndLists) {
  EXPECT_EQ(PermissionCapability::fromRawValue("screenRecording"), PermissionCapability::screenRecording);
  EXPECT_EQ(PermissionCapability::fromRawValue("ScreenRecording"), std::nullopt);
  EXPECT_EQ(PermissionCapability(PermissionCapability::screenRecording).titleKey(), "permission.screenRecording.title");
  EXPECT_EQ(PermissionCapability(PermissionCapability::accessibility).settingsURLString(), SystemSettingsPane::accessibility);
  for (bool flag : {true, false}) {
    auto listed = PermissionCapability::listed(flag);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], PermissionCapability::accessibility);
  }
  EXPECT_EQ(PermissionCapability::required().size(), 1u);
}

// The post-event step runs for accessibility even though the first step was refused, and does not
// change the answer. For screen recording it is not run, so the count stays at 1.
TEST(PermissionCapabilityTest, RequestWithSuppliedStepsAnswersTheFirst) {
  int postEventCalls = 0;
  auto request = [](PermissionCapability) { return false; };
  EXPECT_FALSE(PermissionCapability(PermissionCapability::accessibility).request(request, [&] { ++postEventCalls; }));
  EXPECT_EQ(postEventCalls, 1);
  PermissionCapability(PermissionCapability::screenRecording).request(request, [&] { ++postEventCalls; });
  EXPECT_EQ(postEventCalls, 1);
}

class PermissionOnPlatformTest : public ServicesTest {};

TEST_F(PermissionOnPlatformTest, GrantsComeFromTheSystem) {
  PermissionCapability screen(PermissionCapability::screenRecording);
  EXPECT_FALSE(screen.isGranted());
  EXPECT_TRUE(PermissionCapability(PermissionCapability::accessibility).isGranted());
}

}  // namespace
}  // namespace quillmere
