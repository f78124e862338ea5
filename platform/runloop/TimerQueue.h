// TimerQueue: the timer heap shared by the real and the virtual loop. Timers fire in (due time, insertion)
// order; a rescheduled timer counts as inserted again. Not thread-safe: the owning loop's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

#include "platform/runloop/MainLoop.h"

namespace quillmere::platform {

class TimerQueue;

namespace detail {
struct TimerState {
  TimerQueue* queue{nullptr};  // null once the queue is gone
  Duration due{};
  Duration interval{};
  bool repeating{false};
  bool active{true};
  uint64_t generation{0};
  std::function<void()> work;
};
}  // namespace detail

class TimerQueue {
 public:
  explicit TimerQueue(const Clock& clock) : clock_(clock) {}
  ~TimerQueue();
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  TimerHandle schedule(Duration delay, std::function<void()> work, bool repeating);
  void reschedule(detail::TimerState& state, Duration due);

  // The earliest due time of an active timer.
  std::optional<Duration> nextDue();
  // Fires the earliest timer whose due time is at or before `limit`; false when there is none.
  bool fireOneDueBy(Duration limit);
  bool empty();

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
  void dropStale();

  const Clock& clock_;
  uint64_t nextSequence_{0};
  std::priority_queue<Entry, std::vector<Entry>, Later> heap_;
  std::vector<std::weak_ptr<detail::TimerState>> all_;
};

}  // namespace quillmere::platform
