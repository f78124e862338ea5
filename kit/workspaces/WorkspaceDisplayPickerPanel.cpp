/*
 * Runs the picker's floating window and turns clicks, hover, Escape and window closing into the
 * callbacks passed to show(). Each showing gets a fresh id and state object; the view's callbacks
 * hold the panel weakly together with that id, so one that arrives after hide() or a newer show()
 * is dropped. While shown, the capsule moves from the choice to progress, a summary or a result
 * through writes to the state shared with the view. The window is made once and reused, while
 * hide() clears the callbacks and monitors.
 */
#include "kit/workspaces/WorkspaceDisplayPickerPanel.h"

#include <algorithm>

#include "core/appearance/AppearanceSettings.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces/WorkspaceDisplayPickerView.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace ui = platform::ui;

// The panel must be owned by a shared_ptr: its callbacks are built on weak_from_this(), which
// yields nothing otherwise.
std::shared_ptr<WorkspaceDisplayPickerPanel> WorkspaceDisplayPickerPanel::make() {
  return std::shared_ptr<WorkspaceDisplayPickerPanel>(new WorkspaceDisplayPickerPanel());
}

WorkspaceDisplayPickerPanel::WorkspaceDisplayPickerPanel() : state_(std::make_shared<WorkspaceDisplayPickerPanelState>()) {}

// Calls none of the stored callbacks. The delegate is cleared before the window is ordered out, so
// the window keeps no pointer to a panel being destroyed.
WorkspaceDisplayPickerPanel::~WorkspaceDisplayPickerPanel() {
  if (resultEscapeMonitor_) resultEscapeMonitor_->stop();
  keyMonitor_.reset();
  if (window_) {
    closeWorkspacesMenu();
    window_->window().setDelegate(nullptr);
    window_->window().orderOut();
  }
}

void WorkspaceDisplayPickerPanel::makeWindow() {
  window_ = RuntimeFloatingPanel::make(true);
  ui::Window& w = window_->window();
  w.setBecomesKeyOnlyIfNeeded(true);
}

void WorkspaceDisplayPickerPanel::show(std::vector<WorkspaceDisplayPickerEntry> entries,
                                       std::function<void(WorkspaceDisplayPickerEntry)> onChoose,
                                       std::function<void()> onLater, std::function<void()> onIgnore,
                                       std::function<void(bool)> onHoverChanged) {
  // Ends the previous showing first, without calling its onLater. An empty list then leaves the
  // panel hidden and reports through the new onLater at once.
  hide();
  if (entries.empty()) {
    if (onLater) onLater();
    return;
  }
  const UUID presentation = UUID::random();
  presentationID_ = presentation;
  onLater_ = std::move(onLater);
  onHoverChanged_ = std::move(onHoverChanged);
  onChoose_ = std::move(onChoose);
  onIgnore_ = std::move(onIgnore);
  entries_ = std::move(entries);
  // A new state object rather than a reset one: a view left from the former showing keeps its own
  // state and can't see this showing's progress or result.
  state_ = std::make_shared<WorkspaceDisplayPickerPanelState>();
  // With surfaces suppressed the id, callbacks and state are already in place, so the state
  // methods still work, but no window is made.
  if (RuntimeSurfaces::suppressed()) return;

  std::optional<platform::Screen> screen = OverlayPlatform::mainScreen();
  if (!screen) {
    const auto screens = OverlayPlatform::screens();
    if (!screens.empty()) screen = screens.front();
  }
  if (!screen) return;
  presentationScreen_ = screen;
  present(presentation, *screen);
}

void WorkspaceDisplayPickerPanel::present(const UUID& presentation, const platform::Screen& screen) {
  if (!window_) makeWindow();
  ui::Window& w = window_->window();
  w.setDelegate(this);
  w.setTitle(appshell::localized("workspace.picker.display.title", "Restore a workspace for these displays",
                                 "Display restore picker title"));

  const AppearanceSettings appearance = Appearance::current();
  shadowExtent_ = runtimeSurfaceShadowExtent(appearance);
  // The widest the capsule may be: 8 points are kept free at each side, and the shadow's room is
  // taken off too. A visible width of 1440 with a shadow extent of 20 gives 1440 - 16 - 40 = 1384.
  const double available = std::max(0.0, screen.visibleFrame.insetBy(8, 8).width() - 2 * shadowExtent_);
  const double canvasWidth = DesignTokens::Toast::maximumWidth + 2 * shadowExtent_;

  std::weak_ptr<WorkspaceDisplayPickerPanel> weak = weak_from_this();
  WorkspaceDisplayPickerView content{
      entries_,
      state_,
      available,
      [weak, presentation](double width) {
        if (auto self = weak.lock()) self->contentWidthChanged(presentation, width);
      },
      [weak, presentation](WorkspaceDisplayPickerEntry entry) {
        if (auto self = weak.lock()) self->contentChose(presentation, entry);
      },
      [weak, presentation] {
        if (auto self = weak.lock()) self->contentIgnored(presentation);
      },
  };
  ui::View root = ui::View(std::move(content))
                      .onHover([weak, presentation](bool hovered) {
                        if (auto self = weak.lock()) self->contentHoverChanged(presentation, hovered);
                      })
                      .id(ui::makeIdentity(presentation.lowercaseText()))
                      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity));
  auto hosting = std::make_unique<RuntimeFirstMouseHostingView>(root);
  hosting->allowsKeyboardFocus = window_->allowsKeyboardFocus();
  hosting->layoutSubtreeIfNeeded();
  const double height = hosting->fittingSize().height;
  w.setContentView(std::make_unique<RuntimeSurfaceCanvasView>(std::move(hosting), canvasWidth, height));
  window_->fitContent(kTopInset, screen);

  if (presentationID_ == presentation) {
    // The window can appear under a resting pointer, so the starting hover state is worked out
    // here instead of waiting for a hover event. The shadow margin doesn't count: with an extent
    // of 20, a pointer 10 points inside the frame's edge is outside.
    const platform::Point mouse = OverlayPlatform::mouseLocation();
    const bool inside = w.frame().insetBy(shadowExtent_, shadowExtent_).contains(mouse);
    if (onHoverChanged_) onHoverChanged_(inside);
  }
  installKeyMonitor(presentation);
}

// Returning the event passes it on; returning nullopt consumes it. Only Escape pressed while this
// window is key is consumed, and with Control, Option or Command held it passes through, while
// Shift makes no difference.
void WorkspaceDisplayPickerPanel::installKeyMonitor(const UUID& presentation) {
  std::weak_ptr<WorkspaceDisplayPickerPanel> weak = weak_from_this();
  keyMonitor_ = ui::LocalEventMonitors::shared().addKeyMonitor(
      ui::kKeyDownMask, [weak, presentation](const ui::KeyEvent& event) -> std::optional<ui::KeyEvent> {
        auto self = weak.lock();
        if (!self || !self->window_) return event;
        const ui::Window& w = self->window_->window();
        if (!w.isKeyWindow() || ui::Window::keyWindow() != &w) return event;
        if (event.keyCode != RuntimeEscapeKeyMonitor::kEscapeKeyCode) return event;
        if (event.modifierFlags & (ui::modifiers::control | ui::modifiers::option | ui::modifiers::command)) return event;
        self->handleEscape(presentation);
        return std::nullopt;
      });
}

void WorkspaceDisplayPickerPanel::contentWidthChanged(const UUID& presentation, double width) {
  // A width of zero or less is ignored, so the capsule keeps its last usable size.
  if (presentationID_ != presentation || width <= 0 || !window_) return;
  window_->setCapsuleWidth(width);
}

void WorkspaceDisplayPickerPanel::contentChose(const UUID& presentation, const WorkspaceDisplayPickerEntry& entry) {
  if (presentationID_ != presentation || state_->restoringID.peek()) return;
  // Calls a local copy, since the callback may lead to hide(), which clears the member while the
  // function is still running. The ignore and hover callbacks are handled the same way.
  if (auto choose = onChoose_) choose(entry);
}

void WorkspaceDisplayPickerPanel::contentIgnored(const UUID& presentation) {
  if (presentationID_ != presentation || state_->restoringID.peek()) return;
  if (auto ignore = onIgnore_) ignore();
}

void WorkspaceDisplayPickerPanel::contentHoverChanged(const UUID& presentation, bool hovered) {
  if (presentationID_ != presentation) return;
  if (auto hover = onHoverChanged_) hover(hovered);
}

// Escape acts on what the capsule shows, in this order: a result is dismissed, a running restore
// is cancelled, and an untouched choice is put off. With a restoring id set but neither progress
// nor result, as when a summary is shown, it does nothing.
void WorkspaceDisplayPickerPanel::handleEscape(const UUID& presentation) {
  if (presentationID_ != presentation) return;
  if (state_->result.peek()) {
    if (auto dismiss = onDismissResult_) dismiss();
    return;
  }
  if (const auto& progress = state_->progress()) {
    progress->cancel();
    return;
  }
  if (!state_->restoringID.peek()) {
    // Copied before hide(), which clears onLater_; the callback then runs with the panel already
    // hidden.
    std::function<void()> later = onLater_;
    hide();
    if (later) later();
  }
}

// A request to close is treated as Escape and always refused, so the window stays available for
// the next showing.
bool WorkspaceDisplayPickerPanel::windowShouldClose(ui::Window&) {
  if (presentationID_) handleEscape(*presentationID_);
  return false;
}

void WorkspaceDisplayPickerPanel::hide() {
  // Cleared first, so that callbacks set off by the teardown below fail their id check.
  presentationID_.reset();
  if (resultEscapeMonitor_) resultEscapeMonitor_->stop();
  resultEscapeMonitor_.reset();
  presentationScreen_.reset();
  closeWorkspacesMenu();
  onLater_ = nullptr;
  onHoverChanged_ = nullptr;
  onDismissResult_ = nullptr;
  onChoose_ = nullptr;
  onIgnore_ = nullptr;
  state_->setOnActivateResult(nullptr);
  keyMonitor_.reset();
  if (window_) {
    window_->window().setDelegate(nullptr);
    window_->dismiss();
  }
}

void WorkspaceDisplayPickerPanel::closeWorkspacesMenu() {
  if (!window_) return;
  auto* canvas = dynamic_cast<RuntimeSurfaceCanvasView*>(window_->window().contentView());
  auto* hosting = canvas ? dynamic_cast<ui::HostingView*>(&canvas->hostedView()) : nullptr;
  if (!hosting) return;
  // The loop walks its own copy of the list, because removePresentation changes the host's list.
  // Presentations other than menus stay open.
  const auto open = hosting->host().presentations();
  for (const auto& presentation : open)
    if (dynamic_cast<ui::MenuPresentation*>(presentation.get())) hosting->host().removePresentation(presentation.get());
}

// Progress, summary and result replace one another: each of the three show methods clears the
// other two, so handleEscape never meets a stale result or progress.
void WorkspaceDisplayPickerPanel::showProgress(std::shared_ptr<WorkspaceApplyProgress> progress) {
  if (resultEscapeMonitor_) resultEscapeMonitor_->stop();
  resultEscapeMonitor_.reset();
  state_->restored.set(std::nullopt);
  state_->result.set(std::nullopt);
  onDismissResult_ = nullptr;
  state_->setOnActivateResult(nullptr);
  state_->setProgress(std::move(progress));
}

void WorkspaceDisplayPickerPanel::showRestored(const WorkspaceRestoredSummary& summary) {
  if (resultEscapeMonitor_) resultEscapeMonitor_->stop();
  resultEscapeMonitor_.reset();
  state_->setProgress(nullptr);
  state_->result.set(std::nullopt);
  onDismissResult_ = nullptr;
  state_->setOnActivateResult(nullptr);
  state_->restored.set(summary);
  summary.announce();
}

void WorkspaceDisplayPickerPanel::showResult(const RuntimeToastContent& content, std::function<void()> onDismiss,
                                             std::function<void()> onActivate) {
  state_->setProgress(nullptr);
  state_->restored.set(std::nullopt);
  // Set before the result itself, so the activation action is in place when the view learns of the
  // result.
  state_->setOnActivateResult(std::move(onActivate));
  state_->result.set(content);
  onDismissResult_ = std::move(onDismiss);
  if (resultEscapeMonitor_) resultEscapeMonitor_->stop();
  resultEscapeMonitor_.reset();
  // Needs a window and a current showing; without them the result is only kept in the state. The
  // id is copied into the callback, so an Escape meant for this showing can't act on a later one.
  if (window_ && presentationID_) {
    const UUID presentation = *presentationID_;
    std::weak_ptr<WorkspaceDisplayPickerPanel> weak = weak_from_this();
    resultEscapeMonitor_ = std::make_unique<RuntimeEscapeKeyMonitor>();
    resultEscapeMonitor_->start(
        window_, [](std::uint64_t) { return false; },
        [weak, presentation] {
          if (auto self = weak.lock()) self->handleEscape(presentation);
        });
  }
  if (!RuntimeSurfaces::suppressed()) ui::postAccessibilityAnnouncement(content.accessibilityLabel());
}

// Setting an id blocks further choosing and ignoring in contentChose and contentIgnored. Passing
// nullopt opens the choice again and removes any progress, summary or result left from the
// restore.
void WorkspaceDisplayPickerPanel::setRestoringID(std::optional<std::string> id) {
  const bool clears = !id;
  state_->restoringID.set(std::move(id));
  if (clears) {
    state_->setProgress(nullptr);
    state_->restored.set(std::nullopt);
    state_->result.set(std::nullopt);
  }
}

}  // namespace quillmere
