// The progress capsule's window and the user's input on it: the floating panel made on the first
// showing and kept, its hosted views, Escape, clicks, hovering, width changes and Cancel.
#include "core/appearance/DesignTokensMetrics.h"
#include "core/services/Logger.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/workspaces/WorkspaceApplyProgressPanel.h"
#include "kit/workspaces/WorkspaceApplyProgressViews.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

// Fills the window with the hosted capsule; panel_ must already be set. The callbacks hold the
// panel weakly, so one that arrives after it is gone does nothing, and the hosted views don't keep
// alive the object that holds their window.
void WorkspaceApplyProgressPanel::buildContent() {
  std::weak_ptr<WorkspaceApplyProgressPanel> weak = weak_from_this();
  std::weak_ptr<RuntimeFloatingPanel> weakWindow = panel_;
  WorkspaceApplyProgressView view;
  view.state = &state_;
  view.onActivateResult = [weak] {
    if (auto self = weak.lock()) self->activateResult();
  };
  view.onResultHover = [weak](bool hovered) {
    if (auto self = weak.lock()) self->setResultHovered(hovered);
  };
  view.onCapsuleWidth = [weak, weakWindow](double width) {
    auto self = weak.lock();
    if (self && weakWindow.lock()) self->capsuleWidthChanged(width);
  };
  view.onCancel = [weak] {
    if (auto self = weak.lock()) self->cancelFromCapsule();
  };
  // Centred in the wider canvas at its own size.
  ui::View root = ui::View(view).frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity));
  auto hosting = std::make_unique<RuntimeFirstMouseHostingView>(root);
  hosting->allowsKeyboardFocus = panel_->allowsKeyboardFocus();
  // Laid out before the fitting height is read, since that height becomes the canvas's height.
  hosting->layoutSubtreeIfNeeded();
  const double margin = runtimeSurfaceShadowExtent(Appearance::current());
  const double height = hosting->fittingSize().height;
  // The shadow margin counts once for each side: a margin of 20 makes the canvas 40 wider than the
  // widest toast.
  auto canvas = std::make_unique<RuntimeSurfaceCanvasView>(std::move(hosting), DesignTokens::Toast::maximumWidth + 2 * margin,
                                                           height);
  canvas->setAccessibilityIdentifier("workspace.progress");
  panel_->window().setContentView(std::move(canvas));
}

void WorkspaceApplyProgressPanel::show() {
  // Each early return comes before the window is made, so a refused showing leaves panel_ as it
  // was.
  if (RuntimeSurfaces::suppressed()) return;
  const std::shared_ptr<WorkspaceApplyProgress> progress = state_.progress();
  if (!progress) return;
  std::optional<platform::Screen> screen;
  // The screen of the last showing wins while it is attached, then the main screen, then the first
  // one listed.
  if (screenIsAttached(presentationScreen_)) {
    screen = presentationScreen_;
  } else if (auto main = OverlayPlatform::mainScreen()) {
    screen = main;
  } else if (auto all = OverlayPlatform::screens(); !all.empty()) {
    screen = all.front();
  }
  if (!screen) return;
  if (!panel_) panel_ = RuntimeFloatingPanel::make(false, {}, kRuntimeProgressCollectionBehavior);
  presentationScreen_ = screen;
  Logger::info([&] { return "[WorkspaceProgress] Showing progress for '" + progress->workspaceName() + "'"; });
  // A failed fit leads to building the content and fitting once more, so a window whose content
  // already fits is not rebuilt.
  if (!panel_->fitContent(topInset, *screen)) {
    buildContent();
    panel_->fitContent(topInset, *screen);
  }
  std::weak_ptr<WorkspaceApplyProgressPanel> weak = weak_from_this();
  // A repeated showing stops the earlier monitor first.
  if (escapeMonitor_) escapeMonitor_->stop();
  escapeMonitor_ = std::make_unique<RuntimeEscapeKeyMonitor>();
  escapeMonitor_->start(panel_, [](std::uint64_t) { return false; }, [weak] {
    if (auto self = weak.lock()) self->handleEscape();
  });
}

void WorkspaceApplyProgressPanel::handleEscape() {
  // During a run, Escape requests cancellation and leaves the capsule up; in any other phase it
  // hides the panel.
  if (phase_.kind == Phase::Kind::progress) {
    if (progress_) progress_->cancel();
    return;
  }
  hide();
}

void WorkspaceApplyProgressPanel::activateResult() {
  if (phase_.kind != Phase::Kind::result || !phase_.content || !phase_.content->openTarget) return;
  // Copied before hide(), so that the target outlives whatever hiding does to phase_.
  const RuntimeToastContent::OpenTarget target = *phase_.content->openTarget;
  hide();
  target.perform();
}

void WorkspaceApplyProgressPanel::setResultHovered(bool hovered) {
  // Only a clickable result holds on hover; a plain one's timer runs on.
  if (phase_.kind != Phase::Kind::result || !phase_.content || !phase_.content->openTarget) return;
  // A repeated report must not restart the timer. Entering stops the dismissal; leaving schedules
  // a new one with the hover-exit delay, not with the time that was left.
  if (hovered == resultHovered_) return;
  resultHovered_ = hovered;
  cancelTimer();
  if (!hovered) scheduleResultDismissal(Appearance::current().toast.hoverExitDismissDelay);
}

void WorkspaceApplyProgressPanel::capsuleWidthChanged(double width) {
  // Late reports for a hidden capsule and widths of zero or less are dropped, so the window keeps
  // its last usable width.
  if (phase_.kind == Phase::Kind::hidden || width <= 0 || !panel_) return;
  panel_->setCapsuleWidth(width);
}

void WorkspaceApplyProgressPanel::cancelFromCapsule() {
  // Unlike Escape, this does nothing outside a running restore.
  if (phase_.kind == Phase::Kind::progress && progress_) progress_->cancel();
}

}  // namespace quillmere
