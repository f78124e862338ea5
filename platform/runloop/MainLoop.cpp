/*
 * Implements what the loops share: the task registry, the finishing of PendingWork tokens and
 * watch(). The default expectAnswer() and expectWork() give an empty token, which is never pending
 * and whose finish() does nothing.
 */
#include "platform/runloop/MainLoop.h"

#include "platform/runloop/TaskContext.h"
#include "platform/runloop/LoopSupport.h"

namespace quillmere::platform {

namespace detail {
TaskRegistry& taskRegistry(MainLoop& loop) { return *loop.tasks_; }
}  // namespace detail

void PendingWork::finish() {
  if (auto state = std::exchange(state_, nullptr)) {
    // Stored before the wake, so the woken loop finds it set; release pairs with the acquire in
    // pending().
    state->finished.store(true, std::memory_order_release);
    if (state->waker) state->waker->wake();
  }
}

bool PendingWork::pending() const { return state_ && !state_->finished.load(std::memory_order_acquire); }

MainLoop::MainLoop() : tasks_(std::make_unique<detail::TaskRegistry>()) {}

MainLoop::~MainLoop() = default;

void MainLoop::destroyTasks() { tasks_->destroyAll(); }

PendingWork MainLoop::expectAnswer(uint64_t) { return PendingWork{}; }

PendingWork MainLoop::expectWork() { return PendingWork{}; }

Subscription MainLoop::watch(int fd, std::function<void()> onReadable) {
  const uint64_t id = addSource(RunLoopSource{fd, std::move(onReadable), 0});
  return Subscription([this, id] { removeSource(id); });
}

}  // namespace quillmere::platform
