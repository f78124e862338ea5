/*
 * Runs the Dock gesture executor against simulated applications and checks the outcome it reports
 * and what it passes to the applier. A run resolves its target, launches, unhides or reopens the
 * application where needed, waits for a window, and then hands over the action with that window.
 * The applier only records, so the tests see what would have been applied without any layout
 * taking place. Time is virtual: a wait passes only while a test advances the loop.
 */
#include <gtest/gtest.h>

#include "DockActionTestSupport.h"
#include "DockTestFixture.h"
#include "core/services/ExecutionAvailability.h"
#include "kit/dock/DockGestureExecutor.h"
#include "kit/dock/DockGestureFeedbackPresenter.h"
#include "platform/runloop/Task.h"

namespace quillmere {
namespace {

using Kind = DockGestureOutcome::Kind;

// Fixture with a real executor around a recording applier. The shared execution availability is
// reset both before and after each test, because it is global and would carry over from one test
// to the next.
class DockExecutorTest : public DockTest {
 protected:
  DockExecutorTest() {
    ExecutionAvailabilityController::resetShared();
    presenter = LiveDockGestureFeedbackPresenter::make(false, [] { return false; });
    // The members with initialisers already exist when the constructor body runs, so applier can
    // be passed here. The lambda reads enabled when the executor asks, so a test can switch it off
    // later.
    executor = DockGestureExecutor::make(std::make_shared<LiveDockAppEnvironment>(), applier, presenter,
                                         [this] { return enabled; });
  }
  ~DockExecutorTest() override { ExecutionAvailabilityController::resetShared(); }

  // The name is the part after the last dot, so com.example.editor becomes editor. An id without a
  // dot is used whole, since npos + 1 wraps round to 0.
  sim::AppSpec spec(std::string id, std::vector<sim::WindowSpec> windows = {}) {
    sim::AppSpec s;
    s.bundleIdentifier = id;
    s.name = id.substr(id.rfind('.') + 1);
    s.windows = std::move(windows);
    return s;
  }
  static sim::WindowSpec window(std::string title) { return sim::WindowSpec{.title = title, .frame = {100, 100, 600, 400}}; }
  // Describes a Dock icon; a pid of nullopt stands for an application that is not running. An id
  // that is not installed gets no bundle URL and its own id as the name.
  DockAppTarget target(const std::string& id, std::optional<pid_t> pid) {
    const sim::AppSpec* installed = desktop.installedApplication(id);
    DockAppTarget t;
    t.bundleIdentifier = id;
    if (installed) t.bundleURL = sim::Desktop::bundleURL(*installed);
    t.processIdentifier = pid;
    t.name = installed ? installed->name : id;
    return t;
  }
  // Starts a run; the loop runs until it finishes or `seconds` of virtual time have passed.
  std::optional<DockGestureOutcome> run(std::optional<std::string> action, DockAppTarget t, double seconds = 30) {
    // Shared with the task, because a run that outlasts the time limit is still suspended when
    // this function returns and may write its outcome afterwards. For the same reason the
    // coroutine lambda captures nothing and takes all it needs as parameters, which are copied
    // into its frame.
    auto result = std::make_shared<std::optional<DockGestureOutcome>>();
    auto body = [](std::shared_ptr<DockGestureExecutor> e, std::optional<ActionID> a, DockAppTarget t,
                   std::shared_ptr<std::optional<DockGestureOutcome>> out) -> platform::Task<void> {
      *out = co_await e->run(a, t);
    };
    std::optional<ActionID> id;
    if (action) id = ActionID(*action);
    tasks.push_back(platform::spawn(loop, body(executor, id, std::move(t), result)));
    // Steps of 0.1 s, so 30 seconds are at most 300 steps, and the loop ends as soon as there is
    // an outcome. An empty return value means that the run was still going at the limit.
    for (int i = 0; i < seconds * 10 && !*result; ++i) advance(0.1);
    return *result;
  }

  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  bool enabled{true};
  std::shared_ptr<RecordingApplier> applier{std::make_shared<RecordingApplier>()};
  std::shared_ptr<LiveDockGestureFeedbackPresenter> presenter;
  std::shared_ptr<DockGestureExecutor> executor;
  // Declared last and so destroyed first, while the executor, the presenter and the applier still
  // exist.
  std::vector<platform::TaskHandle> tasks;
};

constexpr const char* kLeftHalf = "layout.place.preset.leftHalf";

TEST_F(DockExecutorTest, APinnedApplicationIsLaunchedWaitedForActivatedAndActedOn) {
  auto s = spec("com.example.editor", {window("Notes")});
  // The launch takes 1.5 s, so the executor cannot find a window at once and has to wait for it.
  s.launchDelay = platform::seconds(1.5);
  desktop.installApplication(s);
  auto outcome = run(kLeftHalf, target("com.example.editor", std::nullopt));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, Kind::applied);
  ASSERT_EQ(applier->applied.size(), 1u);
  EXPECT_EQ(applier->applied[0].first, kLeftHalf);
  ASSERT_TRUE(applier->applied[0].second);
  EXPECT_EQ(titleOf(applier->applied[0].second), "Notes");
  const sim::Application* app = desktop.runningApplication("com.example.editor");
  ASSERT_TRUE(app);
  EXPECT_EQ(desktop.frontmostPid(), app->pid);
  EXPECT_FALSE(executor->isWaiting());
}

TEST_F(DockExecutorTest, AnApplicationThatShowsNoWindowInTimeEndsWithNoWindow) {
  desktop.installApplication(spec("com.example.daemonish"));
  const auto started = loop.clock().uptime();
  auto outcome = run(kLeftHalf, target("com.example.daemonish", std::nullopt));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, Kind::noWindow);
  const double waited = platform::toSeconds(loop.clock().uptime() - started);
  EXPECT_GE(waited, 10.0) << "a launched application gets 10 s";
  // The upper limit leaves room for the 0.1 s steps, in which the outcome may be noticed a little
  // late.
  EXPECT_LT(waited, 10.5);
  EXPECT_TRUE(applier->applied.empty());
}

TEST_F(DockExecutorTest, ANewRunOvertakesAWaitingOne) {
  desktop.installApplication(spec("com.example.slow"));
  desktop.installApplication(spec("com.example.editor", {window("Notes")}));
  auto first = std::make_shared<std::optional<DockGestureOutcome>>();
  auto body = [](std::shared_ptr<DockGestureExecutor> e, DockAppTarget t,
                 std::shared_ptr<std::optional<DockGestureOutcome>> out) -> platform::Task<void> {
    *out = co_await e->run(ActionID(kLeftHalf), t);
  };
  // Spawned directly because the run helper would advance the clock until this run ended. The slow
  // application has no windows, so after one second the run is well inside its wait.
  tasks.push_back(platform::spawn(loop, body(executor, target("com.example.slow", std::nullopt), first)));
  advance(1);
  EXPECT_TRUE(executor->isWaiting());
  auto second = run(kLeftHalf, target("com.example.editor", std::nullopt));
  // Gives the overtaken task time to wake up and store its cancelled outcome.
  advance(0.2);
  ASSERT_TRUE(*first);
  EXPECT_EQ((*first)->kind, Kind::cancelled);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->kind, Kind::applied);
  ASSERT_EQ(applier->applied.size(), 1u) << "the overtaken run applies nothing";

  // By now nothing is pending; cancelling must still be accepted and leave the executor idle.
  executor->cancelPendingRun();
  EXPECT_FALSE(executor->isWaiting());
}

TEST_F(DockExecutorTest, OutcomesThatNeedNoWait) {
  desktop.installApplication(spec("com.example.notes"));
  auto agent = spec("com.example.menuextra");
  // One bundle gives its flag as the string YES and the other as a boolean, and both forms have to
  // be recognised.
  agent.info["LSUIElement"] = std::string("YES");
  desktop.installApplication(agent);
  auto background = spec("com.example.agent");
  background.info["LSBackgroundOnly"] = true;
  desktop.installApplication(background);
  auto accessory = spec("com.example.accessory", {window("Palette")});
  accessory.policy = sim::ActivationPolicy::accessory;
  const pid_t accessoryPID = desktop.launchApplication(accessory);
  const pid_t emptyPID = desktop.launchApplication(spec("com.example.empty"));
  loop.runUntilIdle();

  // Has no bundle identifier, no URL and no pid, so there is nothing to launch or look up.
  DockAppTarget titleOnly;
  titleOnly.name = "Somewhere";
  struct Case {
    const char* name;
    std::optional<std::string> action;
    DockAppTarget target;
    Kind kind;
  };
  // The order matters at the end: the hide case must stay last, because the checks after the loop
  // look at what the last case left in the applier.
  const std::vector<Case> cases{
      {"no action", std::nullopt, target("com.example.notes", std::nullopt), Kind::disabled},
      {"a process that quit", kLeftHalf, target("com.example.notes", 9999), Kind::notRunning},
      {"known only by name", kLeftHalf, titleOnly, Kind::notResolvable},
      {"quit never launches", "core.quick.quitApp", target("com.example.notes", std::nullopt), Kind::notRunning},
      {"a menu-bar bundle", kLeftHalf, target("com.example.menuextra", std::nullopt), Kind::agentApp},
      {"a background-only bundle", kLeftHalf, target("com.example.agent", std::nullopt), Kind::agentApp},
      {"a running accessory", kLeftHalf, target("com.example.accessory", accessoryPID), Kind::agentApp},
      {"minimize without windows", "core.window.minimize", target("com.example.empty", emptyPID), Kind::noWindow},
      {"hide without windows", "core.quick.hide", target("com.example.empty", emptyPID), Kind::applied},
  };
  for (const auto& c : cases) {
    applier->applied.clear();
    // One second is shorter than both the launch wait and the reopen wait, so a case that wrongly
    // starts to wait gives no outcome and fails the assertion.
    auto outcome = run(c.action, c.target, 1);
    ASSERT_TRUE(outcome) << c.name;
    EXPECT_EQ(outcome->kind, c.kind) << c.name << ": " << outcome->description();
  }
  ASSERT_EQ(applier->applied.size(), 1u);
  // Hiding concerns the whole application, so it is applied without any window and receives the
  // application's own element, whereas minimize ends with noWindow.
  EXPECT_TRUE(applier->applied[0].second->isAccessibilityBacked()) << "the application element";
  EXPECT_FALSE(desktop.runningApplication("com.example.notes")) << "nothing was launched";
  enabled = false;
  EXPECT_EQ(run(kLeftHalf, target("com.example.empty", emptyPID), 1)->kind, Kind::disabled);
}

TEST_F(DockExecutorTest, AHiddenApplicationIsUnhiddenBeforeItsWindowIsActedOn) {
  const pid_t pid = desktop.launchApplication(spec("com.example.editor", {window("Notes")}));
  loop.runUntilIdle();
  // The application is running and has a window, so the hidden state is the only thing the run
  // must undo before it can act.
  desktop.setApplicationHidden(pid, true);
  auto outcome = run(kLeftHalf, target("com.example.editor", pid), 5);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, Kind::applied);
  EXPECT_FALSE(desktop.application(pid)->hidden);
  EXPECT_EQ(desktop.frontmostPid(), pid);
}

TEST_F(DockExecutorTest, ARunningApplicationWithoutWindowsIsReopenedAndWaitedForUpToThreeSeconds) {
  const pid_t pid = desktop.launchApplication(spec("com.example.empty"));
  loop.runUntilIdle();
  // The gesture's bubble is up, as the service begins it before the run.
  presenter->begin(platform::Rect{700, 860, 48, 48}, DockGestureBubblePlacement{});
  // The state ignores the launching mark when no session is open, so without this begin the last
  // check of the test could not hold.
  ASSERT_TRUE(presenter->state().isOpen);
  const auto started = loop.clock().uptime();
  auto outcome = run(kLeftHalf, target("com.example.empty", pid), 10);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, Kind::noWindow);
  const double waited = platform::toSeconds(loop.clock().uptime() - started);
  // A reopened application gets about 3 s, compared with 10 s for one that had to be launched.
  EXPECT_GE(waited, 3.0);
  EXPECT_LT(waited, 3.5);
  EXPECT_TRUE(presenter->state().isLaunching) << "the bubble shows the wait for the reopened application";
}

}  // namespace
}  // namespace quillmere
