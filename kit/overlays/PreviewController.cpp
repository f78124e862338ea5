/*
 * Animates a translucent preview rectangle towards the frame an action would give a window.
 * Opening plans the target, builds or moves the panel and hands over to setAction, which only sets
 * spring targets and starts the display link; each tick then steps the springs and writes the
 * surface's frame and opacity. The surface's current opacity decides whether a new target is
 * morphed to or grown from the pointer. Closing merely aims the opacity at 0, and the tick that
 * finds the fade complete drops the panel.
 */
#include "kit/overlays/PreviewController.h"

#include <cmath>

#include "core/appearance/MotionPreference.h"
#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "core/services/PixelGrid.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/windows/WindowUtil.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;

namespace {

void snap(Spring& s) {
  s.value = s.target;
  s.velocity = 0;
}

// The height used to flip between AppKit's bottom-left and the global top-left coordinates. It
// relies on the primary screen coming first in the list.
double primaryHeight() {
  const auto screens = OverlayPlatform::screens();
  return screens.empty() ? 0 : screens.front().frame.height();
}

std::optional<Rect> windowListFrame(const WindowRef& window) {
  if (!window) return std::nullopt;
  const auto id = window->windowId();
  if (!id) return std::nullopt;
  const std::uint32_t ids[] = {*id};
  for (const auto& info : WindowUtil::windowInfos(std::span<const std::uint32_t>(ids)))
    if (info.id == *id) return info.frame;
  return std::nullopt;
}

}  // namespace

// A factory, because the callbacks need a weak reference and that exists only once a shared
// pointer owns the controller. Holding it weakly keeps the display link and the observer from
// extending the controller's life.
std::shared_ptr<PreviewController> PreviewController::make() {
  std::shared_ptr<PreviewController> controller(new PreviewController());
  std::weak_ptr<PreviewController> weak = controller;
  controller->displayLink_.onUpdate = [weak](double dt) {
    if (auto self = weak.lock()) self->tick(dt);
  };
  if (platform::Platform::installed()) {
    if (auto* center = platform::Platform::current().notifications) {
      auto token = std::make_shared<platform::ObserverToken>(center->addObserver(
          platform::Screens::kDidChangeScreenParametersNotification, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->handleScreenParametersChange();
          }));
      controller->screenParametersObserver_ = platform::Subscription([token]() mutable { token.reset(); });
    }
  }
  return controller;
}

PreviewController::PreviewController() {
  planPreview = [](const Action& action, const WindowRef& window, const platform::Screen& screen,
                   std::optional<Rect> start) { return FramePlanner().previewPlan(action, window, screen, start); };
  displayLink_.setPreferredScreen(OverlayPlatform::mainScreen());
}

PreviewController::~PreviewController() {
  screenParametersObserver_.cancel();
  displayLink_.onUpdate = nullptr;
}

// With mass 1, critical damping would be 2·√170, about 26; at 16 these springs overshoot a little
// before they come to rest.
Spring PreviewController::spring(double value, double target) {
  Spring s;
  s.value = value;
  s.target = target;
  s.velocity = 0;
  s.config = springConfiguration;
  s.mass = 1;
  return s;
}

RectSpring PreviewController::rectSpring(const Rect& value, const Rect& target) const {
  return RectSpring{spring(value.minX(), target.minX()), spring(value.minY(), target.minY()),
                    spring(value.width(), target.width()), spring(value.height(), target.height())};
}

// The subtracted term is the screen's top edge in global coordinates. With a primary height of 900
// and a 1080-high screen whose AppKit minY is 900, that edge is 900 - 1980 = -1080, so a global y
// of -1000 becomes 80 in the panel.
Rect PreviewController::panelRect(const Rect& global, const Rect& s, double p) {
  return Rect{global.minX() - s.minX(), global.minY() - (p - (s.minY() + s.height())), global.width(), global.height()};
}

// Flips the AppKit point first, then subtracts the same top edge. On a 1080-high screen at minY
// 900 with a primary height of 900, a pointer at y 1900 becomes -1000 and then 80.
Point PreviewController::panelPoint(Point mouse, const Rect& s, double p) {
  return Point{mouse.x - s.minX(), (p - mouse.y) - (p - (s.minY() + s.height()))};
}

// A move without a position, or a preset without a unit rectangle, falls through to the whole safe
// frame.
Rect PreviewController::windowlessTarget(const std::optional<Action>& action, const Rect& safe) {
  if (!action || !action->layout()) return Rect{};
  const LayoutAction& layout = *action->layout();
  if (const MoveAction* move = layout.move()) {
    if (const MovePosition* position = move->movePosition()) return position->frame(0.5, 0.5, safe);
  }
  if (const PlacementSpec* placement = layout.place()) {
    if (const PresetLayout* preset = placement->preset()) {
      if (auto unit = preset->unitRect()) return unit->frame(safe);
    }
  }
  return safe;
}

// Used both to place the panel and to test in open() whether it must move; the two must agree, or
// an unmoved panel would look misplaced.
Rect PreviewController::alignedScreenFrame(const platform::Screen& screen) const {
  const ScaleBackingAligner aligner(screen.backingScaleFactor);
  return PixelGrid(screen.backingScaleFactor).alignedRect(screen.frame, &aligner);
}

void PreviewController::open(const platform::Screen& requested, const WindowRef& window, const Action& layout,
                             std::optional<Rect> originFrame) {
  platform::Screen target = requested;
  std::optional<PreviewPlan> plan;
  if (window) {
    std::optional<Rect> start = originFrame;
    // The start frame comes from the caller if given, then from the window list, and only then
    // from the window itself.
    if (!start) start = windowListFrame(window);
    if (!start) start = window->frame();
    plan = planPreview ? planPreview(layout, window, requested, start) : std::nullopt;
    // The plan may land on another screen than the one asked for; the panel, scale and display
    // link below all follow the plan's.
    if (plan) target = plan->screen;
  }
  screen_ = target;
  window_ = window;
  surfaceScale_ = PixelGrid::backingScale(&target);
  if (displayLink_.preferredScreen() != std::optional<platform::Screen>(target)) displayLink_.setPreferredScreen(target);

  if (!panel_) {
    buildPanel(target);
    startPhysics();
    setAction(layout, plan, false);
    return;
  }
  ui::Window& w = panel_->window();
  bool bypass = false;
  const Rect aligned = alignedScreenFrame(target);
  if (w.frame() != aligned) {
    // Another screen: move the panel there and grow the rectangle from the pointer again.
    w.setFrame(aligned, true);
    // Zero opacity sends setAction down its hidden branch, which is what restarts the rectangle at
    // the pointer.
    if (surface_) surface_->setAlphaValue(0);
    alphaSpring_ = spring(0, 0);
    // Without the bypass, the same action repeated within the interval would be dropped and the
    // moved panel would get no new target.
    bypass = true;
  }
  if (!w.isVisible()) w.orderFrontRegardless();
  setAction(layout, plan, bypass);
}

void PreviewController::buildPanel(const platform::Screen& target) {
  viewModel_ = std::make_shared<PreviewViewModel>();
  panel_ = std::make_unique<PreviewSurfacePanel>(target.frame);
  auto container = std::make_unique<PreviewSurfaceContainer>(Rect{0, 0, target.frame.width(), target.frame.height()});
  auto hosting = std::make_unique<PreviewSurfaceHostingView>(ui::View(PreviewSurfaceView{viewModel_}));
  hosting->setFrame(Rect{});
  hosting->setAlphaValue(0);
  // Taken before ownership moves into the container; valid only as long as the panel lives.
  surface_ = hosting.get();
  container->addSubview(std::move(hosting));
  ui::Window& w = panel_->window();
  w.setContentView(std::move(container));
  w.orderFrontRegardless();
  w.setFrame(alignedScreenFrame(target), true);
  const Rect safe = ScreenSafeFrame::safeFrame(target);
  const Rect safePanel = panelRect(safe, target.frame, primaryHeight());
  const Rect centre{safePanel.midX(), safePanel.midY(), 0, 0};
  // Seeds both springs, since a tick that finds either missing stops the display link. setAction
  // normally replaces this centre start straight away.
  frameSpring_ = rectSpring(centre, centre);
  alphaSpring_ = spring(0, 1);
  Logger::info([] { return std::string("PreviewController: View-Based Springs Initialized"); });
}

void PreviewController::setAction(std::optional<Action> action, std::optional<PreviewPlan> plan, bool bypassesThrottle) {
  if (!panel_ || !screen_) return;
  const Rect safe = ScreenSafeFrame::safeFrame(*screen_);
  if (!isUsable(safe)) return;
  if (!bypassesThrottle) {
    const double now = OverlayPlatform::absoluteTime();
    // Dropped calls do not advance the time, so a steady stream still gets through: of equal
    // actions at 10.000, 10.010 and 10.020 s, only the second is dropped. A different action
    // passes at once.
    if (action == lastLayout_ && now - lastActionTime_ < minimumActionInterval) return;
    lastActionTime_ = now;
  } else {
    lastActionTime_ = OverlayPlatform::absoluteTime();
  }
  lastLayout_ = action;

  Rect target;
  if (window_) {
    // A window without a plan gets an empty target, not the windowless one, so no guessed frame is
    // shown for it.
    target = plan ? plan->frame : Rect{};
  } else {
    target = windowlessTarget(action, safe);
  }
  const double p = primaryHeight();
  const Rect panelTarget = panelRect(target, screen_->frame, p);
  if (!isUsable(panelTarget)) {
    Logger::info([] { return std::string("Invalid target frame calculated"); });
    return;
  }
  const double area = scaled(panelTarget.width(), panelTarget.height());
  const bool visible = surface_ && surface_->alphaValue() != 0;
  if (area == 0) {
    // Only the opacity is retargeted, so the rectangle fades where it is.
    if (alphaSpring_) alphaSpring_->target = 0;
  } else if (visible) {
    // Also revives a preview that was fading out.
    if (alphaSpring_) alphaSpring_->target = 1;
    if (MotionPreference::reduceMotion()) {
      // With reduced motion, value and target are equal, so the rectangle jumps and only the
      // opacity animates.
      frameSpring_ = rectSpring(panelTarget, panelTarget);
    } else if (frameSpring_) {
      // Changing just the targets keeps position and velocity, so a morph begun in mid-flight
      // bends without a jump.
      frameSpring_->x.target = panelTarget.minX();
      frameSpring_->y.target = panelTarget.minY();
      frameSpring_->w.target = panelTarget.width();
      frameSpring_->h.target = panelTarget.height();
    }
  } else {
    if (MotionPreference::reduceMotion()) {
      frameSpring_ = rectSpring(panelTarget, panelTarget);
    } else {
      const Point pointer = panelPoint(OverlayPlatform::mouseLocation(), screen_->frame, p);
      frameSpring_ = rectSpring(Rect{pointer.x, pointer.y, 0, 0}, panelTarget);
    }
    alphaSpring_ = spring(0, 1);
  }
  // The link is paused once the springs settle, so a new target needs it running again; if it
  // already is, this does nothing.
  startPhysics();
}

PreviewController::StepOutcome PreviewController::stepSprings(RectSpring& frame, Spring& alpha, double dt) {
  frame.step(dt);
  alpha.step(dt);
  // Tested first and without regard to the frame springs: once a fade-out reaches 0.01 the
  // rectangle's remaining motion no longer matters. An overshoot below 0 counts as well.
  if (alpha.target == 0 && alpha.value <= 0.01) return StepOutcome::finished;
  if (std::abs(alpha.velocity) < 0.01 && std::abs(alpha.value - alpha.target) < 0.001 && frame.isSettled()) {
    snap(frame.x);
    snap(frame.y);
    snap(frame.w);
    snap(frame.h);
    snap(alpha);
    return StepOutcome::settled;
  }
  return StepOutcome::running;
}

void PreviewController::tick(double dt) {
  if (!panel_ || !frameSpring_ || !alphaSpring_) {
    stopPhysics();
    return;
  }
  RectSpring frame = *frameSpring_;
  Spring alpha = *alphaSpring_;
  const StepOutcome outcome = stepSprings(frame, alpha, dt);
  frameSpring_ = frame;
  alphaSpring_ = alpha;
  if (surface_) {
    const PixelGrid grid(std::max(surfaceScale_, 1.0));
    const Point origin = grid.roundPoint(Point{frame.x.value, frame.y.value});
    // A shrinking spring can overshoot below zero, and a size must not be negative.
    const double w = std::max(grid.round(frame.w.value), 0.0);
    const double h = std::max(grid.round(frame.h.value), 0.0);
    const Rect r{origin.x, origin.y, w, h};
    // Rounding to pixels often yields the same frame on consecutive ticks, so unchanged values are
    // not written again.
    if (surface_->frame() != r) surface_->setFrame(r);
    if (surface_->alphaValue() != alpha.value) surface_->setAlphaValue(alpha.value);
  }
  switch (outcome) {
    case StepOutcome::running: return;
    // The panel stays up at its target; only the stepping ends.
    case StepOutcome::settled: stopPhysics(); return;
    case StepOutcome::finished: teardown(); return;
  }
}

// The panel outlives this call until a later tick finishes the fade, so an open() in between
// reuses it.
void PreviewController::close() {
  if (!panel_) return;
  if (alphaSpring_) alphaSpring_->target = 0;
  if (screen_ && displayLink_.preferredScreen() != screen_) displayLink_.setPreferredScreen(screen_);
  startPhysics();
}

void PreviewController::startPhysics() {
  if (isPhysicsRunning_) return;
  isPhysicsRunning_ = true;
  displayLink_.start();
  Logger::debug([] { return std::string("PreviewController: display link started"); });
}

void PreviewController::stopPhysics() {
  isPhysicsRunning_ = false;
  displayLink_.setPaused(true);
  Logger::debug([] { return std::string("PreviewController: display link stopped"); });
}

void PreviewController::teardown() {
  if (panel_) panel_->window().close();
  // The container owns the surface, so the raw pointer is cleared before the panel that holds it
  // is destroyed.
  surface_ = nullptr;
  panel_.reset();
  stopPhysics();
  viewModel_.reset();
}

void PreviewController::handleScreenParametersChange() {
  if (!panel_ || !screen_) return;
  for (const auto& s : OverlayPlatform::screens()) {
    // Matches by display id, because the stored screen is a copy whose frame or scale may be out
    // of date.
    if (s.displayID == screen_->displayID) {
      screen_ = s;
      surfaceScale_ = PixelGrid::backingScale(&s);
      displayLink_.setPreferredScreen(s);
      return;
    }
  }
  // The preview's display is gone, so the panel is dropped at once, without a fade.
  teardown();
}

}  // namespace quillmere
