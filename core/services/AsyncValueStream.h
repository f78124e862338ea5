// AsyncValueStream<T>: values delivered one at a time to a consuming task, buffered without limit until
// taken (the system's async stream). Producers call yield() and finish() from any thread; one consumer
// awaits next() on its main loop. Cancelling the consuming task ends the stream.
//
//   auto stream = std::make_shared<AsyncValueStream<bool>>();
//   while (auto value = co_await AsyncValueStream<bool>::next(stream)) use(*value);   // none: finished
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/runloop/Promise.h"
#include "platform/runloop/Task.h"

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
    {
      std::lock_guard lock(mutex_);
      if (finished_) return;
      if (waiter_) {
        waiter = std::exchange(waiter_, std::nullopt);
      } else {
        buffer_.push_back(std::move(value));
        return;
      }
    }
    waiter->set(std::optional<T>(std::move(value)));
  }

  // Ends the stream: the consumer gets the buffered values, then none. Runs the termination handler once.
  void finish() {
    std::optional<platform::Promise<std::optional<T>>> waiter;
    std::function<void()> onTermination;
    {
      std::lock_guard lock(mutex_);
      if (finished_) return;
      finished_ = true;
      waiter = std::exchange(waiter_, std::nullopt);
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

  // The next value, or none once the stream has finished and its buffer is empty. Cancelling the
  // awaiting task finishes the stream. Takes the stream by pointer so it outlives the wait.
  static platform::Task<std::optional<T>> next(std::shared_ptr<AsyncValueStream> stream) {
    platform::Future<std::optional<T>> future;
    {
      std::lock_guard lock(stream->mutex_);
      if (!stream->buffer_.empty()) {
        future = ready(std::move(stream->buffer_.front()));
        stream->buffer_.pop_front();
      } else if (stream->finished_) {
        future = ready(std::nullopt);
      } else {
        platform::Promise<std::optional<T>> promise;
        future = promise.future();
        stream->waiter_ = std::move(promise);
      }
    }
    platform::CancellationToken token = co_await platform::currentCancellation();
    std::weak_ptr<AsyncValueStream> weak = stream;
    auto registration = token.onCancel([weak] {
      if (auto s = weak.lock()) s->finish();
    });
    co_return co_await future;
  }

 private:
  static platform::Future<std::optional<T>> ready(std::optional<T> value) {
    platform::Promise<std::optional<T>> promise;
    promise.set(std::move(value));
    return promise.future();
  }

  mutable std::mutex mutex_;
  // Guarded by mutex_. Invariant: a waiter exists only while the buffer is empty and not finished.
  std::deque<T> buffer_;
  std::optional<platform::Promise<std::optional<T>>> waiter_;
  bool finished_{false};
  std::function<void()> onTermination_;
};

}  // namespace quillmere
