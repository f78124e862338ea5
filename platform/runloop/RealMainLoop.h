// RealMainLoop: the main loop of the running program, on the host's clocks. It waits with ppoll(2) on an
// eventfd (posted work from other threads, stop()) and the watched file descriptors, with the next timer's
// due time as the time-out, so it also serves a helper's pipes.
//
//   RealMainLoop loop;
//   loop.addSource({helperStdout, [&] { readLines(); }});
//   loop.run();                                  // until stop(), from any thread
//
// One turn: a wait (none when work is ready) until the next timer is due, a source is readable or another
// thread posts; then the readable sources; then the timers due by now, in (due, insertion) order; then
// the posted work queued at that point (work it posts runs on the next turn). Timers read CLOCK_MONOTONIC
// (uptime). The thread that calls run() (or runUntil/runOnce) is the loop's main thread.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/runloop/LoopSupport.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/TimerQueue.h"

namespace quillmere::platform {

class RealMainLoop final : public MainLoop {
 public:
  RealMainLoop();
  ~RealMainLoop() override;

  // MainLoop
  void post(std::function<void()> work) override;
  void postFromAnyThread(std::function<void()> work) override;
  TimerHandle after(Duration delay, std::function<void()> work) override;
  TimerHandle every(Duration interval, std::function<void()> work) override;
  uint64_t addSource(RunLoopSource source) override;
  void removeSource(uint64_t id) override;
  bool onMainThread() const override;
  const Clock& clock() const override { return clock_; }

  // Runs turns until stop(). A stop() that came before run() makes it return after one turn.
  void run();
  // Makes run() return after the current turn. Any thread; wakes a waiting loop.
  void stop();
  // Runs turns until `done()` holds (checked after every turn) or `timeout` of uptime has passed; answers
  // done(). For start-up waits and tests; the waits inside are real.
  bool runUntil(const std::function<bool()>& done, Duration timeout);
  // Runs one turn, waiting at most `maxWait` for something to become ready.
  void runOnce(Duration maxWait);

 private:
  void turn(Duration maxWait);
  void drainInbox();

  SystemClock clock_;
  TimerQueue timers_{clock_};
  std::deque<std::function<void()>> posted_;
  std::mutex inboxMutex_;
  std::deque<std::function<void()>> inbox_;
  std::atomic<bool> inboxFilled_{false};
  std::atomic<bool> stopRequested_{false};
  std::atomic<std::thread::id> thread_{std::this_thread::get_id()};
  detail::WakeFd waker_;
  detail::SourceSet sources_;
};

}  // namespace quillmere::platform
