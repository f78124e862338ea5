// MainLoop: the main actor's queue. Posted work, timers, file-descriptor sources and task wake-ups all run
// on the one thread that runs the loop; only postFromAnyThread, PendingWork::finish and task cancellation
// may be used from elsewhere.
//
//   loop.post([weak] { if (auto self = weak.lock()) self->refresh(); });   // next turn, FIFO
//   ScopedTimer debounce = loop.after(milliseconds(300), [this] { commit(); });  // cancelled with its owner
//   debounce.rescheduleAfter(milliseconds(300));                           // moves the fire date
//
// Clock: every timer reads the loop clock's uptime (clock().uptime()), which stops while the machine
// sleeps. Implementations: RealMainLoop (poll(2), the host's clocks) and VirtualMainLoop (tests and
// quillmere-sim, virtual time that moves only when told to).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/runloop/Clock.h"
#include "platform/runloop/Subscription.h"

namespace quillmere::platform {

class MainLoop;

namespace detail {
struct TimerState;
struct PendingWorkState;
class TaskRegistry;
TaskRegistry& taskRegistry(MainLoop& loop);
}  // namespace detail

// A scheduled timer. Copies share one timer; dropping every copy does not cancel it (call cancel(), or keep
// a ScopedTimer). All members must be called on the loop's thread; a handle outliving its loop is inert.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<detail::TimerState> state) : state_(std::move(state)) {}

  // True until the timer is cancelled or, for a one-shot timer, has fired.
  bool isActive() const;
  // Stops the timer; its callback will not run again and its captures are released (after the callback
  // returns, when called from inside it). Safe to call repeatedly and from the callback.
  void cancel();
  // Moves the next fire date to `delay` from the loop clock's uptime now. Revives a fired or cancelled
  // timer; a rescheduled timer counts as inserted anew for ordering among equal due times.
  void rescheduleAfter(Duration delay);
  // Moves the next fire date to the given point of the loop clock's uptime (a past point fires on the
  // next turn). Revives like rescheduleAfter.
  void setFireDate(Duration uptime);
  // The next (or, once fired, the last) fire date on the loop clock's uptime.
  Duration fireDate() const;
  // The repeat interval of a repeating timer, the delay of a one-shot one.
  Duration interval() const;
  bool isRepeating() const;

  explicit operator bool() const { return static_cast<bool>(state_); }

 private:
  std::shared_ptr<detail::TimerState> state_;
};

// A TimerHandle that cancels its timer when destroyed or reassigned: the member an owner keeps so that its
// destructor stops its timers.
class [[nodiscard]] ScopedTimer {
 public:
  ScopedTimer() = default;
  // Implicit, so that `ScopedTimer t = loop.after(...)` reads naturally.
  ScopedTimer(TimerHandle timer) : timer_(std::move(timer)) {}
  ~ScopedTimer() { timer_.cancel(); }
  ScopedTimer(ScopedTimer&& other) noexcept : timer_(std::exchange(other.timer_, {})) {}
  ScopedTimer& operator=(ScopedTimer&& other) noexcept {
    if (this != &other) {
      timer_.cancel();
      timer_ = std::exchange(other.timer_, {});
    }
    return *this;
  }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

  bool isActive() const { return timer_.isActive(); }
  void cancel() { timer_.cancel(); }
  void rescheduleAfter(Duration delay) { timer_.rescheduleAfter(delay); }
  void setFireDate(Duration uptime) { timer_.setFireDate(uptime); }
  Duration fireDate() const { return timer_.fireDate(); }
  const TimerHandle& handle() const { return timer_; }

 private:
  TimerHandle timer_;
};

// A file descriptor watched by the loop. `onReadable` runs on the loop thread whenever fd is readable, has
// hung up or has an error (level-triggered: the callback must read, or remove the source at end of file,
// or it is called again on the next turn). A closed fd (POLLNVAL) is removed by the loop. The loop never
// closes fd; the owner removes the source before closing it.
struct RunLoopSource {
  int fd{-1};
  std::function<void()> onReadable;
  // Identity for removeSource; assigned by addSource.
  uint64_t id{0};
};

// Real work the program is owed: a request written to a child's pipe or socket, or a job on another
// thread that will postFromAnyThread its answer. The real loop ignores it; a VirtualMainLoop does not move
// virtual time while it is pending (see VirtualMainLoop::advance), so a virtual time-out fires only when
// the other side really fails to answer. finish() (or destruction) may be called from any thread.
class PendingWork {
 public:
  PendingWork() = default;
  explicit PendingWork(std::shared_ptr<detail::PendingWorkState> state) : state_(std::move(state)) {}
  ~PendingWork() { finish(); }
  PendingWork(PendingWork&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
  PendingWork& operator=(PendingWork&& other) noexcept {
    if (this != &other) {
      finish();
      state_ = std::exchange(other.state_, nullptr);
    }
    return *this;
  }
  PendingWork(const PendingWork&) = delete;
  PendingWork& operator=(const PendingWork&) = delete;

  // The answer is in (or will never come): virtual time may move again. Idempotent, any thread.
  void finish();
  bool pending() const;

 private:
  std::shared_ptr<detail::PendingWorkState> state_;
};

class MainLoop {
 public:
  MainLoop();
  virtual ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Runs `work` on a later turn, after everything posted before it (FIFO); never inline. Loop thread; a
  // call from another thread is treated as postFromAnyThread.
  virtual void post(std::function<void()> work) = 0;
  // Thread-safe post: for the tap thread, helper readers and other threads. FIFO among all posts that
  // reach the loop; wakes a waiting loop.
  virtual void postFromAnyThread(std::function<void()> work) = 0;
  // One-shot timer firing `delay` (clamped at 0) after now on the loop clock's uptime. Loop thread.
  virtual TimerHandle after(Duration delay, std::function<void()> work) = 0;
  // Repeating timer, first firing `interval` after now, then every `interval` counted from its due
  // times (no drift). Firings missed while the loop was blocked are skipped, not replayed. Intervals under
  // 0.1 ms count as 0.1 ms. Loop thread.
  virtual TimerHandle every(Duration interval, std::function<void()> work) = 0;
  // Watches a file descriptor; returns the source's id. Loop thread.
  virtual uint64_t addSource(RunLoopSource source) = 0;
  // Stops watching; safe from inside the source's own callback and for an unknown id. Loop thread.
  virtual void removeSource(uint64_t id) = 0;
  // True on the thread that runs (or last ran) the loop; before that, the thread that created it.
  virtual bool onMainThread() const = 0;
  // The clock the loop's timers read.
  virtual const Clock& clock() const = 0;

  // The peer behind source `sourceId` owes an answer (VirtualMainLoop waits for it before moving time;
  // RealMainLoop ignores it). Finish the token when the whole answer has been read. Loop thread.
  virtual PendingWork expectAnswer(uint64_t sourceId);
  // Another thread owes the loop a postFromAnyThread; finish the token after posting. Any thread.
  virtual PendingWork expectWork();

  // addSource, with a token that removes the source when dropped. The token must not outlive the loop.
  Subscription watch(int fd, std::function<void()> onReadable);

 protected:
  // Destroys the frames of tasks still suspended on this loop (their awaiters cancel their timers and
  // wake-ups). Each loop's destructor calls it first, while the loop's members are still alive.
  void destroyTasks();

 private:
  friend detail::TaskRegistry& detail::taskRegistry(MainLoop& loop);
  std::unique_ptr<detail::TaskRegistry> tasks_;
};

}  // namespace quillmere::platform
