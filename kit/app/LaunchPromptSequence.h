// LaunchPromptSequence: launch-time steps that must not overlap (prompts, the wait for the permission
// onboarding) run one after another: each step gets a completion, and the next starts only when the
// current one calls it. A completion called twice, or late after a later step started, does nothing. The
// sequence starts once; steps handed to a later start() never run. NotificationWaiter waits for any of
// several notifications and keeps itself alive until cancelled. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/vocabulary/MenuBarIconNotifications.h"
#include "platform/foundation/ObserverToken.h"

namespace quillmere {

namespace platform {
class NotificationCenter;
}

class LaunchPromptSequence : public std::enable_shared_from_this<LaunchPromptSequence> {
 public:
  using Step = std::function<void(std::function<void()> completion)>;

  static std::shared_ptr<LaunchPromptSequence> make() { return std::shared_ptr<LaunchPromptSequence>(new LaunchPromptSequence()); }
  static LaunchPromptSequence& shared();

  void addProductStep(Step step) { productSteps_.push_back(std::move(step)); }
  void start(std::vector<Step> steps);
  bool isStarted() const { return isStarted_; }
  int token() const { return token_; }
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  LaunchPromptSequence() = default;
  void runNext();

  std::vector<Step> productSteps_;
  std::vector<Step> pending_;
  bool isStarted_{false};
  int token_{0};
};

class NotificationWaiter : public std::enable_shared_from_this<NotificationWaiter> {
 public:
  static std::shared_ptr<NotificationWaiter> make(platform::NotificationCenter& center);
  // Calls `handler` for every delivery of any of `names`; the waiter keeps itself alive meanwhile.
  void wait(const std::vector<std::string>& names, std::function<void()> handler);
  void cancel();
  bool isWaiting() const { return static_cast<bool>(retainer_); }

 private:
  explicit NotificationWaiter(platform::NotificationCenter& center) : center_(center) {}
  platform::NotificationCenter& center_;
  std::vector<platform::ObserverToken> observers_;
  std::shared_ptr<NotificationWaiter> retainer_;
};

// The step that waits while the permission onboarding window or its guide panel is in the way: done at
// once when neither `isVisible` nor `isSetAside` holds, else re-tested at every hide and guide-panel close.
struct PermissionOnboardingWait {
  static constexpr const char* didHide = MenuBarIconNotifications::permissionOnboardingDidHide;
  static constexpr const char* guidePanelDidClose = MenuBarIconNotifications::permissionGuidePanelDidClose;
  static LaunchPromptSequence::Step make(platform::NotificationCenter& center, std::function<bool()> isVisible,
                                         std::function<bool()> isSetAside);
};

}  // namespace quillmere
