#include "platform/runloop/TimerQueue.h"

#include <algorithm>

namespace quillmere::platform {

bool TimerHandle::isActive() const { return state_ && state_->active && state_->liveQueue(); }

void TimerHandle::cancel() {
  if (!state_) return;
  if (auto* queue = state_->liveQueue()) {
    queue->cancel(*state_);
    return;
  }
  state_->active = false;
  state_->cancelled = true;
  if (!state_->running) state_->work = nullptr;
}

void TimerHandle::rescheduleAfter(Duration delay) {
  if (!state_) return;
  if (auto* queue = state_->liveQueue()) queue->reschedule(state_, queue->clock().uptime() + std::max(delay, Duration{0}));
}

void TimerHandle::setFireDate(Duration uptime) {
  if (!state_) return;
  if (auto* queue = state_->liveQueue()) queue->reschedule(state_, uptime);
}

Duration TimerHandle::fireDate() const { return state_ ? state_->due : Duration{}; }
Duration TimerHandle::interval() const { return state_ ? state_->interval : Duration{}; }
bool TimerHandle::isRepeating() const { return state_ && state_->repeating; }

TimerQueue::~TimerQueue() {
  // Handles see the queue as gone from here on, so callbacks destroyed below cannot reach back into it.
  alive_.reset();
  auto entries = std::move(heap_);
  heap_.clear();
  for (auto& entry : entries) {
    auto& state = *entry.state;
    state.active = false;
    state.queued = false;
    if (!state.running) state.work = nullptr;  // breaks cycles through captured owners
  }
}

TimerHandle TimerQueue::schedule(Duration delay, std::function<void()> work, bool repeating) {
  auto state = std::make_shared<detail::TimerState>();
  state->queue = this;
  state->queueAlive = alive_;
  state->interval = repeating ? std::max(delay, kMinimumInterval) : std::max(delay, Duration{0});
  state->repeating = repeating;
  state->work = std::move(work);
  state->due = clock_.uptime() + state->interval;
  push(state);
  return TimerHandle(state);
}

void TimerQueue::push(const std::shared_ptr<detail::TimerState>& state) {
  state->generation++;
  state->queued = true;
  heap_.push_back(Entry{state->due, nextSequence_++, state->generation, state});
  std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void TimerQueue::markStale(detail::TimerState& state) {
  if (!state.queued) return;
  state.queued = false;
  ++stale_;
  compactIfWorthIt();
}

void TimerQueue::compactIfWorthIt() {
  // A debounce timer rescheduled on every event leaves a stale entry each time; rebuild the heap before
  // they outnumber the live ones.
  if (stale_ < 256 || stale_ * 2 < heap_.size()) return;
  std::erase_if(heap_, isStale);
  std::make_heap(heap_.begin(), heap_.end(), Later{});
  stale_ = 0;
}

void TimerQueue::reschedule(const std::shared_ptr<detail::TimerState>& state, Duration due) {
  markStale(*state);
  state->due = due;
  state->active = true;
  state->cancelled = false;
  push(state);
}

void TimerQueue::cancel(detail::TimerState& state) {
  state.active = false;
  state.cancelled = true;
  markStale(state);
  if (!state.running) state.work = nullptr;
}

void TimerQueue::dropStale() {
  while (!heap_.empty() && isStale(heap_.front())) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    heap_.pop_back();
    --stale_;
  }
}

std::optional<Duration> TimerQueue::nextDue() {
  dropStale();
  if (heap_.empty()) return std::nullopt;
  return heap_.front().due;
}

bool TimerQueue::empty() {
  dropStale();
  return heap_.empty();
}

bool TimerQueue::fireOneDueBy(Duration limit) {
  dropStale();
  if (heap_.empty() || heap_.front().due > limit) return false;
  std::pop_heap(heap_.begin(), heap_.end(), Later{});
  Entry entry = std::move(heap_.back());
  heap_.pop_back();

  auto state = entry.state;
  state->queued = false;
  if (state->repeating) {
    // Count from the due time so a late turn does not drift the schedule; skip the firings a blocked
    // loop missed instead of replaying them back to back.
    Duration next = entry.due + state->interval;
    const Duration now = clock_.uptime();
    if (next <= now) next = entry.due + state->interval * ((now - entry.due) / state->interval + 1);
    state->due = next;
    push(state);
  } else {
    state->active = false;
  }

  // The callback may cancel, reschedule or drop its own timer; it runs from a local so that cancel()
  // inside it cannot destroy it mid-call.
  auto work = std::move(state->work);
  struct Restore {
    detail::TimerState& state;
    std::function<void()>& work;
    ~Restore() {
      state.running = false;
      if (!state.cancelled && !state.work) state.work = std::move(work);
    }
  };
  state->running = true;
  Restore restore{*state, work};
  if (work) work();
  return true;
}

}  // namespace quillmere::platform
