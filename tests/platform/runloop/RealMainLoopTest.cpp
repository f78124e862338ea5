// The real loop waits in real time; each test bounds its wait by a generous time-out and finishes as
// soon as the awaited thing has happened, so a slow machine only makes it slower, not flaky.
#include "platform/runloop/RealMainLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/runloop/Task.h"

namespace quillmere::platform {
namespace {

using std::chrono::milliseconds;
constexpr Duration kPatience = std::chrono::seconds(5);

TEST(RealMainLoop, PostRunsInOrderOnALaterTurn) {
  RealMainLoop loop;
  std::vector<int> order;
  loop.post([&] {
    order.push_back(1);
    loop.post([&] { order.push_back(3); });
  });
  loop.post([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  loop.runOnce(Duration{0});
  EXPECT_EQ(order, (std::vector<int>{1, 2}));  // work posted during a turn waits for the next one
  // The callback that pushes 3 is still queued; runUntil() gives it the turn it needs.
  EXPECT_TRUE(loop.runUntil([&] { return order.size() == 3; }, kPatience));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RealMainLoop, TimersFireAfterTheirDelayInDueOrder) {
  RealMainLoop loop;
  std::vector<std::string> fired;
  const Duration start = loop.clock().uptime();
  Duration firstAt{};
  // Scheduled before the 5 ms timer, so that the order of insertion and the order of due times
  // differ.
  loop.after(milliseconds(20), [&] { fired.push_back("late"); });
  loop.after(milliseconds(5), [&] {
    firstAt = loop.clock().uptime();
    fired.push_back("early");
  });
  // Due before the other two: if cancel() failed, the wait would end with "cancelled" and "early"
  // in the list.
  TimerHandle cancelled = loop.after(milliseconds(1), [&] { fired.push_back("cancelled"); });
  cancelled.cancel();
  EXPECT_TRUE(loop.runUntil([&] { return fired.size() == 2; }, kPatience));
  EXPECT_EQ(fired, (std::vector<std::string>{"early", "late"}));
  // Only a lower bound is checked, because a busy machine may fire a timer late but it must not
  // fire early.
  EXPECT_GE(firstAt - start, milliseconds(5));
}

TEST(RealMainLoop, RepeatingTimerFiresUntilCancelled) {
  RealMainLoop loop;
  int ticks = 0;
  // Declared ahead of the callback, which refers to it; it is assigned before any turn can run the
  // callback.
  TimerHandle tick;
  tick = loop.every(milliseconds(1), [&] {
    // Cancels the timer from inside its own third firing. The wait ends when the handle turns
    // inactive, so a count of 4 would mean a firing after the cancel.
    if (++ticks == 3) tick.cancel();
  });
  EXPECT_TRUE(loop.runUntil([&] { return !tick.isActive(); }, kPatience));
  EXPECT_EQ(ticks, 3);
}

TEST(RealMainLoop, PipeSourceDeliversDataAndHangUp) {
  RealMainLoop loop;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string received;
  bool closed = false;
  // The callback needs the id that addSource() returns only after taking the callback, so it reads
  // this variable by reference on a later turn.
  uint64_t id = 0;
  id = loop.addSource({fds[0], [&] {
                         char buffer[64];
                         const ssize_t n = read(fds[0], buffer, sizeof buffer);
                         // Zero means that the write end is closed and the pipe is drained. A pipe
                         // in that state stays readable, so the source has to be removed or it
                         // would be called again on every turn.
                         if (n <= 0) {
                           loop.removeSource(id);
                           closed = true;
                         } else {
                           received.append(buffer, size_t(n));
                         }
                       }});
  std::thread writer([&] {
    // The bytes go in before the close, so the reader meets end of file only after it has received
    // the whole line.
    EXPECT_EQ(write(fds[1], "line\n", 5), 5);
    close(fds[1]);
  });
  EXPECT_TRUE(loop.runUntil([&] { return closed; }, kPatience));
  writer.join();
  EXPECT_EQ(received, "line\n");
  close(fds[0]);
}

TEST(RealMainLoop, PostFromAnotherThreadWakesAWaitingLoop) {
  RealMainLoop loop;
  std::atomic<bool> ran{false};
  bool ranOnLoopThread = false;
  std::thread poster([&] {
    loop.postFromAnyThread([&] {
      ranOnLoopThread = loop.onMainThread();
      ran = true;
      // Ends the run() below, which has no condition or time-out of its own.
      loop.stop();
    });
  });
  loop.run();  // no timer, no source: only the eventfd can end this wait
  poster.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ranOnLoopThread);
}

TEST(RealMainLoop, StopFromAnotherThreadEndsRun) {
  RealMainLoop loop;
  std::atomic<int> turns{0};
  // The returned handle is dropped and the timer keeps firing; a plain handle does not own its
  // timer.
  loop.every(milliseconds(1), [&] { ++turns; });
  // Waits for two ticks, which only run() can produce, so stop() arrives while the loop is
  // running. The counter is atomic because both threads use it.
  std::thread stopper([&] {
    while (turns.load() < 2) std::this_thread::yield();
    loop.stop();
  });
  loop.run();
  stopper.join();
  EXPECT_GE(turns.load(), 2);
}

TEST(RealMainLoop, RunUntilGivesUpAtItsTimeOut) {
  RealMainLoop loop;
  const Duration start = loop.clock().uptime();
  EXPECT_FALSE(loop.runUntil([] { return false; }, milliseconds(10)));
  EXPECT_GE(loop.clock().uptime() - start, milliseconds(10));
}

Task<void> nap(MainLoop& loop, std::atomic<bool>& woke) {
  co_await sleep(loop, milliseconds(2));
  woke = true;
}

TEST(RealMainLoop, TasksSleepOnTheRealClock) {
  RealMainLoop loop;
  std::atomic<bool> woke{false};
  // The task holds references to the loop and the flag, so both are declared before it.
  TaskHandle task = spawn(loop, nap(loop, woke));
  EXPECT_TRUE(loop.runUntil([&] { return task.done(); }, kPatience));
  EXPECT_TRUE(woke);
}

}  // namespace
}  // namespace quillmere::platform
