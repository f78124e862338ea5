/*
 * Shows the palette cards in a nonactivating window, previews the card under the pointer and
 * applies the clicked one to the window chosen in show. Content depends on geometry, and geometry
 * on the current actions and the window's scale, so changes run in that order: actions,
 * updateGeometry, rebuildContent, then position where the place may change. Pointer events from a
 * tap lead through scheduleHoverCheck to updateHover; clicks arrive through the grid state's
 * onSelect. Each show and hide takes a new visibilityTransitionToken_, which makes the completion
 * of an earlier fade do nothing. Deferred callbacks hold the panel weakly.
 */
#include "kit/palette/PalettePanel.h"

#include "platform/ui/Node.h"

#include <algorithm>

#include "core/appearance/AppearanceSettings.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/MotionPreference.h"
#include "core/services/ErrorDescription.h"
#include "core/services/FeatureGate.h"
#include "core/services/HapticFeedback.h"
#include "core/services/Logger.h"
#include "kit/actions/ActionDispatchService.h"
#include "kit/execution/ActionExecutor.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/palette/PaletteConfigManager.h"
#include "kit/palette/PaletteLibrary.h"
#include "kit/palette/PaletteViews.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/runloop/Caught.h"

namespace quillmere {

using platform::Point;
using platform::Rect;
using platform::Size;
namespace ui = platform::ui;

namespace {

// The panel's content view: origin top left.
class PanelFlippedView final : public ui::PlatformView {
 public:
  explicit PanelFlippedView(Rect frame) : ui::PlatformView(frame) {}
  // Lets the hosting view be placed from the top left, in the same y-down direction as the card
  // frames.
  bool isFlipped() const override { return true; }
};

// The upper bound is applied first, so the lower edge wins when the size does not fit: a width of
// 150 in a frame from 0 to 100 gives at most -50, then 0.
Point clampInto(Point o, Size s, const Rect& v) {
  return {std::max(v.minX(), std::min(v.maxX() - s.width, o.x)), std::max(v.minY(), std::min(v.maxY() - s.height, o.y))};
}

std::vector<ActionID> idsOf(const std::vector<Action>& actions) {
  std::vector<ActionID> ids;
  ids.reserve(actions.size());
  for (const auto& a : actions) ids.push_back(a.actionID());
  return ids;
}

}  // namespace

// ---- Hover preview --------------------------------------------------------------------------------------------

PaletteHoverPreviewHandler::PaletteHoverPreviewHandler(
    std::shared_ptr<PreviewControlling> previewController, std::function<TriggerExecutionSettings()> settings,
    std::function<std::optional<PreviewPlan>(const Action&, const WindowRef&, const platform::Screen&,
                                             std::optional<platform::Rect>)>
        planPreview)
    : previewController_(std::move(previewController)),
      executionSettingsProvider_(std::move(settings)),
      planPreview_(std::move(planPreview)) {
  // The planner is looked up inside the lambda at each hover, not captured here.
  if (!planPreview_) {
    planPreview_ = [](const Action& a, const WindowRef& w, const platform::Screen& s, std::optional<Rect> origin) {
      return ActionExecutor::shared().dependencies().planner.previewPlan(a, w, s, origin);
    };
  }
}

void PaletteHoverPreviewHandler::showPreview(const Action& action, const WindowRef& window,
                                             const platform::Screen& screen, std::optional<Rect> dragInitialFrame) {
  // Read on every call, so a changed setting takes effect at the next hovered card.
  const TriggerExecutionSettings settings = executionSettingsProvider_();
  // When the palette's policy does not preview first, a preview that is still open is closed
  // rather than left behind.
  if (!settings.presentationPolicy(TriggerSource::palette).previewsFirst) {
    previewController_->close();
    return;
  }
  if (window) {
    // The plan is used just to learn whether one exists; the controller is given the action and
    // the same inputs, not the plan.
    if (!planPreview_(action, window, screen, dragInitialFrame)) {
      previewController_->close();
      return;
    }
    previewController_->open(screen, window, action, dragInitialFrame);
    return;
  }
  // Without a target window a layout can still be previewed on the screen; other kinds close the
  // preview.
  if (action.kind() == Action::Kind::layout) {
    previewController_->open(screen, nullptr, action, dragInitialFrame);
  } else {
    previewController_->close();
  }
}

// ---- Environment ----------------------------------------------------------------------------------------------

PalettePanel::Environment PalettePanel::Environment::live() {
  // The lambdas reach their services when they are called. The notification centre is the
  // exception: it is read here once, so the platform has to be installed before this call for the
  // panel to observe library changes.
  Environment e;
  e.resolvedActions = PaletteLibrary::live().resolvedActions;
  e.placement = [] {
    auto snapshot = LibraryRuntimeSnapshot::current();
    return snapshot ? snapshot->paletteConfig : LibraryRuntimeSnapshot::PaletteConfig{};
  };
  e.executionSettings = [] { return LibraryRuntimeSnapshot::currentExecutionSettings(); };
  e.screens = [] { return OverlayPlatform::screens(); };
  e.mainScreen = [] { return OverlayPlatform::mainScreen(); };
  e.mouseLocation = [] { return OverlayPlatform::mouseLocation(); };
  e.uptime = [] { return OverlayPlatform::uptime(); };
  e.windowUnderPointer = [] { return Window::getWindowUnderCursor(true); };
  e.frontmostFocusedWindow = [] { return Window::getFrontWindow(); };
  e.activateIfNeeded = [](const Window& w) {
    // The check leaves a window alone when the activator finds that it needs no activation.
    if (WindowActivator::shared().needsActivation(w)) WindowActivator::shared().activate(w, false);
  };
  e.apply = [](ActionExecutionRequest request) { return ActionDispatchService::shared().apply(std::move(request)); };
  e.presentFeedback = [](const ActionResult& result) {
    RuntimeToastPresenter::shared().presentFeedback(result, TriggerSource::palette);
  };
  e.haptic = [] { HapticFeedback::performer().perform(HapticPlace::palette); };
  e.reduceMotion = [] { return MotionPreference::reduceMotion(); };
  e.isApplicationActive = [] {
    auto* app = platform::Platform::installed() ? platform::Platform::current().ownApplication : nullptr;
    // Without a platform or application object this reports inactive, which also rules out the
    // automatic hiding of the application.
    return app && app->isActive();
  };
  e.hideApplication = [] {
    auto* app = platform::Platform::installed() ? platform::Platform::current().ownApplication : nullptr;
    if (app) app->deactivate();
  };
  e.notifications = platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
  return e;
}

// ---- Construction -----------------------------------------------------------------------------------------------

std::shared_ptr<PalettePanel> PalettePanel::make(Environment environment, std::shared_ptr<PreviewController> preview) {
  auto panel = std::make_shared<PalettePanel>(Passkey{}, std::move(environment), std::move(preview));
  // After construction, so that the grid state's callback can hold the panel weakly.
  panel->updateGeometry();
  // Has to follow updateGeometry, since it returns at once while there is no geometry.
  panel->rebuildContent();
  std::weak_ptr<PalettePanel> weak = panel;
  // Without a centre the panel does not hear of library changes, but show still picks up a changed
  // list of ids through refreshActionsIfNeeded.
  if (auto* center = panel->environment_.notifications) {
    panel->observers_.push_back(center->addObserver(PaletteConfigManager::positionDidChangeNotification,
                                                    [weak](const platform::Notification&) {
                                                      // A strong pointer here would let the panel's own
                                                      // observer keep the panel alive.
                                                      if (auto p = weak.lock()) p->handlePositionChange();
                                                    }));
    panel->observers_.push_back(center->addObserver(PaletteConfigManager::didChangeNotification,
                                                    [weak](const platform::Notification&) {
                                                      if (auto p = weak.lock()) p->reloadLayouts();
                                                    }));
  }
  // The window posts where its bridge posts, which may be another centre than the library's.
  if (auto* bridge = OverlayPlatform::windowBridge(); bridge && bridge->notifications()) {
    panel->observers_.push_back(bridge->notifications()->addObserver(
        ui::Window::kDidChangeBackingPropertiesNotification,
        [weak](const platform::Notification&) {
          if (auto p = weak.lock()) p->handleWindowBackingChanged();
        },
        panel->window_.get()));
  }
  return panel;
}

// The fader is built on the window, so the window must be initialised before it. The 400 x 60
// frame is provisional: make replaces its size through updateGeometry before the panel is handed
// out.
PalettePanel::PalettePanel(Passkey, Environment environment, std::shared_ptr<PreviewController> preview)
    : environment_(std::move(environment)),
      // Deferred: a panel made and drawn ahead of its first show takes no window number until it shows.
      window_(std::make_unique<ui::Window>(Rect{0, 0, 400, 60}, ui::kNonactivatingPanel, true,
                                           OverlayPlatform::windowBridge(), true)),
      fader_(*window_),
      previewController_(preview ? std::move(preview) : PreviewController::make()) {
  ui::Window& w = *window_;
  w.setBackgroundColor(ui::Color::clear());
  w.setOpaque(false);
  w.setHasShadow(false);
  w.setLevel(ui::kStatusWindowLevel);
  // The target window's application may become active while the palette is up, and a panel that
  // hides on deactivation would then vanish.
  w.setHidesOnDeactivate(false);
  // The value is 1 for the first behaviour plus 256 for the second.
  w.setCollectionBehavior(257);  // can join all spaces, full-screen auxiliary
  w.setAppearance(std::nullopt);
  w.setBecomesKeyOnlyIfNeeded(false);
  w.setRuntimeSurface(true);
  // Together with zero alpha this is the hidden state: the pointer passes through until show
  // reverses both.
  w.setIgnoresMouseEvents(true);
  w.setAlphaValue(0);
  // Loaded before make computes the geometry, which takes its card count from this list. A missing
  // provider means no cards.
  activeActions_ = environment_.resolvedActions ? environment_.resolvedActions() : std::vector<Action>{};
}

// Stops the tap and any running fade first, so that neither works on the window while the members
// are being destroyed.
PalettePanel::~PalettePanel() {
  mouseMonitor_.reset();
  fader_.stop();
}

// ---- Geometry and content ------------------------------------------------------------------------------------

void PalettePanel::updateGeometry() {
  // The scale comes from the window itself, so the window must already be on the right screen when
  // this runs.
  const PixelGrid grid(PixelGrid::backingScale(&*window_));
  // An empty palette is laid out as one cell, so the plate keeps a usable size.
  paletteGeometry_.emplace(std::max<int>(1, static_cast<int>(activeActions_.size())), PaletteGridMetrics::standard(grid));
  const Rect f = window_->frame();
  const Point origin = grid.roundPoint(f.origin);
  // The height covers the visible rows, not all rows, plus a shadow margin on each side. Three
  // cards at scale 2 make a 336 x 95 plate, and the window is two margins larger each way. The
  // origin is just rounded here; position moves the window.
  const Size size = grid.roundPoint(Size{paletteGeometry_->totalWidth + 2 * shadowMargin,
                                         paletteGeometry_->visibleHeight + 2 * shadowMargin});
  window_->setFrame(Rect{origin, size}, true);
}

// The content view, grid state and hosting view are created once and updated afterwards, so the
// onSelect callback and the observed state survive a rebuild.
void PalettePanel::rebuildContent() {
  if (!paletteGeometry_) return;
  const Rect f = window_->frame();
  // The cast gives null for an absent content view and for one of another class; either is
  // replaced.
  auto* content = dynamic_cast<PanelFlippedView*>(window_->contentView());
  if (!content) {
    window_->setContentView(std::make_unique<PanelFlippedView>(Rect{0, 0, f.width(), f.height()}));
    content = static_cast<PanelFlippedView*>(window_->contentView());
  }
  content->setFrame(Rect{0, 0, f.width(), f.height()});
  if (paletteState_) {
    paletteState_->setLayouts(activeActions_);
  } else {
    paletteState_ = std::make_shared<PaletteGridState>(activeActions_, maxLayoutCount, false);
    // The panel owns the state, so a strong pointer in its callback would form a cycle and neither
    // would be freed.
    std::weak_ptr<PalettePanel> weak = weak_from_this();
    paletteState_->onSelect = [weak](const Action& a) {
      if (auto p = weak.lock()) p->handleSelect(a);
    };
  }
  paletteState_->setEditing(false);
  // The view gets the metrics of the stored geometry, so the drawn cards and the hit test in
  // action agree.
  PaletteContainerView root{paletteState_, paletteGeometry_->metrics, false, LayoutViewStyle::glass, true,
                            std::nullopt, true, nullptr, nullptr, true};
  const PixelGrid grid(PixelGrid::backingScale(&*window_));
  // Insets the plate by the shadow margin, from the top left because the content view is flipped.
  const Rect hostFrame{grid.roundPoint(Point{shadowMargin, shadowMargin}),
                       grid.roundPoint(Size{paletteGeometry_->totalWidth, paletteGeometry_->visibleHeight})};
  if (paletteHostingView_) {
    // Swaps the root in place, so paletteHostingView_ and its parent stay the same.
    paletteHostingView_->setRootView(ui::View(root));
    paletteHostingView_->setFrame(hostFrame);
    return;
  }
  auto hosting = std::make_unique<ui::HostingView>(ui::View(root));
  hosting->setFrame(hostFrame);
  // The cards' shadow reaches into the margin around the card area.
  hosting->setClipsToBounds(false);
  // The raw pointer is taken before the move; the content view owns the hosting view from then on.
  paletteHostingView_ = hosting.get();
  content->addSubview(std::move(hosting));
}

void PalettePanel::refreshActionsIfNeeded() {
  std::vector<Action> resolved = environment_.resolvedActions ? environment_.resolvedActions() : std::vector<Action>{};
  // Compares ids and their order, so an unchanged palette costs no rebuild at each show. An edit
  // that keeps its id is not noticed here; reloadLayouts rebuilds without comparing when the
  // library announces a change.
  if (idsOf(resolved) == idsOf(activeActions_)) return;
  activeActions_ = std::move(resolved);
  updateGeometry();
  rebuildContent();
}

void PalettePanel::reloadLayouts() {
  activeActions_ = environment_.resolvedActions ? environment_.resolvedActions() : std::vector<Action>{};
  updateGeometry();
  rebuildContent();
}

std::vector<Rect> PalettePanel::cardScreenFrames() const {
  std::vector<Rect> frames;
  // Empty until both the geometry and the hosting view exist.
  if (!paletteGeometry_ || !paletteHostingView_) return frames;
  const Rect f = window_->frame();
  const Rect host = paletteHostingView_->frame();
  // Capped like the grid state, which shows no more than maxLayoutCount cards.
  const std::size_t count = std::min<std::size_t>(activeActions_.size(), maxLayoutCount);
  for (std::size_t i = 0; i < count; ++i) {
    const Rect card = paletteGeometry_->itemFrame(static_cast<int>(i));
    // Card-area (y down) to AppKit screen (y up).
    frames.push_back(Rect{f.minX() + host.minX() + card.minX(), f.maxY() - host.minY() - card.maxY(), card.width(),
                          card.height()});
  }
  return frames;
}

std::vector<Rect> PalettePanel::cardGlobalFrames() const {
  std::vector<Rect> frames;
  if (!paletteGeometry_ || !paletteHostingView_) return frames;
  // This frame counts y downward like the card area, so the offsets add up without a flip.
  const Rect f = window_->globalFrame();
  const Rect host = paletteHostingView_->frame();
  const std::size_t count = std::min<std::size_t>(activeActions_.size(), maxLayoutCount);
  for (std::size_t i = 0; i < count; ++i) {
    const Rect card = paletteGeometry_->itemFrame(static_cast<int>(i));
    frames.push_back(Rect{f.minX() + host.minX() + card.minX(), f.minY() + host.minY() + card.minY(), card.width(),
                          card.height()});
  }
  return frames;
}

// ---- Placement ------------------------------------------------------------------------------------------------

void PalettePanel::position(const platform::Screen& screen) {
  // Placement works with the plate's size without the shadow margin, which is taken off again at
  // the end.
  const Size s = paletteGeometry_ ? Size{paletteGeometry_->totalWidth, paletteGeometry_->visibleHeight} : Size{0, 0};
  const LibraryRuntimeSnapshot::PaletteConfig placement =
      environment_.placement ? environment_.placement() : LibraryRuntimeSnapshot::PaletteConfig{};
  const Rect v = screen.visibleFrame;
  const double b = screen.backingScaleFactor;
  Point o;
  if (placement.followsMouse) {
    const Point m = environment_.mouseLocation();
    // Centres the plate on the pointer; the clamp below moves it back inside near an edge.
    o = {m.x - s.width / 2, m.y - s.height / 2};
  } else {
    // The insets are those of PaletteLayoutEngine, 24 and 80 on each side, so the stored relative
    // position means the same in both places.
    const Rect inset{v.minX() + 24, v.minY() + 80, v.width() - 48, v.height() - 160};
    // Both axes need spare room. A 719 wide plate on a 760 wide screen has an inset width of 712,
    // so it is centred at the bottom of the visible frame instead, with x = 380 - 359.5 = 20.5.
    if (inset.width() > s.width && inset.height() > s.height) {
      o = {inset.minX() + placement.customRelativeX * std::max(0.0, inset.width() - s.width),
           inset.minY() + placement.customRelativeY * std::max(0.0, inset.height() - s.height)};
    } else {
      o = {v.midX() - s.width / 2, v.minY()};
    }
  }
  o = clampInto(o, s, v);
  const PixelGrid grid(std::max(1.0, b));
  // Rounding to whole pixels can push the plate just past an edge, so it is clamped again.
  o = clampInto(grid.roundPoint(o), s, v);
  // Moves out by the margin so that the plate, not its shadow, lands on the computed point. The
  // window itself may therefore reach beyond the visible frame.
  const Point panelOrigin = grid.roundPoint(Point{o.x - shadowMargin, o.y - shadowMargin});
  window_->setFrameOrigin(panelOrigin);
}

std::optional<platform::Screen> PalettePanel::screen() const { return window_->screen(); }

std::optional<platform::Screen> PalettePanel::screenUnderPointer() const {
  // The panel's own screen comes first; the pointer decides when the window is on none, and the
  // main screen is the last resort.
  if (auto s = window_->screen()) return s;
  const Point m = environment_.mouseLocation();
  for (const auto& s : environment_.screens()) {
    if (s.frame.contains(m)) return s;
  }
  return environment_.mainScreen();
}

void PalettePanel::handlePositionChange() {
  // A hidden panel needs no move, because show positions it anyway.
  if (!isVisible()) return;
  // Repositioning would make a palette that follows the mouse jump to wherever the pointer is now.
  if (environment_.placement && environment_.placement().followsMouse) return;
  auto target = screenUnderPointer();
  if (!target) return;
  auto* loop = OverlayPlatform::mainLoop();
  if (!loop) return;
  std::weak_ptr<PalettePanel> weak = weak_from_this();
  // The move runs in a later turn of the loop, and position reads the stored placement then. The
  // screen is copied into the closure.
  loop->post([weak, screen = *target] {
    if (auto p = weak.lock()) p->position(screen);
  });
}

void PalettePanel::handleWindowBackingChanged() {
  if (!paletteGeometry_) return;
  // A new scale changes the pixel grid, so sizes, content and origin are all redone, in this
  // order.
  updateGeometry();
  rebuildContent();
  if (auto s = window_->screen()) position(*s);
}

std::optional<Action> PalettePanel::action(Point screenPoint) const {
  if (!isVisible() || !paletteGeometry_ || !paletteHostingView_) return std::nullopt;
  const Rect f = window_->frame();
  if (!f.contains(screenPoint)) return std::nullopt;
  // Screen (y up) to window (y down from the content's top left), then into the hosting view.
  const Point inWindow{screenPoint.x - f.minX(), f.maxY() - screenPoint.y};
  const Point local = paletteHostingView_->convertFromWindow(inWindow);
  auto index = paletteGeometry_->paletteHitTest(local);
  // The geometry counts at least one cell even without actions, so index 0 can be hit while the
  // list is empty.
  if (!index || *index >= static_cast<int>(activeActions_.size())) return std::nullopt;
  return activeActions_[*index];
}

// ---- Visibility -----------------------------------------------------------------------------------------------

void PalettePanel::animateVisibility(bool visible, std::function<void()> completion) {
  const AppearanceSettings appearance = Appearance::current();
  const bool reduce = environment_.reduceMotion && environment_.reduceMotion();
  // Reduced motion replaces the duration; the fade and its curve remain.
  const double duration = reduce ? DesignTokens::Animation::reducedMotionDuration : appearance.palette.visibilityDuration;
  fader_.animate(visible ? 1 : 0, duration, appearance.palette.visibilityCurve.timingFunction(), std::move(completion));
}

void PalettePanel::show(const platform::Screen& screen, WindowRef targetWindow, std::optional<Rect> dragInitialFrame) {
  Logger::info(std::string("[PalettePanel] show() called, isVisible=") + (isVisible() ? "true" : "false"));
  // Disarms the completion of a fade-out still running, which would otherwise order the window out
  // after this show.
  const std::uint64_t token = ++visibilityTransitionToken_;
  dragInitialFrame_ = dragInitialFrame;
  // A window given by the caller wins, then the one under the pointer, then the frontmost. The
  // search is done before the panel is ordered front, and the result serves both previews and
  // clicks until the next show.
  if (!targetWindow && environment_.windowUnderPointer) targetWindow = environment_.windowUnderPointer();
  if (!targetWindow && environment_.frontmostFocusedWindow) targetWindow = environment_.frontmostFocusedWindow();
  targetWindow_ = std::move(targetWindow);
  if (targetWindow_ && environment_.activateIfNeeded) environment_.activateIfNeeded(*targetWindow_);
  // The screen's scale may differ from the one the cards were laid out for.
  if (paletteGeometry_ && paletteGeometry_->metrics.pixelGrid.scale != std::max(1.0, screen.backingScaleFactor)) {
    // The window is moved to the target screen first, because updateGeometry takes the scale from
    // the window.
    window_->setFrameOrigin(screen.visibleFrame.origin);
    updateGeometry();
    rebuildContent();
  }
  refreshActionsIfNeeded();
  // Comes after every change of size, since centring and clamping depend on the plate's final
  // size.
  position(screen);
  // A panel that is already up, perhaps halfway through fading out, goes to full opacity at once
  // and keeps its hovered card.
  if (isVisible()) {
    fader_.animate(1, 0);
    window_->setIgnoresMouseEvents(false);
    startMouseMonitor();
    return;
  }
  window_->setIgnoresMouseEvents(false);
  if (paletteState_) paletteState_->setHoveredAction(std::nullopt);
  // Set before ordering front, so the panel does not flash at an old opacity before the fade
  // starts.
  window_->setAlphaValue(0);
  window_->orderFront();
  window_->makeKeyAndOrderFront();
  std::weak_ptr<PalettePanel> weak = weak_from_this();
  animateVisibility(true, [weak, token] {
    auto p = weak.lock();
    // Hover tracking waits for the end of the fade-in and is skipped if another show or hide came
    // in between.
    if (p && p->visibilityTransitionToken_ == token) p->startMouseMonitor();
  });
}

void PalettePanel::hide() {
  const std::uint64_t token = ++visibilityTransitionToken_;
  if (paletteState_) paletteState_->setHoveredAction(std::nullopt);
  mouseMonitor_.reset();
  // From here on clicks go through to what lies below, even while the panel is still fading.
  window_->setIgnoresMouseEvents(true);
  std::weak_ptr<PalettePanel> weak = weak_from_this();
  auto* loop = OverlayPlatform::mainLoop();
  // Deferred to a later turn of the loop, so the window states are read after the present work has
  // finished.
  auto autoHideLater = [weak, loop] {
    if (!loop) return;
    loop->post([weak] {
      if (auto p = weak.lock()) p->autoHideApplicationIfNeeded();
    });
  };
  // There is nothing to fade, but the preview is still closed and the application check still
  // runs.
  if (!isVisible() && window_->alphaValue() <= 0) {
    previewController_->close();
    autoHideLater();
    return;
  }
  animateVisibility(false, [weak, token, autoHideLater] {
    auto p = weak.lock();
    // A newer show or hide has taken over, so the window and the preview are left to it.
    if (!p || p->visibilityTransitionToken_ != token) return;
    if (p->window_->alphaValue() <= 0) p->window_->orderOut();
    p->previewController_->close();
    autoHideLater();
  });
}

// ---- Application auto-hide ------------------------------------------------------------------------------------

std::vector<PalettePanel::ApplicationAutoHideWindowState> PalettePanel::applicationWindowStates() const {
  std::vector<ApplicationAutoHideWindowState> states;
  for (ui::Window* w : ui::Window::allWindows()) {
    ApplicationAutoHideWindowState s;
    // The palette itself must not count as a reason to keep the application active.
    s.isExcludedWindow = w == window_.get();
    s.isTitledWindow = (w->styleMask() & ui::kTitled) != 0;
    // Requires the floating level, so runtime surfaces at other levels, such as the status level
    // used here, do not count.
    s.isRuntimePanel = w->isRuntimeSurface() && w->level() == ui::kFloatingWindowLevel;
    s.isVisible = w->isVisible();
    s.isKeyWindow = w->isKeyWindow();
    s.isMainWindow = false;
    states.push_back(s);
  }
  return states;
}

bool PalettePanel::shouldAutoHideApplication(bool isActive, const std::vector<ApplicationAutoHideWindowState>& states) {
  if (!isActive) return false;
  // One visible or key window that is titled or a runtime panel is enough to keep the application.
  // With a visible settings window the result is false; with no windows but the palette it is
  // true.
  return std::none_of(states.begin(), states.end(), [](const ApplicationAutoHideWindowState& s) {
    return !s.isExcludedWindow && (s.isTitledWindow || s.isRuntimePanel) && (s.isVisible || s.isKeyWindow || s.isMainWindow);
  });
}

void PalettePanel::autoHideApplicationIfNeeded() {
  // A missing function counts as inactive, and then nothing is hidden.
  const bool active = environment_.isApplicationActive && environment_.isApplicationActive();
  if (shouldAutoHideApplication(active, applicationWindowStates()) && environment_.hideApplication) {
    environment_.hideApplication();
  }
}

// ---- Hover ----------------------------------------------------------------------------------------------------

PaletteHoverPreviewHandler& PalettePanel::previewHandler() {
  // Made at first use, with the default planning function.
  if (!previewHandler_) {
    previewHandler_ = std::make_unique<PaletteHoverPreviewHandler>(previewController_, environment_.executionSettings);
  }
  return *previewHandler_;
}

void PalettePanel::startMouseMonitor() {
  // Repeated calls are harmless: a monitor that exists is kept, and a hidden panel gets none.
  if (mouseMonitor_ || !isVisible() || !environment_.monitorsPointer) return;
  std::weak_ptr<PalettePanel> weak = weak_from_this();
  // No tap thread: the tap runs on the main loop.
  mouseMonitor_ = std::make_unique<ListeningInputTap>(nullptr, platform::TapLocation::session,
                                                      platform::TapPlacement::tailAppend, pointerMask,
                                                      [weak](const platform::Event&) {
                                                        // The event's content is ignored; updateHover asks
                                                        // for the pointer's location when it runs.
                                                        if (auto p = weak.lock()) p->scheduleHoverCheck();
                                                      });
  mouseMonitor_->start();
}

void PalettePanel::scheduleHoverCheck() {
  const double now = environment_.uptime();
  // Events that follow an accepted one within the interval are dropped, which bounds the hit
  // testing during fast pointer movement.
  if (now - lastHoverCheckTime_ < hoverCheckInterval) return;
  lastHoverCheckTime_ = now;
  auto* loop = OverlayPlatform::mainLoop();
  if (!loop) return;
  std::weak_ptr<PalettePanel> weak = weak_from_this();
  // Posted so that the tap's callback returns without waiting for hit testing and previews.
  loop->post([weak] {
    if (auto p = weak.lock()) p->updateHover();
  });
}

void PalettePanel::updateHover() {
  if (!isVisible()) {
    // Ends the tap when a check finds the panel no longer visible.
    mouseMonitor_.reset();
    return;
  }
  const std::optional<Action> hovered = action(environment_.mouseLocation());
  // Copied before the state is written, since the comparison below needs the previous card.
  const std::optional<Action> old = paletteState_ ? paletteState_->hoveredAction() : std::nullopt;
  if (!hovered) {
    // The pointer was outside the cards before too, so there is no preview to end.
    if (!old) return;
    if (paletteState_) paletteState_->setHoveredAction(std::nullopt);
    previewHandler().endPreview();
    return;
  }
  // Compares whole actions, not just ids. Moving within one card changes nothing, so haptic
  // feedback and the preview happen once per card entered.
  const bool changed = !old || !(*old == *hovered);
  if (paletteState_) paletteState_->setHoveredAction(hovered);
  if (!changed) return;
  if (environment_.haptic) environment_.haptic();
  auto target = screenUnderPointer();
  if (!target) return;
  previewHandler().showPreview(*hovered, targetWindow_, *target, dragInitialFrame_);
}

// ---- Click ------------------------------------------------------------------------------------------------------

void PalettePanel::handleSelect(const Action& action) {
  auto target = screenUnderPointer();
  if (!target) return;
  // The panel made itself key when it was shown, so the target is brought forward again before the
  // action is applied.
  if (targetWindow_ && environment_.activateIfNeeded) environment_.activateIfNeeded(*targetWindow_);
  ActionExecutionRequest request;
  request.actionID = action.actionID();
  request.source = TriggerSource::palette;
  request.window = targetWindow_;
  request.screen = *target;
  request.bindingKey = "palette";
  request.recordsAnalytics = true;
  auto* loop = OverlayPlatform::mainLoop();
  if (!loop || !environment_.apply) return;
  // The task may outlive the panel. It therefore gets a weak pointer and its own copies of the
  // functions, never a reference to a member.
  platform::spawn(*loop, runSelection(weak_from_this(), environment_.apply, std::move(request), environment_.presentFeedback));
}

platform::Task<void> PalettePanel::runSelection(std::weak_ptr<PalettePanel> weak, Apply apply,
                                                ActionExecutionRequest request,
                                                std::function<void(const ActionResult&)> feedback) {
  // A thrown error becomes a value here, so it cannot escape from the spawned task.
  const auto applied = co_await platform::caught(apply(std::move(request)));
  if (const auto& result = applied.value) {
    if (result->outcome == ActionResult::Outcome::success) {
      // Success closes the palette; any other outcome is reported and leaves it open for another
      // choice.
      if (auto p = weak.lock()) p->hide();
    } else if (feedback) {
      feedback(*result);
    }
    co_return;
  }
  // Cancellation is an expected end and is not logged as a failure.
  if (applied.isCancellation()) co_return;
  Logger::error("[PalettePanel] Failed to apply layout: " + describeError(applied.error));
}

}  // namespace quillmere
