#include "platform/cg/TapThread.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>

namespace quillmere::platform {

TapThread::TapThread(std::string name) : name_(std::move(name)) {
  std::mutex m;
  std::condition_variable cv;
  std::shared_ptr<RunLoop> published;
  thread_ = std::thread([this, &m, &cv, &published] {
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    auto loop = RunLoop::current();
    {
      // Notified under the lock: the constructor's cv lives on its stack and goes once it wakes.
      std::lock_guard lock(m);
      published = loop;
      cv.notify_all();
    }
    while (!stopping_.load()) loop->run();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return published != nullptr; });
  loop_ = std::move(published);
}

TapThread::~TapThread() {
  stop();
  // Destroyed on its own thread (a callback dropped the last owner): the thread cannot wait for itself.
  std::lock_guard lock(joinMutex_);
  if (thread_.joinable()) thread_.detach();
}

bool TapThread::add(const std::shared_ptr<EventTapSource>& source) {
  if (stopping_.load() || !source) return false;
  loop_->addSource(source);
  return loop_->containsSource(source);
}

void TapThread::stop() {
  if (!stopping_.exchange(true)) loop_->stop();
  if (isCurrent()) return;
  std::lock_guard lock(joinMutex_);
  if (thread_.joinable()) thread_.join();
}

}  // namespace quillmere::platform
