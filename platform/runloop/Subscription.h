// Subscription: an RAII token for a registered callback. Destroying it (or calling cancel()) unregisters
// the callback, so an owner that holds its subscriptions as members stops observing when it goes away.
#pragma once

#include <functional>
#include <utility>

namespace quillmere::platform {

class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  // `cancel` runs once, on cancel() or destruction, on the thread that does either.
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~Subscription() { cancel(); }

  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  // True until cancelled (or moved from). A subscription whose source is gone stays "active" but inert.
  bool active() const { return static_cast<bool>(cancel_); }

  void cancel() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }

 private:
  std::function<void()> cancel_;
};

}  // namespace quillmere::platform
