/*
 * Hands out start-up steps one at a time and builds a step that waits on notifications. A step's
 * completion carries the token value it was started with, and only a matching one advances the
 * queue. The waiting step's waiter holds a reference to itself until a notification finds nothing
 * in the way.
 */
#include "kit/app/LaunchPromptSequence.h"

#include "platform/foundation/NotificationCenter.h"

namespace quillmere {

LaunchPromptSequence& LaunchPromptSequence::shared() {
  static std::shared_ptr<LaunchPromptSequence> sequence = make();
  return *sequence;
}

void LaunchPromptSequence::start(std::vector<Step> steps) {
  if (isStarted_) return;
  isStarted_ = true;
  pending_ = std::move(steps);
  // Product steps follow the given ones and are copied here once, so one added after the start
  // never runs.
  for (auto& step : productSteps_) pending_.push_back(step);
  runNext();
}

void LaunchPromptSequence::runNext() {
  if (pending_.empty()) return;
  Step step = std::move(pending_.front());
  pending_.erase(pending_.begin());
  // From token 0 the first step captures 1. Its completion raises the token to 2 and the next step
  // captures 3, so a second call with 1 returns early.
  int captured = ++token_;
  std::weak_ptr<LaunchPromptSequence> weak = weak_from_this();
  step([weak, captured] {
    auto self = weak.lock();
    if (!self || self->token_ != captured) return;
    ++self->token_;
    self->runNext();
  });
}

std::shared_ptr<NotificationWaiter> NotificationWaiter::make(platform::NotificationCenter& center) {
  return std::shared_ptr<NotificationWaiter>(new NotificationWaiter(center));
}

void NotificationWaiter::wait(const std::vector<std::string>& names, std::function<void()> handler) {
  retainer_ = shared_from_this();
  observers_.clear();
  auto shared = std::make_shared<std::function<void()>>(std::move(handler));
  for (const auto& name : names)
    observers_.push_back(center_.addObserver(name, [shared](const platform::Notification&) { (*shared)(); }));
}

void NotificationWaiter::cancel() {
  observers_.clear();
  // Last: this may release the waiter itself.
  auto keep = std::move(retainer_);
}

LaunchPromptSequence::Step PermissionOnboardingWait::make(platform::NotificationCenter& center,
                                                          std::function<bool()> isVisible,
                                                          std::function<bool()> isSetAside) {
  return [&center, isVisible = std::move(isVisible), isSetAside = std::move(isSetAside)](std::function<void()> done) {
    auto inTheWay = [isVisible, isSetAside] { return (isVisible && isVisible()) || (isSetAside && isSetAside()); };
    if (!inTheWay()) {
      done();
      return;
    }
    auto waiter = NotificationWaiter::make(center);
    std::weak_ptr<NotificationWaiter> weak = waiter;
    waiter->wait({didHide, guidePanelDidClose}, [weak, inTheWay, done] {
      if (inTheWay()) return;
      auto self = weak.lock();
      // Once cancel() has emptied the retainer, a further delivery stops here instead of
      // completing the step again.
      if (!self || !self->isWaiting()) return;
      self->cancel();
      done();
    });
  };
}

}  // namespace quillmere
