// AsyncValueStream<T>: values delivered one at a time to a consuming task, buffered without limit until
// taken (the system's async stream). Producers call yield() and finish() from any thread; one consumer
// awaits next() from its task. Cancelling the consumer's token while it waits ends the stream.
//
//   auto stream = std::make_shared<AsyncValueStream<bool>>();
//   auto token = co_await platform::currentCancellation();
//   while (true) {
//     const auto value = co_await stream->next(token);   // none: finished
//     if (!value) break;
//     use(*value);
//   }
//
// next() answers a Future rather than being a coroutine itself: clang 14 cannot build inline coroutines
// under -fsanitize=function, so coroutines stay out of headers.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/runloop/Cancellation.h"
#include "platform/runloop/Promise.h"

namespace quillmere {

template <typename T>
class AsyncValueStream : public std::enable_shared_from_this<AsyncValueStream<T>> {
 public:
  AsyncValueStream() = default;
  ~AsyncValueStream() { finish(); }
  AsyncValueStream(const AsyncValueStream&) = delete;
  AsyncValueStream& operator=(const AsyncValueStream&) = delete;

  // Delivers `value` to the waiting consumer, or keeps it for the next next(). Ignored once finished.
  void yield(T value) {
    std::optional<platform::Promise<std::optional<T>>> waiter;
    platform::CancellationRegistration registration;
    {
      std::lock_guard lock(mutex_);
      if (finished_) return;
      if (!waiter_) {
        buffer_.push_back(std::move(value));
        return;
      }
      waiter = std::exchange(waiter_, std::nullopt);
      registration = std::move(waiterRegistration_);
    }
    waiter->set(std::optional<T>(std::move(value)));
  }

  // Ends the stream: the consumer gets the buffered values, then none. Runs the termination handler once.
  void finish() {
    std::optional<platform::Promise<std::optional<T>>> waiter;
    platform::CancellationRegistration registration;
    std::function<void()> onTermination;
    {
      std::lock_guard lock(mutex_);
      if (finished_) return;
      finished_ = true;
      waiter = std::exchange(waiter_, std::nullopt);
      registration = std::move(waiterRegistration_);
      onTermination = std::exchange(onTermination_, nullptr);
    }
    if (waiter) waiter->set(std::optional<T>{});
    if (onTermination) onTermination();
  }

  bool isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
  }

  // Called once when the stream finishes (by the producer, the consumer's cancellation or destruction).
  void setOnTermination(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    onTermination_ = std::move(handler);
  }

  // The next value, or none once the stream has finished and its buffer is empty. One wait at a time.
  // Cancelling `token` while the wait is pending finishes the stream.
  platform::Future<std::optional<T>> next(const platform::CancellationToken& token = platform::CancellationToken()) {
    platform::Promise<std::optional<T>> promise;
    auto future = promise.future();
    {
      std::lock_guard lock(mutex_);
      if (!buffer_.empty()) {
        promise.set(std::optional<T>(std::move(buffer_.front())));
        buffer_.pop_front();
        return future;
      }
      if (finished_ || token.isCancelled()) {
        promise.set(std::optional<T>{});
        return future;
      }
      waiter_ = promise;
    }
    std::weak_ptr<AsyncValueStream> weak = this->weak_from_this();
    auto registration = token.onCancel([weak] {
      if (auto stream = weak.lock()) stream->finish();
    });
    std::lock_guard lock(mutex_);
    // The wait may already be over (a value, or the cancellation itself); the registration then goes.
    if (waiter_) waiterRegistration_ = std::move(registration);
    return future;
  }

 private:
  mutable std::mutex mutex_;
  // Guarded by mutex_. Invariant: a waiter exists only while the buffer is empty and not finished.
  std::deque<T> buffer_;
  std::optional<platform::Promise<std::optional<T>>> waiter_;
  platform::CancellationRegistration waiterRegistration_;
  bool finished_{false};
  std::function<void()> onTermination_;
};

}  // namespace quillmere
