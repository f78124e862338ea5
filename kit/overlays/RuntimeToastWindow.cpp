/*
 * Runs the toast window through its life: present() replaces the content, sizes and places the
 * window and starts the dismiss timer, and dismiss() fades it out and then tears the views down. A
 * presentation id ties clicks to the toast they were made for, and a generation counter stops an
 * old fade from removing a newer toast. The window owns the view tree, while hostingView_ and
 * canvas_ are plain pointers into it that must be updated whenever views move. A clickable toast
 * gets an extra view around the canvas that takes the mouse events.
 */
#include "kit/overlays/RuntimeToastWindow.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/MotionPreference.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "core/services/AppPreferences.h"
#include "core/services/AppRelaunch.h"
#include "kit/overlays/OverlayServices.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;

namespace {

constexpr double kTopInset = 16;
constexpr const char* kAutomationSettingsURL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";
constexpr const char* kAccessibilitySettingsURL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

void openURL(const char* url) {
  // Without an installed platform or a workspace service the request is dropped silently.
  if (!platform::Platform::installed() || !platform::Platform::current().workspace) return;
  platform::Platform::current().workspace->openURL(url);
}

}  // namespace

// ---- Open targets -----------------------------------------------------------------------------------------

void RuntimeToastContent::OpenTarget::perform() const {
  switch (kind_) {
    case Kind::workspace: {
      OverlayHooks& hooks = OverlayHooks::shared();
      // The workspace is revealed and the tab selected before the settings window is asked to
      // show. Each hook may be empty and is then skipped.
      if (hooks.revealWorkspace) hooks.revealWorkspace(id_, slotID_);
      AppPreferences::setSelectedSettingsPrimaryTab("workspaces");
      if (hooks.showSettingsWindow) hooks.showSettingsWindow();
      return;
    }
    case Kind::installWindowControlScript: SystemEventsWindowBridge::installScript(); return;
    case Kind::automationSettings: openURL(kAutomationSettingsURL); return;
    case Kind::accessibilitySettings: openURL(kAccessibilitySettingsURL); return;
    case Kind::relaunchApp: AppRelaunch().relaunch([](AppRelaunch::Outcome) {}); return;
  }
}

// ---- RuntimeToastClickView ----------------------------------------------------------------------------------

bool RuntimeToastClickView::capsuleContains(Point p) const {
  // The bounds include the shadow margin. With an inset of 20, bounds of 276 by 76 leave a capsule
  // from (20, 20) to (256, 56) with radius 18.
  const Rect r = bounds().insetBy(surfaceInset_, surfaceInset_);
  if (r.width() <= 0 || r.height() <= 0) return false;
  if (p.x < r.minX() || p.x > r.maxX() || p.y < r.minY() || p.y > r.maxY()) return false;
  const double radius = std::min(r.width(), r.height()) / 2;
  // Inside the straight part, or within a round end's circle.
  const double cx = std::clamp(p.x, r.minX() + radius, r.maxX() - radius);
  // The point is compared with the nearest point on the capsule's centre line. In that example
  // (21, 21) is measured from (38, 38): 17² + 17² = 578 exceeds 18² = 324, so the corner is
  // outside, while (138, 20) gives exactly 324 and is inside.
  const double cy = std::clamp(p.y, r.minY() + radius, r.maxY() - radius);
  const double dx = p.x - cx, dy = p.y - cy;
  return dx * dx + dy * dy <= radius * radius;
}

// The point arrives in the superview's coordinates and is shifted into local ones first. A hit
// returns this view and not a child, so the hosted views never receive the click; the shadow
// margin and the corners return null.
ui::PlatformView* RuntimeToastClickView::hitTest(Point pointInSuperview) {
  const Point local{pointInSuperview.x - frame().minX(), pointInSuperview.y - frame().minY()};
  return capsuleContains(local) ? this : nullptr;
}

void RuntimeToastClickView::updateTrackingAreas() {
  // The old area goes first; otherwise a resized toast would keep reporting enter and exit for its
  // former bounds as well. The area is the capsule's rectangle, without the rounded ends.
  if (capsuleTrackingArea_) removeTrackingArea(*capsuleTrackingArea_);
  capsuleTrackingArea_ = addTrackingArea(bounds().insetBy(surfaceInset_, surfaceInset_),
                                         ui::kTrackingMouseEnteredAndExited | ui::kTrackingActiveAlways);
}

void RuntimeToastClickView::mouseEntered(const ui::MouseEvent&, const ui::TrackingArea&) {
  if (onPointerInsideChange) onPointerInsideChange(true);
}

void RuntimeToastClickView::mouseExited(const ui::MouseEvent&, const ui::TrackingArea&) {
  if (onPointerInsideChange) onPointerInsideChange(false);
}

// Takes the press without acting on it, because the click counts on release.
void RuntimeToastClickView::mouseDown(const ui::MouseEvent&) {}

void RuntimeToastClickView::mouseUp(const ui::MouseEvent& e) {
  // Releasing outside the capsule cancels the click, as with an ordinary button.
  if (!capsuleContains(convertFromWindow(e.location))) return;
  // A copy: the action may present a new toast, which can replace this view.
  if (auto action = onClick) action();
}

bool RuntimeToastClickView::accessibilityPerformPress() {
  if (auto action = onClick) action();
  return true;
}

void RuntimeToastClickView::resetCursorRects() {
  addCursorRect(bounds().insetBy(surfaceInset_, surfaceInset_), ui::Cursor::pointingHand);
}

// ---- RuntimeToastWindow ----------------------------------------------------------------------------------------

std::shared_ptr<RuntimeToastWindow> RuntimeToastWindow::make() {
  // The object must be owned by a shared_ptr, because the timer, fade and click callbacks rely on
  // weak_from_this(), which yields an empty pointer otherwise.
  return std::shared_ptr<RuntimeToastWindow>(new RuntimeToastWindow());
}

RuntimeToastWindow::RuntimeToastWindow() : RuntimeSurfacePanel(kRuntimeSurfaceCollectionBehavior), fader_(*window_) {
  // Until a presentation needs the mouse, events pass through to whatever lies below.
  window_->setIgnoresMouseEvents(true);
}

RuntimeToastWindow::~RuntimeToastWindow() { dismissTimer_.cancel(); }

RuntimeToastClickView* RuntimeToastWindow::clickView() const {
  return dynamic_cast<RuntimeToastClickView*>(window_->contentView());
}

double RuntimeToastWindow::fadeDuration() const {
  return MotionPreference::reduceMotion() ? DesignTokens::Animation::reducedMotionDuration
                                          : Appearance::current().toast.transitionDuration;
}

void RuntimeToastWindow::resetPresentation() {
  presentationID_.reset();
  undoCountdown.reset();
  content_.reset();
  // The fields are cleared and the callback is taken out before it runs, so it runs at most once,
  // and a callback that dismisses again finds nothing left to end.
  if (auto callback = std::exchange(onDismiss_, nullptr)) callback();
}

UUID RuntimeToastWindow::present(const RuntimeToastContent& content, const platform::Screen& screen, int level,
                                 std::function<void()> onDismiss, std::optional<Undo> undo) {
  dismissTimer_.cancel();
  window_->setLevel(level);
  // Ends the previous presentation first, so its onDismiss runs before the new one is stored; in
  // the other order the new toast's callback would be fired at once.
  resetPresentation();
  const UUID id = UUID::random();
  presentationID_ = id;
  // Makes the completion of a fade that is still running for the previous toast stale; see
  // dismiss().
  ++presentationGeneration_;
  onDismiss_ = std::move(onDismiss);
  content_ = content;

  const AppearanceSettings appearance = Appearance::current();
  const double e = runtimeSurfaceShadowExtent(appearance);
  // The width stays set until orderOut(), so a toast that arrives during a fade-out still counts
  // as following a shown one.
  const bool capsuleWasShown = shownCapsuleWidth_.has_value();
  // Carries the previous capsule's width over as the session width. Given a minimum of 236, a
  // first toast gets 236, and one that follows a 300 wide capsule gets 300.
  const double sessionWidth = std::max(DesignTokens::Toast::minimumWidth, shownCapsuleWidth_.value_or(0));
  // Centred in the wider canvas, at its own ideal size (the view centres itself).
  ui::View root = ui::View(RuntimeToastView{content, sessionWidth, id, undo});

  if (capsuleWasShown && hostingView_ && canvas_) {
    // Keeping the hosting view and swapping its root lets the view tree see the key change and
    // cross-fade; a new hosting view would have no old capsule to fade from.
    hostingView_->setRootView(root);
  } else {
    auto hosting = std::make_unique<RuntimeFirstMouseHostingView>(root);
    hosting->allowsKeyboardFocus = false;
    hosting->layoutSubtreeIfNeeded();
    // The canvas has room for the widest capsule plus the shadow margin on both sides, so later
    // toasts can grow inside it.
    const double canvasWidth = DesignTokens::Toast::maximumWidth + 2 * e;
    const double height = hosting->fittingSize().height;
    // The plain pointer is taken before ownership moves on to the canvas, and from there to the
    // window.
    hostingView_ = hosting.get();
    auto canvas = std::make_unique<RuntimeSurfaceCanvasView>(std::move(hosting), canvasWidth, height);
    canvas_ = canvas.get();
    window_->setContentView(std::move(canvas));
  }

  hostingView_->layoutSubtreeIfNeeded();
  const platform::Size fit = hostingView_->fittingSize();
  // The fitting size includes both margins: a fit of 340 with an extent of 20 is a 300 wide
  // capsule.
  shownCapsuleWidth_ = fit.width - 2 * e;

  // An undo toast is never clickable as a whole, even if its content has a target, since its own
  // button needs the clicks.
  const bool clickable = !undo && content.openTarget.has_value();
  if (!clickable) {
    // The canvas itself becomes the content view.
    if (window_->contentView() != canvas_) {
      std::unique_ptr<ui::PlatformView> owned = canvas_->removeFromSuperview();
      window_->setContentView(std::move(owned));
    }
    // A plain toast lets the mouse through, while an undo toast must receive it for its button and
    // the hover pause.
    window_->setIgnoresMouseEvents(!undo);
  } else {
    RuntimeToastClickView* click = capsuleWasShown ? clickView() : nullptr;
    // An existing click view is reused only if it still holds the current canvas.
    if (!click || canvas_->superview() != click) {
      auto view = std::make_unique<RuntimeToastClickView>(Rect{0, 0, fit.width, fit.height}, e);
      std::weak_ptr<RuntimeToastWindow> weak = weak_from_this();
      view->onPointerInsideChange = [weak](bool inside) {
        if (auto self = weak.lock()) self->pointerInsideChanged(inside);
      };
      // The canvas moves into the click view; a canvas that is the content view hands its hosting view to
      // a fresh one, since the window keeps its content view to itself.
      std::unique_ptr<ui::PlatformView> canvasView;
      if (canvas_->superview()) {
        canvasView = canvas_->removeFromSuperview();
      } else {
        std::unique_ptr<ui::PlatformView> hosting = hostingView_->removeFromSuperview();
        const double canvasWidth = canvas_->canvasWidth();
        auto fresh = std::make_unique<RuntimeSurfaceCanvasView>(std::move(hosting), canvasWidth, fit.height);
        // canvas_ must follow the replacement, because the old canvas goes away when the window's
        // content view is set below.
        canvas_ = fresh.get();
        canvasView = std::move(fresh);
      }
      view->addSubview(std::move(canvasView));
      click = view.get();
      window_->setContentView(std::move(view));
    }
    // Set on a reused click view too; its old handler carries the previous id and would ignore the
    // click.
    click->onClick = clickHandler(id, *content.openTarget);
    click->setAccessibilityLabel(content.accessibilityLabel());
    click->accessibilityHelp = content.actionHint.value_or("");
    window_->setIgnoresMouseEvents(false);
  }

  place(fit, kTopInset, screen);
  canvas_->setFrame(Rect{0, 0, fit.width, fit.height});
  canvas_->layout();
  // A reused click view still has the previous toast's size, and its hit test, tracking area and
  // cursor rectangle are all derived from its bounds.
  if (auto* click = clickView()) {
    click->setFrame(Rect{0, 0, fit.width, fit.height});
    click->updateTrackingAreas();
    click->invalidateCursorRects();
  }

  // A visible window may be halfway through a fade-out, so it goes straight back to full opacity.
  if (window_->isVisible()) {
    fader_.animate(1, 0);
  } else {
    showAnimated();
  }

  // An undo toast gets no timer here: its countdown dismisses it on expiry.
  if (!undo) {
    scheduleDismiss(appearance.toast.dismissDelay(content.secondaryMessage.has_value(), clickable));
  }
  return id;
}

void RuntimeToastWindow::showAnimated() {
  // Made transparent before it is ordered in, or the toast would flash at full opacity before the
  // fade.
  window_->setAlphaValue(0);
  if (!RuntimeSurfaces::suppressed()) window_->orderFrontRegardless();
  fader_.animate(1, fadeDuration());
}

void RuntimeToastWindow::scheduleDismiss(double delay) {
  dismissTimer_.cancel();
  platform::MainLoop* loop = OverlayPlatform::mainLoop();
  // Without a main loop no timer is set, and the toast stays until something else dismisses it. A
  // negative delay is treated as zero.
  if (!loop) return;
  std::weak_ptr<RuntimeToastWindow> weak = weak_from_this();
  dismissTimer_ = loop->after(platform::seconds(std::max(delay, 0.0)), [weak] {
    if (auto self = weak.lock()) self->dismiss();
  });
}

void RuntimeToastWindow::pointerInsideChanged(bool inside) {
  if (!window_->isVisible()) return;
  if (inside) {
    // Hovering holds the toast for as long as the pointer stays. Leaving starts the full
    // hover-exit delay, not the remainder of the cancelled one.
    dismissTimer_.cancel();
    return;
  }
  scheduleDismiss(Appearance::current().toast.hoverExitDismissDelay);
}

std::function<void()> RuntimeToastWindow::clickHandler(UUID presentation, RuntimeToastContent::OpenTarget target) {
  std::weak_ptr<RuntimeToastWindow> weak = weak_from_this();
  return [weak, presentation, target] {
    auto self = weak.lock();
    // A click that arrives after its toast was replaced or dismissed has no matching id and does
    // nothing.
    if (!self || self->presentationID_ != presentation) return;
    // The callback is taken out so that dismiss() does not run it: it has to run after the target
    // was performed. By then the target may have presented another toast, whose own callback stays
    // untouched.
    auto callback = std::exchange(self->onDismiss_, nullptr);
    self->dismiss();
    target.perform();
    if (callback) callback();
  };
}

void RuntimeToastWindow::dismiss() {
  // Remembers which toast is being dismissed. If generation 4 fades out and a new toast raises the
  // counter to 5, the completion finds 4 and 5 unequal and leaves the window alone.
  const int generation = presentationGeneration_;
  resetPresentation();
  dismissTimer_.cancel();
  if (!window_->isVisible()) {
    // Nothing is on screen to fade, and clearing the width makes the next toast build fresh views.
    shownCapsuleWidth_.reset();
    return;
  }
  std::weak_ptr<RuntimeToastWindow> weak = weak_from_this();
  fader_.animate(0, fadeDuration(), ui::UnitCurve::easeInOut(), [weak, generation] {
    auto orderOut = [weak, generation] {
      auto self = weak.lock();
      if (self && self->presentationGeneration_ == generation) self->orderOut();
    };
    // Posting lets the fade's completion return before the views are destroyed. The generation is
    // compared when the posted task runs, so a toast presented in between is spared too.
    if (platform::MainLoop* loop = OverlayPlatform::mainLoop()) loop->post(orderOut);
    else orderOut();
  });
}

void RuntimeToastWindow::orderOut() {
  shownCapsuleWidth_.reset();
  // Both pointers are cleared before the window lets go of the view tree they point into, so
  // neither is left dangling.
  hostingView_ = nullptr;
  canvas_ = nullptr;
  window_->setContentView(nullptr);
  window_->orderOut();
}

}  // namespace quillmere
