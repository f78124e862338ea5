#include "platform/runloop/VirtualMainLoop.h"

#include <algorithm>
#include <poll.h>

namespace quillmere::platform {

namespace {
// 2026-01-01T00:00:00Z
constexpr std::chrono::seconds kStartDate{1767225600};
}  // namespace

VirtualMainLoop::VirtualMainLoop() : timers_(*this), thread_(std::this_thread::get_id()) {}
VirtualMainLoop::~VirtualMainLoop() = default;

WallTime VirtualMainLoop::now() const {
  return WallTime(std::chrono::duration_cast<WallTime::duration>(kStartDate + continuous()));
}

void VirtualMainLoop::post(std::function<void()> work) { posted_.push_back(std::move(work)); }

void VirtualMainLoop::postFromAnyThread(std::function<void()> work) {
  std::lock_guard lock(inboxMutex_);
  inbox_.push_back(std::move(work));
}

TimerHandle VirtualMainLoop::after(Duration delay, std::function<void()> work) {
  return timers_.schedule(delay, std::move(work), false);
}

TimerHandle VirtualMainLoop::every(Duration interval, std::function<void()> work) {
  return timers_.schedule(interval, std::move(work), true);
}

uint64_t VirtualMainLoop::addSource(RunLoopSource source) {
  source.id = nextSourceId_++;
  sources_.push_back(std::move(source));
  return sources_.back().id;
}

void VirtualMainLoop::removeSource(uint64_t id) {
  std::erase_if(sources_, [id](const RunLoopSource& s) { return s.id == id; });
}

bool VirtualMainLoop::onMainThread() const { return std::this_thread::get_id() == thread_; }

void VirtualMainLoop::drainInbox() {
  std::lock_guard lock(inboxMutex_);
  while (!inbox_.empty()) {
    posted_.push_back(std::move(inbox_.front()));
    inbox_.pop_front();
  }
}

bool VirtualMainLoop::runOnePosted() {
  drainInbox();
  if (posted_.empty()) return false;
  auto work = std::move(posted_.front());
  posted_.pop_front();
  if (work) work();
  return true;
}

void VirtualMainLoop::runUntilIdle() {
  thread_ = std::this_thread::get_id();
  for (;;) {
    while (runOnePosted()) {
    }
    // Readable sources count as ready work; they do not wait in virtual time.
    bool any = false;
    for (size_t i = 0; i < sources_.size(); ++i) {
      pollfd p{sources_[i].fd, POLLIN, 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
        auto callback = sources_[i].onReadable;
        if (callback) {
          callback();
          any = true;
        }
      }
    }
    if (!any) return;
  }
}

void VirtualMainLoop::advance(Duration d) {
  const Duration target = uptime_ + std::max(d, Duration{0});
  runUntilIdle();
  for (;;) {
    auto due = timers_.nextDue();
    if (!due || *due > target) break;
    uptime_ = std::max(uptime_, *due);
    timers_.fireOneDueBy(uptime_);
    runUntilIdle();
  }
  uptime_ = target;
}

void VirtualMainLoop::charge(Duration d) { uptime_ += std::max(d, Duration{0}); }

void VirtualMainLoop::sleepMachine(Duration d) { slept_ += std::max(d, Duration{0}); }

bool VirtualMainLoop::idle() {
  drainInbox();
  return posted_.empty() && timers_.empty();
}

}  // namespace quillmere::platform
