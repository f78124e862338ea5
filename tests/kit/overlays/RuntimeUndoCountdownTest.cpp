// The undo countdown on the virtual clock: expiry, pauses that keep the time left, finishing, the ring
// and the seconds VoiceOver hears, and a machine sleep that must not make it expire early.
#include <gtest/gtest.h>

#include "kit/overlays/RuntimeUndoCountdown.h"
#include "platform/Platform.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere {
namespace {

using Phase = RuntimeUndoCountdown::Phase;

// One virtual loop serves as both main loop and clock, so the waits and the time left move
// together, and only when a test advances them. The two counters tell an undo from an expiry,
// which must not be mixed up.
class UndoCountdownTest : public ::testing::Test {
 protected:
  UndoCountdownTest() {
    record.mainLoop = &loop;
    record.clock = &loop;
  }
  std::shared_ptr<RuntimeUndoCountdown> make(double duration = 5) {
    // The callbacks point at the fixture, which outlives the countdowns because the tests hold
    // those in local variables.
    auto c = RuntimeUndoCountdown::make(duration, [this] { ++undone; });
    c->onExpire = [this] { ++expired; };
    return c;
  }
  void advance(double s) { loop.advance(platform::seconds(s)); }
  void pointer(RuntimeUndoCountdown& c, bool inside) {
    c.pointerInside = inside;
    c.updatePauseState();
  }

  platform::VirtualMainLoop loop;
  platform::Platform record;
  // Declared after the loop and the record, so it is destroyed before them and the platform is not
  // left installed over members that are gone.
  platform::ScopedPlatform installed{record};
  int undone{0};
  int expired{0};
};

TEST_F(UndoCountdownTest, LeftAloneItExpiresAfterItsDurationWithoutUndoing) {
  auto c = make();
  // A new countdown is paused with its whole duration and does not run until resume().
  EXPECT_EQ(c->phase(), Phase::paused(5));
  c->resume();
  advance(4.9);
  EXPECT_EQ(expired, 0);
  EXPECT_NEAR(c->remaining(), 0.1, 1e-9);
  advance(0.1);
  EXPECT_EQ(expired, 1);
  EXPECT_TRUE(c->isFinished());
  EXPECT_EQ(undone, 0);
  // Expiry releases the undo as well, so it cannot be run afterwards.
  EXPECT_FALSE(c->undo);
}

TEST_F(UndoCountdownTest, PointerPausesWithTheTimeLeftAndLeavingRunsOnlyThatLong) {
  auto c = make();
  c->resume();
  advance(2);
  pointer(*c, true);
  // 5 - 2 = 3 seconds are left, and the 10 under the pointer use none of them.
  EXPECT_EQ(c->phase(), Phase::paused(3));
  advance(10);
  EXPECT_EQ(expired, 0);
  EXPECT_DOUBLE_EQ(c->remaining(), 3);
  pointer(*c, false);
  advance(2.9);
  EXPECT_EQ(expired, 0);
  advance(0.1);
  EXPECT_EQ(expired, 1);
}

TEST_F(UndoCountdownTest, FocusOrPointerEitherHoldsItAndOnlyNeitherResumes) {
  auto c = make();
  c->resume();
  advance(1);
  c->accessibilityFocusInside = true;
  c->updatePauseState();
  pointer(*c, true);
  // The pointer is still inside, so taking the focus away must not resume the countdown.
  c->accessibilityFocusInside = false;
  c->updatePauseState();
  EXPECT_EQ(c->phase().kind, Phase::Kind::paused);
  pointer(*c, false);
  EXPECT_EQ(c->phase().kind, Phase::Kind::running);
}

TEST_F(UndoCountdownTest, APauseAndAnImmediateResumeLeaveOneArmedWait) {
  auto c = make();
  c->resume();
  advance(1);
  pointer(*c, true);
  pointer(*c, false);
  // The first wait (due at 5 s) ends disarmed; the second is due 4 s after the resume.
  advance(4);
  EXPECT_EQ(expired, 1);
  // Gives a second wait time to end; if both had stayed armed, the count would now be 2.
  advance(10);
  EXPECT_EQ(expired, 1);
}

TEST_F(UndoCountdownTest, FinishReleasesTheUndoAndDisarmsTheWait) {
  auto c = make();
  c->resume();
  advance(1);
  c->finish();
  EXPECT_FALSE(c->undo);
  const int generation = c->expiryGeneration();
  c->finish();
  // Finishing again still moves the generation on by one, so the second call does not return
  // before that step.
  EXPECT_EQ(c->expiryGeneration(), generation + 1);
  // Finishing is final: neither resume() nor an update of the pause state may start the countdown
  // again.
  c->resume();
  pointer(*c, false);
  EXPECT_TRUE(c->isFinished());
  advance(10);
  EXPECT_EQ(expired, 0);
}

TEST_F(UndoCountdownTest, AMachineSleepDoesNotExpireItWhileTheRingShowsTimeLeft) {
  auto c = make();
  c->resume();
  advance(2);
  // The minute asleep does not count. 2 + 0.5 seconds have been used, so 2.5 are left and expiry
  // comes exactly then. The wait and the time shown have to agree on this, or the toast would go
  // while its ring is still part full.
  loop.sleepMachine(platform::seconds(60));
  advance(0.5);
  EXPECT_EQ(expired, 0);
  EXPECT_NEAR(c->remaining(), 2.5, 1e-9);
  advance(2.5);
  EXPECT_EQ(expired, 1);
  EXPECT_EQ(c->remaining(), 0);
}

TEST_F(UndoCountdownTest, ACountdownReleasedBeforeItsWaitIsNotTouched) {
  auto c = make();
  c->resume();
  // Gives up the test's reference while a wait is still pending. That wait must neither keep the
  // countdown alive nor touch it when it comes due.
  c.reset();
  advance(10);
  EXPECT_EQ(expired, 0);
}

TEST(UndoCountdownRing, FractionAndSecondsLeft) {
  struct Case {
    double remaining, duration;
    bool reduceMotion;
    double fraction;
  };
  // With reduced motion the ring moves in whole seconds, rounded up: 4.2 counts as 5 of 5, and
  // 3.01 as 4 of 5, or 0.8. Otherwise it is the plain quotient, held between 0 and 1; a duration
  // of 0 gives 0 and no division by zero.
  for (const Case& c : {Case{5, 5, false, 1}, Case{2.5, 5, false, 0.5}, Case{4.2, 5, true, 1}, Case{3.01, 5, true, 0.8},
                        Case{-1, 5, false, 0}, Case{3, 0, false, 0}, Case{7, 5, false, 1}}) {
    EXPECT_DOUBLE_EQ(RuntimeUndoCountdown::ringFraction(c.remaining, c.duration, c.reduceMotion), c.fraction)
        << c.remaining << " of " << c.duration;
  }
  // Rounded up, so 4.2 is still announced as 5 while exactly 4.0 is 4; time below zero reads as 0.
  EXPECT_EQ(RuntimeUndoCountdown::secondsLeft(5.0), 5);
  EXPECT_EQ(RuntimeUndoCountdown::secondsLeft(4.2), 5);
  EXPECT_EQ(RuntimeUndoCountdown::secondsLeft(4.0), 4);
  EXPECT_EQ(RuntimeUndoCountdown::secondsLeft(-0.5), 0);
}

}  // namespace
}  // namespace quillmere
