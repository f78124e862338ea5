// AXObserver: a registration point for one application's Accessibility notifications. A shared handle:
// copies are the same observer; when the last copy goes, its registrations end and nothing more is
// delivered. Callbacks run on the main loop, on a later turn than the change (never inline).
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/ax/AXElement.h"

namespace quillmere::platform {

class AXObserver;

// (observer, element the notification is about, notification name, the refcon given at registration)
using AXObserverCallback =
    std::function<void(AXObserver& observer, const AXElement& element, const std::string& notification, void* refcon)>;

// The implementation's state behind the handles; implementations derive from it.
struct AXObserverState {
  virtual ~AXObserverState() = default;
  pid_t pid{0};
  AXObserverCallback callback;
};

class AXObserver {
 public:
  AXObserver() = default;
  explicit AXObserver(std::shared_ptr<AXObserverState> state) : state_(std::move(state)) {}

  bool valid() const { return state_ != nullptr; }
  pid_t pid() const { return state_ ? state_->pid : 0; }
  // For the implementation that made it.
  AXObserverState* state() const { return state_.get(); }
  void reset() { state_.reset(); }

  friend bool operator==(const AXObserver& a, const AXObserver& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<AXObserverState> state_;
};

}  // namespace quillmere::platform
