// VirtualMainLoop: the main loop on a virtual clock, for tests and quillmere-sim. Time moves only through
// advance() and charge() (and sleepMachine() / setWallDate() for the other time bases); it starts at
// uptime 0 and the wall date 2026-01-01T00:00:00Z.
//
//   VirtualMainLoop loop;
//   loop.after(seconds(1), [&] { fired = true; });
//   loop.runUntilIdle();        // ready work only; the timer waits
//   loop.advance(seconds(1));   // runs ready work, then the timer at exactly t = 1 s
//
// Threads: drive it (runUntilIdle, advance, charge, ...) from one thread, which becomes the loop's main
// thread. postFromAnyThread, expectWork and the clock reads are thread-safe.
//
// Real work and virtual time: virtual time does not run ahead of real work. Before the clock moves,
// advance() awaits what a real child process, socket or thread owes the program: every PendingWork from
// expectAnswer(source) (until the source is readable and its callback has finished the token) and
// expectWork() (until the token is finished). The wait is in real time, bounded per token by
// a bound of 2 s (setRealWorkBound); a token that exhausts it no longer holds time back, so a virtual
// time-out fires only when the other side really fails to answer.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/runloop/LoopSupport.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/TimerQueue.h"

namespace quillmere::platform {

class VirtualMainLoop final : public MainLoop, public Clock {
 public:
  // 2026-01-01T00:00:00Z
  static constexpr std::chrono::seconds kStartDate{1767225600};

  VirtualMainLoop();
  ~VirtualMainLoop() override;

  // MainLoop
  void post(std::function<void()> work) override;
  void postFromAnyThread(std::function<void()> work) override;
  TimerHandle after(Duration delay, std::function<void()> work) override;
  TimerHandle every(Duration interval, std::function<void()> work) override;
  uint64_t addSource(RunLoopSource source) override;
  void removeSource(uint64_t id) override;
  bool onMainThread() const override;
  const Clock& clock() const override { return *this; }
  PendingWork expectAnswer(uint64_t sourceId) override;
  PendingWork expectWork() override;

  // Clock (thread-safe reads)
  Duration uptime() const override { return Duration(uptime_.load(std::memory_order_relaxed)); }
  Duration continuous() const override { return uptime() + Duration(slept_.load(std::memory_order_relaxed)); }
  WallTime now() const override;

  // Runs ready work until none is left: posted work (and work posted by it) in FIFO order, readable
  // sources, and timers already due (after charge(), or scheduled with no delay), in (due, insertion)
  // order. Time stands still; does not wait for real work.
  void runUntilIdle();
  // runUntilIdle(), then waits (real time, bounded) for the pending real work and runs what it brings,
  // until nothing is owed. Time stands still.
  void runUntilSettled();
  // Moves time forward by `d`: ready and owed work runs first, then each timer due within the interval
  // fires at its own due time, in (due time, insertion) order, the clock moving in the smallest steps;
  // after each firing the work it made ready (and owed) runs before the clock moves again. Timers a
  // callback schedules within the interval fire in it too. Ends with the clock at now + d.
  void advance(Duration d);
  // As advance(limit), but stops as soon as `done()` holds (checked after each step, the clock at that
  // step); answers whether it held.
  bool advanceUntil(const std::function<bool()>& done, Duration limit);
  // A blocking platform call took `d`: the clock moves, nothing runs (timers now due fire on the next
  // runUntilIdle or advance).
  void charge(Duration d);
  // The machine slept for `d`: the continuous clock and the wall date move, uptime (and so every timer)
  // does not.
  void sleepMachine(Duration d);
  // The user set the system clock: the wall date (and absolute time) jump to `date`; uptime and the
  // continuous clock do not move.
  void setWallDate(WallTime date);

  // True when nothing is posted and no timer is scheduled.
  bool idle();
  // The due time (uptime) of the next active timer.
  std::optional<Duration> nextFireDate();
  size_t activeTimerCount() const { return timers_.activeCount(); }

  // Real time each PendingWork may hold virtual time back (2 s by default).
  void setRealWorkBound(Duration bound) { realWorkBound_ = bound; }
  // PendingWork tokens still holding time back.
  size_t owedWorkCount();

 private:
  bool runOnePosted();
  void drainInbox();
  void adopt();
  void setUptime(Duration d) { uptime_.store(d.count(), std::memory_order_relaxed); }
  // The owed work that still holds time back (pruned of finished, abandoned and exhausted tokens).
  std::vector<std::shared_ptr<detail::PendingWorkState>> owed();

  std::atomic<Duration::rep> uptime_{0};
  std::atomic<Duration::rep> slept_{0};
  std::atomic<Duration::rep> wallOffset_{0};
  TimerQueue timers_;
  std::deque<std::function<void()>> posted_;
  std::mutex inboxMutex_;
  std::deque<std::function<void()>> inbox_;
  std::atomic<bool> inboxFilled_{false};
  std::shared_ptr<detail::WakeFd> waker_{std::make_shared<detail::WakeFd>()};
  std::atomic<std::thread::id> thread_;
  detail::SourceSet sources_;
  std::mutex pendingMutex_;
  std::vector<std::shared_ptr<detail::PendingWorkState>> pending_;
  Duration realWorkBound_{std::chrono::seconds(2)};
};

}  // namespace quillmere::platform
