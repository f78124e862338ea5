// Cooperative cancellation: a thread-safe token that tasks, sleeps and blocking helpers consult, handlers
// that run when it is cancelled, and the error a cancelled operation throws.
//
//   CancellationToken token;
//   auto registration = token.onCancel([&] { child.kill(); });   // runs on the thread that cancels
//   worker = std::thread([token] { while (!token.isCancelled()) step(); });
//   token.cancel();                                               // from any thread
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

namespace quillmere::platform {

// Thrown by operations that stop early because their task was cancelled (sleep with OnCancel::Throw,
// checkCancellation()). A spawned task that ends with it ends quietly.
class CancellationError : public std::exception {
 public:
  const char* what() const noexcept override { return "the operation was cancelled"; }
};

// Keeps a cancellation handler registered; destroying it unregisters. If the handler is running on another
// thread at that moment, destruction waits for it to return (so the handler never outlives its captures).
class [[nodiscard]] CancellationRegistration {
 public:
  CancellationRegistration() = default;
  CancellationRegistration(CancellationRegistration&&) noexcept = default;
  CancellationRegistration& operator=(CancellationRegistration&&) noexcept = default;
  ~CancellationRegistration() = default;

  void reset() { callback_.reset(); }

 private:
  friend class CancellationToken;
  using Callback = std::stop_callback<std::function<void()>>;
  explicit CancellationRegistration(std::unique_ptr<Callback> callback) : callback_(std::move(callback)) {}
  std::unique_ptr<Callback> callback_;
};

// A cancellation flag shared by its copies. All members are thread-safe. Cancellation is one-way.
class CancellationToken {
 public:
  // A fresh token, not cancelled.
  CancellationToken() = default;
  // A token that can never be cancelled (costs no allocation).
  static CancellationToken never() { return CancellationToken(std::stop_source(std::nostopstate)); }

  // Cancels, then runs every registered handler on the calling thread, each once. Later calls do nothing.
  void cancel() const { source_.request_stop(); }
  bool isCancelled() const { return source_.stop_requested(); }
  bool canBeCancelled() const { return source_.stop_possible(); }

  // Registers `handler` to run once when the token is cancelled: on the cancelling thread, or at once on
  // this thread if it already is. Keep the registration for as long as the handler's captures live.
  CancellationRegistration onCancel(std::function<void()> handler) const {
    return CancellationRegistration(
        std::make_unique<CancellationRegistration::Callback>(source_.get_token(), std::move(handler)));
  }


  friend bool operator==(const CancellationToken& a, const CancellationToken& b) { return a.source_ == b.source_; }

 private:
  explicit CancellationToken(std::stop_source source) : source_(std::move(source)) {}
  mutable std::stop_source source_;  // request_stop() is not const, cancelling is
};

}  // namespace quillmere::platform
