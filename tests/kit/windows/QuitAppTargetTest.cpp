/*
 * Checks which applications may be quit and how a quit request ends, on a simulated desktop with a
 * virtual clock. The fixture launches one application and installs window operations that record
 * each request and answer with a result the test chooses. A test may also set a delay after which
 * the application exits. The wait then ends in one of the outcomes: exited, still running, not
 * sent, several instances or merely requested. Because time is virtual, the tests can also check
 * how long the wait took.
 */
#include "kit/windows/QuitAppTarget.h"

#include <gtest/gtest.h>

#include "WindowsFixture.h"
#include "platform/appkit/Workspace.h"

namespace quillmere::testing {
namespace {

using Outcome = QuitAppTarget::Outcome;
using platform::Task;

// A coroutine that finishes without waiting. Keeping it apart lets the recording lambdas stay
// ordinary functions, so no suspended coroutine depends on their captures.
Task<WindowWriteResult> answer(WindowWriteResult r) { co_return r; }

class QuitAppTargetTest : public WindowsTest {
 protected:
  QuitAppTargetTest() : installedOps(operations()) {
    pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  }
  // The lambdas read result and exitAfter when they are called, so a test can set both after the
  // fixture has been built.
  SystemEventsWindowOperations operations() {
    auto ops = SystemEventsWindowOperations::unavailable();
    ops.quitApplication = [this](pid_t p, std::string bundleID, SystemEventsWindowOperations::ShouldExecute) {
      requests.push_back("quit " + bundleID);
      // A refused request must not make the application exit, so the timer is set for a successful
      // one alone. The timer is kept in the fixture because the exit comes after this call has
      // returned.
      if (result == WindowWriteResult::success && exitAfter) {
        timers.push_back(loop.after(*exitAfter, [this, p] { desktop.quitApplication(p); }));
      }
      return answer(result);
    };
    // Requests that carry a token are recorded as operation, token and bundle ID, with "-" for no
    // bundle ID. This path sets no timer, so an application quit through it keeps running.
    ops.enqueueWindowOpConfirmed = [this](std::string op, pid_t, std::string token, std::vector<std::int64_t>,
                                          std::optional<std::string> bundleID,
                                          SystemEventsWindowOperations::ShouldExecute) {
      requests.push_back(op + " " + token + " " + bundleID.value_or("-"));
      return answer(result);
    };
    return ops;
  }
  platform::RunningApplicationRef app() { return sim.workspace().runningApplication(pid); }
  std::optional<Outcome> quit(std::optional<WindowHelperWindowFacts> identity = std::nullopt) {
    return run(QuitAppTarget::quitAndWait(std::string("com.example.notes"), app(), identity, pid, [] { return true; }));
  }

  pid_t pid{0};
  std::vector<std::string> requests;
  WindowWriteResult result{WindowWriteResult::success};
  std::optional<platform::Duration> exitAfter;
  std::vector<platform::ScopedTimer> timers;
  // Declared last so that the members its lambdas use are built before it and destroyed after it.
  ScopedSystemEventsWindowOperations installedOps;
};

TEST_F(QuitAppTargetTest, TheProgramAndTheFinderAreNeverQuit) {
  struct Case {
    pid_t pid;
    std::optional<std::string> bundle;
    bool quittable;
  };
  // The program is recognised by its process as well as by its bundle ID, so its own pid is
  // refused even with a foreign bundle ID or none. Another process without a bundle ID may be
  // quit. The comparison heeds case: "com.apple.Finder" is not taken for the Finder.
  const std::vector<Case> cases{
      {1001, "com.apple.finder", false},
      {1001, "com.brindlow.quillmere", false},
      {sim::Desktop::kOwnPid, "com.example.other", false},
      {sim::Desktop::kOwnPid, std::nullopt, false},
      {1001, std::nullopt, true},
      {1001, "com.apple.Finder", true},
      {1001, "com.example.notes", true},
  };
  for (const Case& c : cases) {
    QuitAppTarget target{c.pid, c.bundle, {}};
    EXPECT_EQ(target.isQuittable(std::string("com.brindlow.quillmere")), c.quittable) << c.bundle.value_or("nil");
  }
}

TEST_F(QuitAppTargetTest, AnApplicationThatExitsInTimeHasExited) {
  exitAfter = std::chrono::milliseconds(300);
  const auto start = loop.uptime();
  EXPECT_EQ(quit(), Outcome::exited());
  // The wait must end close to the exit at 0.3 s rather than run to its limit of a second; the
  // tolerance leaves room for about 50 ms of delay in noticing it.
  EXPECT_NEAR(platform::toSeconds(loop.uptime() - start), 0.3, 0.051);
  EXPECT_EQ(requests, std::vector<std::string>{"quit com.example.notes"});
}

TEST_F(QuitAppTargetTest, AnApplicationThatStaysPastTheSecondIsStillRunning) {
  // The exit is set for 1.2 s, after the limit, so the answer must come at 1.0 s while the
  // application still runs.
  exitAfter = std::chrono::milliseconds(1200);
  const auto start = loop.uptime();
  EXPECT_EQ(quit(), Outcome::stillRunning());
  EXPECT_NEAR(platform::toSeconds(loop.uptime() - start), 1.0, 0.051);
}

TEST_F(QuitAppTargetTest, ARefusedRequestAnswersAtOnce) {
  result = WindowWriteResult::scriptMissing;
  const auto start = loop.uptime();
  EXPECT_EQ(quit(), Outcome::notSent(WindowWriteResult::scriptMissing));
  EXPECT_EQ(loop.uptime(), start);
  // With neither a bundle ID nor an identity there is nothing to address. The answer is failed,
  // not the scriptMissing set above, which shows that the operations were not asked.
  EXPECT_EQ(run(QuitAppTarget::quitAndWait(std::nullopt, app(), std::nullopt, pid, {})),
            Outcome::notSent(WindowWriteResult::failed));
}

TEST_F(QuitAppTargetTest, SeveralCopiesAreNotQuit) {
  // The second application shares the bundle ID, so a request by that ID could not tell the two
  // apart. The outcome carries the application's name, and nothing may have been sent.
  sim::AppSpec second;
  second.bundleIdentifier = "com.example.notes";
  second.name = "Notes";
  desktop.launchApplication(second);
  loop.runUntilIdle();
  auto outcome = quit();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind(), Outcome::Kind::severalInstances);
  EXPECT_EQ(outcome->applicationName(), app()->localizedName());
  EXPECT_TRUE(requests.empty());
}

TEST_F(QuitAppTargetTest, AWindowsIdentitySendsTheQuitByItsToken) {
  WindowHelperWindowFacts facts;
  facts.token = "[1001,0,1]";
  facts.windowID = 1;
  // The same call with an identity goes through the confirmed window operation instead of the quit
  // by bundle ID.
  EXPECT_EQ(quit(facts), Outcome::stillRunning());
  EXPECT_EQ(requests, std::vector<std::string>{"quitApplication [1001,0,1] com.example.notes"});
}

TEST_F(QuitAppTargetTest, CancellingTheWaitAnswersRequested) {
  platform::Promise<Outcome> promise;
  auto future = promise.future();
  // Spawned by hand instead of through quit(), because the task has to be cancelled halfway. After
  // 120 ms the request has been sent and the wait is still on, so the outcome is requested, not
  // notSent.
  auto task = platform::spawn(loop, QuitAppTarget::quitAndWait(std::string("com.example.notes"), app(), std::nullopt,
                                                               pid, [] { return true; }),
                              promise);
  loop.advance(std::chrono::milliseconds(120));
  ASSERT_FALSE(future.ready());
  task.cancel();
  loop.runUntilIdle();
  ASSERT_TRUE(future.ready());
  EXPECT_EQ(future.get(), Outcome::requested());
}

TEST_F(QuitAppTargetTest, TerminationIsRequestedWithoutWaiting) {
  EXPECT_EQ(run(QuitAppTarget::terminate(app())), Outcome::requested());
  EXPECT_EQ(run(QuitAppTarget::terminate(nullptr)), Outcome::notSent(WindowWriteResult::failed));
}

TEST(QuitAppTargetOutcomeTest, OutcomesCompareTheirPayloads) {
  EXPECT_EQ(Outcome::severalInstances(std::nullopt), Outcome::severalInstances(std::nullopt));
  EXPECT_FALSE(Outcome::severalInstances(std::string("A")) == Outcome::severalInstances(std::nullopt));
  EXPECT_FALSE(Outcome::notSent(WindowWriteResult::failed) == Outcome::notSent(WindowWriteResult::superseded));
  EXPECT_FALSE(Outcome::exited() == Outcome::requested());
}

}  // namespace
}  // namespace quillmere::testing
