/*
 * Drives the grant monitor on a virtual clock, with a scripted in-process check and a probe whose
 * answers the test gives by hand. Each probe queues a promise and waits on its future until
 * answer() fulfils the oldest one and drains the loop. The counts of probes and grants then show
 * whether polling goes on or has ended.
 */
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "kit/permissions/ScreenRecordingGrantMonitor.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {
namespace {

class ScreenRecordingGrantMonitorTest : public ::testing::Test {
 protected:
  ScreenRecordingGrantMonitor make() {
    return ScreenRecordingGrantMonitor(
        platform::seconds(1), [this] { return inProcess; },
        [this] {
          // Counted when the monitor asks, before an answer exists, so a test can see a probe that
          // is still waiting.
          ++probes;
          answers.emplace_back();
          return wait(answers.back().future());
        });
  }
  platform::Task<std::optional<bool>> wait(platform::Future<std::optional<bool>> answer) { co_return co_await answer; }
  // Needs a waiting probe, as front() of an empty deque is undefined.
  void answer(std::optional<bool> value) {
    answers.front().set(value);
    answers.pop_front();
    loop.runUntilIdle();
  }

  platform::TemporaryDirectory home;
  platform::VirtualMainLoop loop;
  // Built from the loop above it and destroyed before it, so the order of these members matters.
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
  bool inProcess{false};
  int probes{0};
  int granted{0};
  std::deque<platform::Promise<std::optional<bool>>> answers;
};

TEST_F(ScreenRecordingGrantMonitorTest, AGrantVisibleHereEndsTheFirstRoundWithoutAProbe) {
  inProcess = true;
  auto monitor = make();
  monitor.start([&] { ++granted; });
  loop.runUntilIdle();
  EXPECT_EQ(granted, 1);
  EXPECT_EQ(probes, 0);
  EXPECT_FALSE(monitor.isPolling());
}

TEST_F(ScreenRecordingGrantMonitorTest, NoAnswerWaitsAnIntervalAndAYesFromTheProbeEndsTheWatch) {
  auto monitor = make();
  monitor.start([&] { ++granted; });
  loop.runUntilIdle();
  ASSERT_EQ(probes, 1);
  answer(std::nullopt);
  loop.advance(platform::seconds(0.9));
  EXPECT_EQ(probes, 1) << "the next round one interval after the last ended";
  // 0.9 + 0.1 completes the one-second interval set in make().
  loop.advance(platform::seconds(0.1));
  ASSERT_EQ(probes, 2);
  answer(false);
  loop.advance(platform::seconds(1));
  ASSERT_EQ(probes, 3);
  answer(true);
  EXPECT_EQ(granted, 1);
  EXPECT_FALSE(monitor.isPolling());
  loop.advance(platform::seconds(5));
  EXPECT_EQ(probes, 3);
}

TEST_F(ScreenRecordingGrantMonitorTest, StoppingDuringAProbeCallsNothingAndPollsNoMore) {
  auto monitor = make();
  monitor.start([&] { ++granted; });
  loop.runUntilIdle();
  monitor.stop();
  // The yes comes after stop(), so it must not count as a grant.
  answer(true);
  loop.advance(platform::seconds(5));
  EXPECT_EQ(granted, 0);
  EXPECT_EQ(probes, 1);
}

}  // namespace
}  // namespace quillmere
