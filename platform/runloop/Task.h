// Task<T>: C++20 coroutine tasks on the main loop, with cooperative cancellation.
//
//   Task<WindowWriteResult> moveWindow(MainLoop& loop, Window& w) {
//     const bool slept = co_await sleep(loop, seconds(1), OnCancel::Return);
//     if (!slept) co_return WindowWriteResult::cancelled;
//     co_return co_await w.write(frame);       // awaited: runs at once, shares this task's cancellation
//   }
//   TaskHandle task = spawn(loop, refreshLoop(loop));   // starts on the loop's next turn
//   task.cancel();                                       // any thread; the task notices at its next check
//
// Which loop: spawn() names it; a task runs, and every awaited task and wake-up resumes, on that loop's
// thread. sleep() may name a loop or default to the task's own. There is no thread-wide "current loop".
//
// Turns: a task is lazy. spawn() starts it on a later turn (post); co_await on a Task starts the callee at
// once and resumes the caller at once when it returns, on a flat stack (deep chains of awaits that finish
// immediately do not grow the stack). Wake-ups from timers, promises, cancellation and yieldNow() come
// through the loop. All task code runs on the loop's thread; only cancel() and the token are thread-safe.
//
// Cancellation is cooperative: cancel() sets the token and runs its handlers; a task sees it through
// isCancelled(), checkCancellation(), or a sleep that wakes early. An awaited task shares its caller's
// token; a spawned task has its own (cancelling the spawner does not cancel it).
//
// Lifetime: a spawned task's frame lives until it finishes; frames still suspended when their loop is
// destroyed are destroyed with it (their sleeps and waits unregister). Dropping a TaskHandle neither
// cancels nor stops the task (keep a ScopedTask for that). Coroutine lambdas must not capture: the lambda
// object dies before the task runs. Pass what the task needs as parameters.
//
// Toolchain: clang 14 under -fsanitize=undefined (its "function" check) fails to compile coroutines that
// are inline or template free functions, or static member functions ("Cannot represent a difference
// across sections"). Write a coroutine as an ordinary function in a .cpp, a non-static member function,
// or a capture-less lambda. g++ 12 destroys twice a temporary aggregate or capturing lambda that appears
// inside a co_await expression (`co_await f([x] { ... })`, `co_await g(Options{name})`): bind such a
// value to a named local first.
//
// Exceptions propagate through co_await. A spawned task that ends with an exception other than
// CancellationError, when nobody asked for its completion(), is reported to the uncaught-exception handler
// (stderr by default).
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/runloop/Cancellation.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/TaskContext.h"

namespace quillmere::platform {

template <class T = void>
class Task;

namespace detail {

struct TaskAccess;

struct FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  template <TaskPromiseType P>
  void await_suspend(std::coroutine_handle<P> h) noexcept {
    finishStep(h.promise());
  }
  void await_resume() const noexcept {}
};

template <class T>
class TaskPromise : public TaskPromiseBase {
 public:
  Task<T> get_return_object() noexcept;
  std::suspend_always initial_suspend() const noexcept { return {}; }
  FinalAwaiter final_suspend() const noexcept { return {}; }
  template <class U = T>
    requires std::constructible_from<T, U &&>
  void return_value(U&& value) {
    value_.emplace(std::forward<U>(value));
  }
  T take() {
    if (exception) std::rethrow_exception(exception);
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
};

template <>
class TaskPromise<void> : public TaskPromiseBase {
 public:
  Task<void> get_return_object() noexcept;
  std::suspend_always initial_suspend() const noexcept { return {}; }
  FinalAwaiter final_suspend() const noexcept { return {}; }
  void return_void() const noexcept {}
  void take() {
    if (exception) std::rethrow_exception(exception);
  }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
  static_assert(!std::is_reference_v<T>, "a Task returns a value");

 public:
  using promise_type = detail::TaskPromise<T>;

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  // A task that never ran (or finished) is destroyed with its Task; one that is running belongs to spawn.
  ~Task() {
    if (handle_) handle_.destroy();
  }

  bool valid() const { return static_cast<bool>(handle_); }

  class Awaiter {
   public:
    explicit Awaiter(std::coroutine_handle<promise_type> child) : child_(child) {}
    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromiseType P>
    void await_suspend(std::coroutine_handle<P> caller) noexcept {
      auto& callee = child_.promise();
      callee.loop = caller.promise().loop;
      callee.token = caller.promise().token;
      callee.continuation = caller;
      detail::transferTo(child_);
    }
    T await_resume() { return child_.promise().take(); }

   private:
    std::coroutine_handle<promise_type> child_;
  };
  // Runs the task to its end (at once, sharing the caller's loop and cancellation) and answers its value;
  // rethrows what it threw. Only from another Task, once: `co_await std::move(task)` or `co_await f()`.
  Awaiter operator co_await() && noexcept { return Awaiter(handle_); }

 private:
  friend struct detail::TaskAccess;
  friend class detail::TaskPromise<T>;
  explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  std::coroutine_handle<promise_type> handle_;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
struct TaskAccess {
  static std::coroutine_handle<TaskPromise<void>> release(Task<void>& task) { return std::exchange(task.handle_, {}); }
};
}  // namespace detail

// A spawned task. Copies share it. cancel(), isCancelled() and done() are thread-safe; the rest belongs to
// the loop's thread.
class TaskHandle {
 public:
  TaskHandle() = default;

  bool valid() const { return static_cast<bool>(root_); }
  // Requests cancellation (cooperative; the task decides when it stops). Idempotent, any thread.
  void cancel() const;
  bool isCancelled() const;
  // True once the task has returned or thrown.
  bool done() const;
  // How a finished task ended: null when it returned normally.
  std::exception_ptr exception() const;
  // Completes when the task finishes, with its failure if it threw. Asking for it marks the failure as
  // handled (it is not reported as uncaught).
  Future<void> completion() const;

 private:
  friend TaskHandle spawn(MainLoop& loop, Task<void> task);
  explicit TaskHandle(std::shared_ptr<detail::TaskRoot> root) : root_(std::move(root)) {}
  std::shared_ptr<detail::TaskRoot> root_;
};

// A TaskHandle that cancels its task when destroyed or reassigned: for owners whose tasks must stop with
// them. The task still ends cooperatively, so it must not touch the owner after a cancelled wait.
class [[nodiscard]] ScopedTask {
 public:
  ScopedTask() = default;
  ScopedTask(TaskHandle task) : task_(std::move(task)) {}  // implicit: `ScopedTask t = spawn(...)`
  ~ScopedTask() { task_.cancel(); }
  ScopedTask(ScopedTask&& other) noexcept : task_(std::exchange(other.task_, {})) {}
  ScopedTask& operator=(ScopedTask&& other) noexcept {
    if (this != &other) {
      task_.cancel();
      task_ = std::exchange(other.task_, {});
    }
    return *this;
  }
  ScopedTask(const ScopedTask&) = delete;
  ScopedTask& operator=(const ScopedTask&) = delete;

  const TaskHandle& handle() const { return task_; }
  void cancel() const { task_.cancel(); }
  bool done() const { return task_.done(); }

 private:
  TaskHandle task_;
};

// Starts `task` on `loop`'s next turn with a cancellation token of its own. Loop thread.
TaskHandle spawn(MainLoop& loop, Task<void> task);

namespace detail {
// Coroutines of this header are non-static member functions: clang 14's -fsanitize=function (in
// -fsanitize=undefined) cannot compile inline or template free coroutine functions.
struct Deliver {
  template <class T>
  Task<void> operator()(Task<T> task, Promise<T> result) const {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        result.set();
      } else {
        result.set(co_await std::move(task));
      }
    } catch (...) {
      result.fail(std::current_exception());
    }
  }
};
}  // namespace detail

// spawn(), completing `result` with the task's value or failure (the failure is not reported as uncaught).
template <class T>
TaskHandle spawn(MainLoop& loop, Task<T> task, Promise<T> result) {
  return spawn(loop, detail::Deliver{}(std::move(task), std::move(result)));
}

// Receives the failure of a spawned task that nobody awaited; the default writes it to stderr. Returns the
// previous handler. Set it at start-up (not thread-safe against tasks finishing meanwhile).
using UncaughtTaskExceptionHandler = std::function<void(std::exception_ptr)>;
UncaughtTaskExceptionHandler setUncaughtTaskExceptionHandler(UncaughtTaskExceptionHandler handler);

// What a sleep does when its task is cancelled while it waits (or before it starts).
enum class OnCancel {
  Return,  // wake at once; the sleep answers false
  Throw,   // wake at once with CancellationError
  Ignore,  // wait the full interval; the sleep answers true
};

// The awaitable of sleep(). Reads the loop clock's uptime (a one-shot timer on the loop), so machine sleep
// does not count. Answers true when the full interval passed. A cancellation from another thread wakes the
// task through postFromAnyThread, on the loop's thread.
class SleepAwaiter {
 public:
  SleepAwaiter(MainLoop* loop, Duration duration, OnCancel mode) : loop_(loop), duration_(duration), mode_(mode) {}
  ~SleepAwaiter();
  SleepAwaiter(const SleepAwaiter&) = delete;
  SleepAwaiter& operator=(const SleepAwaiter&) = delete;

  bool await_ready() const noexcept { return false; }
  template <detail::TaskPromiseType P>
  bool await_suspend(std::coroutine_handle<P> h) {
    return suspend(h, h.promise());
  }
  bool await_resume() const;

 private:
  bool suspend(std::coroutine_handle<> h, detail::TaskPromiseBase& promise);

  MainLoop* loop_;
  Duration duration_;
  OnCancel mode_;
  bool cancelledBeforeStart_{false};
  std::shared_ptr<detail::Wake> wake_;
  TimerHandle timer_;
  CancellationRegistration registration_;
};

// Suspends the task for `duration` on `loop` (see SleepAwaiter). A zero or negative duration still waits
// for the loop to run its due timers (one turn). Call as platform::sleep outside this namespace: ::sleep
// from <unistd.h> is found first otherwise.
inline SleepAwaiter sleep(MainLoop& loop, Duration duration, OnCancel mode = OnCancel::Return) {
  return SleepAwaiter(&loop, duration, mode);
}
// The same on the task's own loop.
inline SleepAwaiter sleep(Duration duration, OnCancel mode = OnCancel::Return) {
  return SleepAwaiter(nullptr, duration, mode);
}

// Re-posts the task to the back of its loop's queue: work posted before it runs first. Not cancellable.
class YieldAwaiter {
 public:
  YieldAwaiter() = default;
  YieldAwaiter(const YieldAwaiter&) = delete;
  YieldAwaiter& operator=(const YieldAwaiter&) = delete;

  bool await_ready() const noexcept { return false; }
  template <detail::TaskPromiseType P>
  void await_suspend(std::coroutine_handle<P> h) {
    suspend(h, *h.promise().loop);
  }
  void await_resume() const noexcept {}

 private:
  void suspend(std::coroutine_handle<> h, MainLoop& loop);
  std::shared_ptr<detail::Wake> wake_;
};
inline YieldAwaiter yieldNow() { return {}; }

namespace detail {
// An awaitable that answers something about the awaiting task at once, without suspending.
template <class Answer, class Read>
class QueryAwaiter {
 public:
  bool await_ready() const noexcept { return false; }
  template <TaskPromiseType P>
  bool await_suspend(std::coroutine_handle<P> h) {
    promise_ = &h.promise();
    return false;
  }
  Answer await_resume() const { return Read{}(*promise_); }

 private:
  TaskPromiseBase* promise_{nullptr};
};
struct ReadCancelled {
  bool operator()(TaskPromiseBase& p) const { return p.token.isCancelled(); }
};
struct ReadToken {
  CancellationToken operator()(TaskPromiseBase& p) const { return p.token; }
};
struct ReadLoop {
  MainLoop& operator()(TaskPromiseBase& p) const { return *p.loop; }
};
struct CheckCancelled {
  void operator()(TaskPromiseBase& p) const {
    if (p.token.isCancelled()) throw CancellationError{};
  }
};
}  // namespace detail

// `co_await isCancelled()`: whether the task's token is cancelled. Never suspends.
inline detail::QueryAwaiter<bool, detail::ReadCancelled> isCancelled() { return {}; }
// `co_await checkCancellation()`: throws CancellationError when the task is cancelled. Never suspends.
inline detail::QueryAwaiter<void, detail::CheckCancelled> checkCancellation() { return {}; }
// `co_await currentCancellation()`: the task's token, to hand to threads or blocking helpers.
inline detail::QueryAwaiter<CancellationToken, detail::ReadToken> currentCancellation() { return {}; }
// `co_await currentLoop()`: the loop the task runs on.
inline detail::QueryAwaiter<MainLoop&, detail::ReadLoop> currentLoop() { return {}; }

// Runs `operation` (awaited: same loop and token) with `onCancel` registered on the task's token for its
// duration. `onCancel` runs on the cancelling thread, possibly while the operation runs on the loop, or at
// once on this thread if the task is already cancelled; typically it fails a Promise or kills a child.
namespace detail {
struct WithCancellationHandler {
  template <class T>
  Task<T> operator()(Task<T> operation, std::function<void()> onCancel) const {
    CancellationToken token = co_await currentCancellation();
    CancellationRegistration registration = token.onCancel(std::move(onCancel));
    co_return co_await std::move(operation);
  }
};
}  // namespace detail
template <class T>
Task<T> withCancellationHandler(Task<T> operation, std::function<void()> onCancel) {
  return detail::WithCancellationHandler{}(std::move(operation), std::move(onCancel));
}

}  // namespace quillmere::platform
