/*
 * Pins down the rules of the simulated loop: ready work runs before the clock moves, the clock
 * steps from one due time to the next, and real time counts only while a thread or a peer owes
 * work. runUntilIdle() runs what is ready without moving the clock, advance() runs and moves it,
 * and charge() moves it without running anything. The fixture's callbacks stamp the time into a
 * log, so one comparison checks order and time together. Pipes and threads bring in outside work,
 * and the last test covers the limits of converting seconds.
 */
#include "platform/runloop/VirtualMainLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace quillmere::platform {
namespace {

using std::chrono::milliseconds;

// Records "name@seconds" for each callback, to check order and firing time together.
class VirtualLoopTest : public ::testing::Test {
 protected:
  std::function<void()> note(std::string name) {
    // The clock is read when the callback runs, not when it is made. Cutting to four characters
    // turns "1.500000" into "1.50", which keeps two decimals for times below ten seconds.
    return [this, name] { log.push_back(name + "@" + std::to_string(toSeconds(loop.uptime())).substr(0, 4)); };
  }
  VirtualMainLoop loop;
  std::vector<std::string> log;
};

TEST_F(VirtualLoopTest, TimersFireAtTheirDueTimeInDueThenInsertionOrder) {
  loop.after(seconds(2), note("b"));
  loop.after(seconds(1), note("a1"));
  loop.after(seconds(1), note("a2"));
  loop.post(note("posted"));
  // The clock goes on to the full 3 s although the last timer fires at 2 s.
  loop.advance(seconds(3));
  EXPECT_EQ(log, (std::vector<std::string>{"posted@0.00", "a1@1.00", "a2@1.00", "b@2.00"}));
  EXPECT_EQ(loop.uptime(), seconds(3));
}

TEST_F(VirtualLoopTest, PostIsFifoAndNeverInline) {
  loop.post([this] {
    log.push_back("first");
    // Goes behind "second", which is already in the queue, and does not interrupt the running
    // callback.
    loop.post(note("posted by first"));
    log.push_back("first done");
  });
  loop.post(note("second"));
  EXPECT_TRUE(log.empty());
  loop.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "first done", "second@0.00", "posted by first@0.00"}));
}

TEST_F(VirtualLoopTest, WorkMadeReadyByATimerRunsBeforeTheClockMovesOn) {
  loop.after(seconds(1), [this] {
    log.push_back("timer@1");
    loop.post(note("posted by timer"));
    // Due at 1 + 0.5 = 1.5 s, so it still fires within the running advance, ahead of the timer at
    // 2 s.
    loop.after(milliseconds(500), note("scheduled by timer"));
  });
  loop.after(seconds(2), note("later"));
  loop.advance(seconds(2));
  EXPECT_EQ(log, (std::vector<std::string>{"timer@1", "posted by timer@1.00", "scheduled by timer@1.50", "later@2.00"}));
}

TEST_F(VirtualLoopTest, FireDatesCanBeMovedAndMovedTimersCountAsNewlyInserted) {
  TimerHandle moved = loop.after(seconds(1), note("moved"));
  loop.after(seconds(2), note("fixed"));
  moved.rescheduleAfter(seconds(2));  // same due time as "fixed", but inserted after it
  EXPECT_EQ(moved.fireDate(), seconds(2));
  TimerHandle earlier = loop.after(seconds(5), note("earlier"));
  // Takes a point on the uptime clock, whereas rescheduleAfter() counts from the present moment.
  earlier.setFireDate(milliseconds(500));
  loop.advance(seconds(3));
  EXPECT_EQ(log, (std::vector<std::string>{"earlier@0.50", "fixed@2.00", "moved@2.00"}));

  // A fired one-shot timer comes back when rescheduled.
  EXPECT_FALSE(moved.isActive());
  // The clock stands at 3 s, so the revived timer is due at 4 s.
  moved.rescheduleAfter(seconds(1));
  EXPECT_TRUE(moved.isActive());
  loop.advance(seconds(1));
  EXPECT_EQ(log.back(), "moved@4.00");
}

TEST_F(VirtualLoopTest, RepeatingTimerKeepsItsScheduleAndSkipsFiringsMissedDuringACharge) {
  TimerHandle tick = loop.every(seconds(1), note("tick"));
  loop.advance(milliseconds(2500));
  EXPECT_EQ(log, (std::vector<std::string>{"tick@1.00", "tick@2.00"}));
  log.clear();
  loop.charge(seconds(5));  // t = 7.5: the firings at 3..7 were missed
  loop.runUntilIdle();
  // One late firing at 7.5 stands in for the five that were missed.
  EXPECT_EQ(log, (std::vector<std::string>{"tick@7.50"}));
  EXPECT_EQ(tick.fireDate(), seconds(8));  // back on the original grid
  EXPECT_TRUE(tick.isRepeating());
}

TEST_F(VirtualLoopTest, ChargeMovesTimeButRunsNothing) {
  loop.after(seconds(1), note("due"));
  loop.post(note("posted"));
  loop.charge(seconds(5));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(loop.uptime(), seconds(5));
  loop.runUntilIdle();
  // The overdue timer fires at the present time, 5 s and not 1 s, and after the work already
  // posted.
  EXPECT_EQ(log, (std::vector<std::string>{"posted@5.00", "due@5.00"}));
}

TEST_F(VirtualLoopTest, CancelFromInsideCallbacks) {
  TimerHandle second;
  TimerHandle repeating;
  loop.after(seconds(1), [&] {
    log.push_back("first");
    // Both timers are due at the same instant, so the second is already due when it is cancelled
    // and still must not fire.
    second.cancel();
  });
  second = loop.after(seconds(1), note("second"));
  int ticks = 0;
  repeating = loop.every(seconds(1), [&] {
    if (++ticks == 2) repeating.cancel();
  });
  loop.advance(seconds(10));
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  EXPECT_EQ(ticks, 2);
  EXPECT_FALSE(repeating.isActive());
  // With one timer cancelled, one fired and the repeating one stopped, nothing is left to wait
  // for.
  EXPECT_FALSE(loop.nextFireDate().has_value());
}

TEST_F(VirtualLoopTest, CancelReleasesTheCallbacksCaptures) {
  auto owner = std::make_shared<int>(0);
  std::weak_ptr<int> weak = owner;
  TimerHandle timer = loop.after(seconds(1), [owner] {});
  TimerHandle self;
  // Holds the last strong reference and cancels itself while running. The pointer expires only if
  // both the cancelled timer and this one let go of their captures.
  self = loop.every(seconds(1), [&self, keep = std::move(owner)] { self.cancel(); });
  timer.cancel();
  loop.advance(seconds(1));
  EXPECT_TRUE(weak.expired());
}

TEST_F(VirtualLoopTest, ScopedTimerCancelsWithItsOwner) {
  {
    ScopedTimer timer = loop.after(seconds(1), note("owned"));
    EXPECT_TRUE(timer.isActive());
  }
  ScopedTimer replaced = loop.after(seconds(1), note("replaced"));
  replaced = loop.after(seconds(2), note("replacement"));
  loop.advance(seconds(3));
  EXPECT_EQ(log, std::vector<std::string>{"replacement@2.00"});
}

TEST_F(VirtualLoopTest, HandleOutlivingTheLoopIsInert) {
  TimerHandle timer;
  {
    VirtualMainLoop inner;
    timer = inner.after(seconds(1), [] {});
  }
  EXPECT_FALSE(timer.isActive());
  // With the loop gone this must neither revive the timer nor touch the destroyed loop.
  timer.rescheduleAfter(seconds(1));
  timer.cancel();
  EXPECT_FALSE(timer.isActive());
}

TEST_F(VirtualLoopTest, ManyReschedulesDoNotPileUp) {
  TimerHandle debounce = loop.after(seconds(1), note("debounced"));
  // The clock does not move here, so every call sets the same due time of 1 s. The count below
  // shows that a reschedule replaces the timer's entry and adds none.
  for (int i = 0; i < 100000; ++i) debounce.rescheduleAfter(seconds(1));
  EXPECT_EQ(loop.activeTimerCount(), 1u);
  loop.advance(seconds(2));
  EXPECT_EQ(log, std::vector<std::string>{"debounced@1.00"});
}

TEST_F(VirtualLoopTest, AdvanceUntilStopsAtTheStepWhereTheConditionHolds) {
  int ticks = 0;
  loop.every(seconds(1), [&] { ++ticks; });
  // The third tick comes at 3 s, so the clock stops there and not at the limit of 10 s.
  EXPECT_TRUE(loop.advanceUntil([&] { return ticks == 3; }, seconds(10)));
  EXPECT_EQ(loop.uptime(), seconds(3));
  // The limit counts from the present: 3 + 2 = 5 s, when only five ticks have happened.
  EXPECT_FALSE(loop.advanceUntil([&] { return ticks == 100; }, seconds(2)));
  EXPECT_EQ(loop.uptime(), seconds(5));
}

TEST_F(VirtualLoopTest, PostFromAnotherThreadRunsOnTheLoopThread) {
  std::thread::id ranOn;
  bool onMain = false;
  std::thread other([&] {
    EXPECT_FALSE(loop.onMainThread());
    loop.postFromAnyThread([&] {
      ranOn = std::this_thread::get_id();
      onMain = loop.onMainThread();
    });
    loop.post(note("post from another thread"));  // treated as postFromAnyThread
  });
  other.join();
  loop.runUntilIdle();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(onMain);
  EXPECT_EQ(log, std::vector<std::string>{"post from another thread@0.00"});
}

TEST_F(VirtualLoopTest, TheFourTimeBasesFollowTheOneClock) {
  EXPECT_EQ(std::chrono::system_clock::to_time_t(loop.now()), 1767225600);  // 2026-01-01T00:00:00Z
  EXPECT_DOUBLE_EQ(loop.absoluteTime(), 1767225600.0 - kAbsoluteTimeEpochOffset);
  loop.advance(seconds(10));
  loop.sleepMachine(seconds(100));
  // Machine sleep is left out of uptime but counted in continuous time, 10 + 100 = 110 s, and in
  // the wall date.
  EXPECT_EQ(loop.uptime(), seconds(10));
  EXPECT_EQ(loop.continuous(), seconds(110));
  EXPECT_EQ(std::chrono::system_clock::to_time_t(loop.now()), 1767225600 + 110);
  EXPECT_DOUBLE_EQ(loop.absoluteTime(), 1767225600.0 + 110 - kAbsoluteTimeEpochOffset);

  // The user sets the clock back a day: only the wall date (and absolute time) jump.
  loop.setWallDate(loop.now() - std::chrono::hours(24));
  EXPECT_EQ(std::chrono::system_clock::to_time_t(loop.now()), 1767225600 + 110 - 86400);
  EXPECT_EQ(loop.uptime(), seconds(10));
  loop.advance(seconds(1));
  EXPECT_EQ(std::chrono::system_clock::to_time_t(loop.now()), 1767225600 + 111 - 86400);

  std::time_t t = std::chrono::system_clock::to_time_t(VirtualMainLoop().now());
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", std::localtime(&t));  // tests run with TZ=UTC
  EXPECT_STREQ(text, "2026-01-01T00:00:00");
}

// Owns both ends of a pipe and closes them on destruction; -1 marks an end that is no longer open.
struct Pipe {
  int read{-1};
  int write{-1};
  Pipe() {
    int fds[2];
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_EQ(pipe(fds), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
  // The global qualifier is needed because the member of the same name hides the system call.
  void send(const std::string& text) const { EXPECT_EQ(::write(write, text.data(), text.size()), ssize_t(text.size())); }
  std::string receive() const {
    char buffer[256];
    ssize_t n = ::read(read, buffer, sizeof buffer);
    // End of file and a read error both give an empty string, which the callers can take as the
    // sign to stop reading.
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
  }
};

TEST_F(VirtualLoopTest, ReadableSourceRunsAsReadyWorkAndCanRemoveItself) {
  Pipe pipe;
  std::string received;
  uint64_t id = 0;
  id = loop.addSource({pipe.read, [&] {
                         std::string chunk = pipe.receive();
                         if (chunk.empty()) {
                           loop.removeSource(id);  // end of file
                           return;
                         }
                         received += chunk;
                       }});
  loop.runUntilIdle();
  EXPECT_EQ(received, "");
  pipe.send("hello");
  loop.runUntilIdle();
  EXPECT_EQ(received, "hello");
  close(pipe.write);
  // Keeps the destructor from closing the number again, which by then could belong to another
  // descriptor.
  pipe.write = -1;
  loop.runUntilIdle();  // hang-up: the callback sees end of file and removes the source
  loop.runUntilIdle();
  EXPECT_EQ(received, "hello");
}

TEST_F(VirtualLoopTest, WatchTokenRemovesTheSource) {
  Pipe pipe;
  int calls = 0;
  {
    Subscription watching = loop.watch(pipe.read, [&] {
      ++calls;
      // Takes the byte out; a pipe with unread data stays readable and would trigger the callback
      // again.
      pipe.receive();
    });
    pipe.send("a");
    loop.runUntilIdle();
  }
  pipe.send("b");
  loop.runUntilIdle();
  EXPECT_EQ(calls, 1);
}

TEST_F(VirtualLoopTest, AnswerArrivingBeforeTheTimeOutWinsEvenWhenItTakesRealTime) {
  Pipe pipe;
  // Declared before the callback that refers to it, and filled in later, since expectAnswer()
  // needs the id of the source.
  PendingWork owed;
  std::string outcome;
  ScopedTimer timeout;
  const uint64_t id = loop.addSource({pipe.read, [&] {
                                        outcome = "answered: " + pipe.receive();
                                        owed.finish();
                                        timeout.cancel();
                                      }});
  // While this answer is owed the virtual clock stands still, so the 100 ms timer cannot fire
  // during the peer's 20 ms of real delay.
  owed = loop.expectAnswer(id);
  timeout = loop.after(milliseconds(100), [&] { outcome = "timed out"; });
  // The answer takes longer in real time than the virtual time-out; virtual time waits for it.
  std::thread peer([&] {
    std::this_thread::sleep_for(milliseconds(20));
    pipe.send("ok");
  });
  loop.advance(seconds(1));
  peer.join();
  EXPECT_EQ(outcome, "answered: ok");
}

TEST_F(VirtualLoopTest, PeerThatNeverAnswersLetsTheTimeOutFireAfterTheRealTimeBound) {
  Pipe pipe;
  std::string outcome;
  const uint64_t id = loop.addSource({pipe.read, [&] { outcome = "answered"; }});
  PendingWork owed = loop.expectAnswer(id);
  loop.after(milliseconds(100), [&] { outcome = "timed out"; });
  // After 30 ms of real waiting the loop gives up on the answer and lets the clock move, which
  // brings the time-out.
  loop.setRealWorkBound(milliseconds(30));
  const auto start = std::chrono::steady_clock::now();
  loop.advance(seconds(1));
  EXPECT_EQ(outcome, "timed out");
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(30));
  EXPECT_TRUE(owed.pending());            // still owed, but no longer holding time back
  EXPECT_EQ(loop.owedWorkCount(), 0u);
  // Given up on, it stays so: even under a bound it has not used up it is owed no more, so the next
  // advance does not wait for it again (with an hour's bound, a wait would show as a hung test).
  loop.setRealWorkBound(std::chrono::hours(1));
  EXPECT_EQ(loop.owedWorkCount(), 0u);
  loop.advance(seconds(1));
  EXPECT_EQ(loop.owedWorkCount(), 0u);
  EXPECT_TRUE(owed.pending());
}

TEST_F(VirtualLoopTest, WorkOwedByAThreadIsAwaitedBeforeTimeMoves) {
  std::string outcome;
  loop.after(milliseconds(10), [&] {
    // The timer is not cancelled and fires after the result has come, so it must not overwrite it.
    if (outcome.empty()) outcome = "timed out";
  });
  PendingWork owed = loop.expectWork();
  std::thread worker([&, owed = std::move(owed)]() mutable {
    std::this_thread::sleep_for(milliseconds(20));
    // Posted before finish(), so that the result is in the queue when the loop stops waiting and
    // time may move.
    loop.postFromAnyThread([&] { outcome = "result"; });
    owed.finish();
  });
  loop.advance(seconds(1));
  worker.join();
  EXPECT_EQ(outcome, "result");
}

TEST_F(VirtualLoopTest, RemovingTheSourceReleasesWhatItWasOwed) {
  Pipe pipe;
  const uint64_t id = loop.addSource({pipe.read, [] {}});
  PendingWork owed = loop.expectAnswer(id);
  // Nothing is ever written to this pipe, so an answer still owed after the removal would make the
  // advance wait in real time.
  loop.removeSource(id);
  const auto start = std::chrono::steady_clock::now();
  loop.advance(seconds(1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(500));
}

// Seconds from outside (a script, a file) become durations without overflow: beyond about 73 years they
// stop there, so that a clock reading plus them still fits, and a timer that far off never fires early.
TEST(ClockSeconds, OutOfRangeSecondsSaturate) {
  EXPECT_EQ(seconds(1.5), milliseconds(1500));
  EXPECT_EQ(seconds(-2), -std::chrono::seconds(2));
  // Ten billion seconds are about 317 years, well past the limit.
  EXPECT_EQ(seconds(1e10), kLongestDuration);
  EXPECT_EQ(seconds(1e300), kLongestDuration);
  EXPECT_EQ(seconds(std::numeric_limits<double>::infinity()), kLongestDuration);
  EXPECT_EQ(seconds(-1e300), -kLongestDuration);
  // NaN has no order to saturate by, so it becomes zero.
  EXPECT_EQ(seconds(std::numeric_limits<double>::quiet_NaN()), Duration{0});
  EXPECT_GT(kLongestDuration, std::chrono::hours(24 * 365 * 70));

  VirtualMainLoop loop;
  // Starts from a reading above zero, so that the longest duration is really added to something.
  loop.advance(std::chrono::hours(1));
  bool fired = false;
  auto timer = loop.after(seconds(1e300), [&] { fired = true; });
  // About 32 years, less than the limit. Had the due time wrapped round into the past, the timer
  // would have fired by now.
  loop.advance(seconds(1e9));
  EXPECT_FALSE(fired);
}

}  // namespace
}  // namespace quillmere::platform
