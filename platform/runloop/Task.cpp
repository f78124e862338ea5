/*
 * Runs coroutine tasks on a loop and owns the frames of spawned ones. spawn() takes the frame out
 * of its Task, records it in the loop's registry and posts its start. From then on each resumption
 * goes through runTask(), whose trampoline resumes awaited tasks and their callers one after
 * another and destroys a root frame only once it is suspended for good. Timers, yields and futures
 * come back through the loop, holding weak references or a dropped flag so that a wake-up for a
 * destroyed frame does nothing.
 */
#include "platform/runloop/Task.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace quillmere::platform {

namespace detail {

// The record of one spawned task. Invariant: `frame` is set from spawn until the task finishes or is
// abandoned; the registry holds the record exactly as long.
class TaskRoot : public std::enable_shared_from_this<TaskRoot> {
 public:
  TaskRoot(MainLoop& loop, std::coroutine_handle<TaskPromise<void>> frame) : loop_(loop), frame_(frame) {}
  ~TaskRoot() { abandon(); }

  void start() {
    if (frame_ && !started_) {
      started_ = true;
      runTask(frame_);
    }
  }
  // The frame reached its final suspension point (called from the trampoline, after it suspended).
  void complete() {
    // Keeps the record alive to the end of this method, since unregister() may drop the registry's
    // reference.
    auto self = shared_from_this();
    // The promise lives inside the frame, so its exception must be copied out before destroy().
    exception_ = frame_.promise().exception;
    frame_.destroy();
    frame_ = {};
    unregister();
    // Stored after exception_, so a thread that sees done() as true also sees the final
    // exception_.
    done_.store(true, std::memory_order_release);
    if (completion_) settle(*completion_);
    // Ending by cancellation is a normal outcome and is not reported.
    if (exception_ && !completion_ && !isCancellation(exception_)) reportUncaught(exception_);
  }
  // The loop is going away with the task suspended: destroy its frame, which unregisters its waits.
  void abandon() {
    if (!frame_) return;
    // frame_ is cleared before the frame is destroyed, so a nested call from one of the frame's
    // destructors returns at once instead of destroying it twice.
    auto frame = std::exchange(frame_, {});
    unregister();
    frame.destroy();
  }

  void setPosition(TaskRegistry::Position position) {
    position_ = position;
    registered_ = true;
  }
  CancellationToken token() const { return token_; }
  bool done() const { return done_.load(std::memory_order_acquire); }
  std::exception_ptr exception() const { return done() ? exception_ : nullptr; }
  // Loop thread only, as completion_ has no lock. Asked for after the end, it is settled at once
  // from the stored result, but an uncaught failure has been reported by then.
  Future<void> completion() {
    if (!completion_) {
      completion_.emplace();
      if (done()) settle(*completion_);
    }
    return completion_->future();
  }
  MainLoop& loop() const { return loop_; }
  // Rethrowing is how the type behind an exception_ptr is found. The pointer must not be null;
  // complete() tests that first.
  static bool isCancellation(const std::exception_ptr& e) {
    try {
      std::rethrow_exception(e);
    } catch (const CancellationError&) {
      return true;
    } catch (...) {
      return false;
    }
  }
  static void reportUncaught(std::exception_ptr e);

 private:
  void settle(const Promise<void>& promise) const {
    if (exception_) {
      promise.fail(exception_);
    } else {
      promise.set();
    }
  }
  void unregister() {
    if (!registered_) return;
    registered_ = false;
    taskRegistry(loop_).remove(position_);  // may drop the registry's reference; callers hold `self`
  }

  MainLoop& loop_;
  std::coroutine_handle<TaskPromise<void>> frame_;
  CancellationToken token_;
  TaskRegistry::Position position_{};
  bool registered_{false};
  bool started_{false};
  std::atomic<bool> done_{false};
  std::exception_ptr exception_;
  std::optional<Promise<void>> completion_;  // made when asked for: most spawned tasks are never awaited
};

namespace {

// Work left for the innermost runTask(): frames to resume, and spawned tasks whose frames can now
// be destroyed.
struct Trampoline {
  std::deque<std::coroutine_handle<>> ready;
  std::vector<std::shared_ptr<TaskRoot>> finished;
};
// Null when no runTask() is active on this thread.
thread_local Trampoline* currentTrampoline = nullptr;

std::mutex& uncaughtMutex() {
  static std::mutex mutex;
  return mutex;
}
UncaughtTaskExceptionHandler& uncaughtHandler() {
  static UncaughtTaskExceptionHandler handler = [](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "quillmere: a task ended with an uncaught exception: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "quillmere: a task ended with an uncaught exception\n");
    }
  };
  return handler;
}

}  // namespace

void TaskRoot::reportUncaught(std::exception_ptr e) {
  // The handler is copied under the lock and called outside it, so it may itself call
  // setUncaughtTaskExceptionHandler() without deadlock.
  UncaughtTaskExceptionHandler handler;
  {
    std::lock_guard lock(uncaughtMutex());
    handler = uncaughtHandler();
  }
  if (handler) handler(std::move(e));
}

// Keeps the stack flat. When A awaits B, A suspends and B is queued; A's resume() returns here and
// B is resumed from this loop. B's end queues A the same way, so a chain of 1000 awaits stays one
// resume deep. A nested call gets its own trampoline, and Restore puts the outer one back even if
// an exception leaves.
void runTask(std::coroutine_handle<> h) {
  Trampoline trampoline;
  struct Restore {
    Trampoline* saved;
    ~Restore() { currentTrampoline = saved; }
  } restore{currentTrampoline};
  currentTrampoline = &trampoline;
  h.resume();
  for (;;) {
    if (!trampoline.ready.empty()) {
      auto next = trampoline.ready.front();
      trampoline.ready.pop_front();
      next.resume();
    } else if (!trampoline.finished.empty()) {
      auto root = std::move(trampoline.finished.back());
      trampoline.finished.pop_back();
      root->complete();
    } else {
      break;
    }
  }
}

void transferTo(std::coroutine_handle<> h) {
  if (currentTrampoline) {
    currentTrampoline->ready.push_back(h);
  } else {
    runTask(h);
  }
}

void finishStep(TaskPromiseBase& promise) noexcept {
  if (promise.root) {
    // promise.root is a raw pointer; the shared one keeps the record alive until complete() has
    // run.
    auto root = promise.root->shared_from_this();
    if (currentTrampoline) {
      currentTrampoline->finished.push_back(std::move(root));
    } else {
      // The frame is still executing its final await here, so its destruction is left to a later
      // turn.
      root->loop().post([root] { root->complete(); });
    }
  } else if (promise.continuation) {
    transferTo(promise.continuation);
  }
}

// The awaiter owns the Wake, so once its frame is destroyed the lock fails and nothing is resumed.
// The fired flag lets only the first of a timer and a cancellation resume the task.
void fire(const std::weak_ptr<Wake>& weak) {
  auto wake = weak.lock();
  if (!wake || wake->fired) return;
  wake->fired = true;
  runTask(wake->handle);
}

void dispatch(std::shared_ptr<FutureWaiter> waiter) {
  // The loop is read first because the next statement moves the waiter into the closure.
  MainLoop& loop = *waiter->loop;
  auto run = [waiter = std::move(waiter)] {
    // Checked when the work runs, not when it is posted: the awaiting frame may be destroyed in
    // between, which sets dropped.
    if (!waiter->dropped.load()) waiter->run();
  };
  if (loop.onMainThread()) {
    loop.post(std::move(run));
  } else {
    loop.postFromAnyThread(std::move(run));
  }
}

TaskRegistry::TaskRegistry() = default;
TaskRegistry::~TaskRegistry() { destroyAll(); }

TaskRegistry::Position TaskRegistry::add(std::shared_ptr<TaskRoot> root) {
  roots_.push_back(std::move(root));
  // The record keeps this iterator until unregister(), so it must stay valid while other records
  // are added and removed.
  return std::prev(roots_.end());
}

void TaskRegistry::remove(Position position) { roots_.erase(position); }

void TaskRegistry::destroyAll() {
  // Destroying a frame can finish or abandon other tasks (their handles' owners go away): take one at a time.
  while (!roots_.empty()) {
    // A copy, because abandon() normally erases the registry's own reference. The check below pops
    // the record only if it is still in front, which happens when its frame was already gone.
    auto root = roots_.front();
    root->abandon();
    if (!roots_.empty() && roots_.front() == root) roots_.pop_front();
  }
}

}  // namespace detail

void TaskHandle::cancel() const {
  if (root_) root_->token().cancel();
}
bool TaskHandle::isCancelled() const { return root_ && root_->token().isCancelled(); }
bool TaskHandle::done() const { return root_ && root_->done(); }
std::exception_ptr TaskHandle::exception() const { return root_ ? root_->exception() : nullptr; }
Future<void> TaskHandle::completion() const { return root_ ? root_->completion() : Future<void>{}; }

TaskHandle spawn(MainLoop& loop, Task<void> task) {
  // Takes the frame from the Task, whose destructor then has nothing to destroy; the TaskRoot owns
  // it from here.
  auto frame = detail::TaskAccess::release(task);
  if (!frame) return {};
  auto root = std::make_shared<detail::TaskRoot>(loop, frame);
  auto& promise = frame.promise();
  promise.loop = &loop;
  promise.token = root->token();
  promise.root = root.get();
  root->setPosition(detail::taskRegistry(loop).add(root));
  // Held weakly, so queued work does not prolong the record's life. If the task was abandoned
  // first, start() finds no frame.
  loop.post([weak = std::weak_ptr<detail::TaskRoot>(root)] {
    if (auto root = weak.lock()) root->start();
  });
  return TaskHandle(std::move(root));
}

UncaughtTaskExceptionHandler setUncaughtTaskExceptionHandler(UncaughtTaskExceptionHandler handler) {
  std::lock_guard lock(detail::uncaughtMutex());
  return std::exchange(detail::uncaughtHandler(), std::move(handler));
}

SleepAwaiter::~SleepAwaiter() {
  registration_.reset();  // waits for a handler running on another thread
  timer_.cancel();
}

bool SleepAwaiter::suspend(std::coroutine_handle<> h, detail::TaskPromiseBase& promise) {
  MainLoop& loop = loop_ ? *loop_ : *promise.loop;
  const bool cancellable = mode_ != OnCancel::Ignore;
  // Returning false resumes the task without a timer, and await_resume() then reports the
  // cancellation.
  if (cancellable && promise.token.isCancelled()) {
    cancelledBeforeStart_ = true;
    return false;
  }
  wake_ = std::make_shared<detail::Wake>();
  wake_->handle = h;
  std::weak_ptr<detail::Wake> weak = wake_;
  timer_ = loop.after(duration_, [weak] { detail::fire(weak); });
  if (cancellable && promise.token.canBeCancelled()) {
    // The handler runs on the cancelling thread, or right here if the token was cancelled since
    // the check above. It only posts, so the Wake is changed and the task resumed on the loop's
    // thread, never inside this call.
    registration_ = promise.token.onCancel([&loop, weak] {
      loop.postFromAnyThread([weak] {
        // If the timer fired first, cancelledEarly stays false and the sleep counts as complete.
        if (auto wake = weak.lock(); wake && !wake->fired) {
          wake->cancelledEarly = true;
          detail::fire(weak);
        }
      });
    });
  }
  return true;
}

// A 5 s sleep cancelled after 2 s answers false with Return and throws with Throw. With Ignore no
// handler was registered, so it answers true after the full 5 s.
bool SleepAwaiter::await_resume() const {
  const bool cancelled = cancelledBeforeStart_ || (wake_ && wake_->cancelledEarly);
  if (cancelled && mode_ == OnCancel::Throw) throw CancellationError{};
  return !cancelled;
}

// The posted work holds the Wake weakly, so destroying the frame before its turn comes makes the
// wake-up do nothing.
void YieldAwaiter::suspend(std::coroutine_handle<> h, MainLoop& loop) {
  wake_ = std::make_shared<detail::Wake>();
  wake_->handle = h;
  loop.post([weak = std::weak_ptr<detail::Wake>(wake_)] { detail::fire(weak); });
}

}  // namespace quillmere::platform
