/*
 * Runs one idle timer and pushes its fire date back on each restart. When the timer runs out, the
 * owner's deferral callback may ask for another full interval; otherwise the time-out callback
 * runs.
 */
#include "kit/gestures/GestureIdleTimeoutController.h"

#include "platform/Platform.h"

namespace quillmere {

using platform::Duration;

GestureIdleTimeoutController::GestureIdleTimeoutController(double timeout, ScheduleTimer scheduleTimer)
    : timeout_(timeout), scheduleTimer_(std::move(scheduleTimer)) {
  if (!scheduleTimer_) {
    scheduleTimer_ = [](Duration delay, std::function<void()> work) -> platform::TimerHandle {
      if (!platform::Platform::installed() || !platform::Platform::current().mainLoop) return {};
      return platform::Platform::current().mainLoop->after(delay, std::move(work));
    };
  }
}

GestureIdleTimeoutController::~GestureIdleTimeoutController() { idleTimer_.cancel(); }

void GestureIdleTimeoutController::update(bool isActive, bool isSuppressed) {
  if (isActive && !isSuppressed) {
    restart();
    return;
  }
  idleTimer_.cancel();
  idleTimer_ = {};
}

void GestureIdleTimeoutController::restart() {
  const auto interval = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(timeout_));
  if (idleTimer_.isActive()) {
    idleTimer_.rescheduleAfter(interval);
    return;
  }
  // The flag expires with the controller, so a callback that outlives it returns before touching
  // this.
  std::weak_ptr<bool> alive = alive_;
  idleTimer_ = scheduleTimer_(interval, [this, alive] {
    if (alive.expired()) return;
    fire();
  });
}

void GestureIdleTimeoutController::fire() {
  // Clearing the handle first lets restart() schedule a fresh timer rather than reschedule the
  // spent one.
  idleTimer_ = {};
  if (shouldDeferTimeout && shouldDeferTimeout()) {
    restart();
    return;
  }
  if (onTimeout) onTimeout();
}

}  // namespace quillmere
