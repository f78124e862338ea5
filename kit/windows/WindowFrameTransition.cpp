/*
 * Moves and resizes a window in timed steps. Window::setFrameAnimated builds a transition and a
 * clock that own each other; each clock tick turns elapsed time into progress, and step() writes
 * the eased frame for it. The last step reads back where the window landed, pulls it inside the
 * bounds and calls finish(), which breaks the ownership cycle, leaves the registry and runs the
 * completion that wakes the waiting coroutine. The registry, keyed by window id, lets a new
 * animation end an older one on the same window first.
 */
#include "kit/windows/WindowFrameTransition.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/AppearanceSettings.h"
#include "core/services/ScreenUtility.h"
#include "kit/windows/Window.h"
#include "kit/windows/WindowInternal.h"
#include "platform/appkit/Screens.h"
#include "platform/runloop/Cancellation.h"
#include "platform/runloop/Promise.h"

namespace quillmere {

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Task;

// ---- TransitionClock --------------------------------------------------------------------------------------

TransitionClock::TransitionClock(platform::MainLoop& loop, double duration, Curve curve, float frameRate)
    : loop_(loop), duration_(duration), curve_(curve), frameRate_(frameRate > 0 ? frameRate : 60.0f) {}

TransitionClock::~TransitionClock() = default;

void TransitionClock::startAnimation() {
  // A second start while the timer runs is ignored, so the start time and progress are kept.
  if (timer_.isActive()) return;
  progress_ = 0;
  startedAt_ = loop_.clock().uptime();
  // The timer callback holds a weak reference, so the timer alone does not keep the clock alive.
  std::weak_ptr<TransitionClock> weak = weak_from_this();
  timer_ = loop_.every(platform::seconds(1.0 / frameRate_), [weak] {
    if (auto self = weak.lock()) self->tick();
  });
}

void TransitionClock::stopAnimation() { timer_.cancel(); }

// Progress follows elapsed time, not the number of ticks, so a late tick skips ahead instead of
// stretching the animation. With a duration of 0.2 s, a tick at 0.05 s gives 0.25. A duration of
// zero or less gives 1 at the first tick.
void TransitionClock::tick() {
  const double elapsed = platform::toSeconds(loop_.clock().uptime() - startedAt_);
  // Timer intervals are whole nanoseconds: a tick less than a microsecond short of the end is the end.
  const float progress =
      duration_ > 0 && elapsed < duration_ - 1e-6 ? static_cast<float>(elapsed / duration_) : 1.0f;
  // Keep the clock alive through the step: finishing the owner drops the owner's reference to it.
  auto self = shared_from_this();
  // Cancelled before the final step runs, so that step is not followed by another tick.
  if (progress >= 1.0f) timer_.cancel();
  setCurrentProgress(progress);
}

void TransitionClock::setCurrentProgress(float progress) {
  progress_ = progress;
  // The local copy keeps the transition alive during the step, because finish() clears `owner`.
  if (auto driven = owner) driven->step(static_cast<double>(progress));
}

// ---- WindowFrameTransition --------------------------------------------------------------------------------

WindowFrameTransition::WindowFrameTransition(Rect destination, Rect startFrame,
                                             std::shared_ptr<FrameTransitionTarget> window, Rect bounds,
                                             Completion completion)
    : destination(destination),
      startFrame(startFrame),
      window(std::move(window)),
      bounds(bounds),
      currentFrame(startFrame),
      completion_(std::move(completion)) {}

std::map<std::uint32_t, std::shared_ptr<WindowFrameTransition>>& WindowFrameTransition::activeTransitions() {
  static std::map<std::uint32_t, std::shared_ptr<WindowFrameTransition>> transitions;
  return transitions;
}

// Each of the four values is mixed and rounded to a whole number by itself: from 100 to 300 at t =
// 0.875 gives 275. At t = 1 the result is the rounded destination.
Rect WindowFrameTransition::interpolatedFrame(Rect s, Rect d, double t) {
  auto mix = [t](double from, double to) { return std::round((to - from) * t + from); };
  return Rect{mix(s.minX(), d.minX()), mix(s.minY(), d.minY()), mix(s.width(), d.width()),
              mix(s.height(), d.height())};
}

// Corrects the right and bottom edges only. With bounds ending at x = 1440, a frame at x = 1000
// and 500 wide ends at 1500 and moves to x = 940. None means no write is needed or one of the
// rectangles is all zero.
std::optional<Point> WindowFrameTransition::correctedOrigin(Rect f, Rect b) {
  if (b == Rect{} || f == Rect{}) return std::nullopt;
  const double x = f.maxX() > b.maxX() ? b.maxX() - f.width() : f.origin.x;
  const double y = f.maxY() > b.maxY() ? b.maxY() - f.height() : f.origin.y;
  if (x == f.origin.x && y == f.origin.y) return std::nullopt;
  return Point{x, y};
}

// Takes the screen found for the frame, else the main screen. A missing screen or mode, or a rate
// that is absent or not positive, gives 60.
float WindowFrameTransition::refreshRate(Rect frame) {
  std::optional<platform::Screen> screen = ScreenUtility::screen(frame);
  if (!screen) {
    if (auto* screens = platform::Platform::current().screens) screen = screens->mainScreen();
  }
  if (!screen) return 60;
  auto mode = ScreenGeometry::displayMode(*screen);
  if (!mode || !mode->refreshRate || !(*mode->refreshRate > 0)) return 60;
  return static_cast<float>(*mode->refreshRate);
}

void WindowFrameTransition::step(double p) {
  if (isFinished()) return;
  // Cubic ease-out: p = 0.5 gives 1 - 0.5³ = 0.875, so most of the way is covered early. Progress
  // above 1 is capped.
  const double eased = p <= 0 ? 0.0 : 1.0 - std::pow(1.0 - std::min(1.0, p), 3);
  const Rect next = interpolatedFrame(startFrame, destination, eased);
  double x = next.origin.x, y = next.origin.y;
  const double w = next.width(), h = next.height();

  if (bounds != Rect{}) {
    // Pull back inside the right and bottom edges with the size written last, not the new one.
    const double currentWidth = currentFrame.width(), currentHeight = currentFrame.height();
    // Applies when the step would push the right edge further out, or from the halfway point on. A
    // window that already sticks out may therefore stay so during the first half. With bounds
    // ending at 1440 and a 400 wide window at x = 1000, a step to x = 1100 would end at 1500, so x
    // becomes 1040.
    if (x + currentWidth > bounds.maxX() && (x + currentWidth > currentFrame.maxX() || p >= 0.5)) {
      x = bounds.maxX() - currentWidth;
    }
    if (y + currentHeight > bounds.maxY() && (y + currentHeight > currentFrame.maxY() || p >= 0.5)) {
      y = bounds.maxY() - currentHeight;
    }
  }

  auto self = shared_from_this();  // the window's writes may finish and release this transition
  // Position and size are written separately, each just when it differs from the last frame
  // recorded, which spares needless calls to the window.
  if (x != currentFrame.origin.x || y != currentFrame.origin.y) window->setPosition(Point{x, y});
  if (w != currentFrame.width() || h != currentFrame.height()) window->setSize(Size{w, h});
  if (p < 1) {
    // Records what was asked for without reading the window back; the real frame is read once,
    // after the last step.
    currentFrame = Rect{x, y, w, h};
    return;
  }
  // The window may have settled on another size than requested, so the edge correction uses its
  // real frame.
  const Rect landed = window->frame();
  const auto corrected = correctedOrigin(landed, bounds);
  if (corrected) window->setPosition(*corrected);
  currentFrame = Rect{corrected ? *corrected : landed.origin, landed.size};
  finish(nullptr);
}

// Ends the transition with an error, or with null for success. `self` is needed because clearing
// the clock's owner and the registry entry may drop the last other references.
void WindowFrameTransition::finish(std::exception_ptr error) {
  auto self = shared_from_this();
  // The clock is moved out first, so a nested call finds none to stop. Resetting its owner breaks
  // the cycle between clock and transition.
  if (auto running = std::move(clock)) {
    clock.reset();
    running->owner.reset();
    running->stopAnimation();
  }
  // Only this very transition leaves the registry; found by identity, so that no window is read here.
  std::erase_if(activeTransitions(), [this](const auto& entry) { return entry.second.get() == this; });
  if (completion_) {
    // Moved out and cleared before the call, so the completion runs at most once even if it leads
    // back here.
    Completion done = std::move(completion_);
    completion_ = nullptr;
    done(std::move(error));
  }
}

// Ends a transition still running when the scope goes away, for example when the coroutine is
// destroyed while suspended. One that has already finished is left alone.
FinishTransitionOnExit::~FinishTransitionOnExit() {
  if (transition_ && !transition_->isFinished()) {
    transition_->finish(std::make_exception_ptr(platform::CancellationError{}));
  }
}

// ---- Window::setFrameAnimated -----------------------------------------------------------------------------

namespace {

TransitionClock::Curve clockCurve(MotionAppearance::WindowTransformCurve curve) {
  switch (curve) {
    case MotionAppearance::WindowTransformCurve::easeInOut: return TransitionClock::Curve::easeInOut;
    case MotionAppearance::WindowTransformCurve::easeIn: return TransitionClock::Curve::easeIn;
    case MotionAppearance::WindowTransformCurve::easeOut: return TransitionClock::Curve::easeOut;
    case MotionAppearance::WindowTransformCurve::linear: return TransitionClock::Curve::linear;
  }
  return TransitionClock::Curve::easeInOut;
}

Task<void> setFrameAnimatedTask(WindowRef w, Rect target, Rect bounds, std::optional<Rect> current) {
  using namespace window_detail;
  const MotionAppearance motion = AppearanceSettingsKey::defaultValue().motion;
  // With no positive duration the target frame is written in one go, without a clock or
  // transition.
  if (!(motion.snapDuration > 0)) {
    w->setFrame(target, false, false, current);
    co_return;
  }
  if (!isSaneFrame(target)) {
    w->setFrame(target, false, false, current);  // logs and writes nothing
    co_return;
  }

  WindowRef app = w->applicationElement();
  bool restoreEnhanced = false;
  // The attribute is switched off for the animation just when it reads as true; a missing or
  // unreadable value leaves it alone and nothing is restored later.
  if (app && app->element() && read<bool>(*app->element(), AXUIElement::enhancedUserInterfaceAttribute()).value_or(false)) {
    (void)app->element()->setAttribute(AXUIElement::enhancedUserInterfaceAttribute(), AXValue(false));
    restoreEnhanced = true;
  }
  // A usable frame from the caller saves reading the window.
  const Rect start = current && isSaneFrame(*current) ? *current : w->frame();

  platform::Promise<void> ended;
  // Links the transition to the coroutine: an error makes the co_await below throw, and null lets
  // it return normally.
  auto transition = std::make_shared<WindowFrameTransition>(target, start, w, bounds, [ended](std::exception_ptr e) {
    if (e) {
      ended.fail(std::move(e));
    } else {
      ended.set();
    }
  });
  platform::MainLoop& loop = co_await platform::currentLoop();
  auto clock = std::make_shared<TransitionClock>(loop, motion.snapDuration, clockCurve(motion.windowTransformCurve),
                                                 WindowFrameTransition::refreshRate(start));
  // Both links must be set before the clock starts: ticks reach the transition through `owner`,
  // and finish() stops the clock through `clock`.
  clock->owner = transition;
  transition->clock = clock;

  // A window without an id is animated but not registered, so a later animation cannot find and
  // end this one.
  if (auto id = w->windowId()) {
    auto& registry = WindowFrameTransition::activeTransitions();
    if (auto it = registry.find(*id); it != registry.end()) {
      // The copy keeps the older transition alive while finish() erases its registry entry. That
      // erase also invalidates `it`, which must not be used afterwards.
      auto older = it->second;
      older->finish(std::make_exception_ptr(platform::CancellationError{}));
    }
    registry[*id] = transition;
  }
  FinishTransitionOnExit guard(transition);
  clock->startAnimation();

  // The error is held back so that the attribute is restored after a failed or cancelled animation
  // too, and is rethrown last.
  std::exception_ptr error;
  try {
    co_await ended.future();
  } catch (...) {
    error = std::current_exception();
  }
  if (restoreEnhanced && app && app->element()) {
    (void)app->element()->setAttribute(AXUIElement::enhancedUserInterfaceAttribute(), AXValue(true));
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace

Task<void> Window::setFrameAnimated(Rect frame, Rect bounds, std::optional<Rect> currentFrame) {
  return setFrameAnimatedTask(shared_from_this(), frame, bounds, currentFrame);
}

}  // namespace quillmere
