// WindowAlphaAnimator: fades a window's alpha to a target over a duration along a timing curve, on the
// main loop's clock (one step a display frame), as an animation group of the window's animator would. A
// new fade replaces the running one, whose completion then runs at once (as an interrupted animation's
// does); a fade of duration 0 or less sets the alpha and completes on the next turn. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/runloop/MainLoop.h"
#include "platform/ui/Animation.h"

namespace quillmere::platform::ui {
class Window;
}

namespace quillmere {

class WindowAlphaAnimator {
 public:
  explicit WindowAlphaAnimator(platform::ui::Window& window) : window_(window) {}
  ~WindowAlphaAnimator();
  WindowAlphaAnimator(const WindowAlphaAnimator&) = delete;
  WindowAlphaAnimator& operator=(const WindowAlphaAnimator&) = delete;

  void animate(double target, double duration, platform::ui::UnitCurve curve = platform::ui::UnitCurve::easeInOut(),
               std::function<void()> completion = {});
  // Stops a running fade where it is, without its completion.
  void stop();
  bool isAnimating() const { return timer_.isActive(); }
  double target() const { return target_; }

 private:
  void step();
  void finish();

  platform::ui::Window& window_;
  platform::TimerHandle timer_;
  double from_{0};
  double target_{0};
  double start_{0};
  double duration_{0};
  platform::ui::UnitCurve curve_{};
  std::function<void()> completion_;
};

}  // namespace quillmere
