/*
 * Provides the floating panel that runtime surfaces sit in, together with its sizing, fading,
 * keyboard focus and Escape handling. A caller gives the window a canvas as content view and calls
 * fitContent, which measures the hosted view, places the panel and fades it in; setCapsuleWidth
 * then resizes it and dismiss fades it out. Two counters tie this together: one lets a new showing
 * cancel a pending order-out, the other lets a newer size cancel a pending shrink. The shadow
 * extent is shared by drawing, placement and resizing, and the three must agree for the capsule to
 * sit where it is asked to.
 */
#include "kit/overlays/RuntimeSurfacePanel.h"

#include <cmath>
#include <cstdlib>

#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/MotionPreference.h"
#include "core/services/ScreenUtility.h"
#include "kit/overlays/OverlayServices.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

using platform::Rect;
using platform::Size;
namespace ui = platform::ui;

// Rounding up keeps the margin from cutting the shadow: a margin of 20.2 becomes 21.
double runtimeSurfaceShadowExtent(const AppearanceSettings& appearance) {
  return std::ceil(appearance.toast.shadow.margin(appearance.sizeScale));
}

// The padding is applied after the shadow so that it surrounds it. It is the same extent that
// place adds to y and setCapsuleWidth adds on both sides.
ui::View runtimeSurfaceShadow(ui::View content, const AppearanceSettings& appearance) {
  const AppearanceShadow& s = appearance.toast.shadow;
  return content
      .shadow(s.color.color(), appearance.scaled(s.radius), appearance.scaled(s.offsetX), appearance.scaled(s.offsetY))
      .padding(runtimeSurfaceShadowExtent(appearance));
}

// The preference is asked on each call, so a change applies from the next fade.
double runtimePanelFadeDuration(const AppearanceSettings& appearance) {
  return MotionPreference::reduceMotion() ? DesignTokens::Animation::reducedMotionDuration
                                          : appearance.toast.panelFadeDuration;
}

// ---- RuntimeSurfacePanel ----------------------------------------------------------------------------------

namespace {

// The panel's window: whether it may become key, and what a press does before it is handled, are the
// owner's to say (unset: the platform's panel rules).
class RuntimeSurfaceWindow final : public ui::Window {
 public:
  using ui::Window::Window;
  std::function<bool()> canBecomeKey;
  std::function<void(const ui::MouseEvent&)> willHandleMouseDown;

  bool canBecomeKeyWindow() const override { return canBecomeKey ? canBecomeKey() : ui::Window::canBecomeKeyWindow(); }
  void mouseDownWillBeHandled(const ui::MouseEvent& event) override {
    if (willHandleMouseDown) willHandleMouseDown(event);
  }
};

}  // namespace

// The window starts with an empty frame and gets its real one from place. It must stay a
// RuntimeSurfaceWindow, because the static casts here and in RuntimeFloatingPanel rely on that
// type.
RuntimeSurfacePanel::RuntimeSurfacePanel(std::uint64_t collectionBehavior)
    : window_(std::make_unique<RuntimeSurfaceWindow>(Rect{}, ui::kNonactivatingPanel, true, OverlayPlatform::windowBridge())) {
  ui::Window& w = *window_;
  w.setOpaque(false);
  w.setBackgroundColor(ui::Color::clear());
  w.setHasShadow(false);
  w.setLevel(ui::kFloatingWindowLevel);
  w.setCollectionBehavior(collectionBehavior);
  w.setHidesOnDeactivate(false);
  w.setMovableByWindowBackground(false);
  w.setRuntimeSurface(true);
  // A runtime surface is clicked over other windows without taking the keys from them (the undo toast's
  // button, a clickable toast); one that wants the keyboard says so below.
  static_cast<RuntimeSurfaceWindow&>(w).canBecomeKey = [] { return false; };
}

RuntimeSurfacePanel::~RuntimeSurfacePanel() = default;

void RuntimeSurfacePanel::place(Size size, double topInset, const platform::Screen& screen) {
  const double e = runtimeSurfaceShadowExtent(Appearance::current());
  const double x = screen.frame.midX() - size.width / 2;
  // The y axis points up and size includes the shadow margin. With maxY 1000, a menu bar of 25,
  // topInset 10, height 100 and an extent of 20, y is 885 and the window's top 985; the capsule
  // inside starts 20 lower, at 965, which is 35 below the screen's top.
  const double y = screen.frame.maxY() - ScreenGeometry::topInset(screen) - topInset - size.height + e;
  window_->setFrame(constrainFrameRect(Rect{x, y, size.width, size.height}), true);
}

// ---- RuntimeSurfaceCanvasView ---------------------------------------------------------------------------

RuntimeSurfaceCanvasView::RuntimeSurfaceCanvasView(std::unique_ptr<ui::PlatformView> hosted, double canvasWidth,
                                                   double height)
    : ui::PlatformView(Rect{0, 0, canvasWidth, height}), hosted_(hosted.get()), canvasWidth_(canvasWidth) {
  // The view tree takes ownership here. hosted_ was read from the pointer before this move and
  // stays a plain pointer, so the view must remain a subview for as long as the canvas uses it;
  // layout dereferences it at once, so it may not be null.
  addSubview(std::move(hosted));
  layout();
}

void RuntimeSurfaceCanvasView::layout() {
  const Rect b = bounds();
  // The hosted view keeps its width when the canvas is narrower and overhangs equally on both
  // sides: a canvas of 200 with a canvasWidth of 300 puts it at x = -50.
  hosted_->setFrame(Rect{b.midX() - canvasWidth_ / 2, b.minY(), canvasWidth_, b.height()});
}

// ---- RuntimeFloatingPanel -----------------------------------------------------------------------------------

namespace {

platform::Task<void> sleepOnLoop(platform::MainLoop* loop, double seconds) {
  co_await platform::sleep(*loop, platform::seconds(seconds), platform::OnCancel::Return);
}

// Finishes without waiting, for use when there is no main loop to sleep on.
platform::Task<void> noSettle(double) { co_return; }

}  // namespace

std::shared_ptr<RuntimeFloatingPanel> RuntimeFloatingPanel::make(bool allowsKeyboardFocus, SettleWait settleWait,
                                                                 std::uint64_t collectionBehavior) {
  if (!settleWait) {
    settleWait = [](double seconds) -> platform::Task<void> {
      // The loop is looked up when a wait begins, not when the panel is made.
      if (auto* loop = OverlayPlatform::mainLoop()) return sleepOnLoop(loop, seconds);
      return noSettle(seconds);
    };
  }
  // The panel has to be owned by a shared_ptr, since dismiss and setCapsuleWidth call
  // weak_from_this. The protected constructor steers callers through make, and is also why
  // make_shared cannot be used.
  return std::shared_ptr<RuntimeFloatingPanel>(
      new RuntimeFloatingPanel(allowsKeyboardFocus, std::move(settleWait), collectionBehavior));
}

RuntimeFloatingPanel::RuntimeFloatingPanel(bool allowsKeyboardFocus, SettleWait settleWait,
                                           std::uint64_t collectionBehavior)
    : RuntimeSurfacePanel(collectionBehavior),
      allowsKeyboardFocus_(allowsKeyboardFocus),
      settleWait_(std::move(settleWait)),
      fader_(*window_) {
  // Key only with keyboard focus allowed (and, on a panel that becomes key only if needed, content that
  // wants keys), and then from the first click on; never main (the view layer has no main window besides
  // the key one).
  auto& window = static_cast<RuntimeSurfaceWindow&>(*window_);
  // Replaces the flat refusal set by the base constructor. It is evaluated on each request, so new
  // content or a changed focus flag in it counts immediately.
  window.canBecomeKey = [this] { return allowsKeyboardFocus_ && contentNeedsKey(); };
  window.willHandleMouseDown = [this](const ui::MouseEvent& event) {
    // The content's wishes are not checked here; they are part of the canBecomeKey answer.
    if (allowsKeyboardFocus_ && event.button == ui::MouseButton::left && !window_->isKeyWindow()) window_->makeKey();
  };
}

bool RuntimeFloatingPanel::contentNeedsKey() const {
  if (!window_->becomesKeyOnlyIfNeeded()) return true;
  // On a panel that becomes key only if needed, content other than a canvas holding a
  // RuntimeFirstMouseHostingView counts as not wanting keys.
  const auto* canvas = dynamic_cast<const RuntimeSurfaceCanvasView*>(window_->contentView());
  const auto* hosting = canvas ? dynamic_cast<const RuntimeFirstMouseHostingView*>(&canvas->hostedView()) : nullptr;
  return hosting && hosting->needsPanelToBecomeKey();
}

bool RuntimeFloatingPanel::fitContent(double topInset, const platform::Screen& screen) {
  auto* canvas = dynamic_cast<RuntimeSurfaceCanvasView*>(window_->contentView());
  if (!canvas) return false;
  auto* hosted = dynamic_cast<ui::HostingView*>(&canvas->hostedView());
  // Pending layout must run before measuring, or the size could belong to the previous content.
  canvas->hostedView().layoutSubtreeIfNeeded();
  // A hosted view that is not a HostingView has no fitting size to ask for, so its current frame
  // size is taken.
  const Size fitting = hosted ? hosted->fittingSize() : canvas->hostedView().frame().size;
  place(fitting, topInset, screen);
  canvas->setFrame(Rect{0, 0, fitting.width, fitting.height});
  canvas->layout();
  // Both counters move: the first voids the order-out of an earlier dismiss, the second a shrink
  // still waiting on behalf of the former content.
  ++generation_;
  ++resizeGeneration_;
  const AppearanceSettings appearance = Appearance::current();
  if (window_->isVisible()) {
    // A visible panel may be midway through a dismiss fade, so it is sent to full alpha with no
    // duration.
    fader_.animate(1, 0);
  } else {
    // Alpha is zeroed before ordering front, so the panel does not flash at full strength. While
    // surfaces are suppressed it is not ordered front, yet the call still returns true.
    window_->setAlphaValue(0);
    if (!RuntimeSurfaces::suppressed()) window_->orderFrontRegardless();
    fader_.animate(1, runtimePanelFadeDuration(appearance));
  }
  return true;
}

void RuntimeFloatingPanel::setWidthKeepingCentre(double width) {
  const Rect f = window_->frame();
  // A frame at x 100 and 300 wide has its centre at 250; set to 200 wide, it moves to x 150.
  window_->setFrame(Rect{f.midX() - width / 2, f.minY(), width, f.height()}, true);
}

void RuntimeFloatingPanel::setCapsuleWidth(double width) {
  const double target = width + 2 * runtimeSurfaceShadowExtent(Appearance::current());
  // Counted before the early return below, so asking for the width the panel already has still
  // cancels a waiting shrink.
  const int generation = ++resizeGeneration_;
  const double current = window_->frame().width();
  if (std::abs(current - target) <= 0.5) return;
  // Growing cannot wait, as the content would be cut off by the narrower window; a shrink waits so
  // that the content can finish contracting first.
  if (current < target || MotionPreference::reduceMotion()) {
    setWidthKeepingCentre(target);
    return;
  }
  platform::MainLoop* loop = OverlayPlatform::mainLoop();
  if (!loop) {
    setWidthKeepingCentre(target);
    return;
  }
  platform::spawn(*loop, deferredShrink(weak_from_this(), DesignTokens::Animation::smoothSpringSettlingDuration(),
                                        generation, target, settleWait_));
}

platform::Task<void> RuntimeFloatingPanel::deferredShrink(std::weak_ptr<RuntimeFloatingPanel> weak, double seconds,
                                                          int generation, double width, SettleWait wait) {
  co_await wait(seconds);
  // The panel may be gone after the wait, so it is reached only through this lock. The wait
  // function is passed by value for the same reason.
  auto self = weak.lock();
  // A mismatch means setCapsuleWidth or fitContent ran in the meantime. dismiss leaves this
  // counter alone, so a shrink can still land during a fade-out.
  if (!self || self->resizeGeneration_ != generation) co_return;
  self->setWidthKeepingCentre(width);
}

void RuntimeFloatingPanel::dismiss() {
  const int generation = ++generation_;
  if (!window_->isVisible()) {
    window_->setAlphaValue(0);
    window_->orderOut();
    return;
  }
  std::weak_ptr<RuntimeFloatingPanel> weak = weak_from_this();
  fader_.animate(0, runtimePanelFadeDuration(Appearance::current()), ui::UnitCurve::easeInOut(), [weak, generation] {
    platform::MainLoop* loop = OverlayPlatform::mainLoop();
    auto orderOut = [weak, generation] {
      auto self = weak.lock();
      // The check happens when the posted closure runs, not when the fade ends. If dismiss took
      // generation 4 and fitContent has since made it 5, the panel stays up.
      if (self && self->generation_ == generation) self->window_->orderOut();
    };
    if (loop) loop->post(orderOut);
    else orderOut();
  });
}

void RuntimeFloatingPanel::sendMouse(const ui::MouseEvent& event) {
  // The window's own press handling applies the focus rule, so every road in (the pointer's clicks
  // through the window, this one) behaves alike.
  window_->sendMouse(event);
}

// ---- RuntimeEscapeKeyMonitor --------------------------------------------------------------------------------

void RuntimeEscapeKeyMonitor::start(std::weak_ptr<RuntimeSurfacePanel> panel,
                                    std::function<bool(std::uint64_t)> allowsModifiers, std::function<void()> onEscape) {
  // Starting again replaces the earlier monitors, so one press is not reported twice.
  monitors_.clear();
  constexpr std::uint64_t kControlOptionCommand = 0x40000 | 0x80000 | 0x100000;
  auto counts = [allowsModifiers](const ui::KeyEvent& e) {
    if (e.keyCode != kEscapeKeyCode) return false;
    // Shift and Caps Lock lie outside the mask, so Escape with them counts as plain. With Control,
    // Option or Command held, an empty allowsModifiers means no.
    if ((e.modifierFlags & kControlOptionCommand) == 0) return true;
    return allowsModifiers && allowsModifiers(e.modifierFlags);
  };
  // Escape pressed while another application is active reaches the program only through a global monitor,
  // which can listen but never consume.
  if (auto global = ui::GlobalEventMonitors::addKeyMonitor(ui::kKeyDownMask, [counts, onEscape](const ui::KeyEvent& e) {
        if (counts(e) && onEscape) onEscape();
      })) {
    monitors_.push_back(std::move(*global));
  }
  monitors_.push_back(ui::LocalEventMonitors::shared().addKeyMonitor(
      ui::kKeyDownMask, [panel, counts, onEscape](const ui::KeyEvent& e) -> std::optional<ui::KeyEvent> {
        // Returning the event passes it on to the program; returning nullopt consumes it.
        if (!counts(e)) return e;
        auto p = panel.lock();
        if (!p) return e;
        ui::Window* key = ui::Window::keyWindow();
        // With no key window at all the test passes and the surface takes the Escape.
        if (key && key->windowNumber() != p->window().windowNumber()) return e;
        if (onEscape) onEscape();
        return std::nullopt;
      }));
}

void RuntimeEscapeKeyMonitor::stop() { monitors_.clear(); }

}  // namespace quillmere
