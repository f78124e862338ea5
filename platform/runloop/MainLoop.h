// MainLoop: the main actor's queue. Posted work, timers and file-descriptor sources all run on the one
// thread that runs the loop; only postFromAnyThread may be called from elsewhere.
#pragma once

#include <functional>
#include <memory>

#include "platform/runloop/Clock.h"

namespace quillmere::platform {

namespace detail {
struct TimerState;
}

// A scheduled timer. Copies share one timer; dropping every copy does not cancel it (call cancel()).
// All members must be called on the loop's thread.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<detail::TimerState> state) : state_(std::move(state)) {}

  // True until the timer is cancelled or, for a one-shot timer, has fired.
  bool isActive() const;
  // Stops the timer; its callback will not run again. Safe to call repeatedly and from the callback.
  void cancel();
  // Moves the next fire date to `delay` from the loop clock's now. Revives a fired one-shot timer.
  void rescheduleAfter(Duration delay);
  // The next fire date on the loop clock's uptime, when active.
  Duration fireDate() const;

 private:
  std::shared_ptr<detail::TimerState> state_;
};

// A file descriptor watched by the loop: `onReadable` runs on the loop thread while fd is readable.
struct RunLoopSource {
  int fd{-1};
  std::function<void()> onReadable;
  // Identity for removeSource; assigned by addSource.
  uint64_t id{0};
};

class MainLoop {
 public:
  virtual ~MainLoop() = default;

  // Runs `work` on a later turn, after everything posted before it (FIFO); never inline.
  virtual void post(std::function<void()> work) = 0;
  // Thread-safe post: for the tap thread, helper readers and other threads.
  virtual void postFromAnyThread(std::function<void()> work) = 0;
  // One-shot timer firing `delay` after now on the loop clock's uptime.
  virtual TimerHandle after(Duration delay, std::function<void()> work) = 0;
  // Repeating timer, first firing `interval` after now, then every `interval` from its due time.
  virtual TimerHandle every(Duration interval, std::function<void()> work) = 0;
  // Watches a file descriptor; returns the source's id (also written into the returned record).
  virtual uint64_t addSource(RunLoopSource source) = 0;
  virtual void removeSource(uint64_t id) = 0;
  // True on the thread that runs (or last ran) the loop.
  virtual bool onMainThread() const = 0;
  // The clock the loop's timers read.
  virtual const Clock& clock() const = 0;
};

}  // namespace quillmere::platform
