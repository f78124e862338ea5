// GestureIdleTimeoutController: ends a gesture session that has gone quiet. A one-second timer that every
// piece of gesture activity pushes back; when it fires the owner may defer it again, or the session ends.
//
//   idle.onTimeout = [this] { finishSession(); };
//   idle.update(isActive, isHotkeyHeld);   // a held hot key never times a session out
//   idle.restart();                        // on activity: moves the same timer's fire date
//
// Main thread; the timer runs on the main loop.
#pragma once

#include <functional>
#include <memory>

#include "platform/runloop/MainLoop.h"

namespace quillmere {

class GestureIdleTimeoutController {
 public:
  using ScheduleTimer = std::function<platform::TimerHandle(platform::Duration, std::function<void()>)>;

  // The default scheduler puts the timer on the installed platform's main loop.
  explicit GestureIdleTimeoutController(double timeout = 1.0, ScheduleTimer scheduleTimer = nullptr);
  ~GestureIdleTimeoutController();
  GestureIdleTimeoutController(const GestureIdleTimeoutController&) = delete;
  GestureIdleTimeoutController& operator=(const GestureIdleTimeoutController&) = delete;

  // Restarts the timer when active and not suppressed; cancels it otherwise.
  void update(bool isActive, bool isSuppressed);
  // The time-out is one interval from now.
  void restart();
  // The timer's action.
  void fire();

  bool isPending() const { return idleTimer_.isActive(); }
  double timeout() const { return timeout_; }

  std::function<void()> onTimeout;
  std::function<bool()> shouldDeferTimeout;

 private:
  const double timeout_;
  ScheduleTimer scheduleTimer_;
  platform::TimerHandle idleTimer_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
