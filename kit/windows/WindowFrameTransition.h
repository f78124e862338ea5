// WindowFrameTransition: moves another application's window from its present frame to a target frame over
// a short time, writing an eased, whole-point frame on every tick of a TransitionClock that runs at the
// display's refresh rate, and finishing with one read-back and correction. Window::setFrameAnimated builds,
// registers and runs it; at most one transition per window id runs at a time, a newer one cancels the older.
//
//   auto transition = std::make_shared<WindowFrameTransition>(target, start, window, bounds, completion);
//   auto clock = std::make_shared<TransitionClock>(loop, 0.25, curve, 60);
//   clock->owner = transition; transition->clock = clock; clock->startAnimation();
//
// Main thread. The clock's ticks are a repeating timer on the main loop (its uptime), so the animation runs
// on the virtual clock in tests. A transition ends exactly once, through finish(): normally at progress 1,
// or with CancellationError when a newer transition of the same window replaces it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "kit/windows/FrameTransitionTarget.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

class WindowFrameTransition;

// Progress from 0 to 1 in linear time over `duration`, delivered at `frameRate` ticks a second. The curve is
// kept as the animation's curve but does not shape the progress: the transition eases by itself.
class TransitionClock : public std::enable_shared_from_this<TransitionClock> {
 public:
  enum class Curve { easeInOut, easeIn, easeOut, linear };

  TransitionClock(platform::MainLoop& loop, double duration, Curve curve, float frameRate);
  ~TransitionClock();
  TransitionClock(const TransitionClock&) = delete;
  TransitionClock& operator=(const TransitionClock&) = delete;

  // The transition it drives; absent after construction, cleared when the transition finishes.
  std::shared_ptr<WindowFrameTransition> owner;

  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return timer_.isActive(); }
  // Stores the progress, then steps the owner with it (when there is one).
  void setCurrentProgress(float progress);
  double duration() const { return duration_; }
  Curve curve() const { return curve_; }
  float frameRate() const { return frameRate_; }

 private:
  void tick();

  platform::MainLoop& loop_;
  double duration_;
  Curve curve_;
  float frameRate_;
  float progress_{0};
  platform::Duration startedAt_{0};
  platform::ScopedTimer timer_;
};

class WindowFrameTransition : public std::enable_shared_from_this<WindowFrameTransition> {
 public:
  // Called once when the transition ends: null on a normal end, else the error it ended with.
  using Completion = std::function<void(std::exception_ptr)>;

  WindowFrameTransition(platform::Rect destination, platform::Rect startFrame,
                        std::shared_ptr<FrameTransitionTarget> window, platform::Rect bounds, Completion completion);

  // Writes the frame for the clock's progress; at progress 1 or more reads back, corrects and finishes.
  void step(double progress);
  // Ends the transition: stops the clock, leaves the registry (when it holds this very transition) and calls
  // the completion once. A second call does nothing.
  void finish(std::exception_ptr error);

  const platform::Rect destination;
  const platform::Rect startFrame;
  const std::shared_ptr<FrameTransitionTarget> window;
  // The window stays inside its right and bottom edges; the zero rectangle means no bounds.
  const platform::Rect bounds;
  // The frame written at the last tick (at construction the start frame).
  platform::Rect currentFrame;
  std::shared_ptr<TransitionClock> clock;
  bool isFinished() const { return !completion_; }

  // The rectangle a fraction of the way from `from` to `to`, each value rounded halves away from zero.
  static platform::Rect interpolatedFrame(platform::Rect from, platform::Rect to, double fraction);
  // The origin that brings `frame` back inside the right and bottom edges of `within`; none when neither is
  // crossed or either rectangle is zero.
  static std::optional<platform::Point> correctedOrigin(platform::Rect frame, platform::Rect within);
  // The refresh rate of the display that shows `frame`, 60 when none can be read.
  static float refreshRate(platform::Rect frame);
  // The running transitions by window id. Main thread.
  static std::map<std::uint32_t, std::shared_ptr<WindowFrameTransition>>& activeTransitions();

 private:
  Completion completion_;
};

// RAII for the caller of a transition: finishes it with CancellationError when the caller goes away before
// it ended (a task destroyed with its loop), so that neither the clock nor the registry keeps it alive.
class FinishTransitionOnExit {
 public:
  explicit FinishTransitionOnExit(std::shared_ptr<WindowFrameTransition> transition)
      : transition_(std::move(transition)) {}
  ~FinishTransitionOnExit();
  FinishTransitionOnExit(const FinishTransitionOnExit&) = delete;
  FinishTransitionOnExit& operator=(const FinishTransitionOnExit&) = delete;

 private:
  std::shared_ptr<WindowFrameTransition> transition_;
};

}  // namespace quillmere
