/*
 * Exercises coroutine tasks on a virtual loop: when they start, how values, errors and
 * cancellation travel through co_await, and when their frames are destroyed. Small coroutines
 * serve as subjects; a test spawns them, drives the loop with runUntilIdle() for ready work or
 * advance() for sleeps, and then reads a log or a promise. Nothing of a spawned task runs before
 * the loop does, so checks between the two see the state before its start. Loops and logs are
 * passed by reference and must be alive whenever the task runs or its frame is destroyed.
 */
#include "platform/runloop/Task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/runloop/Caught.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere::platform {
namespace {

using std::chrono::milliseconds;

Task<int> answer(int value) { co_return value; }

Task<int> failing() {
  throw std::runtime_error("boom");
  // Never reached, but its presence makes the function a coroutine. Without it the exception would
  // leave the plain call instead of the co_await.
  co_return 0;
}

// The name is taken by value because the body starts on a later turn, when a caller's temporary
// string is gone.
Task<void> record(std::vector<std::string>& log, std::string name) {
  log.push_back(name);
  co_return;
}

TEST(Task, SpawnIsLazyAndStartsOnALaterTurn) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  // Queued before the task's first turn, so it has to come first in the log.
  loop.post([&] { log.push_back("posted before"); });
  TaskHandle task = spawn(loop, record(log, "task"));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(task.done());
  loop.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"posted before", "task"}));
  EXPECT_TRUE(task.done());
  EXPECT_EQ(task.exception(), nullptr);
}

Task<void> sumOf(std::vector<int>& out) {
  // The values add up in one frame: 40 from the first callee, then 2 from the second, which gives
  // 42.
  int total = co_await answer(40);
  total += co_await answer(2);
  out.push_back(total);
}

TEST(Task, AwaitReturnsTheCalleesValue) {
  VirtualMainLoop loop;
  std::vector<int> out;
  spawn(loop, sumOf(out));
  loop.runUntilIdle();
  EXPECT_EQ(out, std::vector<int>{42});
}

Task<std::string> catchFromCallee() {
  try {
    // The callee's exception comes out of the co_await expression, so an ordinary try block around
    // it is enough.
    co_await failing();
  } catch (const std::runtime_error& e) {
    co_return std::string("caught ") + e.what();
  }
  co_return "not thrown";
}

Task<int> rethrowFromDeeper() { co_return co_await failing(); }

TEST(Task, ExceptionsPropagateThroughAwaitAndIntoTheResult) {
  VirtualMainLoop loop;
  Promise<std::string> caught;
  // The promise given to spawn() receives the task's value, or the exception that ended it.
  spawn(loop, catchFromCallee(), caught);
  Promise<int> rethrown;
  spawn(loop, rethrowFromDeeper(), rethrown);
  loop.runUntilIdle();
  EXPECT_EQ(caught.future().get(), "caught boom");
  EXPECT_THROW(rethrown.future().get(), std::runtime_error);
}

Task<void> cancelled() {
  throw CancellationError{};
  co_return;
}

// Each outcome in words: the value, the error's text, or "cancelled".
Task<void> catchEach(std::vector<std::string>& out) {
  // caught() hands over the outcome as data, so the code that follows is outside any catch block,
  // where co_await is not allowed.
  auto given = co_await caught(answer(7));
  out.push_back(given.value ? std::to_string(*given.value) : "none");
  auto thrown = co_await caught(failing());
  // Tests for cancellation before calling it an error; "boom" is no cancellation, so the text
  // starts as "error".
  std::string text = thrown.value ? "value" : thrown.isCancellation() ? "cancelled" : "error";
  try {
    // An exception_ptr cannot be looked into directly; rethrowing it is the way to reach what().
    if (thrown.error) std::rethrow_exception(thrown.error);
  } catch (const std::runtime_error& e) {
    text += std::string(" ") + e.what();
  }
  out.push_back(text);
  auto stopped = co_await caught(cancelled());
  out.push_back(stopped.error && stopped.isCancellation() ? "cancelled" : "not cancelled");
  // A void task has no value to test, so a missing error means success. The callee writes "ran" to
  // the same list before "returned" is added.
  auto done = co_await caught(record(out, "ran"));
  out.push_back(done.error ? "error" : "returned");
}

TEST(Task, CaughtAnswersTheValueOrTheErrorAfterTheAwait) {
  VirtualMainLoop loop;
  std::vector<std::string> out;
  TaskHandle task = spawn(loop, catchEach(out));
  loop.runUntilIdle();
  EXPECT_EQ(out, (std::vector<std::string>{"7", "error boom", "cancelled", "ran", "returned"}));
  EXPECT_EQ(task.exception(), nullptr);
}

TEST(Task, UncaughtFailureOfASpawnedTaskIsReportedButCancellationIsNot) {
  VirtualMainLoop loop;
  std::vector<std::string> reported;
  auto previous = setUncaughtTaskExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& error) {
      reported.push_back(error.what());
    }
  });
  // The lambda captures nothing. A coroutine lambda reads its captures from the closure object,
  // not from its frame, so captures would tie the task to the closure's lifetime.
  auto throwsCancellation = []() -> Task<void> {
    throw CancellationError{};
    co_return;
  };
  auto fails = []() -> Task<void> { co_await failing(); };
  // Nobody asks for this task's completion, so its "boom" goes to the handler, even though a
  // handle to it is kept.
  TaskHandle a = spawn(loop, fails());
  spawn(loop, throwsCancellation());
  TaskHandle awaited = spawn(loop, fails());
  // Taking the completion future before the failure counts as observing it: the error is delivered
  // there and not to the handler. Of the three tasks that throw, only the first is reported.
  Future<void> completion = awaited.completion();
  loop.runUntilIdle();
  // Restored before the test ends, because the handler refers to the local list.
  setUncaughtTaskExceptionHandler(previous);
  EXPECT_EQ(reported, std::vector<std::string>{"boom"});
  EXPECT_TRUE(a.done());
  EXPECT_NE(a.exception(), nullptr);
  EXPECT_THROW(completion.get(), std::runtime_error);
}

Task<int> chain(int depth) {
  if (depth == 0) co_return 0;
  // Each level adds one to the result from below: chain(2) is 1 + (1 + 0) = 2, so the result
  // equals the depth and shows that no level was lost.
  co_return 1 + co_await chain(depth - 1);
}

Task<int> chainOnSleep(MainLoop& loop, int depth) {
  if (depth == 0) {
    // Only the innermost call suspends. All the callers then finish on the way back from one
    // wake-up by the loop, which is a different path from a chain that never waits.
    co_await sleep(loop, milliseconds(1));
    co_return 0;
  }
  co_return 1 + co_await chainOnSleep(loop, depth - 1);
}

Task<int> manyImmediateAwaits(int count) {
  int total = 0;
  // Every callee finishes without waiting, so this is a long loop of immediate resumptions in one
  // frame, where chain() nests its frames.
  for (int i = 0; i < count; ++i) total += co_await answer(1);
  co_return total;
}

TEST(Task, DeepChainsOfAwaitsDoNotGrowTheStack) {
  // Large enough that using native stack for each nested or repeated await would be likely to
  // overflow it.
  constexpr int kDepth = 100000;
  VirtualMainLoop loop;
  Promise<int> nested;
  spawn(loop, chain(kDepth), nested);
  Promise<int> sequential;
  spawn(loop, manyImmediateAwaits(kDepth), sequential);
  Promise<int> suspendedLeaf;
  spawn(loop, chainOnSleep(loop, kDepth), suspendedLeaf);
  loop.runUntilIdle();
  EXPECT_EQ(nested.future().get(), kDepth);
  EXPECT_EQ(sequential.future().get(), kDepth);
  // runUntilIdle() does not move the clock, so the 1 ms sleep at the bottom is still pending.
  EXPECT_FALSE(suspendedLeaf.isCompleted());
  loop.advance(milliseconds(1));
  EXPECT_EQ(suspendedLeaf.future().get(), kDepth);
}

// Logs how a ten-second sleep ended and at which whole second of the loop's clock. The sleep
// answers true after the full interval and false when a cancellation cut it short; in Throw mode
// it raises CancellationError instead.
Task<void> sleeper(MainLoop& loop, OnCancel mode, std::vector<std::string>& log) {
  try {
    const bool slept = co_await sleep(loop, seconds(10), mode);
    log.push_back(std::string(slept ? "slept" : "woke early") + "@" +
                  std::to_string(static_cast<int>(toSeconds(loop.clock().uptime()))));
  } catch (const CancellationError&) {
    log.push_back("threw@" + std::to_string(static_cast<int>(toSeconds(loop.clock().uptime()))));
  }
}

TEST(Task, SleepModesOnCancellation) {
  struct Case {
    OnCancel mode;
    std::string expected;
  };
  const Case cases[] = {
      {OnCancel::Return, "woke early@3"},
      {OnCancel::Throw, "threw@3"},
      {OnCancel::Ignore, "slept@10"},
  };
  for (const auto& c : cases) {
    // A new loop for each case puts its clock back to zero, so the expected times do not depend on
    // the cases before.
    VirtualMainLoop loop;
    std::vector<std::string> log;
    TaskHandle task = spawn(loop, sleeper(loop, c.mode, log));
    loop.advance(seconds(3));
    // Cancels at second 3 of the ten-second sleep. Return and Throw wake as ready work before the
    // clock moves on, hence "@3", while Ignore sleeps on to 10 within the next advance.
    task.cancel();
    loop.advance(seconds(20));
    EXPECT_EQ(log, std::vector<std::string>{c.expected});
    EXPECT_TRUE(task.done());
  }
}

TEST(Task, SleepWithoutCancellationWaitsTheFullIntervalOnTheLoopClock) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  spawn(loop, sleeper(loop, OnCancel::Return, log));
  // The task starts at 0, before the clock moves, so its sleep is due at 10 and one second is left
  // after this.
  loop.advance(seconds(9));
  EXPECT_TRUE(log.empty());
  loop.sleepMachine(seconds(100));  // continuous time is not what a sleep reads
  loop.runUntilIdle();
  EXPECT_TRUE(log.empty());
  loop.advance(seconds(1));
  EXPECT_EQ(log, std::vector<std::string>{"slept@10"});
}

Task<void> sleepAfterCancel(std::vector<std::string>& log) {
  // Already cancelled: Return and Throw answer at once, without waiting for a turn.
  const bool slept = co_await sleep(seconds(5), OnCancel::Return);
  log.push_back(slept ? "slept" : "false");
  try {
    // No loop is passed here either: the sleep finds the loop and the token through the task that
    // awaits it.
    co_await sleep(seconds(5), OnCancel::Throw);
  } catch (const CancellationError&) {
    log.push_back("threw");
  }
  // Asks without throwing, so the task can report its own cancellation and still finish normally.
  const bool cancelled = co_await isCancelled();
  log.push_back(cancelled ? "cancelled" : "not cancelled");
}

TEST(Task, SleepInAnAlreadyCancelledTaskAnswersAtOnce) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  TaskHandle task = spawn(loop, sleepAfterCancel(log));
  // Cancelled before its first turn, the task still starts and runs to its end; it notices the
  // request only where it sleeps or asks.
  task.cancel();
  loop.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"false", "threw", "cancelled"}));
}

TEST(Task, CancelFromAnotherThreadWakesTheSleepOnTheLoopThread) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  TaskHandle task = spawn(loop, sleeper(loop, OnCancel::Return, log));
  // Lets the task reach its sleep, so that the cancel has a waiting sleep to wake.
  loop.runUntilIdle();
  std::thread([task] { task.cancel(); }).join();
  loop.runUntilIdle();
  EXPECT_EQ(log, std::vector<std::string>{"woke early@0"});
}

Task<bool> childSeesCancellation(MainLoop& loop) {
  // Ignores the cancellation on purpose, so that the child is still running afterwards and can say
  // whether it sees it.
  co_await sleep(loop, seconds(1), OnCancel::Ignore);
  co_return co_await isCancelled();
}

Task<void> parent(MainLoop& loop, std::vector<std::string>& log, TaskHandle& spawnedChild) {
  // The loop is an argument, not a capture: parameters are kept in the coroutine's frame, whereas
  // this temporary closure is gone at the end of the statement.
  spawnedChild = spawn(loop, [](MainLoop& l) -> Task<void> { co_await sleep(l, seconds(5), OnCancel::Ignore); }(loop));
  const bool awaitedChildCancelled = co_await childSeesCancellation(loop);
  log.push_back(awaitedChildCancelled ? "awaited child cancelled" : "awaited child not cancelled");
}

TEST(Task, AnAwaitedTaskSharesItsCallersCancellationASpawnedOneDoesNot) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  TaskHandle child;
  TaskHandle task = spawn(loop, parent(loop, log, child));
  loop.runUntilIdle();
  task.cancel();
  // At 1 s the awaited child wakes and answers, and the parent finishes. The spawned child sleeps
  // until 5 s, so it is still running and gets there with the four seconds added below.
  loop.advance(seconds(1));
  EXPECT_EQ(log, std::vector<std::string>{"awaited child cancelled"});
  EXPECT_FALSE(child.isCancelled());
  EXPECT_FALSE(child.done());
  loop.advance(seconds(4));
  EXPECT_TRUE(child.done());
}

Task<void> yielder(std::vector<std::string>& log, std::string name, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    log.push_back(name + std::to_string(i));
    // Also yields after the last round, so one more turn passes before the task is done.
    co_await yieldNow();
  }
}

TEST(Task, YieldNowGoesToTheBackOfTheQueue) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  spawn(loop, yielder(log, "a", 2));
  spawn(loop, yielder(log, "b", 2));
  // Queued after both tasks' first turns. Each yield then queues behind it, so "a1" and "b1" come
  // after "posted".
  loop.post([&] { log.push_back("posted"); });
  loop.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0", "posted", "a1", "b1"}));
}

Task<void> waitsForReply(Future<int> reply, std::vector<std::string>& log) {
  log.push_back("waiting");
  const int value = co_await reply;
  log.push_back("got " + std::to_string(value));
}

TEST(Task, PromiseResumesTheWaiterOnALaterTurnNeverInline) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  Promise<int> reply;
  spawn(loop, waitsForReply(reply.future(), log));
  loop.runUntilIdle();
  // Completing the promise only schedules the waiter; the log stays unchanged until the loop runs
  // again.
  EXPECT_TRUE(reply.set(7));
  EXPECT_FALSE(reply.set(8));
  EXPECT_EQ(log, std::vector<std::string>{"waiting"});
  loop.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"waiting", "got 7"}));
}

TEST(Task, PromiseCompletedFromAnotherThreadResumesOnTheLoopThread) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  Promise<int> reply;
  spawn(loop, waitsForReply(reply.future(), log));
  loop.runUntilIdle();
  // Tells the loop that a result is owed from outside, so that runUntilSettled() waits for the
  // worker even when nothing is ready.
  PendingWork owed = loop.expectWork();
  std::thread worker([reply, owed = std::move(owed)]() mutable {
    // The reply goes before finish(). The other way round, the loop could count itself settled
    // before the completion reached it.
    reply.set(5);
    owed.finish();
  });
  loop.runUntilSettled();
  worker.join();
  EXPECT_EQ(log, (std::vector<std::string>{"waiting", "got 5"}));
}

Task<void> cancellableWait(Promise<int> reply, std::vector<std::string>& log) {
  try {
    // Named, not a temporary inside the co_await expression: see the toolchain note in Task.h.
    std::function<void()> failReply = [reply] { reply.fail(CancellationError{}); };
    // The inner task waits on a future that knows nothing of cancellation. On cancel, the handler
    // fails the promise, the await ends with CancellationError, and the catch below sees it.
    const int value = co_await withCancellationHandler(
        [](Future<int> f) -> Task<int> { co_return co_await f; }(reply.future()), failReply);
    log.push_back("value " + std::to_string(value));
  } catch (const CancellationError&) {
    log.push_back("cancelled");
  }
}

TEST(Task, CancellationHandlerEndsAWaitThatDoesNotWatchCancellation) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  // This copy stays alive through the test, so the wait can end only through the handler and not
  // as a broken promise.
  Promise<int> reply;
  TaskHandle task = spawn(loop, cancellableWait(reply, log));
  loop.runUntilIdle();
  task.cancel();
  loop.runUntilIdle();
  EXPECT_EQ(log, std::vector<std::string>{"cancelled"});
}

TEST(Task, DroppedPromiseFailsItsWaiterInsteadOfLeavingItSuspended) {
  VirtualMainLoop loop;
  Promise<int> result;
  // The optional lets the test drop the only promise at a chosen moment, while the task holds just
  // a future, which does not keep the promise unbroken.
  std::optional<Promise<int>> reply{std::in_place};
  spawn(loop, [](Future<int> f) -> Task<int> { co_return co_await f; }(reply->future()), result);
  loop.runUntilIdle();
  reply.reset();
  loop.runUntilIdle();
  EXPECT_THROW(result.future().get(), BrokenPromise);
}

// A local of this type in a coroutine shows when the frame goes: if the task is still suspended,
// its destructor runs only when the frame is destroyed. It keeps a pointer, so the log must
// outlive the loop.
struct Tracer {
  std::vector<std::string>* log;
  ~Tracer() { log->push_back("frame destroyed"); }
};

Task<void> suspendedForever(MainLoop& loop, std::vector<std::string>& log, Future<int> never) {
  Tracer tracer{&log};
  // Gives two places to be suspended in, first on a timer and then on a future that is not
  // completed; the test ends the loop at each.
  co_await sleep(loop, seconds(1000));
  co_await never;
}

TEST(Task, SuspendedTasksAreDestroyedWithTheirLoop) {
  std::vector<std::string> log;
  Promise<int> never;
  TaskHandle task;
  {
    VirtualMainLoop loop;
    task = spawn(loop, suspendedForever(loop, log, never.future()));
    loop.runUntilIdle();
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, std::vector<std::string>{"frame destroyed"});
  // A destroyed task has not finished, and the handle can still be asked after the loop is gone.
  EXPECT_FALSE(task.done());
  {
    VirtualMainLoop loop;
    log.clear();
    task = spawn(loop, suspendedForever(loop, log, never.future()));
    loop.advance(seconds(1000));  // now waiting on the future
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, std::vector<std::string>{"frame destroyed"});
}

Task<void> usesItsOwnLoop(std::vector<std::string>& log) {
  MainLoop& loop = co_await currentLoop();
  co_await sleep(milliseconds(5));
  log.push_back("at " + std::to_string(std::chrono::duration_cast<milliseconds>(loop.clock().uptime()).count()));
  CancellationToken token = co_await currentCancellation();
  log.push_back(token.isCancelled() ? "cancelled" : "running");
  // Lets the task go on, since its token is not cancelled; the test sees this by done() being
  // true.
  co_await checkCancellation();
}

TEST(Task, TheTaskKnowsItsLoopAndToken) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  TaskHandle task = spawn(loop, usesItsOwnLoop(log));
  loop.advance(milliseconds(10));
  EXPECT_EQ(log, (std::vector<std::string>{"at 5", "running"}));
  EXPECT_TRUE(task.done());
}

TEST(Task, ScopedTaskCancelsWhenItsOwnerGoesAway) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  TaskHandle observer;
  {
    ScopedTask owned = spawn(loop, sleeper(loop, OnCancel::Return, log));
    // A plain handle does not own the task, so it can watch the cancellation without preventing or
    // causing it.
    observer = owned.handle();
    loop.advance(seconds(1));
  }
  // The owner only requested the cancellation; the task wakes here, with the clock still at 1 s.
  loop.runUntilIdle();
  EXPECT_TRUE(observer.isCancelled());
  EXPECT_EQ(log, std::vector<std::string>{"woke early@1"});
}

TEST(Task, CompletionFutureCanBeAwaitedByAnotherTask) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  TaskHandle worker = spawn(loop, sleeper(loop, OnCancel::Return, log));
  Promise<void> observed;
  spawn(loop, [](Future<void> done, std::vector<std::string>& l) -> Task<void> {
    co_await done;
    l.push_back("worker finished");
  }(worker.completion(), log), observed);
  // The worker ends at 10 s and the task awaiting its completion resumes as ready work within the
  // same advance.
  loop.advance(seconds(10));
  EXPECT_EQ(log, (std::vector<std::string>{"slept@10", "worker finished"}));
  EXPECT_TRUE(observed.isCompleted());
}

}  // namespace
}  // namespace quillmere::platform
