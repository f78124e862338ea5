/*
 * Takes the switcher's window through its states: closed, key but invisible, revealed, fading out.
 * Key events pass from the panel's closures to the controller's, and the hosted view draws from
 * the shared model. A session normally runs takeKeyFocus, reveal, hide; each of these advances
 * generation_, and a deferred step gives up when the number it captured is no longer current.
 * Without rendering the flags and the generation still move, but no window is touched.
 */
#include "kit/switcher/SwitcherPanel.h"

#include "core/appearance/AppearanceSettings.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeSurfacePanel.h"
#include "kit/switcher/SwitcherView.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Transaction.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Rect;

// ---- Panel --------------------------------------------------------------------------------------------

SwitcherPanel::SwitcherPanel() : ui::Window(Rect{}, ui::kNonactivatingPanel, true, OverlayPlatform::windowBridge()) {
  setOpaque(false);
  setBackgroundColor(ui::Color::clear());
  setHasShadow(false);
  setLevel(kLevel);
  setCollectionBehavior(kCollectionBehavior);
  setHidesOnDeactivate(false);
  setMovable(false);
  // A panel that becomes key only if needed waits for a view that wants keyboard input; here the
  // panel itself handles the keys.
  setBecomesKeyOnlyIfNeeded(false);
  setRuntimeSurface(true);
}

bool SwitcherPanel::performKeyEquivalent(const ui::KeyEvent& event) {
  // Key-ups are left unhandled. A key-down is claimed whatever the closure does with it.
  if (!event.isDown) return false;
  onKeyDown(event);
  return true;
}

bool SwitcherPanel::keyDown(const ui::KeyEvent& event) {
  onKeyDown(event);
  return true;
}

void SwitcherPanel::flagsChanged(std::uint64_t modifierFlags) { onFlagsChanged(modifierFlags); }

void SwitcherPanel::didResignKey() { onResignKey(); }

// ---- Controller ---------------------------------------------------------------------------------------

std::shared_ptr<SwitcherPanelController> SwitcherPanelController::make(std::shared_ptr<SwitcherModel> model,
                                                                       bool rendersWindows) {
  // The constructor is private, so make_shared cannot reach it. A shared_ptr has to own the
  // controller, because its closures and deferred steps rely on weak_from_this.
  return std::shared_ptr<SwitcherPanelController>(new SwitcherPanelController(std::move(model), rendersWindows));
}

SwitcherPanelController::SwitcherPanelController(std::shared_ptr<SwitcherModel> model, bool rendersWindows)
    : model_(std::move(model)), rendersWindows_(rendersWindows) {}

SwitcherPanelController::~SwitcherPanelController() {
  fader_.reset();  // before the panel it animates
}

Rect SwitcherPanelController::flipped(const Rect& frame) {
  const auto screens = OverlayPlatform::screens();
  const double height = screens.empty() ? 0 : screens.front().frame.maxY();
  // On a first screen 900 points high, a frame with y 100 and height 200 has maxY 300 and moves to
  // y 600. Mirroring the result again gives back y 100.
  return Rect{frame.minX(), height - frame.maxY(), frame.width(), frame.height()};
}

SwitcherPanel* SwitcherPanelController::panel() {
  if (!rendersWindows_) return nullptr;
  if (!panel_) {
    panel_ = std::make_unique<SwitcherPanel>();
    fader_ = std::make_unique<WindowAlphaAnimator>(*panel_);
    auto hosting = std::make_unique<RuntimeFirstMouseHostingView>(ui::View(SwitcherView{model_}));
    hosting->allowsKeyboardFocus = false;
    panel_->setContentView(std::move(hosting));
    // The controller owns the panel, so a strong capture in the panel's closures would form a
    // cycle and keep both alive.
    std::weak_ptr<SwitcherPanelController> weak = weak_from_this();
    panel_->onKeyDown = [weak](const ui::KeyEvent& event) {
      if (auto self = weak.lock()) self->onKeyDown(event);
    };
    panel_->onFlagsChanged = [weak](std::uint64_t flags) {
      if (auto self = weak.lock()) self->onFlagsChanged(flags);
    };
    panel_->onResignKey = [weak] {
      if (auto self = weak.lock()) self->onResignKey();
    };
  }
  return panel_.get();
}

void SwitcherPanelController::takeKeyFocus(const Rect& frame) {
  // Advancing the generation makes a pending finishHide give up; otherwise the end of the previous
  // fade would order out the panel and reset the model under the new session.
  ++generation_;
  hasKeyFocus_ = true;
  SwitcherPanel* p = panel();
  if (!p) return;
  if (!p->isVisible()) {
    fader_->stop();
    // Alpha goes to 0 before the panel is ordered front, so nothing shows until reveal.
    p->setAlphaValue(0);
    p->setFrame(flipped(frame), false);
    p->orderFrontRegardless();
  } else {
    fader_->stop();  // a fade-out in progress stops where it is; its order-out is dropped with the generation
  }
  p->makeKey();
}

void SwitcherPanelController::updateFrame() {
  SwitcherPanel* p = panel();
  if (!p) return;
  p->setFrame(flipped(model_->geometry.peek().windowFrame), true);
}

void SwitcherPanelController::reveal(bool reduceMotion) {
  if (isRevealed_) return;
  isRevealed_ = true;
  const std::uint64_t generation = ++generation_;
  const AppearanceSettings appearance = Appearance::current();
  const double duration = reduceMotion ? DesignTokens::Animation::reducedMotionDuration : appearance.dockPreview.appearDuration;
  SwitcherPanel* p = panel();
  if (!p) return;
  updateFrame();
  // The small scale is set without animation, and the growth to 1 is posted for later, so that the
  // view has a starting state to grow from.
  ui::withTransaction(ui::Transaction::none(),
                      [&] { model_->scale.set(reduceMotion ? 1.0 : appearance.dockPreview.appearScale); });
  p->orderFrontRegardless();
  const auto curve = appearance.dockPreview.fadeCurve;
  fader_->animate(1, duration, curve.timingFunction());
  // With reduced motion, or an appear scale of 1, there is nothing to grow and the fade is the
  // whole effect.
  if (model_->scale.peek() == 1) return;
  std::weak_ptr<SwitcherPanelController> weak = weak_from_this();
  auto grow = [weak, generation, duration, curve] {
    auto self = weak.lock();
    if (!self || self->generation_ != generation) return;
    ui::withAnimation(ui::Animation::timingCurve(curve.c1x, curve.c1y, curve.c2x, curve.c2y, duration),
                      [&] { self->model_->scale.set(1.0); });
  };
  OverlayPlatform::post(std::move(grow));
}

void SwitcherPanelController::layOutAhead() {
  SwitcherPanel* p = panel();
  if (!p || p->isVisible()) return;
  p->setFrame(flipped(model_->geometry.peek().windowFrame), false);
  // An opening makes it key as it orders it in: its content is built in the state it is then shown in.
  p->layoutIfNeeded(true);
}

void SwitcherPanelController::hide(bool reduceMotion) {
  const std::uint64_t generation = ++generation_;
  // Read before it is cleared: a second hide during the fade finds false here and takes the
  // immediate path below, which cuts the fade short.
  const bool wasRevealed = isRevealed_;
  isRevealed_ = false;
  hasKeyFocus_ = false;
  // Uses panel_ and not panel(), so that hiding does not create a window just to close it.
  if (!panel_ || !panel_->isVisible()) {
    model_->reset();
    return;
  }
  if (!wasRevealed) {
    fader_->stop();
    panel_->orderOut();
    model_->reset();
    return;
  }
  const AppearanceSettings appearance = Appearance::current();
  const double duration = reduceMotion ? DesignTokens::Animation::reducedMotionDuration : appearance.dockPreview.dismissDuration;
  std::weak_ptr<SwitcherPanelController> weak = weak_from_this();
  // The generation is compared when the posted step runs, not when the fade ends, so focus taken
  // between the two still cancels the order-out.
  fader_->animate(0, duration, appearance.dockPreview.fadeCurve.timingFunction(), [weak, generation] {
    auto finish = [weak, generation] {
      if (auto self = weak.lock()) self->finishHide(generation);
    };
    OverlayPlatform::post(std::move(finish));
  });
}

void SwitcherPanelController::finishHide(std::uint64_t generation) {
  if (generation_ != generation) return;  // key focus taken, revealed or hidden again since
  if (panel_) panel_->orderOut();
  model_->reset();
}

}  // namespace quillmere
