#include "platform/runloop/TimerQueue.h"

#include <algorithm>

namespace quillmere::platform {

bool TimerHandle::isActive() const { return state_ && state_->active && state_->queue; }

void TimerHandle::cancel() {
  if (!state_) return;
  state_->active = false;
  state_->generation++;
}

void TimerHandle::rescheduleAfter(Duration delay) {
  if (!state_ || !state_->queue) return;
  state_->queue->reschedule(*state_, delay);
}

Duration TimerHandle::fireDate() const { return state_ ? state_->due : Duration{}; }

TimerQueue::~TimerQueue() {
  for (auto& weak : all_) {
    if (auto state = weak.lock()) {
      state->queue = nullptr;
      state->active = false;
    }
  }
}

TimerHandle TimerQueue::schedule(Duration delay, std::function<void()> work, bool repeating) {
  auto state = std::make_shared<detail::TimerState>();
  state->queue = this;
  state->interval = std::max(delay, Duration{0});
  state->repeating = repeating;
  state->work = std::move(work);
  state->due = clock_.uptime() + state->interval;
  heap_.push(Entry{state->due, nextSequence_++, state->generation, state});
  std::erase_if(all_, [](const auto& w) { return w.expired(); });
  all_.push_back(state);
  return TimerHandle(state);
}

void TimerQueue::reschedule(detail::TimerState& state, Duration delay) {
  state.generation++;
  state.active = true;
  state.due = clock_.uptime() + std::max(delay, Duration{0});
  // Find the owning pointer through the registry; the state is always registered.
  for (auto& weak : all_) {
    if (auto shared = weak.lock(); shared.get() == &state) {
      heap_.push(Entry{state.due, nextSequence_++, state.generation, shared});
      return;
    }
  }
}

void TimerQueue::dropStale() {
  while (!heap_.empty()) {
    const Entry& top = heap_.top();
    if (top.state->active && top.generation == top.state->generation) return;
    heap_.pop();
  }
}

std::optional<Duration> TimerQueue::nextDue() {
  dropStale();
  if (heap_.empty()) return std::nullopt;
  return heap_.top().due;
}

bool TimerQueue::empty() {
  dropStale();
  return heap_.empty();
}

bool TimerQueue::fireOneDueBy(Duration limit) {
  dropStale();
  if (heap_.empty() || heap_.top().due > limit) return false;
  Entry entry = heap_.top();
  heap_.pop();
  auto& state = *entry.state;
  if (state.repeating) {
    state.generation++;
    // Next firing counts from the due time, so a late turn does not drift the schedule.
    Duration step = state.interval > Duration{0} ? state.interval : Duration{1};
    state.due = entry.due + step;
    heap_.push(Entry{state.due, nextSequence_++, state.generation, entry.state});
  } else {
    state.active = false;
  }
  auto work = state.work;  // the callback may cancel or reschedule its own timer
  if (work) work();
  return true;
}

}  // namespace quillmere::platform
