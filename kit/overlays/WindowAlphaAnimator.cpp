/*
 * Drives a fade with a 60 Hz main-loop timer, but takes progress from uptime, so late or missed
 * ticks don't lengthen it. The timer callback captures this, which is why the destructor cancels
 * it.
 */
#include "kit/overlays/WindowAlphaAnimator.h"

#include <algorithm>

#include "kit/overlays/OverlayServices.h"
#include "platform/ui/Window.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

WindowAlphaAnimator::~WindowAlphaAnimator() { timer_.cancel(); }

void WindowAlphaAnimator::animate(double target, double duration, platform::ui::UnitCurve curve,
                                  std::function<void()> completion) {
  if (timer_.isActive()) {
    timer_.cancel();
    if (auto previous = std::exchange(completion_, nullptr)) previous();
  }
  target_ = target;
  // Read after the previous completion has run, so the fade starts from any alpha that completion
  // set.
  from_ = window_.alphaValue();
  curve_ = curve;
  duration_ = duration;
  start_ = OverlayPlatform::uptime();
  completion_ = std::move(completion);
  platform::MainLoop* loop = OverlayPlatform::mainLoop();
  if (duration <= 0 || !loop) {
    window_.setAlphaValue(target);
    if (auto done = std::exchange(completion_, nullptr)) {
      if (loop) loop->post(std::move(done));
      else done();
    }
    return;
  }
  timer_ = loop->every(platform::seconds(1.0 / 60), [this] { step(); });
}

void WindowAlphaAnimator::stop() {
  timer_.cancel();
  completion_ = nullptr;
}

void WindowAlphaAnimator::step() {
  // With a duration of 0.2 s, a tick 0.05 s in gives t = 0.25, and one at 0.23 s is clamped to 1
  // and finishes.
  const double t = std::clamp((OverlayPlatform::uptime() - start_) / duration_, 0.0, 1.0);
  window_.setAlphaValue(from_ + (target_ - from_) * curve_.value(t));
  if (t >= 1) finish();
}

void WindowAlphaAnimator::finish() {
  timer_.cancel();
  window_.setAlphaValue(target_);
  // The timer is cancelled and completion_ emptied first, so the callback can start another fade.
  if (auto done = std::exchange(completion_, nullptr)) done();
}

}  // namespace quillmere
