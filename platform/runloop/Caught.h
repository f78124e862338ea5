// caught(task): awaits a task and answers what it gave, its value or the error it threw, so that the caller
// handles the error after the await (no co_await may stand in a handler, and a handler that awaits would
// have to rethrow outside the try anyway):
//
//   auto applied = co_await caught(dispatch.apply(std::move(request)));
//   if (applied.value) { ...; co_return; }
//   if (applied.isCancellation()) co_return;  // cancelled: nothing to say
//   Logger::error("..." + describeError(applied.error));
//
// An awaitable over the task's own awaiter, not a coroutine: it runs the task as `co_await task` would.
#pragma once

#include <exception>
#include <optional>
#include <utility>

#include "platform/runloop/Task.h"

namespace quillmere::platform {

template <class T>
struct Caught {
  std::optional<T> value;   // what the task returned; none when it threw
  std::exception_ptr error; // what it threw

  // It threw its cancellation (a CancellationError).
  bool isCancellation() const { return isCancellationError(error); }

  static bool isCancellationError(const std::exception_ptr& error) {
    if (!error) return false;
    try {
      std::rethrow_exception(error);
    } catch (const CancellationError&) {
      return true;
    } catch (...) {
    }
    return false;
  }
};

template <>
struct Caught<void> {
  std::exception_ptr error;  // what the task threw; none when it returned
  bool isCancellation() const { return Caught<int>::isCancellationError(error); }
};

template <class T>
class CaughtAwaiter {
 public:
  explicit CaughtAwaiter(Task<T>&& task) : task_(std::move(task)), awaiter_(std::move(task_).operator co_await()) {}
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> caller) noexcept {
    awaiter_.await_suspend(caller);
  }
  Caught<T> await_resume() {
    Caught<T> caught;
    try {
      if constexpr (std::is_void_v<T>) {
        awaiter_.await_resume();
      } else {
        caught.value.emplace(awaiter_.await_resume());
      }
    } catch (...) {
      caught.error = std::current_exception();
    }
    return caught;
  }

 private:
  Task<T> task_;  // owns the task's frame until the await is over
  typename Task<T>::Awaiter awaiter_;
};

template <class T>
CaughtAwaiter<T> caught(Task<T> task) {
  return CaughtAwaiter<T>(std::move(task));
}

}  // namespace quillmere::platform
