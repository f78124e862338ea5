// ObserverToken: the RAII registration of an observer. Destroying (or resetting) the token removes the
// observer; a token outliving its centre is harmless, because the centre hands out only a weak link.
#pragma once

#include <functional>
#include <utility>

namespace quillmere::platform {

class ObserverToken {
 public:
  ObserverToken() = default;
  // `remove` runs once, when the token is reset or destroyed. It must not throw.
  explicit ObserverToken(std::function<void()> remove) : remove_(std::move(remove)) {}
  ~ObserverToken() { reset(); }

  ObserverToken(ObserverToken&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
  ObserverToken& operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
      reset();
      remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
  }
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;

  // True while the token still holds a registration.
  bool isActive() const { return static_cast<bool>(remove_); }
  // Removes the observer now; later resets do nothing.
  void reset() {
    if (auto remove = std::exchange(remove_, nullptr)) remove();
  }

 private:
  std::function<void()> remove_;
};

}  // namespace quillmere::platform
