// The workspace apply engine on the simulated desktop: restores of running applications, launches,
// the policy for other applications, cancellation and refusals, and what finish records and announces.
#include "kit/workspaces/WorkspaceApplyEngine.h"

#include <gtest/gtest.h>

#include "WorkspaceTestSupport.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/workspaces/ApplyRun.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlScriptAsset.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sim/SimScriptTask.h"
#include "platform/ui/Node.h"  // the cache's icons are views
#include "tests/kit/execution/ExecutionFixture.h"

namespace quillmere {
namespace {

using platform::Rect;
using Reason = WorkspaceApplyOutcome::Reason;
using Kind = Reason::Kind;
using Status = WorkspaceApplyReport::Status;

// The frames expected for the fractions (0, 0, 0.5, 1) and (0.5, 0, 0.5, 1). The area they divide
// is 1440 wide and 812 high and starts at y 24, so half the width is 720 and the right half begins
// at x 720.
constexpr Rect kLeft{0, 24, 720, 812};
constexpr Rect kRight{720, 24, 720, 812};

// Runs the real engine against the simulated desktop and keeps what it reports: analytics events
// in `events`, finish notifications in `notices`, and the number of runs begun in `started`. A
// test opens windows with `app()`, builds slots and a request, calls `apply()` and then compares
// the report, the frames and the session.
class ApplyEngineTest : public testing::ExecutionTest {
 public:  // the shared checks below drive the fixtures of both flavours
  ApplyEngineTest() {
    finished = sim.record().notifications->addObserver(WorkspaceApplyReport::didFinishNotification,
                                                        [this](const platform::Notification& n) { notices.push_back(n); });
  }
  // The spaces service is static and would outlast this fixture, so it is cleared for the next
  // test.
  ~ApplyEngineTest() override { WorkspaceSpaces::setService(nullptr); }

  // The live dependencies with only the session, the analytics and the start callback replaced.
  // Each call returns a new copy, which a test can change before building an engine of its own.
  WorkspaceApplyEngine::Dependencies dependencies() {
    auto d = WorkspaceApplyEngine::liveDependencies();
    d.session = &session;
    d.productAnalytics = &analytics;
    d.progressDidStart = [this](WorkspaceApplyProgress& p) {
      ++started;
      // Cancelling from inside the start callback stops the run before it has read any window, a
      // moment that a test could not hit from outside.
      if (cancelAtStart) p.cancel();
    };
    return d;
  }
  // Built at first use and then kept, so several applies in one test go through the same engine.
  // `engine_` is declared after `session` and `analytics`, so it is destroyed before the objects
  // it points to.
  WorkspaceApplyEngine& engine() {
    if (!engine_) engine_ = std::make_unique<WorkspaceApplyEngine>(dependencies());
    return *engine_;
  }

  static WorkspaceSlot slot(std::string bundle, std::string title, NormalizedRect fraction,
                            std::optional<std::string> name = std::nullopt) {
    WorkspaceSlot s = workspace_test::slot(std::move(bundle), std::move(title), std::move(name));
    s.frameFraction = fraction;
    return s;
  }
  // The id, the name "Desk" and the recording of analytics are fixed here, and the tests compare
  // against them. Without `recordsAnalytics` set, `outcomes()` could not be relied on to show the
  // run.
  WorkspaceApplyRequest request(std::vector<WorkspaceSlot> slots, TriggerSource source = TriggerSource::menuBar) {
    WorkspaceApplyRequest r;
    r.workspaceID = "workspace.place.W";
    r.workspaceName = "Desk";
    r.content = workspace_test::content(std::move(slots));
    r.source = source;
    r.recordsAnalytics = true;
    return r;
  }
  // Runs one apply to its end and checks that both the engine and the session are idle again, so
  // every test using it covers that rule too.
  WorkspaceApplyEngine::Result apply(WorkspaceApplyRequest r, platform::Duration limit = platform::seconds(90)) {
    auto result = run(engine().apply(std::move(r)), limit);
    // It throws because the function returns a value, and the fatal assertions of GoogleTest work
    // only in functions returning void.
    if (!result) throw std::runtime_error("the apply did not finish");
    EXPECT_FALSE(engine().active()) << "back to idle";
    EXPECT_FALSE(session.isApplying().peek());
    return *result;
  }
  // Launches an application with the given windows. The loop runs until the launch has settled,
  // and the window cache is dropped so that the engine cannot read a list from before the launch.
  pid_t app(std::string bundle, std::vector<std::pair<std::string, Rect>> windows, std::string name = {}) {
    sim::AppSpec spec;
    spec.bundleIdentifier = std::move(bundle);
    spec.name = std::move(name);
    for (auto& [title, frame] : windows) spec.windows.push_back(ExecutionTest::spec(title, frame));
    pid_t pid = desktop.launchApplication(std::move(spec));
    loop.runUntilIdle();
    WindowUtil::invalidateCache();
    return pid;
  }
  Rect frameOf(pid_t pid, std::size_t index = 0) const { return desktop.windowsOf(pid).at(index)->frame; }
  // Lists the outcome words of the recorded events in order and skips events that have none. A
  // refusal gets its reason added: "refused" with the reason "workspace_busy" gives
  // "refused:workspace_busy".
  std::vector<std::string> outcomes() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (auto it = e.properties.find("outcome"); it != e.properties.end() && it->second.string()) {
        std::string word = *it->second.string();
        if (auto r = e.properties.find("refusal_reason"); r != e.properties.end() && r->second.string())
          word += ":" + *r->second.string();
        out.push_back(word);
      }
    }
    return out;
  }
  static std::vector<Status> statuses(const WorkspaceApplyReport& report) {
    std::vector<Status> out;
    for (const auto& s : report.slots) out.push_back(s.status);
    return out;
  }

  WorkspaceSession session;
  std::vector<AnalyticsEvent> events;
  // Keeps the events in memory instead of sending them. `events` must stay declared before
  // `analytics`, because the callback handed over here writes into it.
  ProductAnalytics::Dependencies recording() {
    ProductAnalytics::Dependencies d;
    d.sendEvent = [this](const AnalyticsEvent& e) { events.push_back(e); };
    d.configurations = [] { return std::vector<AnalyticsConfiguration>{}; };
    d.isEnabled = [] { return true; };
    return d;
  }
  ProductAnalytics analytics{recording()};
  std::unique_ptr<WorkspaceApplyEngine> engine_;
  // Holds the observation of the finish notification that the constructor began.
  platform::ObserverToken finished;
  std::vector<platform::Notification> notices;
  int started{0};
  bool cancelAtStart{false};
};

TEST_F(ApplyEngineTest, RestoresRunningApplicationsAndRecordsTheRestore) {
  const pid_t mail = app("com.example.mail", {{"Inbox", Rect(300, 300, 400, 300)}}, "Mail");
  const pid_t notes = app("com.example.notes", {{"Notes", Rect(100, 500, 300, 200)}}, "Notes");
  auto r = request({slot("com.example.mail", "Inbox", NormalizedRect(0, 0, 0.5, 1), "Mail"),
                    slot("com.example.notes", "Notes", NormalizedRect(0.5, 0, 0.5, 1), "Notes")});
  const auto result = apply(r);
  EXPECT_EQ(statuses(result.report), (std::vector<Status>{Status::placed, Status::placed}));
  EXPECT_EQ(frameOf(mail), kLeft);
  EXPECT_EQ(frameOf(notes), kRight);
  EXPECT_EQ(result.report.workspaceName, "Desk");
  EXPECT_EQ(result.feedback, WorkspaceApplyFeedbackSurface::none());
  // Raising goes from the last slot to the first, which leaves the first slot's application in
  // front.
  EXPECT_EQ(desktop.frontmostPid(), mail) << "the first slot's window is raised last";

  EXPECT_EQ(session.currentWorkspaceID().peek(), "workspace.place.W");
  ASSERT_EQ(session.recentRestores().peek().size(), 1u);
  EXPECT_EQ(session.recentRestores().peek()[0].pids, (std::set<pid_t>{mail, notes}));
  ASSERT_TRUE(session.lastUndoable().peek());
  // One batch holds both windows, so a single undo covers the whole restore.
  EXPECT_EQ(session.lastUndoable().peek()->restoreBatch()->windows.size(), 2u);
  EXPECT_EQ(session.lastReports().peek().at("workspace.place.W"), result.report);
  EXPECT_EQ(outcomes(), (std::vector<std::string>{"success"}));

  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(*notices[0].info<std::string>("source"), "menuBar");
  EXPECT_EQ(*notices[0].info<std::string>("feedbackSurface"), "none");
  EXPECT_EQ(*notices[0].info<WorkspaceApplyReport>("report"), result.report);
  EXPECT_EQ(*notices[0].info<WorkspaceApplyOutcome>("outcome"), result.report.outcome());

  // Everything in place already: placed again, nothing to undo this time.
  session.setLastUndoable(std::nullopt);
  apply(r);
  // The undo was cleared before this second run, so a value here could only have come from a run
  // that moved nothing.
  EXPECT_FALSE(session.lastUndoable().peek());
}

// A slot saved without a name shows its application under the name its bundle declares, looked up
// through the shared metadata cache.
TEST_F(ApplyEngineTest, ProgressNamesAnUnnamedSlotByItsBundle) {
  sim::AppSpec viewer;
  viewer.bundleIdentifier = "com.example.viewer";
  viewer.name = "viewer";
  viewer.displayName = "Viewer Pro";
  // Long enough for the test to look at the progress after 1 s, while the run is still waiting for
  // the launch.
  viewer.launchDelay = platform::seconds(3);
  desktop.installApplication(viewer);
  // The cache is shared by the whole process. An entry left by an earlier test could supply the
  // name, so it is emptied first, and again at the end for the tests that follow.
  AppMetadataCache::shared().removeAll();
  WorkspaceApplyProgress* shown = nullptr;
  auto d = dependencies();
  // This replaces the fixture's callback to get hold of the progress object, so the test needs its
  // own engine. The pointer is read only while the run is still going.
  d.progressDidStart = [&shown](WorkspaceApplyProgress& p) { shown = &p; };
  WorkspaceApplyEngine named(std::move(d));
  auto r = request({slot("com.example.viewer", "Photo", NormalizedRect(0, 0, 1, 1))});
  r.content.launchMissingApps = true;
  platform::Promise<WorkspaceApplyEngine::Result> promise;
  auto done = promise.future();
  platform::spawn(loop, named.apply(r), promise);
  loop.advance(platform::seconds(1));  // waiting for the launch
  ASSERT_TRUE(shown);
  // The shown name is "Viewer Pro", the display name, and not the plain name "viewer".
  EXPECT_EQ(shown->applications.peek(),
            (std::vector<WorkspaceApplyProgress::Application>{{"com.example.viewer", "Viewer Pro"}}));
  // The application opens no window, so the slot cannot be placed; the run still has to end by
  // itself. The local engine must also stay alive until then.
  loop.advanceUntil([&] { return done.ready(); }, platform::seconds(30));
  EXPECT_TRUE(done.ready());
  AppMetadataCache::shared().removeAll();
}

TEST_F(ApplyEngineTest, EmptyAndUnmatchedScopes) {
  auto empty = apply(request({}));
  EXPECT_TRUE(empty.report.isEmptyWorkspace);
  EXPECT_TRUE(empty.report.slots.empty());
  // An empty workspace does not become the one in use, although its report is stored.
  EXPECT_FALSE(session.currentWorkspaceID().peek());
  EXPECT_TRUE(session.lastReports().peek().count("workspace.place.W"));

  auto r = request({slot("com.example.mail", "Inbox", NormalizedRect(0, 0, 1, 1))});
  // A random id matches no slot, so the scope is empty while the workspace itself is not.
  r.slotIDs = std::set<UUID>{UUID::random()};
  auto unmatched = apply(r);
  EXPECT_FALSE(unmatched.report.isEmptyWorkspace) << "a partial apply is never an empty workspace";
  // Both runs announced their progress, although neither had a slot to work on.
  EXPECT_EQ(started, 2);
}

TEST_F(ApplyEngineTest, CancelledBeforeTheFirstReadFailsEverySlotAsCancelled) {
  app("com.example.mail", {{"Inbox", Rect(300, 300, 400, 300)}});
  cancelAtStart = true;
  const auto result = apply(request({slot("com.example.mail", "Inbox", NormalizedRect(0, 0, 1, 1)),
                                     slot("com.example.notes", "Notes", NormalizedRect(0, 0, 1, 1))}));
  EXPECT_TRUE(result.report.wasCancelled);
  ASSERT_EQ(result.report.slots.size(), 2u);
  // Both slots get the same reason, although only the first one's application is running: the
  // cancellation comes before any look at the applications.
  for (const auto& s : result.report.slots) EXPECT_EQ(s.reason, Reason(Kind::cancelled));
  EXPECT_TRUE(logged("[Workspace] Apply of 'Desk' cancelled: 0 placed, 2 not restored"));
  EXPECT_EQ(outcomes(), (std::vector<std::string>{"cancelled"}));
  EXPECT_FALSE(session.currentWorkspaceID().peek());
}

// A restore the user starts stops an automatic one that is waiting for a launch: the automatic run ends
// cancelled at its next check, well inside the two seconds the wait allows, and the engine is idle again.
TEST_F(ApplyEngineTest, AnExplicitRestoreCancelsAnAutomaticOneFirst) {
  sim::AppSpec slow;
  slow.bundleIdentifier = "com.example.slow";
  slow.name = "Slow";
  // The launch takes 5 s, so the run is still waiting when the test steps in after 1 s.
  slow.launchDelay = platform::seconds(5);
  slow.windows.push_back(ExecutionTest::spec("Doc", Rect(50, 50, 300, 300)));
  desktop.installApplication(slow);
  app("com.example.mail", {{"Inbox", Rect(300, 300, 400, 300)}});
  // The source makes the run automatic. With the default menu bar source it would be an explicit
  // restore, which `yieldAutomaticApply` is not meant to stop.
  auto r = request({slot("com.example.mail", "Inbox", NormalizedRect(0, 0, 0.5, 1)),
                    slot("com.example.slow", "Doc", NormalizedRect(0.5, 0, 0.5, 1), "Slow")},
                   TriggerSource::displayTopologyChange);
  r.content.launchMissingApps = true;

  platform::Promise<WorkspaceApplyEngine::Result> promise;
  auto automatic = promise.future();
  platform::spawn(loop, engine().apply(r), promise);
  loop.advance(platform::seconds(1));
  ASSERT_TRUE(engine().active());
  EXPECT_TRUE(session.isApplying().peek());

  const platform::Duration asked = loop.uptime();
  // The task ends only once the automatic run has finished, so the checks below can read the
  // result without advancing the loop further.
  ASSERT_TRUE(run(yieldAutomaticApply(engine().automaticApplyProbe()), platform::seconds(5)));
  EXPECT_LT(loop.uptime() - asked, platform::seconds(1));
  ASSERT_TRUE(automatic.ready());
  const auto result = automatic.get();
  EXPECT_TRUE(result.report.wasCancelled);
  // Cancelling does not take back finished work: the Mail window stays placed, and only the slot
  // still waiting for its launch fails.
  EXPECT_EQ(statuses(result.report), (std::vector<Status>{Status::placed, Status::failed}));
  EXPECT_EQ(result.report.slots[1].reason, Reason(Kind::cancelled));
  EXPECT_FALSE(engine().active());
  EXPECT_FALSE(session.isApplying().peek());
  EXPECT_EQ(outcomes(), (std::vector<std::string>{"cancelled"}));

  // Nothing automatic is running: the wait returns at once and cancels nothing.
  ASSERT_TRUE(run(yieldAutomaticApply(engine().automaticApplyProbe())));
}

// Each row gives one way a launch can end. A launch of 2 s is within the limit and one of 8 s is
// beyond the 6 s allowed. An application that is up after 1 s without a window gets a reason of
// its own.
TEST_F(ApplyEngineTest, LaunchesMissingApplicationsAndWaitsWithinTheirLimits) {
  struct Case {
    const char* name;
    bool installed;
    platform::Duration delay;
    bool opensWindow;
    std::optional<Kind> reason;  // none: placed
  };
  const Case cases[] = {
      {"launched in 2 s", true, platform::seconds(2), true, std::nullopt},
      {"not installed", false, {}, true, Kind::appNotInstalled},
      {"never finishes in 6 s", true, platform::seconds(8), true, Kind::launchTimedOut},
      {"no window", true, platform::seconds(1), false, Kind::noWindowAfterLaunch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index of the row, taken from its address, so the loop has to use a reference. It gives
    // every case its own bundle, and no case finds an application started by an earlier one.
    const std::string number = std::to_string(&c - cases);
    const std::string bundle = "com.example." + number;
    const std::string name = "App " + number;
    if (c.installed) {
      sim::AppSpec spec;
      spec.bundleIdentifier = bundle;
      spec.name = name;
      spec.launchDelay = c.delay;
      if (c.opensWindow) spec.windows.push_back(ExecutionTest::spec("Doc", Rect(50, 50, 300, 300)));
      desktop.installApplication(spec);
    }
    auto r = request({slot(bundle, "Doc", NormalizedRect(0, 0, 0.5, 1), name)});
    r.content.launchMissingApps = true;
    const auto result = apply(r);
    ASSERT_EQ(result.report.slots.size(), 1u);
    if (c.reason) {
      EXPECT_EQ(result.report.slots[0].reason, Reason(*c.reason));
    } else {
      EXPECT_EQ(result.report.slots[0].status, Status::placed);
      EXPECT_EQ(frameOf(desktop.runningApplication(bundle)->pid), kLeft);
    }
    // The list names what the run launched, not what it placed: the late application and the one
    // without a window are in it too. Only the one that is not installed is missing.
    EXPECT_EQ(result.report.launchedAppNames, c.installed ? std::vector<std::string>{name} : std::vector<std::string>{});
  }
}

// Applications that started just before the run: 30 s for a first window, 10 s for the rest; each wait
// ends as soon as the windows are there.
TEST_F(ApplyEngineTest, JustLaunchedApplicationsAreGivenTimeForTheirWindows) {
  // The limits are on the length of the whole run in virtual time. The lower one shows that the
  // run did wait, the upper one that it stopped within a second of the window opening or the limit
  // passing.
  struct Case {
    const char* name;
    int windowsAtStart;
    std::optional<double> secondWindowAfter;  // none: never opens
    double lastsAtLeast, lastsAtMost;         // seconds of the whole run
    std::vector<Status> statuses;
  };
  // With no window at the start, one opening after 20 s ends the wait at 20 s, and none at all
  // ends it at 30 s. With one window already open, the second ends it after 4 s, or the limit
  // after 10 s.
  const Case cases[] = {
      {"first window after 20 s", 0, 20.0, 20.0, 21.0, {Status::placed}},
      {"first window never", 0, std::nullopt, 30.0, 31.0, {Status::failed}},
      {"second window after 4 s", 1, 4.0, 4.0, 5.0, {Status::placed, Status::placed}},
      {"second window never", 1, std::nullopt, 10.0, 11.0, {Status::placed, Status::failed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bundle = "com.example.fresh" + std::to_string(&c - cases);
    std::vector<std::pair<std::string, Rect>> windows;
    if (c.windowsAtStart > 0) windows.push_back({"One", Rect(300, 300, 400, 300)});
    const pid_t pid = app(bundle, windows);
    // With a window open at the start there are two slots, "One" for that window and "Two" for the
    // later one. Without it the only slot is "Two", the window that the timer opens.
    std::vector<WorkspaceSlot> slots{slot(bundle, c.windowsAtStart > 0 ? "One" : "Two", NormalizedRect(0, 0, 0.5, 1))};
    if (c.windowsAtStart > 0) slots.push_back(slot(bundle, "Two", NormalizedRect(0.5, 0, 0.5, 1)));
    // Declared outside the condition so that the handle lives through the whole apply, during
    // which the timer has to fire.
    platform::TimerHandle opening;
    if (c.secondWindowAfter) {
      opening = loop.after(platform::seconds(*c.secondWindowAfter), [this, pid] {
        desktop.openWindow(pid, ExecutionTest::spec("Two", Rect(200, 200, 300, 300)));
      });
    }
    auto r = request(std::move(slots));
    // Asks for the waits under test; the application is already running, so no launch by the
    // engine is involved.
    r.waitsForAppWindows = true;
    const platform::Duration started = loop.uptime();
    const auto result = apply(r);
    const double lasted = std::chrono::duration<double>(loop.uptime() - started).count();
    EXPECT_GE(lasted, c.lastsAtLeast);
    EXPECT_LE(lasted, c.lastsAtMost);
    EXPECT_EQ(statuses(result.report), c.statuses);
    EXPECT_TRUE(result.report.launchedAppNames.empty()) << "nothing was launched by the run";
    desktop.quitApplication(pid);
    loop.runUntilIdle();
  }
}

// A window is brought back from wherever it was: a hidden application, the Dock, native full screen; a
// full-screen slot puts its window into full screen after the frame is written.
TEST_F(ApplyEngineTest, HiddenMinimisedAndFullScreenWindowsAreRestored) {
  struct Case {
    const char* name;
    bool hidden, minimized, fullScreen;
    std::optional<bool> slotFullScreen;
    bool endsFullScreen;
    Status status;  // the planner's unhide and un-minimise notes stay with the slot
  };
  const Case cases[] = {
      {"hidden application", true, false, false, std::nullopt, false, Status::placedWithNote},
      {"minimised window", false, true, false, std::nullopt, false, Status::placedWithNote},
      {"full-screen window", false, false, true, false, false, Status::placed},
      {"full-screen slot", false, false, false, true, true, Status::placed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = app("com.example.mail", {{"Inbox", Rect(300, 300, 400, 300)}});
    const std::uint32_t number = desktop.windowsOf(pid).front()->number;
    if (c.hidden) desktop.setApplicationHidden(pid, true);
    if (c.minimized) desktop.minimizeWindow(number);
    if (c.fullScreen) desktop.setFullScreen(number, true);
    // Lets the change of state finish before the run. The cache is then dropped so that the engine
    // sees the hidden, minimised or full-screen window as it is now.
    loop.advance(platform::seconds(2));
    WindowUtil::invalidateCache();

    auto s = slot("com.example.mail", "Inbox", NormalizedRect(0, 0, 0.5, 1));
    // Full screen is set only in the last two rows: false takes a full-screen window out of it,
    // true puts a normal window into it. The others leave the slot's value empty.
    s.isFullScreen = c.slotFullScreen;
    const auto result = apply(request({s}));
    loop.advance(platform::seconds(2));  // a full-screen transition ends
    EXPECT_EQ(statuses(result.report), (std::vector<Status>{c.status}));
    // A note is not a failure: `placedWithNote` comes without a reason.
    EXPECT_FALSE(result.report.slots.at(0).reason);
    const sim::AppWindow& window = *desktop.windowsOf(pid).front();
    EXPECT_FALSE(desktop.application(pid)->hidden);
    EXPECT_FALSE(window.minimized);
    EXPECT_EQ(window.fullScreen, c.endsFullScreen);
    // A window in full screen does not keep the slot's frame, so the frame is compared only for
    // the others.
    if (!c.endsFullScreen) {
      EXPECT_EQ(window.frame, kLeft);
    }
    ASSERT_TRUE(session.lastUndoable().peek()) << "the restore can be undone";
    desktop.quitApplication(pid);
    loop.runUntilIdle();
  }
}

// The rows cover what happens to the application outside the workspace. Hiding and minimising need
// no consent. Quitting from the menu bar goes ahead without a handler, while from a URL or a
// display change it needs a handler that answers yes. A missing handler counts as no.
TEST_F(ApplyEngineTest, OtherApplicationsFollowThePolicy) {
  struct Case {
    WorkspaceNonMemberPolicy policy;
    TriggerSource source;
    bool hasHandler;
    bool answer;
    bool otherHidden, otherMinimized, otherQuit, declined;
  };
  using P = WorkspaceNonMemberPolicy;
  const Case cases[] = {
      {P::hide, TriggerSource::menuBar, false, false, true, false, false, false},
      {P::minimize, TriggerSource::menuBar, false, false, false, true, false, false},
      {P::quit, TriggerSource::menuBar, false, false, false, false, true, false},  // asks nobody
      {P::quit, TriggerSource::externalURL, true, true, false, false, true, false},
      {P::quit, TriggerSource::displayTopologyChange, true, false, false, false, false, true},
      {P::quit, TriggerSource::externalURL, false, false, false, false, false, true},  // no handler: no
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    const pid_t mail = app("com.example.mail", {{"Inbox", Rect(300, 300, 400, 300)}});
    const pid_t other = app("com.example.other", {{"Other", Rect(10, 400, 300, 200)}}, "Other");
    const pid_t finder = app("com.apple.finder", {{"Home", Rect(20, 420, 300, 200)}});
    std::vector<WorkspaceQuitConfirmationRequest> asked;
    // The handler of the previous pass refers to that pass's `asked`, which no longer exists, so
    // it must be removed before anything can call it.
    session.quitConfirmationHandler = nullptr;
    if (c.hasHandler) {
      session.quitConfirmationHandler = [&asked, answer = c.answer](WorkspaceQuitConfirmationRequest q) {
        asked.push_back(q);
        // The answer is passed as a parameter because a coroutine copies its parameters into its
        // own frame. A capture would live in the temporary lambda, which is gone before the task
        // runs.
        return [](bool a) -> platform::Task<bool> { co_return a; }(answer);
      };
    }
    auto r = request({slot("com.example.mail", "Inbox", NormalizedRect(0, 0, 1, 1))}, c.source);
    r.content.nonMemberPolicy = c.policy;
    const auto result = apply(r);
    ASSERT_TRUE(result.report.nonMembers);
    // Only "Other" is listed: Mail belongs to the workspace and the Finder is left out. The name
    // is there even when the quit was declined.
    EXPECT_EQ(result.report.nonMembers->appNames, (std::vector<std::string>{"Other"}));
    EXPECT_EQ(result.report.nonMembers->wasDeclined, c.declined);
    EXPECT_EQ(desktop.application(other)->hidden, c.otherHidden);
    EXPECT_EQ(desktop.application(other)->terminated, c.otherQuit);
    if (!c.otherQuit) {
      EXPECT_EQ(desktop.windowsOf(other).front()->minimized, c.otherMinimized);
    }
    EXPECT_FALSE(desktop.application(finder)->hidden || desktop.application(finder)->terminated);
    EXPECT_FALSE(desktop.application(mail)->hidden);
    if (c.hasHandler) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].appNames, (std::vector<std::string>{"Other"}));
    }
    // The hidden application is part of the undo, so undoing the restore can show it again.
    if (c.otherHidden) {
      EXPECT_EQ(session.lastUndoable().peek()->restoreBatch()->hiddenAppPIDs, (std::vector<pid_t>{other}));
    }
    // All three use the same bundles in every pass, so they have to be gone before the next one
    // launches them again.
    for (pid_t pid : {mail, other, finder}) desktop.quitApplication(pid);
    loop.runUntilIdle();
  }
}

TEST_F(ApplyEngineTest, OnlySessionWideRefusalsStopTheRun) {
  const pid_t mail = app("com.example.mail", {{"Inbox", Rect(300, 300, 400, 300)}});
  const pid_t notes = app("com.example.notes", {{"Notes", Rect(100, 500, 300, 200)}});
  auto r = request({slot("com.example.mail", "Inbox", NormalizedRect(0, 0, 0.5, 1)),
                    slot("com.example.notes", "Notes", NormalizedRect(0.5, 0, 0.5, 1))});

  // One application refusing its writes fails its own slot; the next slot is still placed.
  desktop.setApplicationFaults(mail, sim::AppFaults{{}, true, -25200});
  auto one = apply(r);
  EXPECT_EQ(statuses(one.report), (std::vector<Status>{Status::failed, Status::placed}));
  // A failure within one application leaves the run's own write result at success, because that
  // result tells of refusals that stop the whole run.
  EXPECT_EQ(one.report.windowWriteResult, WindowWriteResult::success);
  EXPECT_EQ(frameOf(notes), kRight);

}

// The sandboxed flavour: the windows are written through the window helper script.
class SandboxedApplyEngineTest : public ApplyEngineTest {
 protected:
  // The base fixture is complete before this body runs, so `sim` and `loop` are usable here. The
  // helper script is written into the simulated scripts folder, which has to exist first; without
  // it the bridge has no script to run.
  SandboxedApplyEngineTest() : launcher(loop, desktop), scopedLauncher(launcher) {
    SystemEventsWindowBridge::reset();
    const auto folder = sim.files().applicationScriptsPath();
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(SystemEventsWindowBridge::writeScript(WindowControlScriptAsset::data(),
                                                      folder / SystemEventsWindowBridge::scriptFileName));
  }
  ~SandboxedApplyEngineTest() override { SystemEventsWindowBridge::reset(); }
  // Selects the script backend for as long as the fixture lives, so the inherited helpers run the
  // same engine through the other way of writing.
  ScopedWindowControlBackend systemEvents{WindowControlBackend::systemEvents};
  sim::SimScriptTaskLauncher launcher;
  // Declared after `launcher` and so destroyed before it, which ends the installation while the
  // launcher still exists.
  platform::ScopedScriptTaskLauncher scopedLauncher;
};

TEST_F(SandboxedApplyEngineTest, RestoresThroughTheHelperAndStopsWhenAutomationIsRefused) {
  const pid_t mail = app("com.example.mail", {{"Inbox", Rect(300, 300, 400, 300)}});
  const pid_t notes = app("com.example.notes", {{"Notes", Rect(100, 500, 300, 200)}});
  auto r = request({slot("com.example.mail", "Inbox", NormalizedRect(0, 0, 0.5, 1)),
                    slot("com.example.notes", "Notes", NormalizedRect(0.5, 0, 0.5, 1))});
  const auto placed = apply(r);
  EXPECT_EQ(statuses(placed.report), (std::vector<Status>{Status::placed, Status::placed}));
  EXPECT_EQ(frameOf(mail), kLeft);
  EXPECT_EQ(frameOf(notes), kRight);

  // Both windows are moved away from their slots again. Otherwise the second run would find them
  // in place, and the frames could not show whether it had written anything.
  desktop.setWindowFrame(desktop.windowsOf(mail).front()->number, Rect(300, 300, 400, 300));
  desktop.setWindowFrame(desktop.windowsOf(notes).front()->number, Rect(100, 500, 300, 200));
  launcher.settings().automationPermitted = false;
  // The bridge has just worked with permission; the reset keeps that state from carrying over into
  // the refused run.
  SystemEventsWindowBridge::reset();
  const auto refused = apply(r);
  EXPECT_EQ(refused.report.windowWriteResult, WindowWriteResult::automationNotPermitted);
  EXPECT_FALSE(refused.report.wasCancelled);
  // All slots carry the refusal, including the one after the slot where it was met, because the
  // run does not try them one by one.
  for (const auto& s : refused.report.slots) EXPECT_EQ(s.reason, Reason(Kind::automationNotPermitted));
  EXPECT_EQ(frameOf(notes), Rect(100, 500, 300, 200)) << "nothing is written after the refusal";
  EXPECT_FALSE(session.lastUndoable().peek() && session.lastReports().peek().empty());
}

// No window is ever sent an absurd frame: that slot ends not reached and the run goes on.
void expectAbsurdFrameFailsOnlyItsSlot(ApplyEngineTest& t) {
  const pid_t mail = t.app("com.example.mail", {{"Inbox", Rect(300, 300, 400, 300)}});
  const pid_t notes = t.app("com.example.notes", {{"Notes", Rect(100, 500, 300, 200)}});
  // The fraction 1e9 of a width of 1440 would be 1.44e12 points, far beyond any display. The
  // second slot is an ordinary right half and shows that the run continues.
  const auto result = t.apply(t.request({ApplyEngineTest::slot("com.example.mail", "Inbox", NormalizedRect(0, 0, 1e9, 1e9)),
                                         ApplyEngineTest::slot("com.example.notes", "Notes", NormalizedRect(0.5, 0, 0.5, 1))}));
  EXPECT_EQ(ApplyEngineTest::statuses(result.report), (std::vector<Status>{Status::failed, Status::placed}));
  EXPECT_EQ(result.report.slots[0].reason, Reason(Kind::frameNotReached));
  EXPECT_EQ(result.report.windowWriteResult, WindowWriteResult::success);
  // The window has kept its first frame, so nothing was written, not even a reduced size.
  EXPECT_EQ(t.frameOf(mail), Rect(300, 300, 400, 300));
  EXPECT_EQ(t.frameOf(notes), kRight);
}
TEST_F(ApplyEngineTest, AnAbsurdFrameFailsOnlyItsSlot) { expectAbsurdFrameFailsOnlyItsSlot(*this); }
TEST_F(SandboxedApplyEngineTest, AnAbsurdFrameFailsOnlyItsSlot) { expectAbsurdFrameFailsOnlyItsSlot(*this); }

// Two applies of one slot each should leave the session with one joint report and one joint undo,
// as if the two slots had been restored together.
TEST_F(ApplyEngineTest, PartialAppliesMergeTheirReportsAndUndo) {
  app("com.example.mail", {{"Inbox", Rect(300, 300, 400, 300)}});
  app("com.example.notes", {{"Notes", Rect(100, 500, 300, 200)}});
  auto r = request({slot("com.example.mail", "Inbox", NormalizedRect(0, 0, 0.5, 1)),
                    slot("com.example.notes", "Notes", NormalizedRect(0.5, 0, 0.5, 1))});
  // Both requests are copies of `r` and so share its workspace id and slot ids, which tie the two
  // partial reports to the same workspace.
  auto first = r;
  first.slotIDs = std::set<UUID>{r.content.slots[0].id};
  auto second = r;
  second.slotIDs = std::set<UUID>{r.content.slots[1].id};
  apply(first);
  apply(second);
  EXPECT_EQ(session.lastReports().peek().at("workspace.place.W").slots.size(), 2u);
  EXPECT_EQ(session.lastUndoable().peek()->restoreBatch()->windows.size(), 2u) << "one undo reverts both";
  EXPECT_FALSE(session.currentWorkspaceID().peek()) << "slot subsets never become the workspace in use";
}

// A run stopped by a refusal is recorded by its action outcome, without a reason: an Automation refusal
// touches nothing ("no_op"), a lost session fails the restore ("failed").
TEST_F(SandboxedApplyEngineTest, ARefusedRunIsRecordedByItsOutcomeWithoutAReason) {
  app("com.example.mail", {{"Inbox", Rect(300, 300, 400, 300)}});
  auto r = request({slot("com.example.mail", "Inbox", NormalizedRect(0, 0, 0.5, 1))});
  launcher.settings().automationPermitted = false;
  // Each permission change is followed by a reset, so each run finds the state for itself and does
  // not use an earlier answer.
  SystemEventsWindowBridge::reset();
  EXPECT_EQ(apply(r).report.windowWriteResult, WindowWriteResult::automationNotPermitted);
  launcher.settings().automationPermitted = true;
  // Automation is permitted again before the console is locked, so the second refusal can only
  // come from the lost session.
  launcher.settings().consoleLocked = true;
  SystemEventsWindowBridge::reset();
  EXPECT_EQ(apply(r).report.windowWriteResult, WindowWriteResult::sessionUnavailable);
  EXPECT_EQ(outcomes(), (std::vector<std::string>{"no_op", "failed"}));
}

// Refusals are recorded without running an apply, so an empty request is enough. The expected
// words follow the order of `allCases`; a case added or moved there changes this list.
TEST_F(ApplyEngineTest, RefusalsAreRecordedWithTheirWords) {
  WorkspaceApplyRequest r = request({});
  r.source = TriggerSource::keyboard;
  for (auto refusal : WorkspaceApplyRefusal::allCases) engine().recordRefusal(refusal, r);
  EXPECT_EQ(outcomes(), (std::vector<std::string>{"refused:feature_unavailable", "refused:execution_disabled",
                                                 "refused:accessibility_not_granted", "refused:workspace_busy",
                                                 "refused:workspace_not_found"}));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(*events[0].properties.at("feature_key").string(), "workspace_restore");
  WorkspaceApplyEngine::Dependencies silent = dependencies();
  // Without analytics a refusal is accepted silently. The count below stays at the five events of
  // the loop, so the second engine has added none.
  silent.productAnalytics = nullptr;
  WorkspaceApplyEngine(silent).recordRefusal(WorkspaceApplyRefusal::busy, r);
  EXPECT_EQ(events.size(), 5u);
}

TEST_F(ApplyEngineTest, StopReasonsFollowTheRefusal) {
  struct Case {
    WindowWriteResult refusal;
    Kind reason;
    bool cancelled;
  };
  // The first two rows count as a cancelled run: `success` here means a stop without any refused
  // write, and `superseded` is treated the same way. The two permission refusals keep reasons of
  // their own, and the last two rows share `frameNotReached`.
  const Case cases[] = {
      {WindowWriteResult::success, Kind::cancelled, true},
      {WindowWriteResult::superseded, Kind::cancelled, true},
      {WindowWriteResult::automationNotPermitted, Kind::automationNotPermitted, false},
      {WindowWriteResult::accessibilityNotPermitted, Kind::accessibilityNotPermitted, false},
      {WindowWriteResult::scriptMissing, Kind::frameNotReached, false},
      {WindowWriteResult::sessionUnavailable, Kind::frameNotReached, false},
  };
  for (const Case& c : cases) {
    auto r = request({slot("com.example.mail", "Inbox", NormalizedRect(0, 0, 1, 1))});
    // The run is built directly, without an engine, so that a refusal can be recorded and the
    // stopped report asked for without any window being written.
    auto run = std::make_shared<ApplyRun>(r, dependencies(), std::make_shared<WorkspaceApplyProgress>("Desk", true));
    run->recordRefusal(c.refusal);
    run->recordRefusal(WindowWriteResult::failed);  // never replaces the first, never latches itself
    // The slots passed in are the ones still unfinished; here that is the only slot, so the report
    // has just one entry.
    auto report = run->stoppedReport(run->slots);
    EXPECT_EQ(report.wasCancelled, c.cancelled);
    EXPECT_EQ(report.slots.at(0).reason, Reason(c.reason));
    EXPECT_EQ(run->writeRefusal, c.refusal);
  }
}

// A frame write's outcome as a slot's failure: a matched write never fails, whatever failure it carries.
TEST(WorkspaceFailureReason, FollowsTheClassificationThenTheFailure) {
  using C = FrameExecutor::Classification;
  using F = WindowFailureReason;
  struct Case {
    C classification;
    std::optional<F> failure;
    std::optional<Kind> reason;
  };
  // A partial or unchanged write takes the reason of its failure when there is one for it:
  // `fullScreen`, `notMovable`, `notResizable` and `sizeLimit` do. With no failure, or with
  // `accessibilityOff` or `severalInstances`, the slot falls back to `frameNotReached`.
  const Case cases[] = {
      {C::matched, std::nullopt, std::nullopt},       {C::matched, F::fullScreen, std::nullopt},
      {C::partial, std::nullopt, Kind::frameNotReached}, {C::unchanged, std::nullopt, Kind::frameNotReached},
      {C::partial, F::accessibilityOff, Kind::frameNotReached}, {C::partial, F::fullScreen, Kind::fullScreen},
      {C::unchanged, F::notMovable, Kind::windowNotMovable},   {C::partial, F::notResizable, Kind::windowNotResizable},
      {C::partial, F::sizeLimit, Kind::windowSizeLimit},       {C::partial, F::severalInstances, Kind::frameNotReached},
  };
  for (const Case& c : cases) {
    FrameExecutor::ApplyOutcome outcome;
    outcome.classification = c.classification;
    if (c.failure) outcome.failure = WindowFailure{*c.failure, "Mail"};
    const auto reason = workspaceFailureReason(outcome);
    EXPECT_EQ(reason.has_value(), c.reason.has_value()) << (&c - cases);
    // Presence is compared first without stopping the test, so the kinds are read only when both
    // sides have a value.
    if (reason && c.reason) {
      EXPECT_EQ(reason->kind(), *c.reason) << (&c - cases);
    }
  }
}

}  // namespace
}  // namespace quillmere
