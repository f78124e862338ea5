/*
 * Runs the launch waiter against a simulated desktop on a virtual clock, so waits of up to thirty
 * seconds finish without real delay and outcomes can be timed. A recorder stands behind the
 * callbacks: it answers the session, stop and enough-windows questions and keeps what the waiter
 * reports, in order. Most tests install or launch applications, run one wait to its end and then
 * read the recorder. The tests of cancellation and of the wall clock spawn the task themselves,
 * because they must act while it is paused. The last test checks the window rule on its own,
 * without a desktop.
 */
#include "kit/workspaces/WorkspaceLaunchWaiter.h"

#include <gtest/gtest.h>

#include <utility>

#include "WorkspaceIOFixture.h"

namespace quillmere {
namespace {

using platform::Rect;

// What a wait told its caller, in order, with the virtual time of each outcome.
struct Recorder {
  // Defaulted equality compares the time exactly too, so a test that expects a range of times has
  // to check that apart.
  struct Outcome {
    std::string bundleID;
    WorkspaceLaunchOutcome outcome;
    double at;
    friend bool operator==(const Outcome&, const Outcome&) = default;
  };
  std::vector<Outcome> outcomes;
  std::vector<std::string> launched;
  // One list per report, so its length also tells how many passes reported something pending.
  std::vector<std::vector<std::string>> waiting;
  std::vector<WindowWriteResult> refusals;
  int sessionChecks{0};
  std::vector<WindowWriteResult> sessionAnswers;  // consumed one per check; success once empty
  // Read afresh at each shouldStop call, so a callback may set it in the middle of a wait.
  bool stop{false};
  bool enoughWindows{false};
  // Must be set before the first outcome arrives, since recordOutcome reads the clock through it.
  const platform::VirtualMainLoop* loop{nullptr};
};

// The id is taken by value because a coroutine keeps its parameters in its own frame; a reference
// could dangle once the caller's string is gone.
platform::Task<void> recordOutcome(Recorder* r, std::string bundleID, WorkspaceLaunchOutcome outcome) {
  r->outcomes.push_back({std::move(bundleID), outcome, platform::toSeconds(r->loop->uptime())});
  co_return;
}
// Counts the check before answering, so refused checks are counted as well.
platform::Task<WindowWriteResult> answerSession(Recorder* r) {
  ++r->sessionChecks;
  if (r->sessionAnswers.empty()) co_return WindowWriteResult::success;
  WindowWriteResult answer = r->sessionAnswers.front();
  r->sessionAnswers.erase(r->sessionAnswers.begin());
  co_return answer;
}
platform::Task<bool> answerEnough(Recorder* r, std::string) { co_return r->enoughWindows; }

// The lambdas are not coroutines themselves; they pass the captured pointer on to named
// coroutines. A suspended task therefore holds its own copy of the pointer and does not depend on
// the lambda object. The recorder must still outlive the callbacks.
WorkspaceLaunchWaitCallbacks callbacksFor(Recorder& r, bool withEnoughWindows = false) {
  Recorder* rec = &r;
  WorkspaceLaunchWaitCallbacks c;
  // Left unset by default, so a wait can also be run without this callback.
  if (withEnoughWindows) c.hasEnoughWindows = [rec](std::string id) { return answerEnough(rec, std::move(id)); };
  c.checkSession = [rec] { return answerSession(rec); };
  c.shouldStop = [rec] { return rec->stop; };
  c.recordRefusal = [rec](WindowWriteResult result) { rec->refusals.push_back(result); };
  c.reportWaiting = [rec](const std::vector<std::string>& ids) { rec->waiting.push_back(ids); };
  c.recordLaunched = [rec](const std::string& id) { rec->launched.push_back(id); };
  c.finishApp = [rec](std::string id, WorkspaceLaunchOutcome outcome) { return recordOutcome(rec, std::move(id), outcome); };
  return c;
}

class WorkspaceLaunchWaiterTest : public WorkspaceIOTest {
 protected:
  // The loop belongs to the base class and is already built here.
  WorkspaceLaunchWaiterTest() { recorder.loop = &loop; }

  // Runs one wait to its end on the virtual clock.
  bool wait(std::vector<std::string> launching, std::vector<std::string> first = {}, std::vector<std::string> more = {},
            bool withEnoughWindows = false, platform::TaskHandle* handle = nullptr) {
    // Kept in the fixture rather than in a local, so the callbacks last as long as the test even
    // if the run reaches its limit. That limit is 120 virtual seconds, far above the longest wait
    // here of about 30.
    callbacks = callbacksFor(recorder, withEnoughWindows);
    return testing::runTask(loop, waiter.waitForApps(std::move(launching), std::move(first), std::move(more), launcher, callbacks),
                            platform::seconds(120), handle);
  }
  // Drops the times, for tests that care about which outcome came and in what order.
  std::vector<std::pair<std::string, WorkspaceLaunchOutcome>> outcomes() const {
    std::vector<std::pair<std::string, WorkspaceLaunchOutcome>> out;
    for (const auto& o : recorder.outcomes) out.emplace_back(o.bundleID, o.outcome);
    return out;
  }
  // Adds the comparison as 0 or 1; a second launch of the same bundle would show up as 2.
  int runningCopies(const std::string& bundleID) const {
    int n = 0;
    for (const sim::Application* app : desktop.runningApplications()) n += app->bundleIdentifier == bundleID;
    return n;
  }

  WorkspaceLaunchWaiter waiter;
  LiveWorkspaceAppLauncher launcher;
  Recorder recorder;
  WorkspaceLaunchWaitCallbacks callbacks;
};

using Outcome = WorkspaceLaunchOutcome;

TEST_F(WorkspaceLaunchWaiterTest, NothingToWaitForReturnsAtOnceWithoutCallbacks) {
  // The clock still at 0 shows that no pause was made, and no session check is spent on an empty
  // wait.
  ASSERT_TRUE(wait({}));
  EXPECT_EQ(now(), 0);
  EXPECT_EQ(recorder.sessionChecks, 0);
  EXPECT_TRUE(recorder.outcomes.empty());
  EXPECT_TRUE(recorder.waiting.empty());
}

TEST_F(WorkspaceLaunchWaiterTest, LaunchesEachApplicationOnceInTheBackgroundAndReportsItReadyWhenItsWindowShows) {
  install("com.example.mail", 1.5, {standardWindow("Inbox")});
  const auto front = desktop.frontmostPid();
  // The id is listed twice on purpose: it must lead to one launch, one running copy and one
  // outcome.
  ASSERT_TRUE(wait({"com.example.mail", "com.example.mail"}));
  EXPECT_EQ(recorder.launched, std::vector<std::string>{"com.example.mail"});
  EXPECT_EQ(runningCopies("com.example.mail"), 1);
  ASSERT_EQ(recorder.outcomes.size(), 1u);
  EXPECT_EQ(recorder.outcomes[0].outcome, Outcome::ready);
  EXPECT_GE(recorder.outcomes[0].at, 1.5);
  // The window opens when the launch finishes at 1.5 s, but the waiter looks once per poll, so it
  // may notice up to one interval later. The 0.01 is slack for rounding.
  EXPECT_LT(recorder.outcomes[0].at, 1.5 + waiter.pollInterval + 0.01);
  EXPECT_EQ(desktop.frontmostPid(), front);  // launched without activation
  // Every report names what is still pending, never nothing.
  for (const auto& w : recorder.waiting) EXPECT_EQ(w, std::vector<std::string>{"com.example.mail"});
}

TEST_F(WorkspaceLaunchWaiterTest, DeadlinesFollowTheListThatFirstNamesAnApplication) {
  struct Case {
    const char* name;
    std::vector<sim::WindowSpec> windows;
    double launchDelay;
    bool alsoAwaitFirstWindow;
    Outcome expected;
    double at;  // when the outcome came (the deadline plus less than one poll)
  };
  // Wide enough for a dialog but just 40 points high, so it does not count as a window to place.
  sim::WindowSpec wideDialog = standardWindow("Sign in", Rect{100, 100, 400, 40});
  wideDialog.subrole = "AXDialog";
  // The two failures differ in how far the application got. A launch that needs 20 s is still
  // unfinished at 6 s and gives timedOut; one that finished after 0.5 s without a usable window
  // gives noWindow. Both limits count from the start of the wait, not from the end of the launch.
  const std::vector<Case> cases{
      {"never finishes launching", {standardWindow("Late")}, 20, false, Outcome::timedOut, 6},
      {"only a flat dialog", {wideDialog}, 0.5, false, Outcome::noWindow, 6},
      // Named for its first window too: the launch's 6 s hold, not the 30 s of a running application.
      {"launched and awaited", {}, 0.5, true, Outcome::noWindow, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index in the table makes a fresh bundle id for each case, because applications from
    // earlier cases stay on the same desktop.
    const std::string id = std::string("com.example.") + std::to_string(&c - cases.data());
    install(id, c.launchDelay, c.windows);
    recorder.outcomes.clear();
    // The clock runs on from case to case, so times are measured from here.
    const double start = now();
    ASSERT_TRUE(wait({id}, c.alsoAwaitFirstWindow ? std::vector<std::string>{id} : std::vector<std::string>{}));
    ASSERT_EQ(recorder.outcomes.size(), 1u);
    EXPECT_EQ(recorder.outcomes[0].outcome, c.expected);
    EXPECT_GE(recorder.outcomes[0].at - start, c.at);
    EXPECT_LT(recorder.outcomes[0].at - start, c.at + waiter.pollInterval + 0.01);
  }
}

TEST_F(WorkspaceLaunchWaiterTest, NotInstalledIsReportedAtOnceInLaunchOrder) {
  install("com.example.b", 0, {standardWindow("B")});
  ASSERT_TRUE(wait({"com.example.missing", "com.example.b"}));
  // The missing application comes first although the other is ready within the same wait; it gets
  // an outcome but no entry among the launched.
  EXPECT_EQ(outcomes(), (std::vector<std::pair<std::string, Outcome>>{{"com.example.missing", Outcome::notInstalled},
                                                                      {"com.example.b", Outcome::ready}}));
  EXPECT_EQ(recorder.outcomes[0].at, 0);
  EXPECT_EQ(recorder.launched, std::vector<std::string>{"com.example.b"});
}

TEST_F(WorkspaceLaunchWaiterTest, RunningApplicationsGetThirtySecondsForAFirstWindowAndTenForTheRest) {
  launch("com.example.empty");
  launch("com.example.some", {standardWindow("One")});
  // The first list names an application without windows, the second one that has a window but may
  // want more.
  ASSERT_TRUE(wait({}, {"com.example.empty"}, {"com.example.some"}, true));
  ASSERT_EQ(recorder.outcomes.size(), 2u);
  // The more-windows application is never satisfied: its time ends first and it is placed as it is.
  EXPECT_EQ(recorder.outcomes[0], (Recorder::Outcome{"com.example.some", Outcome::ready, recorder.outcomes[0].at}));
  // The comparison above borrows its time from the result itself, so these bounds are what checks
  // the 10 s limit.
  EXPECT_GE(recorder.outcomes[0].at, 10);
  EXPECT_LT(recorder.outcomes[0].at, 10.3);
  EXPECT_EQ(recorder.outcomes[1].bundleID, "com.example.empty");
  // Time running out means noWindow here, while the application above had a window and ended as
  // ready.
  EXPECT_EQ(recorder.outcomes[1].outcome, Outcome::noWindow);
  EXPECT_GE(recorder.outcomes[1].at, 30);
  EXPECT_LT(recorder.outcomes[1].at, 30.3);
}

TEST_F(WorkspaceLaunchWaiterTest, EnoughWindowsEndsAMoreWindowsWaitAtOnce) {
  launch("com.example.some", {standardWindow("One")});
  recorder.enoughWindows = true;
  ASSERT_TRUE(wait({}, {}, {"com.example.some"}, true));
  EXPECT_EQ(outcomes(), (std::vector<std::pair<std::string, Outcome>>{{"com.example.some", Outcome::ready}}));
  // The first pass asks before any pause, so the answer takes no time.
  EXPECT_EQ(recorder.outcomes[0].at, 0);
}

TEST_F(WorkspaceLaunchWaiterTest, ARefusedSessionBeforeTheFirstLaunchEndsTheWaitWithNothingLaunched) {
  install("com.example.mail", 0, {standardWindow("Inbox")});
  // A single refusal is queued; it is consumed by the check that comes before the first launch.
  recorder.sessionAnswers = {WindowWriteResult::automationNotPermitted};
  ASSERT_TRUE(wait({"com.example.mail"}));
  EXPECT_EQ(recorder.refusals, std::vector<WindowWriteResult>{WindowWriteResult::automationNotPermitted});
  EXPECT_TRUE(recorder.launched.empty());
  // A refusal ends the wait as a whole: it is recorded once, and the application gets no outcome
  // of its own.
  EXPECT_TRUE(recorder.outcomes.empty());
  EXPECT_EQ(runningCopies("com.example.mail"), 0);
}

TEST_F(WorkspaceLaunchWaiterTest, AStopDuringAPauseEndsTheWaitAfterThePauseWithoutAnotherPass) {
  install("com.example.slow", 20, {standardWindow("Late")});
  recorder.loop = &loop;
  // Stop once the first pass has reported the application as waiting.
  callbacks = callbacksFor(recorder);
  Recorder* rec = &recorder;
  callbacks.reportWaiting = [rec](const std::vector<std::string>& ids) {
    rec->waiting.push_back(ids);
    rec->stop = true;
  };
  ASSERT_TRUE(testing::runTask(loop, waiter.waitForApps({"com.example.slow"}, {}, {}, launcher, callbacks)));
  EXPECT_EQ(recorder.waiting.size(), 1u);
  // The stop is raised during the first pass, yet the clock moves by one full interval: the pause
  // runs to its end and the flag is looked at afterwards.
  EXPECT_DOUBLE_EQ(now(), waiter.pollInterval);
  EXPECT_EQ(recorder.sessionChecks, 2);  // one before the launch, one in the only pass
  EXPECT_TRUE(recorder.outcomes.empty());
}

TEST_F(WorkspaceLaunchWaiterTest, CancellingTheTaskEndsTheWaitWithoutOutcomes) {
  install("com.example.slow", 20, {standardWindow("Late")});
  platform::TaskHandle handle;
  callbacks = callbacksFor(recorder);
  platform::Promise<void> done;
  auto future = done.future();
  // Spawned rather than run to the end, because the test needs the handle while the wait is
  // pausing.
  handle = platform::spawn(loop, waiter.waitForApps({"com.example.slow"}, {}, {}, launcher, callbacks), done);
  loop.advance(platform::seconds(1));
  handle.cancel();
  // Runs what is due without moving the clock, so the task has to finish at the moment of the
  // cancel.
  loop.runUntilIdle();
  EXPECT_TRUE(future.ready());
  EXPECT_TRUE(recorder.outcomes.empty());
  // Unlike a stop, a cancel cuts the pause short: the time is still exactly the 1 s advanced
  // above.
  EXPECT_DOUBLE_EQ(now(), 1);
}

TEST_F(WorkspaceLaunchWaiterTest, TheWaitRunsOnTheMonotonicClockNotTheWallDate) {
  install("com.example.slow", 20, {standardWindow("Late")});
  callbacks = callbacksFor(recorder);
  platform::Promise<void> done;
  auto future = done.future();
  (void)platform::spawn(loop, waiter.waitForApps({"com.example.slow"}, {}, {}, launcher, callbacks), done);
  loop.advance(platform::seconds(1));
  // The user moves the clock an hour ahead: the 6 s limit still counts from the launch.
  loop.setWallDate(loop.now() + std::chrono::hours(1));
  loop.advance(platform::seconds(2));
  // Three seconds have passed on the loop. A limit based on the date would have seen more than an
  // hour and given up already.
  EXPECT_TRUE(recorder.outcomes.empty());
  // Leaves up to 10 s more, until 13 s, which is ample for a limit at 6 s.
  loop.advanceUntil([&] { return future.ready(); }, platform::seconds(10));
  ASSERT_EQ(recorder.outcomes.size(), 1u);
  EXPECT_EQ(recorder.outcomes[0].outcome, Outcome::timedOut);
  EXPECT_GE(recorder.outcomes[0].at, 6);
}

TEST(WorkspaceLaunchReadyWindow, StandardWindowsAndSizeableDialogsQualify) {
  // A null role leaves the field unset, which differs from a role with another name.
  const auto facts = [](const char* role, std::optional<std::string> subrole, Rect frame, bool movable, bool close) {
    WorkspaceAXWindowFacts f;
    if (role) f.role = role;
    f.subrole = std::move(subrole);
    f.frame = frame;
    f.isMovable = movable;
    f.hasCloseButton = close;
    return f;
  };
  struct Case {
    WorkspaceAXWindowFacts window;
    bool qualifies;
  };
  // A standard window qualifies at any of these sizes, even 10 x 10 and fixed in place. A dialog
  // must be wider than 100 and higher than 50, movable, and have a close button: 101 x 51 passes,
  // while 100 x 300 and 400 x 50 each miss one bound by being equal to it. A missing subrole, a
  // missing role or a role other than AXWindow rules the window out.
  const std::vector<Case> cases{
      {facts("AXWindow", "AXStandardWindow", Rect{0, 0, 10, 10}, false, false), true},
      {facts("AXWindow", "AXDialog", Rect{0, 0, 101, 51}, true, true), true},
      {facts("AXWindow", "AXDialog", Rect{0, 0, 100, 300}, true, true), false},
      {facts("AXWindow", "AXDialog", Rect{0, 0, 400, 50}, true, true), false},
      {facts("AXWindow", "AXDialog", Rect{0, 0, 400, 300}, false, true), false},
      {facts("AXWindow", "AXDialog", Rect{0, 0, 400, 300}, true, false), false},
      {facts("AXWindow", "AXFloatingWindow", Rect{0, 0, 400, 300}, true, true), false},
      {facts("AXWindow", std::nullopt, Rect{0, 0, 400, 300}, true, true), false},
      {facts(nullptr, "AXStandardWindow", Rect{0, 0, 400, 300}, true, true), false},
      {facts("AXSheet", "AXStandardWindow", Rect{0, 0, 400, 300}, true, true), false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(isLaunchReadyWindow({cases[i].window}), cases[i].qualifies) << "case " << i;
  // No windows at all means not ready.
  EXPECT_FALSE(isLaunchReadyWindow({}));
}

}  // namespace
}  // namespace quillmere
