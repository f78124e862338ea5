/*
 * Runs posted closures, sources and timers against a clock held in atomics that stands still until
 * a caller moves it. Closures from other threads land in an inbox under a mutex, and drainInbox
 * moves them to the loop's own unlocked queue. The driving calls are layered: runUntilIdle runs
 * what is ready, runUntilSettled alternates that with real-time waits for owed work, and advance
 * and advanceUntil step the clock from one settled state to the next timer.
 */
#include "platform/runloop/VirtualMainLoop.h"

#include <algorithm>

namespace quillmere::platform {

VirtualMainLoop::VirtualMainLoop() : timers_(*this), thread_(std::this_thread::get_id()) {}

VirtualMainLoop::~VirtualMainLoop() {
  // Comes before the loop below, so that closures posted while task frames are torn down are still
  // collected.
  destroyTasks();
  // Destroying a closure may post another (a broken promise waking its waiter): repeat until empty.
  while (!posted_.empty() || inboxFilled_.load()) {
    drainInbox();
    // The closures are destroyed unrun at the end of each round. They sit in a local so that a
    // destructor that posts appends to the emptied queue, not to the container being destroyed.
    auto doomed = std::move(posted_);
    posted_.clear();
  }
}

WallTime VirtualMainLoop::now() const {
  return WallTime(std::chrono::duration_cast<WallTime::duration>(kStartDate + continuous() + Duration(wallOffset_.load(std::memory_order_relaxed))));
}

void VirtualMainLoop::post(std::function<void()> work) {
  if (!onMainThread()) {
    postFromAnyThread(std::move(work));
    return;
  }
  posted_.push_back(std::move(work));
}

void VirtualMainLoop::postFromAnyThread(std::function<void()> work) {
  {
    std::lock_guard lock(inboxMutex_);
    inbox_.push_back(std::move(work));
    // Set under the mutex, as drainInbox clears it, so a clear cannot hide a closure added after
    // the drain.
    inboxFilled_.store(true, std::memory_order_release);
  }
  waker_->wake();
}

TimerHandle VirtualMainLoop::after(Duration delay, std::function<void()> work) {
  return timers_.schedule(delay, std::move(work), false);
}

TimerHandle VirtualMainLoop::every(Duration interval, std::function<void()> work) {
  return timers_.schedule(interval, std::move(work), true);
}

uint64_t VirtualMainLoop::addSource(RunLoopSource source) { return sources_.add(std::move(source)); }

void VirtualMainLoop::removeSource(uint64_t id) { sources_.remove(id); }

bool VirtualMainLoop::onMainThread() const { return std::this_thread::get_id() == thread_.load(); }

PendingWork VirtualMainLoop::expectAnswer(uint64_t sourceId) {
  auto state = std::make_shared<detail::PendingWorkState>();
  state->sourceId = sourceId;
  state->waker = waker_;
  std::lock_guard lock(pendingMutex_);
  pending_.push_back(state);
  return PendingWork(state);
}

PendingWork VirtualMainLoop::expectWork() { return expectAnswer(detail::PendingWorkState::kNoSource); }

void VirtualMainLoop::adopt() { thread_.store(std::this_thread::get_id()); }

void VirtualMainLoop::drainInbox() {
  if (!inboxFilled_.load(std::memory_order_acquire)) return;
  std::lock_guard lock(inboxMutex_);
  for (auto& work : inbox_) posted_.push_back(std::move(work));
  inbox_.clear();
  inboxFilled_.store(false, std::memory_order_relaxed);
}

bool VirtualMainLoop::runOnePosted() {
  drainInbox();
  if (posted_.empty()) return false;
  // Taken off the queue before it runs, so a nested runUntilIdle inside the closure cannot run it
  // twice.
  auto work = std::move(posted_.front());
  posted_.pop_front();
  if (work) work();
  return true;
}

void VirtualMainLoop::runUntilIdle() {
  adopt();
  for (;;) {
    // Each step starts over from the posted queue, so closures posted by a source or timer
    // callback run before the next timer. A closure that keeps posting another keeps this from
    // returning.
    if (runOnePosted()) continue;
    // A source that is already readable comes before a timer due now: an answer that has arrived beats
    // the time-out waiting for it.
    if (!sources_.empty() && sources_.poll(Duration{0}, -1, true)) continue;
    if (timers_.fireOneDueBy(uptime())) continue;
    return;
  }
}

std::vector<std::shared_ptr<detail::PendingWorkState>> VirtualMainLoop::owed() {
  std::lock_guard lock(pendingMutex_);
  std::erase_if(pending_, [this](const auto& p) {
    // A token tied to a removed source is dropped too, since its answer can no longer arrive
    // through the loop.
    return p->finished.load(std::memory_order_acquire) || p->gaveUp ||
           (p->sourceId != detail::PendingWorkState::kNoSource && !sources_.contains(p->sourceId));
  });
  return pending_;
}

size_t VirtualMainLoop::owedWorkCount() { return owed().size(); }

void VirtualMainLoop::runUntilSettled() {
  for (;;) {
    runUntilIdle();
    auto waiting = owed();
    if (waiting.empty()) return;

    auto bound = std::chrono::duration_cast<std::chrono::steady_clock::duration>(realWorkBound_);
    auto longest = std::chrono::steady_clock::duration::max();
    std::vector<uint64_t> fds;
    for (const auto& p : waiting) {
      // The wait ends when the first token runs out. With a bound of 2 s and tokens at 0.5 s and
      // 1.5 s, it lasts at most 0.5 s; the second then gives up and the first has 1 s left.
      longest = std::min(longest, bound - p->waited);
      if (p->sourceId != detail::PendingWorkState::kNoSource) fds.push_back(p->sourceId);
    }
    const auto start = std::chrono::steady_clock::now();
    bool woken = false;
    // Only waits here: the callbacks of what became ready run in runUntilIdle on the next round.
    sources_.poll(std::max(Duration{0}, std::chrono::duration_cast<Duration>(longest)), waker_->fd(), false, &woken,
                  &fds);
    if (woken) waker_->drain();
    const auto waited = std::chrono::steady_clock::now() - start;
    for (const auto& p : waiting) {
      p->waited += waited;
      if (p->waited >= bound) p->gaveUp = true;
    }
  }
}

void VirtualMainLoop::advance(Duration d) {
  const Duration target = uptime() + std::max(d, Duration{0});
  for (;;) {
    runUntilSettled();
    auto due = timers_.nextDue();
    // From uptime 0 with timers at 1 s and 3 s, advance(2 s) moves to 1 s, fires that timer in the
    // next round's runUntilSettled, then stops here. A timer due exactly at the target still
    // fires.
    if (!due || *due > target) break;
    setUptime(std::max(uptime(), *due));
  }
  setUptime(target);
}

bool VirtualMainLoop::advanceUntil(const std::function<bool()>& done, Duration limit) {
  const Duration target = uptime() + std::max(limit, Duration{0});
  for (;;) {
    runUntilSettled();
    if (done()) return true;
    auto due = timers_.nextDue();
    if (!due || *due > target) break;
    setUptime(std::max(uptime(), *due));
  }
  setUptime(target);
  // Asked again because the move to the target may itself make the condition true.
  return done();
}

void VirtualMainLoop::charge(Duration d) { setUptime(uptime() + std::max(d, Duration{0})); }

void VirtualMainLoop::sleepMachine(Duration d) {
  slept_.fetch_add(std::max(d, Duration{0}).count(), std::memory_order_relaxed);
}

void VirtualMainLoop::setWallDate(WallTime date) {
  const auto unshifted = WallTime(std::chrono::duration_cast<WallTime::duration>(kStartDate + continuous()));
  // Stored as an offset, so the wall date keeps running: at 10 s continuous, setting the start
  // date plus 70 s stores 60 s.
  wallOffset_.store(std::chrono::duration_cast<Duration>(date - unshifted).count(), std::memory_order_relaxed);
}

bool VirtualMainLoop::idle() {
  drainInbox();
  return posted_.empty() && timers_.empty();
}

std::optional<Duration> VirtualMainLoop::nextFireDate() { return timers_.nextDue(); }

}  // namespace quillmere::platform
