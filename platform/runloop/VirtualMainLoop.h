// VirtualMainLoop: the main loop on a virtual clock, for tests and quillmere-sim. Time moves only through
// advance() and charge(); it starts at uptime 0 and the wall date 2026-01-01T00:00:00Z.
//
//   VirtualMainLoop loop;
//   loop.after(seconds(1), [&] { fired = true; });
//   loop.advance(seconds(1));   // runs ready work, then the timer at exactly t = 1 s
#pragma once

#include <deque>
#include <mutex>
#include <thread>

#include "platform/runloop/MainLoop.h"
#include "platform/runloop/TimerQueue.h"

namespace quillmere::platform {

class VirtualMainLoop final : public MainLoop, public Clock {
 public:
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

  // Clock
  Duration uptime() const override { return uptime_; }
  Duration continuous() const override { return uptime_ + slept_; }
  WallTime now() const override;

  // Runs posted work (and work posted by it) until none is ready. Time stands still; timers do not fire.
  void runUntilIdle();
  // Moves time forward by `d`: ready work runs first, then each timer due within the interval fires at
  // its own due time, in (due time, insertion) order, with ready work run after each firing.
  void advance(Duration d);
  // A blocking platform call took `d`: the clock moves, nothing runs (due timers wait for the next turn).
  void charge(Duration d);
  // The machine slept for `d`: the continuous clock and the wall date move, uptime does not.
  void sleepMachine(Duration d);
  // True when nothing is posted and no timer is scheduled.
  bool idle();

 private:
  bool runOnePosted();
  void drainInbox();

  Duration uptime_{0};
  Duration slept_{0};
  TimerQueue timers_;
  std::deque<std::function<void()>> posted_;
  std::mutex inboxMutex_;
  std::deque<std::function<void()>> inbox_;
  std::thread::id thread_;
  uint64_t nextSourceId_{1};
  std::vector<RunLoopSource> sources_;
};

}  // namespace quillmere::platform
