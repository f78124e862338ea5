/*
 * Drives the loop in turns, each of which waits, then serves sources, timers and posted work in
 * that order. Other threads touch only the inbox, its flag, the stop flag and the waker;
 * drainInbox() moves their work into posted_, the queue that turn() runs from. Callbacks therefore
 * run on the thread that calls turn().
 */
#include "platform/runloop/RealMainLoop.h"

#include <algorithm>

namespace quillmere::platform {

RealMainLoop::RealMainLoop() = default;

// Tasks go first, while the timers and sources their frames may unregister from still exist.
// Queued work is then destroyed without being run. Its destructors may post again, so each batch
// is moved out of posted_ first and the loop repeats until both queues stay empty.
RealMainLoop::~RealMainLoop() {
  destroyTasks();
  while (!posted_.empty() || inboxFilled_.load()) {
    drainInbox();
    auto doomed = std::move(posted_);
    posted_.clear();
  }
}

void RealMainLoop::post(std::function<void()> work) {
  if (!onMainThread()) {
    postFromAnyThread(std::move(work));
    return;
  }
  posted_.push_back(std::move(work));
}

void RealMainLoop::postFromAnyThread(std::function<void()> work) {
  {
    std::lock_guard lock(inboxMutex_);
    inbox_.push_back(std::move(work));
    inboxFilled_.store(true, std::memory_order_release);
  }
  waker_.wake();
}

TimerHandle RealMainLoop::after(Duration delay, std::function<void()> work) {
  return timers_.schedule(delay, std::move(work), false);
}

TimerHandle RealMainLoop::every(Duration interval, std::function<void()> work) {
  return timers_.schedule(interval, std::move(work), true);
}

uint64_t RealMainLoop::addSource(RunLoopSource source) { return sources_.add(std::move(source)); }

void RealMainLoop::removeSource(uint64_t id) { sources_.remove(id); }

bool RealMainLoop::onMainThread() const { return std::this_thread::get_id() == thread_.load(); }

void RealMainLoop::drainInbox() {
  // Skips the lock when nothing has arrived. A post that slips in just after this check still
  // wakes the poll, because wake() follows the store.
  if (!inboxFilled_.load(std::memory_order_acquire)) return;
  std::lock_guard lock(inboxMutex_);
  for (auto& work : inbox_) posted_.push_back(std::move(work));
  inbox_.clear();
  inboxFilled_.store(false, std::memory_order_relaxed);
}

void RealMainLoop::turn(Duration maxWait) {
  thread_.store(std::this_thread::get_id());
  drainInbox();
  Duration wait = maxWait;
  if (!posted_.empty()) wait = Duration{0};
  if (auto due = timers_.nextDue()) {
    const Duration untilDue = std::max(Duration{0}, *due - clock_.uptime());
    // A negative wait means no limit. With a timer due in 30 ms, a maxWait of -1 becomes 30 ms and
    // one of 10 ms stays 10 ms; queued work has already made it 0.
    wait = wait < Duration{0} ? untilDue : std::min(wait, untilDue);
  }
  bool woken = false;
  sources_.poll(wait, waker_.fd(), true, &woken);
  if (woken) waker_.drain();

  // The time is read once, so timers that come due while callbacks run wait for the next turn.
  const Duration now = clock_.uptime();
  while (timers_.fireOneDueBy(now)) {
  }

  // Posted work last, so that runUntil sees its effects before waiting again; only what is queued now:
  // work posted by this batch waits for the next turn, so a task that yields in a loop cannot starve the
  // sources and timers.
  drainInbox();
  for (size_t n = posted_.size(); n > 0 && !posted_.empty(); --n) {
    auto work = std::move(posted_.front());
    posted_.pop_front();
    if (work) work();
  }
}

void RealMainLoop::run() {
  for (;;) {
    turn(Duration{-1});
    // The exchange consumes the request, so run() can be called again later.
    if (stopRequested_.exchange(false)) return;
  }
}

void RealMainLoop::stop() {
  stopRequested_.store(true);
  waker_.wake();
}

bool RealMainLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
  const Duration deadline = clock_.uptime() + timeout;
  while (!done()) {
    const Duration now = clock_.uptime();
    // A timeout of zero runs no turn at all and just answers done().
    if (now >= deadline) return done();
    turn(deadline - now);
  }
  return true;
}

void RealMainLoop::runOnce(Duration maxWait) { turn(maxWait); }

}  // namespace quillmere::platform
