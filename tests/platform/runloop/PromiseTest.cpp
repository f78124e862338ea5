/*
 * Checks the one-shot channel from a producer to its readers, and the cancellation token. A
 * promise is completed by a value, by an error or by its last copy going away, and a future reads
 * that outcome directly, through a callback posted on a loop, or by co_await in a task. Callbacks
 * and waiting tasks get nothing until a turn runs, so these tests run the virtual loop after
 * completing the promise.
 */
#include "platform/runloop/Promise.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/runloop/Cancellation.h"
#include "platform/runloop/Task.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere::platform {
namespace {

TEST(Promise, FirstCompletionWinsAndLaterOnesAnswerFalse) {
  Promise<std::string> reply;
  Future<std::string> future = reply.future();
  EXPECT_FALSE(future.ready());
  // Reading too early throws; it does not block the thread until a value comes.
  EXPECT_THROW(future.get(), std::logic_error);
  EXPECT_TRUE(reply.set("first"));
  EXPECT_FALSE(reply.set("second"));
  EXPECT_FALSE(reply.fail(std::runtime_error("late")));
  EXPECT_EQ(future.get(), "first");
  EXPECT_EQ(future.get(), "first");  // copyable values can be read again
  EXPECT_EQ(future.error(), nullptr);

  Promise<void> done;
  EXPECT_TRUE(done.fail(std::runtime_error("no")));
  EXPECT_FALSE(done.set());
  EXPECT_THROW(done.future().get(), std::runtime_error);
  EXPECT_NE(done.future().error(), nullptr);
}

TEST(Promise, CopiesShareOneStateAndOnlyTheLastDroppedCopyBreaksIt) {
  Future<int> future;
  {
    Promise<int> original;
    future = original.future();
    {
      Promise<int> copy = original;
    }
    EXPECT_FALSE(future.ready());
  }
  EXPECT_THROW(future.get(), BrokenPromise);
}

TEST(Promise, OnReadyIsPostedOnTheLoopEvenWhenAlreadyReady) {
  VirtualMainLoop loop;
  std::vector<std::string> log;
  Promise<int> reply;
  reply.future().onReady(loop, [&] { log.push_back("before"); });
  reply.set(1);
  // The value is already there, yet the callback must not run inside onReady(), or the log would
  // not be empty below.
  reply.future().onReady(loop, [&] { log.push_back("after"); });
  EXPECT_TRUE(log.empty());
  loop.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
}

TEST(Promise, CompletionFromAnotherThreadReachesTheLoopThread) {
  VirtualMainLoop loop;
  Promise<int> reply;
  std::thread::id ranOn;
  reply.future().onReady(loop, [&] { ranOn = std::this_thread::get_id(); });
  // Joined before the loop runs, so the completion is over by then and the callback can only run
  // in runUntilIdle().
  std::thread([reply] { reply.set(3); }).join();
  loop.runUntilIdle();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

Task<int> takeUnique(Future<std::unique_ptr<int>> future) {
  // unique_ptr cannot be copied, so the await has to move the value out of the shared state.
  std::unique_ptr<int> value = co_await future;
  co_return *value;
}

TEST(Promise, MoveOnlyValuesAreMovedToTheAwaiter) {
  VirtualMainLoop loop;
  Promise<std::unique_ptr<int>> reply;
  Promise<int> result;
  spawn(loop, takeUnique(reply.future()), result);
  // Brings the task to its await, so that the value arrives while it is suspended.
  loop.runUntilIdle();
  reply.set(std::make_unique<int>(9));
  loop.runUntilIdle();
  EXPECT_EQ(result.future().get(), 9);
}

TEST(CancellationToken, HandlersRunOnceOnTheCancellingThreadOrAtOnceWhenLate) {
  CancellationToken token;
  std::vector<std::string> log;
  std::thread::id ranOn;
  auto early = token.onCancel([&] {
    log.push_back("early");
    ranOn = std::this_thread::get_id();
  });
  auto dropped = token.onCancel([&] { log.push_back("dropped"); });
  dropped.reset();
  std::thread canceller([copy = token] { copy.cancel(); });
  // Must be read before join(), after which get_id() returns the empty id.
  const std::thread::id cancellerId = canceller.get_id();
  canceller.join();
  token.cancel();
  EXPECT_EQ(ranOn, cancellerId);
  // The token is already cancelled, so the handler runs inside onCancel() itself.
  auto late = token.onCancel([&] { log.push_back("late"); });
  EXPECT_EQ(log, (std::vector<std::string>{"early", "late"}));
  EXPECT_TRUE(token.isCancelled());

  CancellationToken never = CancellationToken::never();
  never.cancel();
  EXPECT_FALSE(never.isCancelled());
  EXPECT_FALSE(never.canBeCancelled());
}

}  // namespace
}  // namespace quillmere::platform
