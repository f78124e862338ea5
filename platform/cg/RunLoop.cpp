#include "platform/cg/RunLoop.h"

#include <algorithm>
#include <chrono>

#include "platform/cg/BlockCompletion.h"
#include "platform/cg/EventTap.h"

namespace quillmere::platform {

// Owns the thread's loop; its destruction at thread exit retires the loop.
struct RunLoop::Holder {
  std::shared_ptr<RunLoop> loop;
  ~Holder() {
    if (loop) loop->threadEnded();
  }
};

RunLoop::RunLoop() : thread_(std::this_thread::get_id()) {}
RunLoop::~RunLoop() = default;

std::shared_ptr<RunLoop> RunLoop::current() {
  thread_local Holder holder;
  if (!holder.loop) holder.loop = std::shared_ptr<RunLoop>(new RunLoop());
  return holder.loop;
}

RunLoop::RunResult RunLoop::run(Duration timeout) {
  using SteadyClock = std::chrono::steady_clock;
  const bool forever = timeout >= std::chrono::duration_cast<Duration>(std::chrono::hours(24 * 365 * 100));
  const auto deadline = forever ? SteadyClock::time_point::max()
                                : SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(timeout);
  std::unique_lock lock(mutex_);
  running_ = true;
  for (;;) {
    if (stopRequested_) {
      stopRequested_ = false;
      running_ = false;
      return RunResult::stopped;
    }
    if (!blocks_.empty()) {
      auto block = std::move(blocks_.front());
      blocks_.pop_front();
      lock.unlock();
      if (block) block();
      block = nullptr;  // its captures go on this thread, outside the lock
      lock.lock();
      continue;
    }
    if (forever) {
      wake_.wait(lock);
    } else if (wake_.wait_until(lock, deadline) == std::cv_status::timeout && blocks_.empty() && !stopRequested_) {
      running_ = false;
      return RunResult::timedOut;
    }
  }
}

void RunLoop::stop() {
  std::lock_guard lock(mutex_);
  stopRequested_ = true;
  wake_.notify_all();
}

void RunLoop::perform(std::function<void()> block) {
  {
    std::lock_guard lock(mutex_);
    if (alive_) {
      blocks_.push_back(std::move(block));
      wake_.notify_all();
      return;
    }
  }
  // The thread is gone: the block is dropped here, outside the lock.
}

bool RunLoop::performAndWait(std::function<void()> block) {
  if (isCurrent()) {
    block();
    return true;
  }
  if (!isAlive()) return false;
  return detail::postAndWait([this](std::function<void()> work) { perform(std::move(work)); }, std::move(block));
}

bool RunLoop::isAlive() const {
  std::lock_guard lock(mutex_);
  return alive_;
}

bool RunLoop::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void RunLoop::addSource(const std::shared_ptr<EventTapSource>& source) {
  if (!source || !isAlive()) return;
  source->detach();
  std::weak_ptr<RunLoop> weak = weak_from_this();
  bool attached = source->attach(
      [weak](const std::function<void()>& block) {
        auto loop = weak.lock();
        return loop && loop->performAndWait(block);
      },
      weak);
  if (!attached) return;
  std::lock_guard lock(mutex_);
  sources_.push_back(source);
}

void RunLoop::removeSource(const std::shared_ptr<EventTapSource>& source) {
  if (!source) return;
  if (containsSource(source)) source->detach();
}

bool RunLoop::containsSource(const std::shared_ptr<EventTapSource>& source) const {
  std::lock_guard lock(mutex_);
  return std::find(sources_.begin(), sources_.end(), source) != sources_.end();
}

void RunLoop::forget(const EventTapSource* source) {
  std::shared_ptr<EventTapSource> keep;  // released outside the lock
  std::lock_guard lock(mutex_);
  auto it = std::find_if(sources_.begin(), sources_.end(), [&](const auto& s) { return s.get() == source; });
  if (it != sources_.end()) {
    keep = std::move(*it);
    sources_.erase(it);
  }
}

void RunLoop::threadEnded() {
  std::deque<std::function<void()>> dropped;
  std::vector<std::shared_ptr<EventTapSource>> sources;
  {
    std::lock_guard lock(mutex_);
    alive_ = false;
    running_ = false;
    dropped.swap(blocks_);
    sources = sources_;
  }
  for (auto& s : sources) s->detach();
  dropped.clear();  // releases the waiters of blocks that never ran
}

}  // namespace quillmere::platform
