// Promise<T> / Future<T>: a reply that completes later (a helper's answer, a user's confirmation). The
// producer keeps the Promise and completes it once; consumers co_await the Future from a Task, or ask for a
// callback on a loop.
//
//   Promise<Answer> reply;
//   pending_[id] = reply;                      // completed by the pipe reader: reply.set(answer)
//   Answer answer = co_await reply.future();   // inside a Task; resumes on the awaiting task's loop
//
// Threads: set() and fail() may be called from any thread; the first completion wins and later ones answer
// false. Waiters are always resumed through their loop (post on its own thread, postFromAnyThread from
// elsewhere), never inline inside set(). Dropping every copy of an unfinished Promise fails it with
// BrokenPromise, so an abandoned request cannot leave a task waiting forever.
// Clock: none; for a time-out, let a timer fail the promise. Cancellation: awaiting a Future does not wake
// on cancellation; register a handler (withCancellationHandler) that fails the promise if the wait must end.
#pragma once

#include <atomic>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/runloop/TaskContext.h"

namespace quillmere::platform {

// The error a Future carries when its Promise was dropped without an answer.
class BrokenPromise : public std::exception {
 public:
  const char* what() const noexcept override { return "the promise was dropped without an answer"; }
};

template <class T>
class Future;
template <class T>
class Promise;

namespace detail {

template <class T>
using FutureValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// One consumer waiting for a future: a suspended task or an onReady callback.
struct FutureWaiter {
  MainLoop* loop{nullptr};
  std::function<void()> run;  // loop thread
  std::atomic<bool> dropped{false};
};
// Runs the waiter on its loop's thread, later (post or postFromAnyThread, depending on the calling thread).
void dispatch(std::shared_ptr<FutureWaiter> waiter);

template <class T>
class FutureState {
 public:
  bool complete(std::optional<FutureValue<T>> value, std::exception_ptr error) {
    std::vector<std::shared_ptr<FutureWaiter>> waiters;
    {
      std::lock_guard lock(mutex_);
      if (completed_.load(std::memory_order_relaxed)) return false;
      value_ = std::move(value);
      error_ = std::move(error);
      completed_.store(true, std::memory_order_release);
      waiters.swap(waiters_);
    }
    for (auto& waiter : waiters) dispatch(std::move(waiter));
    return true;
  }
  bool ready() const { return completed_.load(std::memory_order_acquire); }
  // False when the state completed meanwhile (the caller proceeds at once).
  bool addWaiter(std::shared_ptr<FutureWaiter> waiter) {
    std::lock_guard lock(mutex_);
    if (completed_.load(std::memory_order_relaxed)) return false;
    waiters_.push_back(std::move(waiter));
    return true;
  }
  void removeWaiter(const FutureWaiter* waiter) {
    std::lock_guard lock(mutex_);
    std::erase_if(waiters_, [waiter](const auto& w) { return w.get() == waiter; });
  }
  // Ready only: the value (copied when T can be, else moved out) or the stored failure, rethrown.
  T get() {
    if (!ready()) throw std::logic_error("Future::get before the future is ready");
    if (error_) std::rethrow_exception(error_);
    if constexpr (std::is_void_v<T>) {
      return;
    } else if constexpr (std::is_copy_constructible_v<T>) {
      return *value_;
    } else {
      return std::move(*value_);
    }
  }
  std::exception_ptr error() const { return ready() ? error_ : nullptr; }

 private:
  std::mutex mutex_;
  std::atomic<bool> completed_{false};
  std::optional<FutureValue<T>> value_;  // written once, before completed_
  std::exception_ptr error_;
  std::vector<std::shared_ptr<FutureWaiter>> waiters_;
};

// Shared by the copies of one Promise; the last copy going away unanswered breaks the promise.
template <class T>
struct PromiseLink {
  std::shared_ptr<FutureState<T>> state{std::make_shared<FutureState<T>>()};
  ~PromiseLink() { state->complete(std::nullopt, std::make_exception_ptr(BrokenPromise{})); }
};

}  // namespace detail

template <class T>
class Future {
 public:
  Future() = default;

  bool valid() const { return static_cast<bool>(state_); }
  bool ready() const { return state_ && state_->ready(); }
  // Ready only (throws std::logic_error otherwise): the value, or the failure rethrown. A move-only value
  // can be taken once.
  T get() const { return state_->get(); }
  // The failure, once ready; null for a value.
  std::exception_ptr error() const { return state_ ? state_->error() : nullptr; }

  // Calls `callback` once on `loop`'s thread after the future is ready (posted, also when it already is).
  // Capture weak references: the callback is kept until then.
  void onReady(MainLoop& loop, std::function<void()> callback) const {
    auto waiter = std::make_shared<detail::FutureWaiter>();
    waiter->loop = &loop;
    waiter->run = std::move(callback);
    if (!state_->addWaiter(waiter)) detail::dispatch(std::move(waiter));
  }

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}
    ~Awaiter() {
      if (waiter_) {
        waiter_->dropped = true;
        state_->removeWaiter(waiter_.get());
      }
    }
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;

    bool await_ready() const noexcept { return state_->ready(); }
    template <detail::TaskPromiseType P>
    bool await_suspend(std::coroutine_handle<P> h) {
      waiter_ = std::make_shared<detail::FutureWaiter>();
      waiter_->loop = h.promise().loop;
      waiter_->run = [h] { detail::runTask(h); };
      if (state_->addWaiter(waiter_)) return true;
      waiter_.reset();
      return false;
    }
    T await_resume() {
      waiter_.reset();
      return state_->get();
    }

   private:
    std::shared_ptr<detail::FutureState<T>> state_;
    std::shared_ptr<detail::FutureWaiter> waiter_;
  };
  // From a Task: waits for the value (no wait when ready), resuming on the task's loop; rethrows a failure.
  Awaiter operator co_await() const { return Awaiter(state_); }

 private:
  friend class Promise<T>;
  explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::FutureState<T>> state_;
};

template <class T = void>
class Promise {
 public:
  Promise() = default;

  Future<T> future() const { return Future<T>(link_->state); }

  // Completes with a value; false (and no effect) when already completed. Any thread.
  template <class U = T>
    requires(!std::is_void_v<T> && std::constructible_from<T, U &&>)
  bool set(U&& value) const {
    return link_->state->complete(detail::FutureValue<T>(std::forward<U>(value)), nullptr);
  }
  bool set() const
    requires std::is_void_v<T>
  {
    return link_->state->complete(std::monostate{}, nullptr);
  }
  // Completes with a failure that co_await and get() rethrow; false when already completed. Any thread.
  bool fail(std::exception_ptr error) const { return link_->state->complete(std::nullopt, std::move(error)); }
  template <class E>
    requires std::derived_from<E, std::exception>
  bool fail(E error) const {
    return fail(std::make_exception_ptr(std::move(error)));
  }
  bool isCompleted() const { return link_->state->ready(); }

 private:
  std::shared_ptr<detail::PromiseLink<T>> link_{std::make_shared<detail::PromiseLink<T>>()};
};

}  // namespace quillmere::platform
