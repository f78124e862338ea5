// The delegate's usage observers on the virtual clock: heartbeats, sleep and wake, and the screen-recording
// probe with its one-at-a-time rule, its outcomes and its guard against stale answers.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/services/ExecutionAvailability.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/actions/ShortcutManager.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/app/AppDelegate.h"
#include "kit/execution/ActionExecutor.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimApplicationHost.h"
#include "platform/sim/SimPlatform.h"
#include "tests/kit/app/LibraryGraphFixture.h"
#include "tests/kit/app/SimDesktopFixture.h"
#include "tests/support/InertGestureManager.h"

namespace quillmere {
namespace {

using Status = ProductAnalytics::PermissionStatus;

// Probes answered by the test: each run waits for its promise.
struct ProbeStub {
  // Answers go out in the order the probes started: each run appends its own promise, and `answer`
  // settles the one at the front. A `deque` keeps the references to waiting promises valid while
  // more are appended.
  std::deque<platform::Promise<std::optional<bool>>> answers;
  int runs{0};
  // The future is taken by value so that it lives in the coroutine's own frame: `answer` pops the
  // promise right after setting it, before the waiting task need have resumed.
  platform::Task<std::optional<bool>> wait(platform::Future<std::optional<bool>> answer) { co_return co_await answer; }
  // Answering when no run is waiting fails the test and returns before the empty queue is touched.
  // The fatal assertion leaves this method only, so the calling test goes on.
  void answer(std::optional<bool> outcome) {
    ASSERT_FALSE(answers.empty());
    answers.front().set(outcome);
    answers.pop_front();
  }
};

// Joins the simulated desktop, a library graph and a real `ProductAnalytics` whose events land in
// `events`. A test sets the switches below, calls `launch`, then drives the delegate through
// notifications and virtual time, and settles probes by hand through `probe`.
class AppDelegateAnalyticsTest : public ::testing::Test,
                                 protected testing::SimDesktopFixture,
                                 protected testing::LibraryGraphHolder {
 protected:
  AppDelegateAnalyticsTest() {
    desktop.addDisplay({1440, 900});
    makeGraph();
    ProductAnalytics::Dependencies d;
    d.sendEvent = [this](const ProductAnalytics::Event& event) { events.push_back(event); };
    // Read at each call rather than copied, so a test can flip `analyticsOn` after the launch.
    d.isEnabled = [this] { return analyticsOn; };
    d.stateProvider = [] { return std::optional<ProductAnalytics::RuntimeState>(ProductAnalytics::RuntimeState{}); };
    analytics = std::make_unique<ProductAnalytics>(std::move(d));
  }
  // The program is told to terminate while its delegate still exists, and the delegate goes before
  // the recorder, to which it holds a plain pointer. Tests that terminate by themselves come
  // through here a second time.
  ~AppDelegateAnalyticsTest() override {
    app.terminate();
    delegate.reset();
  }

  // `analyticsOn` and `executable` must have their values before this call when a test is about
  // their effect at launch.
  void launch() {
    AppDependencyContainer deps;
    auto providers = ShortcutManager::Providers::live();
    deps.shortcutManager = std::make_shared<ShortcutManager>(providers);
    deps.gestureManager = std::make_shared<InertGestureManager>();
    deps.makeLibrary = [this]() -> LibraryGraph& { return *graph; };
    auto env = AppDelegate::Environment::live(app.host());
    env.printLine = nullptr;
    env.startsLoginItems = false;
    env.analytics = analytics.get();
    env.probeExecutable = [this] { return executable; };
    // Stands in for the helper process: it counts the run, keeps the timeout it was given and
    // returns a task that stays suspended until the test calls `probe.answer`. A probe can thus be
    // held open for as long as a test needs.
    env.runProbe = [this](ScreenRecordingHelperProcess helper) {
      ++probe.runs;
      lastTimeout = helper.timeout;
      probe.answers.emplace_back();
      return probe.wait(probe.answers.back().future());
    };
    env.isScreenCaptureGranted = [this] { return screenCaptureGranted; };
    delegate = std::make_unique<AppDelegate>(std::move(deps), std::move(env));
    app.launch(*delegate);
    // Lets the deferred part of the launch finish first, so that whatever it sends is cleared too
    // and each test counts events from an empty list.
    loop.runUntilIdle();
    events.clear();
  }

  std::vector<std::string> heartbeats() const {
    std::vector<std::string> reasons;
    for (const auto& e : events) {
      if (e.name != ProductAnalytics::EventName::appHeartbeat) continue;
      auto it = e.properties.find("reason");
      // A heartbeat whose reason is absent or not a string shows up as "?", so it breaks the
      // comparison in the test instead of vanishing from the list.
      reasons.push_back(it != e.properties.end() && it->second.string() ? *it->second.string() : "?");
    }
    return reasons;
  }
  // The program becomes active; a probe it starts runs on the next turn.
  void activate() {
    sim.notifications().post(platform::OwnApplication::didBecomeActiveNotification);
    loop.runUntilIdle();
  }
  std::optional<Status> recordedScreenRecording() const { return analytics->observation().screenRecording; }

  std::unique_ptr<ProductAnalytics> analytics;
  std::vector<ProductAnalytics::Event> events;
  bool analyticsOn{true};
  bool screenCaptureGranted{false};
  std::optional<std::filesystem::path> executable{"/Applications/Quillmere.app/Contents/MacOS/quillmere"};
  ProbeStub probe;
  double lastTimeout{0};
  std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateAnalyticsTest, AHeartbeatEvery900SecondsOfUptimeAndOneForSleepAndOneForWake) {
  launch();
  ASSERT_TRUE(delegate->hasAnalyticsObservers());
  // One second short of the interval gives nothing, and the next second completes 899 + 1 = 900.
  // The further 900 below show that the timer repeats.
  loop.advance(platform::seconds(899));
  EXPECT_TRUE(heartbeats().empty());
  loop.advance(platform::seconds(1));
  EXPECT_EQ(heartbeats(), std::vector<std::string>{"interval"});
  loop.advance(platform::seconds(900));
  EXPECT_EQ(heartbeats(), (std::vector<std::string>{"interval", "interval"}));

  events.clear();
  // 3600 seconds would hold four intervals of 900, yet only the sleep and wake beats are expected.
  sim.workspace().simulateSleep(platform::seconds(3600));
  loop.runUntilIdle();
  EXPECT_EQ(heartbeats(), (std::vector<std::string>{"system_sleep", "system_wake"})) << "a slept hour beats no interval";
  EXPECT_EQ(probe.runs, 1) << "waking asks the probe";

  app.terminate();
  // Two more intervals' worth of time after quitting: a timer still running would add two entries
  // to the list.
  loop.advance(platform::seconds(1800));
  EXPECT_EQ(heartbeats(), (std::vector<std::string>{"system_sleep", "system_wake"})) << "the timer ends with the program";
  EXPECT_FALSE(delegate->hasAnalyticsObservers());
}

TEST_F(AppDelegateAnalyticsTest, WithAnalyticsOffAtLaunchNothingIsObservedLaterEither) {
  analyticsOn = false;
  launch();
  // Switched on again after the launch, so that the empty results below come from the observers
  // not being there and not from a recorder that is disabled.
  analyticsOn = true;
  EXPECT_FALSE(delegate->hasAnalyticsObservers());
  activate();
  loop.advance(platform::seconds(1800));
  EXPECT_TRUE(heartbeats().empty());
  EXPECT_EQ(probe.runs, 0);
}

TEST_F(AppDelegateAnalyticsTest, TwoActivationsWithinAProbeStartOneProbeAndBothRefresh) {
  launch();
  activate();
  // The first probe still waits for its answer here, so this activation finds one under way and
  // `runs` stays at 1.
  activate();
  EXPECT_EQ(probe.runs, 1);
  EXPECT_EQ(lastTimeout, 2.0);
  EXPECT_TRUE(delegate->isProbingScreenRecording());
  probe.answer(true);
  loop.runUntilIdle();
  EXPECT_FALSE(delegate->isProbingScreenRecording());
  activate();
  EXPECT_EQ(probe.runs, 2) << "a new probe once the first has answered";
}

TEST_F(AppDelegateAnalyticsTest, TheProbesOutcomeDecidesTheRecordedStatus) {
  struct Case {
    std::optional<bool> outcome;
    bool grantedHere;
    bool pendingRelaunch;
    std::optional<Status> recorded;  // none: what was recorded before stays
  };
  // A probe that says true is recorded as `granted` only if this process has the grant too and no
  // relaunch is pending; failing either, it is `grantedPendingRelaunch`. False wins over a grant
  // seen here, and no answer records nothing.
  const std::vector<Case> cases{
      {true, true, false, Status::granted},
      {true, false, false, Status::grantedPendingRelaunch},
      {true, true, true, Status::grantedPendingRelaunch},
      {false, true, false, Status::notGranted},
      {std::nullopt, true, false, std::nullopt},
  };
  launch();
  const auto before = recordedScreenRecording();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "outcome " << (c.outcome ? (*c.outcome ? "1" : "0") : "none"));
    // Every row starts from `notGranted`. The revision is read after this call, so the change
    // counted below is the probe's alone.
    analytics->recordPermissionStatusChange(PermissionCapability::screenRecording, Status::notGranted, "test");
    const auto recordedBefore = recordedScreenRecording();
    const auto revision = analytics->screenRecordingObservationRevision;
    screenCaptureGranted = c.grantedHere;
    ScreenRecordingRequestSession::shared().setGrantedPendingRelaunch(c.pendingRelaunch);
    activate();
    probe.answer(c.outcome);
    loop.runUntilIdle();
    EXPECT_EQ(recordedScreenRecording(), c.recorded ? c.recorded : recordedBefore);
    // The revision tells a recorded answer from an ignored one where the status cannot: in the row
    // with outcome false the status is `notGranted` before and after, but the revision still goes
    // up by one.
    EXPECT_EQ(analytics->screenRecordingObservationRevision, revision + (c.outcome ? 1 : 0));
    EXPECT_FALSE(delegate->isProbingScreenRecording());
  }
  // The session is shared by the whole process, so the flag is put back for the tests that follow.
  ScreenRecordingRequestSession::shared().setGrantedPendingRelaunch(false);
  (void)before;
}

TEST_F(AppDelegateAnalyticsTest, AnAnswerMadeStaleByANewerObservationIsDropped) {
  launch();
  activate();
  // Recorded between the probe's start and its answer, which makes the answer stale. With the
  // grant also set below, a true answer would otherwise give `granted`, as in the first row of the
  // table above.
  analytics->recordPermissionStatusChange(PermissionCapability::screenRecording, Status::notGranted, "settings");
  screenCaptureGranted = true;
  probe.answer(true);
  loop.runUntilIdle();
  EXPECT_EQ(recordedScreenRecording(), Status::notGranted);
  // Dropping the answer must still end the probe, or the one-at-a-time rule would block all later
  // ones.
  EXPECT_FALSE(delegate->isProbingScreenRecording());
}

TEST_F(AppDelegateAnalyticsTest, OutsideAnApplicationBundleNoProbeStarts) {
  // Without an executable path there is nothing to run. Activation and waking, the two events that
  // ask for a probe, are both tried, and the heartbeats show that the observers themselves are in
  // place.
  executable.reset();
  launch();
  activate();
  sim.workspace().simulateSleep(platform::seconds(60));
  loop.runUntilIdle();
  EXPECT_EQ(probe.runs, 0);
  EXPECT_EQ(heartbeats(), (std::vector<std::string>{"system_sleep", "system_wake"}));
}

TEST_F(AppDelegateAnalyticsTest, QuittingDuringAProbeCancelsIt) {
  launch();
  activate();
  ASSERT_TRUE(delegate->isProbingScreenRecording());
  const auto revision = analytics->screenRecordingObservationRevision;
  app.terminate();
  // Checked before the loop turns: termination itself clears the state, without waiting for the
  // answer. The answer that arrives afterwards must leave the revision as it was.
  EXPECT_FALSE(delegate->isProbingScreenRecording());
  probe.answer(true);
  loop.runUntilIdle();
  EXPECT_EQ(analytics->screenRecordingObservationRevision, revision);
}

// The executor sits below product analytics: the launch gives it the recorder's configuration lookup (a
// cycle's member is recorded with its own configuration), and quitting takes it back.
TEST_F(AppDelegateAnalyticsTest, TheExecutorNamesConfigurationsThroughTheRecorderWhileTheProgramRuns) {
  const std::string key = "shortcut:layout.place.preset.leftHalf";
  ProductAnalytics::Dependencies d;
  d.sendEvent = [](const ProductAnalytics::Event&) {};
  d.isEnabled = [] { return true; };
  d.configurations = [key] {
    return std::vector<AnalyticsConfiguration>{AnalyticsConfiguration(key, "shortcut", AnalyticsConfigurationRole::binding, {})};
  };
  // Replaces the fixture's recorder before `launch`, which hands the delegate a pointer to
  // whichever recorder is there at that moment.
  analytics = std::make_unique<ProductAnalytics>(std::move(d));
  // Fetched once, before the launch, and used in all three phases: the same function must find
  // nothing, then the recorder's answer, then nothing again, so it has to consult the current
  // recorder at each call.
  const auto lookup = ActionExecutor::Analytics::live().configurationReference;
  EXPECT_FALSE(lookup(key));
  launch();
  const auto expected = analytics->configurationReference(key);
  ASSERT_TRUE(expected);
  EXPECT_EQ(lookup(key), expected);
  app.terminate();
  loop.runUntilIdle();
  EXPECT_FALSE(lookup(key));
}

}  // namespace
}  // namespace quillmere
