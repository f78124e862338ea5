// The trigger code's clock: the live scheduler on the virtual main loop, the 1.0 s trailing debounce and
// the display stability wait.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kit/workspaces/WorkspaceTriggerDebouncer.h"
#include "kit/workspaces/WorkspaceTriggerScheduler.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere {
namespace {

// Runs on virtual time alone: the clock stands still until a test advances it, so exact times can
// be expected.
class TriggerTimingTest : public ::testing::Test {
 protected:
  void advance(double s) { loop.advance(platform::seconds(s)); }
  double now() const { return platform::toSeconds(loop.uptime()); }
  // The counter makes each signature differ from all earlier ones, so a change can never pass for
  // a return to a former arrangement.
  void changeDisplays() { signature.entries = {"X|0,0,1x1|primary" + std::to_string(++changes)}; }

  // Declared before the scheduler, which is built on it and must be destroyed before it.
  platform::VirtualMainLoop loop;
  LiveWorkspaceTriggerScheduler scheduler{loop};
  WorkspaceDisplaySignature signature{{}};
  int changes{0};
};

TEST_F(TriggerTimingTest, SchedulerRunsLaterNeverInlineAndNotOnceCancelled) {
  std::vector<double> ran;
  scheduler.schedule(0, [&] { ran.push_back(now()); });
  // A negative or NaN delay is treated like 0: the action runs on a later turn, neither dropped
  // nor run inline.
  scheduler.schedule(-3, [&] { ran.push_back(now()); });
  scheduler.schedule(std::nan(""), [&] { ran.push_back(now()); });
  EXPECT_TRUE(ran.empty()) << "never inline";
  loop.runUntilIdle();
  advance(0);
  EXPECT_EQ(ran.size(), 3u);
  auto token = scheduler.schedule(0.5, [&] { ran.push_back(now()); });
  token->cancel();
  // Cancelling twice is allowed and changes nothing.
  token->cancel();
  advance(1);
  EXPECT_EQ(ran.size(), 3u);
  auto fired = scheduler.schedule(0.5, [&] { ran.push_back(now()); });
  advance(1);
  fired->cancel();  // after it ran: nothing
  // Scheduled at 1.0 with a delay of 0.5, so it ran at 1.5 although the clock had gone on to 2.0
  // by the end of the advance.
  EXPECT_EQ(ran.back(), 1.5);
  EXPECT_EQ(scheduler.uptime(), 2.0);
}

TEST_F(TriggerTimingTest, DebounceRunsOnlyTheLastOfABurstOneIntervalAfterIt) {
  WorkspaceTriggerDebouncer debouncer(1.0, scheduler);
  std::vector<std::pair<int, double>> ran;
  for (int i = 1; i <= 3; ++i) {
    // The index is captured by value because the action runs after its loop turn has ended. The
    // calls come at 0, 0.4 and 0.8 s; the first would have been due at 1.0, before the loop ends
    // at 1.2, had the later calls not replaced it.
    debouncer.schedule([&, i] { ran.emplace_back(i, now()); });
    advance(0.4);
  }
  EXPECT_TRUE(debouncer.isPending());
  advance(2);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0], (std::pair<int, double>{3, 1.8})) << "1.0 s after the third call at 0.8 s";
  EXPECT_FALSE(debouncer.isPending());
}

TEST_F(TriggerTimingTest, DebounceCancelledWhenDueStillDoesNotRunAndOneWhoseOwnerIsGoneStillRuns) {
  // Declared outside the block, since the last action writes to it after the debouncer is
  // destroyed.
  bool ran = false;
  {
    WorkspaceTriggerDebouncer debouncer(1.0, scheduler);
    debouncer.schedule([&] { ran = true; });
    loop.charge(platform::seconds(1.5));  // due, but the loop has not run it yet
    debouncer.cancel();
    loop.runUntilIdle();
    advance(0);
    EXPECT_FALSE(ran);
    debouncer.schedule([&] { ran = true; });
  }
  advance(1);
  EXPECT_TRUE(ran) << "the action outlives the debouncer";
}

TEST_F(TriggerTimingTest, StabilityWaitChecksEverySecondUntilTwoReadingsAgreeOrTheDeadline) {
  // The waiter reads the signature through this function at each check, so a change made by the
  // test is seen at the next one.
  WorkspaceTopologyStabilityWaiter waiter(scheduler, [this] { return signature; });
  std::vector<std::pair<bool, double>> answers;
  auto record = [&](bool stable) { answers.emplace_back(stable, now()); };

  waiter.wait(now() + 10, record);
  EXPECT_TRUE(waiter.isWaiting());
  advance(1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers.back(), (std::pair<bool, double>{true, 1.0})) << "stable displays: about 1.0 s";
  EXPECT_FALSE(waiter.isWaiting());

  // Starts at 1.0 with a change at 1.5. The check at 2.0 finds a new signature and keeps it for
  // comparison; the check at 3.0 finds the same one and answers true.
  waiter.wait(now() + 10, record);
  advance(0.5);
  changeDisplays();
  advance(0.5);
  EXPECT_EQ(answers.size(), 1u) << "the first check saw a change and re-armed";
  advance(1);
  EXPECT_EQ(answers.back(), (std::pair<bool, double>{true, 3.0}));

  // A deadline already past still waits one second; equal readings then give true, different false.
  waiter.wait(now() - 5, record);
  advance(1);
  EXPECT_EQ(answers.back(), (std::pair<bool, double>{true, 4.0}));
  waiter.wait(now() - 5, record);
  changeDisplays();
  advance(1);
  EXPECT_EQ(answers.back(), (std::pair<bool, double>{false, 5.0}));

  // Changing every second: re-read each second, false at the first check at or after the deadline.
  auto ticker = loop.every(platform::seconds(0.5), [this] { changeDisplays(); });
  // Starts at 5.0 with the deadline at 7.5. The checks at 6.0 and 7.0 see changes and wait on; the
  // one at 8.0 is the first past the deadline and answers false.
  waiter.wait(now() + 2.5, record);
  advance(4);
  ticker.cancel();
  EXPECT_EQ(answers.back(), (std::pair<bool, double>{false, 8.0}));
  EXPECT_EQ(answers.size(), 5u);
}

TEST_F(TriggerTimingTest, ANewWaitDropsTheOldCompletionAndCancelAnswersNothing) {
  WorkspaceTopologyStabilityWaiter waiter(scheduler, [this] { return signature; });
  std::vector<int> answered;
  waiter.wait(now() + 10, [&](bool) { answered.push_back(1); });
  advance(0.5);
  // Replaces a wait whose check was due at 1.0. The advance runs well past that, so a surviving
  // first completion would show up as 1.
  waiter.wait(now() + 10, [&](bool) { answered.push_back(2); });
  advance(3);
  EXPECT_EQ(answered, (std::vector<int>{2}));
  waiter.wait(now() + 10, [&](bool) { answered.push_back(3); });
  waiter.cancel();
  EXPECT_FALSE(waiter.isWaiting());
  advance(3);
  EXPECT_EQ(answered, (std::vector<int>{2}));
  {
    // Unlike the debouncer, whose action outlives it, a destroyed waiter takes its completion with
    // it.
    WorkspaceTopologyStabilityWaiter gone(scheduler, [this] { return signature; });
    gone.wait(now() + 10, [&](bool) { answered.push_back(4); });
  }
  advance(3);
  EXPECT_EQ(answered, (std::vector<int>{2})) << "a waiter that is gone answers nothing";
}

}  // namespace
}  // namespace quillmere
