#include "kit/gestures/EventTapThread.h"

#include <pthread.h>

#include "platform/Platform.h"
#include "platform/foundation/Bundle.h"

namespace quillmere {

EventTapThread::EventTapThread(std::string name) : name_(std::move(name)) {
  std::binary_semaphore started{0};
  thread_ = std::thread([this, &started] { main(started); });
  started.acquire();
}

EventTapThread::~EventTapThread() {
  stop();
  std::lock_guard lock(joinMutex_);
  if (!thread_.joinable()) return;
  // Destroyed on its own thread (a callback dropped the last owner): it cannot wait for itself.
  if (std::this_thread::get_id() == threadID_) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

const std::shared_ptr<EventTapThread>& EventTapThread::shared() {
  static const std::shared_ptr<EventTapThread> thread = [] {
    std::string identifier;
    if (platform::Platform::installed() && platform::Platform::current().bundle)
      identifier = platform::Platform::current().bundle->identifier();
    if (identifier.empty()) identifier = "Quillmere";
    return std::make_shared<EventTapThread>(identifier + ".event-taps");
  }();
  return thread;
}

void EventTapThread::main(std::binary_semaphore& started) {
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  threadID_ = std::this_thread::get_id();
  // The loop waits for work while no tap is attached; it returns only when stopped.
  std::shared_ptr<platform::RunLoop> loop = platform::RunLoop::current();
  {
    std::lock_guard lock(mutex_);
    state_.runLoop = loop;
  }
  started.release();  // the constructor's semaphore may be gone once it wakes: nothing touches it after
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (state_.isStopping) break;
    }
    loop->run(platform::Duration::max());
  }
  {
    std::lock_guard lock(mutex_);
    state_.runLoop.reset();
  }
  exited_.release();
}

bool EventTapThread::add(const std::shared_ptr<platform::EventTapSource>& source) {
  std::shared_ptr<platform::RunLoop> loop;
  {
    std::lock_guard lock(mutex_);
    if (state_.isStopping) return false;
    loop = state_.runLoop;
  }
  if (!loop || !source) return false;
  loop->addSource(source);  // wakes the loop
  return loop->containsSource(source);
}

void EventTapThread::invalidateHere(const std::shared_ptr<platform::EventTapSource>& source,
                                    const std::shared_ptr<platform::EventTapPort>& port) {
  if (source) source->invalidate();
  if (port) port->invalidate();
}

void EventTapThread::invalidate(const std::shared_ptr<platform::EventTapSource>& source,
                                const std::shared_ptr<platform::EventTapPort>& port) {
  std::shared_ptr<platform::RunLoop> loop;
  {
    std::lock_guard lock(mutex_);
    if (!state_.isStopping) loop = state_.runLoop;
  }
  if (!loop || loop->isCurrent()) {
    invalidateHere(source, port);
    return;
  }
  // Runs between two callbacks on the tap thread; when the thread ended meanwhile, nothing can run there
  // any more and the invalidation happens here.
  if (!loop->performAndWait([&] { invalidateHere(source, port); })) invalidateHere(source, port);
}

void EventTapThread::stop() {
  std::shared_ptr<platform::RunLoop> loop;
  {
    std::lock_guard lock(mutex_);
    if (state_.isStopping) return;
    state_.isStopping = true;
    loop = state_.runLoop;
  }
  if (!loop) return;
  loop->stop();
  if (loop->isCurrent()) return;
  exited_.acquire();
  std::lock_guard lock(joinMutex_);
  if (thread_.joinable()) thread_.join();
}

bool EventTapThread::isStopping() const {
  std::lock_guard lock(mutex_);
  return state_.isStopping;
}

bool EventTapThread::isRunning() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(state_.runLoop);
}

bool EventTapThread::isCurrent() const { return std::this_thread::get_id() == threadID_; }

}  // namespace quillmere
