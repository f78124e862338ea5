// TimerQueue: the timer heap shared by the real and the virtual loop. Timers fire in (due time, insertion)
// order; a rescheduled timer counts as inserted again. Due times are points on the clock's uptime.
// Not thread-safe: the owning loop's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/runloop/MainLoop.h"

namespace quillmere::platform {

class TimerQueue;

namespace detail {
// One timer. Invariant: `queued` is true exactly when the heap holds an entry for the current generation;
// entries of older generations are stale and skipped.
struct TimerState {
  TimerQueue* queue{nullptr};
  std::weak_ptr<void> queueAlive;  // expired once the queue is gone; then the handle is inert
  Duration due{};
  Duration interval{};
  bool repeating{false};
  bool active{true};
  bool queued{false};
  bool running{false};
  bool cancelled{false};  // cancel() was the last word: drop `work` once it is not running
  uint64_t generation{0};
  std::function<void()> work;

  TimerQueue* liveQueue() const { return queueAlive.expired() ? nullptr : queue; }
};
}  // namespace detail

class TimerQueue {
 public:
  // Shortest repeat interval; a shorter one would let a repeating timer starve everything else.
  static constexpr Duration kMinimumInterval = std::chrono::microseconds(100);

  explicit TimerQueue(const Clock& clock) : clock_(clock) {}
  ~TimerQueue();
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  TimerHandle schedule(Duration delay, std::function<void()> work, bool repeating);
  // Moves the timer's next firing to `due` (uptime) and revives it.
  void reschedule(const std::shared_ptr<detail::TimerState>& state, Duration due);
  void cancel(detail::TimerState& state);

  // The earliest due time of an active timer.
  std::optional<Duration> nextDue();
  // Fires the earliest timer whose due time is at or before `limit`; false when there is none.
  bool fireOneDueBy(Duration limit);
  bool empty();
  // Active timers (for tests and diagnostics).
  size_t activeCount() const { return heap_.size() - stale_; }
  const Clock& clock() const { return clock_; }

 private:
  struct Entry {
    Duration due;
    uint64_t sequence;
    uint64_t generation;
    std::shared_ptr<detail::TimerState> state;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }
  };
  static bool isStale(const Entry& e) { return !e.state->queued || e.generation != e.state->generation; }
  void push(const std::shared_ptr<detail::TimerState>& state);
  void markStale(detail::TimerState& state);
  void dropStale();
  void compactIfWorthIt();

  const Clock& clock_;
  std::shared_ptr<int> alive_{std::make_shared<int>(0)};
  uint64_t nextSequence_{0};
  std::vector<Entry> heap_;  // a binary heap under Later
  size_t stale_{0};          // entries in heap_ that are stale
};

}  // namespace quillmere::platform
