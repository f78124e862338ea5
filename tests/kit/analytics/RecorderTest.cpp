/*
 * Drives the ProductAnalytics recorder with a scripted clock, elapsed time, runtime state and
 * enablement, and checks the events it emits and the observation it stores. Within a test, each
 * launch() builds a new recorder over the same defaults, which is how a later launch learns about
 * an earlier one. The captured events are cleared at each launch, so the expected lists cover one
 * process at a time. Most tests call recordAppStarted first, since that call emits app_started and
 * sets the baseline against which later changes are reported. The last test covers the stored JSON
 * form on its own.
 */
#include <gtest/gtest.h>

#include "AnalyticsTestSupport.h"
#include "core/services/AppEnvironment.h"
#include "core/services/ExecutionAvailability.h"
#include "kit/analytics/AnalyticsLibraryGraph.h"
#include "kit/analytics/ProductAnalytics.h"

namespace quillmere {
namespace {

using analytics_testing::CapturedLog;
using analytics_testing::DefaultsFolder;
using analytics_testing::property;
using analytics_testing::RecorderFixture;
using Status = AnalyticsPermissionStatus;
using Value = AnalyticsPropertyValue;

// Only accessibility must be given; by default screen recording is not granted, the app is enabled
// and window contents are off.
AnalyticsRuntimeState state(Status accessibility, Status screenRecording = Status::notGranted, bool appEnabled = true,
                            bool windowContents = false) {
  return {accessibility, screenRecording, appEnabled, windowContents};
}

class RecorderTest : public ::testing::Test {
 protected:
  // A new process over the same defaults.
  std::unique_ptr<ProductAnalytics> launch() {
    // Without this, names() would still list the previous recorder's events.
    fixture.events.clear();
    return std::make_unique<ProductAnalytics>(fixture.dependencies(folder.defaults()));
  }
  // Empty both when the key is absent and when fromJSON rejects the value. Text that is not JSON
  // makes parse throw, so call it only once a readable record is expected.
  std::optional<AnalyticsObservation> stored() {
    auto data = folder.defaults()->dataForKey(ProductAnalytics::observationDefaultsKey);
    if (!data) return std::nullopt;
    return AnalyticsObservation::fromJSON(nlohmann::json::parse(data->begin(), data->end()));
  }

  // gtest builds a new RecorderTest for each test, so these two members are shared by the launches
  // within one test only.
  DefaultsFolder folder;
  RecorderFixture fixture;
};

TEST_F(RecorderTest, BeforeTheLaunchEventOnlyTheProcessIsDescribed) {
  auto recorder = launch();
  // A negative elapsed time must be reported as 0, as the expected map below shows.
  fixture.elapsedSeconds = -3;
  auto common = recorder->commonProperties();
  // The whole map is compared, so an extra property, such as a permission status, would fail here
  // too.
  EXPECT_EQ(common, (AnalyticsProperties{{"launch_id", recorder->launchID()},
                                         {"process_elapsed_seconds", 0},
                                         {"app_version", "1.4.0"},
                                         {"app_build", "140"}}));
  EXPECT_EQ(recorder->launchID().size(), 36u);

  // The recorder also works without defaults. A version of "unknown" and an empty build are left
  // out rather than sent as they stand.
  ProductAnalytics::Dependencies d = fixture.dependencies(nullptr);
  d.appVersion = "unknown";
  d.appBuild = "";
  ProductAnalytics unknown(d);
  EXPECT_FALSE(unknown.commonProperties().count("app_version"));
  EXPECT_FALSE(unknown.commonProperties().count("app_build"));
}

TEST_F(RecorderTest, AFirstLaunchIsObservedAndRememberedByTheNext) {
  fixture.state = state(Status::granted);
  auto first = launch();
  first->recordAppStarted(false);
  ASSERT_EQ(fixture.names(), std::vector<std::string>{"app_started"});
  const auto& started = fixture.last();
  EXPECT_EQ(*property(started, "is_first_observation"), Value(true));
  EXPECT_EQ(*property(started, "first_observed_at"), Value(fixture.clockSeconds));
  EXPECT_EQ(*property(started, "observation_age_seconds"), Value(0));
  // No distinct ID was in the defaults before this launch; AnExistingIdentityWithALostObservation
  // covers the other origin.
  EXPECT_EQ(*property(started, "observation_origin"), Value("new_analytics_identity"));
  EXPECT_EQ(*property(started, "app_version_changed"), Value(false));
  EXPECT_EQ(*property(started, "launched_at_login"), Value(false));
  EXPECT_EQ(*property(started, "accessibility_status"), Value("granted"));
  // rfind with position 0 matches only at the start of the key, so this asserts that no property
  // begins with "previous_".
  for (const auto& [key, _] : started.properties) EXPECT_NE(key.rfind("previous_", 0), 0u) << key;

  // Kept because the clock moves on below, while later launches must go on reporting this first
  // time.
  const std::int64_t firstSeen = fixture.clockSeconds;
  fixture.clockSeconds += 30;
  fixture.elapsedSeconds = 30;
  // is_first_observation describes the whole process, so it stays true on this second event
  // although an observation is already stored.
  first->record(AnalyticsEventName::appHeartbeat, {{"reason", "interval"}});
  EXPECT_EQ(*property(fixture.last(), "observation_age_seconds"), Value(30));
  EXPECT_EQ(*property(fixture.last(), "is_first_observation"), Value(true));
  // The process is killed here: its last summary says so.

  fixture.clockSeconds += 100;
  fixture.elapsedSeconds = 2;
  // The first recorder wrote no exit summary, which is what the new one has to detect.
  auto second = launch();
  second->recordAppStarted(true);
  ASSERT_EQ(fixture.names(), std::vector<std::string>{"app_started"});
  const auto& next = fixture.last();
  EXPECT_EQ(*property(next, "is_first_observation"), Value(false));
  EXPECT_EQ(*property(next, "first_observed_at"), Value(firstSeen));
  // 30 seconds before the heartbeat plus 100 after it, counted from the first observation and not
  // from this launch.
  EXPECT_EQ(*property(next, "observation_age_seconds"), Value(130));
  EXPECT_EQ(*property(next, "launched_at_login"), Value(true));
  EXPECT_EQ(*property(next, "previous_launch_id"), Value(first->launchID()));
  EXPECT_EQ(*property(next, "previous_launch_exit_observed"), Value(false));
  // The summary dates from the app start: the heartbeat sent 30 seconds later through record() did
  // not refresh it, so the expected time is firstSeen and not firstSeen + 30.
  EXPECT_EQ(*property(next, "previous_process_last_observed_at"), Value(firstSeen));
  EXPECT_EQ(*property(next, "previous_app_version"), Value("1.4.0"));
  EXPECT_EQ(*property(next, "previous_app_build"), Value("140"));

  // An orderly quit leaves a summary that says so.
  second->recordProcessSummary(true);
  auto third = launch();
  third->recordAppStarted(false);
  EXPECT_EQ(*property(fixture.last(), "previous_launch_exit_observed"), Value(true));
  // The 2 is the elapsed time set before the second launch, carried over in its summary.
  EXPECT_EQ(*property(fixture.last(), "previous_process_elapsed_seconds"), Value(2));
}

TEST_F(RecorderTest, ANewVersionIsReportedAsAChange) {
  launch()->recordAppStarted(false);
  // launch() always uses the fixture's own version and build, so this recorder is built by hand
  // and the events are cleared by hand.
  ProductAnalytics::Dependencies d = fixture.dependencies(folder.defaults());
  d.appBuild = "141";
  fixture.events.clear();
  ProductAnalytics upgraded(d);
  upgraded.recordAppStarted(false);
  // Only the build differs, 140 against 141, and that alone counts as a version change.
  EXPECT_EQ(*property(fixture.last(), "app_version_changed"), Value(true));
  EXPECT_EQ(*property(fixture.last(), "previous_app_build"), Value("140"));
  // The stored build is replaced at launch, so the next launch compares with 141.
  EXPECT_EQ(stored()->appBuild, std::optional<std::string>("141"));
}

TEST_F(RecorderTest, AnExistingIdentityWithALostObservation) {
  folder.defaults()->set("productAnalyticsDistinctID", "4B0E0F38-0000-4000-8000-000000000000");
  // Bytes that do not parse must be treated as a missing observation, not as an error that stops
  // the launch.
  std::string garbage = "{not json";
  folder.defaults()->set(ProductAnalytics::observationDefaultsKey, platform::DefaultsValue::Data(garbage.begin(), garbage.end()));
  auto recorder = launch();
  recorder->recordAppStarted(false);
  EXPECT_EQ(*property(fixture.last(), "is_first_observation"), Value(true));
  // The distinct ID was already there, so the origin tells a lost observation from a new identity.
  EXPECT_EQ(*property(fixture.last(), "observation_origin"), Value("existing_analytics_identity"));
  // The unreadable bytes have been replaced by a record that parses.
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->firstObservedAt, std::optional<std::int64_t>(fixture.clockSeconds));
}

TEST_F(RecorderTest, DisabledRecordersStayQuietForTheWholeProcess) {
  fixture.enabled = false;
  auto recorder = launch();
  recorder->recordAppStarted(false);
  EXPECT_FALSE(recorder->isConfigured);
  // Enabling later is not enough for these methods: the only recordAppStarted so far ran while
  // disabled, so they stay silent and store nothing.
  fixture.enabled = true;
  recorder->recordSettingsViewed("general");
  recorder->recordPermissionRequested(PermissionCapability::accessibility, "settings", "request_access");
  EXPECT_TRUE(fixture.events.empty());
  EXPECT_FALSE(stored());
  // record() itself needs enablement only.
  recorder->record(AnalyticsEventName::featureUsed, {{"feature_key", "dock_window_contents"}});
  EXPECT_EQ(fixture.names(), std::vector<std::string>{"feature_used"});
  // The call made while disabled did not use up the single report, so the first of these two emits
  // app_started and the second is dropped.
  recorder->recordAppStarted(false);
  recorder->recordAppStarted(false);
  EXPECT_EQ(fixture.names(), (std::vector<std::string>{"feature_used", "app_started"})) << "once per process";
}

TEST_F(RecorderTest, TheLiveTestIsOffInATestHostAndBeforeTheLibraryGraphIsLive) {
  ASSERT_TRUE(TestProcess::isActive());
  // The graph counts as live here, so the test host alone must keep liveIsEnabled() false.
  AnalyticsLibraryGraph::Scoped live([] { return true; });
  EXPECT_FALSE(ProductAnalytics::liveIsEnabled());
  EXPECT_TRUE(AnalyticsLibraryGraph::isLive());
  // The inner scope takes over while it exists, although the outer one is still alive.
  AnalyticsLibraryGraph::Scoped off({});
  EXPECT_FALSE(AnalyticsLibraryGraph::isLive());
}

TEST_F(RecorderTest, EventPropertiesWinOverCommonOnes) {
  auto recorder = launch();
  // app_version is also a common property, 1.4.0 in this fixture; the value given with the event
  // replaces it.
  recorder->record(AnalyticsEventName::appHeartbeat, {{"app_version", "9"}, {"reason", "interval"}});
  EXPECT_EQ(*property(fixture.last(), "app_version"), Value("9"));
  CapturedLog log;
  // A name outside the vocabulary is dropped with one warning. The single event counted below is
  // the heartbeat.
  recorder->record(std::string_view("app_exploded"), {});
  EXPECT_EQ(fixture.events.size(), 1u);
  EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(RecorderTest, ObservationWritesOnlyWhenItChanged) {
  int writes = 0;
  auto token = folder.defaults()->observe(ProductAnalytics::observationDefaultsKey, [&](const std::string&) { ++writes; });
  auto recorder = launch();
  recorder->recordAppStarted(false);
  EXPECT_EQ(writes, 1);
  // Neither the clock nor the state has moved, so both saves would store the same content and are
  // skipped.
  recorder->saveObservation();
  recorder->saveObservation();
  EXPECT_EQ(writes, 1);
  // One second later the summary has a new observation time, which is enough for a second write.
  fixture.clockSeconds += 1;
  recorder->recordProcessSummary(false);
  EXPECT_EQ(writes, 2);
}

TEST_F(RecorderTest, AClockSetBackGivesAnAgeOfZero) {
  auto recorder = launch();
  recorder->recordAppStarted(false);
  // The clock now reads an hour before the first observation. Plain subtraction would give -3600.
  fixture.clockSeconds -= 3600;
  recorder->record(AnalyticsEventName::appHeartbeat, {{"reason", "interval"}});
  EXPECT_EQ(*property(fixture.last(), "observation_age_seconds"), Value(0));
}

TEST_F(RecorderTest, LaunchReportsStatesThatChangedSinceTheLastRun) {
  // The first run stores these four states. The second differs in accessibility and app enablement
  // only, so it emits one permission event and one setting event after app_started, and nothing
  // for the other two.
  fixture.state = state(Status::notGranted, Status::notGranted, true, false);
  launch()->recordAppStarted(false);
  fixture.state = state(Status::granted, Status::notGranted, false, false);
  launch()->recordAppStarted(false);
  ASSERT_EQ(fixture.names(), (std::vector<std::string>{"app_started", "permission_status_changed", "setting_changed"}));
  EXPECT_EQ(fixture.events[1].properties.at("permission"), Value("accessibility"));
  EXPECT_EQ(fixture.events[1].properties.at("previous_status"), Value("not_granted"));
  EXPECT_EQ(fixture.events[1].properties.at("status"), Value("granted"));
  EXPECT_EQ(fixture.events[1].properties.at("source"), Value("launch"));
  EXPECT_EQ(fixture.events[2].properties.at("setting"), Value("app_enabled"));
  EXPECT_EQ(fixture.events[2].properties.at("before"), Value(true));
  EXPECT_EQ(fixture.events[2].properties.at("after"), Value(false));
}

TEST_F(RecorderTest, APendingScreenRecordingGrantStaysPendingUntilRelaunch) {
  fixture.state = state(Status::granted, Status::notGranted);
  auto recorder = launch();
  recorder->recordAppStarted(false);
  recorder->recordPermissionStatusChange(PermissionCapability::screenRecording, Status::grantedPendingRelaunch, "permission_flow");
  ASSERT_EQ(fixture.names().back(), "permission_status_changed");
  fixture.events.clear();
  // Once the grant is pending, neither a fresh "not granted" reading nor a repeat of the pending
  // status is reported, and the stored status stays pending.
  recorder->recordPermissionStatusChange(PermissionCapability::screenRecording, Status::notGranted, "permission_flow");
  recorder->recordPermissionStatusChange(PermissionCapability::screenRecording, Status::grantedPendingRelaunch, "permission_flow");
  EXPECT_TRUE(fixture.events.empty());
  // Every one of the three calls above raises the revision, including the two that emitted
  // nothing.
  EXPECT_EQ(recorder->screenRecordingObservationRevision, 3);
  EXPECT_EQ(stored()->screenRecording, std::optional<Status>(Status::grantedPendingRelaunch));

  // Only a new process may leave the pending state: it finds the stored pending status, reads
  // granted and reports the step between them.
  fixture.state = state(Status::granted, Status::granted);
  launch()->recordAppStarted(false);
  ASSERT_EQ(fixture.names(), (std::vector<std::string>{"app_started", "permission_status_changed"}));
  EXPECT_EQ(fixture.events[1].properties.at("previous_status"), Value("granted_pending_relaunch"));
  EXPECT_EQ(fixture.events[1].properties.at("status"), Value("granted"));
}

TEST_F(RecorderTest, RuntimeRefreshIgnoresTheProvidersScreenRecordingOnceKnown) {
  fixture.state = state(Status::notGranted, Status::notGranted);
  auto recorder = launch();
  recorder->recordAppStarted(false);
  fixture.events.clear();
  fixture.state = state(Status::notGranted, Status::granted);
  // With no status passed in, the provider's granted reading is ignored, because a screen
  // recording status is known since launch.
  recorder->refreshRuntimeState("application_active", std::nullopt);
  EXPECT_TRUE(fixture.events.empty());
  // A status passed in by the caller is believed and reported, with the caller's source.
  recorder->refreshRuntimeState("application_active", Status::granted);
  ASSERT_EQ(fixture.names(), std::vector<std::string>{"permission_status_changed"});
  EXPECT_EQ(fixture.last().properties.at("permission"), Value("screen_recording"));
  EXPECT_EQ(fixture.last().properties.at("source"), Value("application_active"));
}

TEST_F(RecorderTest, SettingChangesStartFromTheFirstObservedValue) {
  fixture.state = std::nullopt;  // the provider knows nothing: the first value is stored silently
  auto recorder = launch();
  recorder->recordAppStarted(false);
  fixture.events.clear();
  auto dock = AnalyticsTrackedSetting::dockWindowContentsEnabled;
  recorder->recordSettingChanged(dock, true, "settings");
  EXPECT_TRUE(fixture.events.empty());
  // Same value again, so no event. The next two calls flip it to false and back to true, which
  // gives the two expected events.
  recorder->recordSettingChanged(dock, true, "settings");
  recorder->recordSettingChanged(dock, false, "permission_window");
  recorder->recordSettingChanged(dock, true, "settings");
  ASSERT_EQ(fixture.names(), (std::vector<std::string>{"setting_changed", "setting_changed"}));
  EXPECT_EQ(fixture.events[0].properties.at("setting"), Value("dock_window_contents_enabled"));
  EXPECT_EQ(fixture.events[0].properties.at("source"), Value("permission_window"));
  EXPECT_EQ(fixture.events[1].properties.at("after"), Value(true));
  // The common property follows the latest value, so the event that reports a change already
  // carries the new one.
  EXPECT_EQ(*property(fixture.last(), "dock_window_contents_enabled"), Value(true));
}

TEST_F(RecorderTest, GuidesAreReportedOncePerShowing) {
  auto recorder = launch();
  recorder->recordAppStarted(false);
  fixture.events.clear();
  auto ax = PermissionCapability::accessibility;
  // No guide is open yet, so this dismissal is ignored.
  recorder->recordPermissionGuideDismissed(ax, "permission_window", "closed");
  recorder->recordPermissionGuideViewed(ax, "system_settings_guide", "onboarding");
  recorder->recordPermissionGuideViewed(ax, "system_settings_guide", "onboarding");
  // Same permission but another surface, so it counts as a separate guide and is reported.
  recorder->recordPermissionGuideViewed(ax, "permission_window", "onboarding");
  recorder->recordPermissionGuideDismissed(ax, "system_settings_guide", "permission_granted");
  // The guide was closed by the call before, so a second reason is not reported.
  recorder->recordPermissionGuideDismissed(ax, "system_settings_guide", "closed");
  ASSERT_EQ(fixture.names(), (std::vector<std::string>{"permission_guide_viewed", "permission_guide_viewed",
                                                      "permission_guide_dismissed"}));
  EXPECT_EQ(fixture.last().properties.at("reason"), Value("permission_granted"));
  // The permission_window guide was never dismissed and remains open.
  EXPECT_EQ(recorder->openGuides().size(), 1u);
}

TEST_F(RecorderTest, SettingsSectionsAreReportedOnChange) {
  auto recorder = launch();
  recorder->recordAppStarted(false);
  fixture.events.clear();
  recorder->recordSettingsViewed("general");
  recorder->recordSettingsViewed("general");
  recorder->recordSettingsViewed("windows");
  // Clearing the section makes the next view a fresh one: "windows" is reported again, without a
  // previous section.
  recorder->visibleSettingsSection.reset();  // the window closed
  recorder->recordSettingsViewed("windows");
  ASSERT_EQ(fixture.events.size(), 3u);
  EXPECT_FALSE(property(fixture.events[0], "previous_section"));
  EXPECT_EQ(*property(fixture.events[1], "previous_section"), Value("general"));
  EXPECT_FALSE(property(fixture.events[2], "previous_section"));
}

// Unknown keys are skipped and null reads as absent. A known field of the wrong type or word, or a
// process object lacking a member, rejects the whole record rather than just that field.
TEST(AnalyticsObservation, StoredFormReadsStrictly) {
  const std::pair<const char*, bool> cases[] = {
      {R"({})", true},
      {R"({"firstObservedAt": 5, "origin": "new_analytics_identity", "unknown": [1]})", true},
      {R"({"appVersion": null})", true},
      {R"({"accessibility": "granted_pending_relaunch"})", true},
      {R"({"accessibility": "Granted"})", false},
      {R"({"firstObservedAt": "5"})", false},
      {R"({"firstObservedAt": 5.5})", false},
      {R"({"process": {"launchID": "L", "elapsedSeconds": 1, "observedAt": 2, "exitObserved": true}})", true},
      {R"({"process": {"launchID": "L", "elapsedSeconds": 1, "observedAt": 2}})", false},
      {R"({"process": {"launchID": "L", "elapsedSeconds": 1, "observedAt": 2, "exitObserved": 1}})", false},
      {R"([1])", false},
  };
  for (const auto& [text, readable] : cases) {
    auto o = AnalyticsObservation::fromJSON(nlohmann::json::parse(text));
    EXPECT_EQ(o.has_value(), readable) << text;
    if (o) {
      // Parsed values are compared and not text, since unknown keys and nulls need not come back.
      EXPECT_EQ(AnalyticsObservation::fromJSON(o->toJSON()), o) << text;
    }
  }
  AnalyticsObservation o;
  o.appEnabled = false;
  EXPECT_EQ(o.toJSON(), nlohmann::json::parse(R"({"appEnabled": false})")) << "absent fields are left out";
}

}  // namespace
}  // namespace quillmere
