// BlockCompletion: running a block on another thread's loop and waiting for it, told apart from the block
// being dropped unrun (the loop's thread ended first). Shared by the tap threads' run loops and the taps
// hosted on the main loop.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quillmere::platform::detail {

// Tells a waiter that its block ran, or that it never will.
struct BlockCompletion {
  std::mutex mutex;
  std::condition_variable cv;
  bool done{false};
  bool ran{false};
  void finish(bool didRun) {
    std::lock_guard lock(mutex);
    ran = ran || didRun;
    done = true;
    cv.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return done; });
    return ran;
  }
};

// Hands `block` to `post` (which queues it on the other thread, or drops it) and waits until it ran or
// was dropped; true when it ran. The queued work owns a signal whose destruction, when the work is
// dropped unrun, releases the waiter.
template <typename Post>
bool postAndWait(Post&& post, std::function<void()> block) {
  struct DroppedSignal {
    explicit DroppedSignal(std::shared_ptr<BlockCompletion> c) : completion(std::move(c)) {}
    DroppedSignal(const DroppedSignal&) = delete;
    DroppedSignal& operator=(const DroppedSignal&) = delete;
    ~DroppedSignal() { completion->finish(false); }
    std::shared_ptr<BlockCompletion> completion;
  };
  auto completion = std::make_shared<BlockCompletion>();
  auto dropped = std::make_shared<DroppedSignal>(completion);
  post([block = std::move(block), completion, dropped]() mutable {
    block();
    completion->finish(true);
  });
  dropped.reset();
  return completion->wait();
}

}  // namespace quillmere::platform::detail
