#include "kit/dock/DockPreviewService.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <unistd.h>

#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/MotionPreference.h"
#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "core/services/AppEnvironment.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/actions/ActionDispatchService.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/execution/ActionRequest.h"
#include "kit/execution/ActionResult.h"
#include "kit/dock/CardGestureAction.h"
#include "kit/dock/DockGestureExecutor.h"
#include "kit/dock/DockGestureBubbleController.h"
#include "kit/gestures/EventTapThread.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/EventSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/EventMonitor.h"

namespace quillmere {

using platform::Point;
using platform::Rect;
using Phase = DockPreviewSession::Phase;
using Kind = DockPreviewSession::Phase::Kind;
using Effects = DockPreviewSession::Effects;

namespace {

constexpr double kHealthInterval = 5;
constexpr double kPrefetchLifetime = 1;
constexpr double kCloseRecheckWaits[] = {0.1, 0.2, 0.3, 0.4};
constexpr const char* kCloseWindowAction = "core.window.closeWindow";
constexpr platform::EventMask kPointerMask = 0x60;        // mouse moved, left mouse dragged
constexpr platform::EventMask kMouseDownMask = 0x200000A;  // left, right and other mouse down

// Each line names where it was written, not this helper.
void info(std::string text, const char* function, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  Logger::info(std::move(text), file, function, line);
}

std::string pidText(std::optional<pid_t> pid) { return pid ? std::to_string(*pid) : std::string("?"); }

std::string number(double value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

long long wholeMilliseconds(double seconds) { return std::llround(seconds * 1000); }


bool isProcessTrusted() {
  if (!platform::Platform::installed() || !platform::Platform::current().accessibility) return false;
  return platform::Platform::current().accessibility->isProcessTrusted(false);
}

platform::Task<bool> hasListedWindows(std::shared_ptr<DockWindowCatalog> catalog, pid_t pid) {
  DockWindowListingResult listing = co_await catalog->windows(pid);
  if (!listing) throw listing.error();
  co_return !listing->windows.empty();
}

platform::Task<WindowWriteResult> activateThroughActivator(WindowRef window) {
  if (window) WindowActivator::shared().activate(*window, true);
  co_return WindowWriteResult(WindowWriteResult::success);
}

}  // namespace

// ---- Construction -------------------------------------------------------------------------------------

DockPreviewService::Dependencies DockPreviewService::Dependencies::live(
    std::function<GestureStateMachine*()> gestureStateMachine, std::function<GestureBindingTable()> gestureMappings,
    std::function<bool()> previewsEnabledInLibrary, std::function<double()> libraryShowDelay,
    std::function<bool()> dockGesturesEnabledInLibrary) {
  Dependencies d;
  d.hoverMonitor = &DockHoverMonitor::shared();
  d.catalog = std::make_shared<LiveDockWindowCatalog>();
  d.thumbnails = DockWindowThumbnailProvider::make();
  d.rendersWindows = !TestProcess::isActive();
  d.reduceMotion = [] { return MotionPreference::reduceMotion(); };
  d.gestureFeedback = LiveDockGestureFeedbackPresenter::make(d.rendersWindows, d.reduceMotion);
  d.applyAction = applyCardGestureAction;
  d.gestureSessions = std::make_shared<LiveDockPreviewGestureSessions>(gestureStateMachine);
  d.hasWindows = [catalog = d.catalog](pid_t pid) { return hasListedWindows(catalog, pid); };
  // The same action sets the Dock-icon gestures use.
  d.isWindowDismissingAction = [](const std::string& id) { return windowDismissingActionIDs().count(id) > 0; };
  d.isAppWindowAction = [](const std::string& id) { return appWindowActionIDs().count(id) > 0; };
  d.gestureStateMachine = std::move(gestureStateMachine);
  d.cardAction = [gestureMappings](const ExplicitGesture& g) {
    return cardActionID(g, gestureMappings ? gestureMappings() : GestureBindingTable{}, ActionRegistry::current());
  };
  d.cardGesturePlanner = [](const ActionID& id, const WindowRef& w, const DockCardWindowPlace& p) {
    return DockCardGestureFramePlan::plan(id, w, p);
  };
  d.cardPlaces = [](const std::vector<std::uint32_t>& ids) { return DockCardWindowPlace::places(ids); };
  d.hapticPerformer = []() -> HapticFeedbackPerforming& { return HapticFeedback::performer(); };
  d.isDockGesturesActive = [dockGesturesEnabledInLibrary] {
    return FeatureGate::isAvailable(Feature::dockGestures) && dockGesturesEnabledInLibrary && dockGesturesEnabledInLibrary();
  };
  d.clock = [] { return OverlayPlatform::uptime(); };
  d.displayProvider = [] { return DockPreviewDisplay::current(); };
  d.isContentsEnabled = [] { return AppPreferences::dockPreviewThumbnailsEnabled(); };
  d.isScreenRecordingGranted = [] {
    return ScreenRecordingPermission::isGranted() && !ScreenRecordingRequestSession::shared().isGrantedPendingRelaunch().peek();
  };
  d.showDelay = std::move(libraryShowDelay);
  d.isFeatureEnabled = [previewsEnabledInLibrary] {
    return FeatureGate::isAvailable(Feature::dockPreviews) && previewsEnabledInLibrary && previewsEnabledInLibrary();
  };
  d.isAccessibilityTrusted = [] { return isProcessTrusted(); };
  d.isExecutionAllowed = [] { return ExecutionAvailabilityController::shared().isUserEnabled() && isProcessTrusted(); };
  d.closeRecheckWait = nullptr;  // the loop's sleep
  d.activateWindow = [](WindowRef window) -> platform::Task<WindowWriteResult> { return activateThroughActivator(std::move(window)); };
  d.dockLabelFrame = [](DockOrientation o, const Rect& icon) { return DockGestureBubbleController::dockLabelFrame(o, icon); };
  d.bundleIdentifier = [](pid_t pid) -> std::optional<std::string> {
    if (!platform::Platform::installed() || !platform::Platform::current().workspace) return std::nullopt;
    auto app = platform::Platform::current().workspace->runningApplication(pid);
    return app ? app->bundleIdentifier() : std::nullopt;
  };
  d.productAnalytics = &ProductAnalytics::shared();
  if (platform::Platform::installed()) {
    auto& p = platform::Platform::current();
    d.notifications = p.notifications;
    d.workspaceNotifications = p.workspace ? &p.workspace->notificationCenter() : nullptr;
    d.loop = p.mainLoop;
  }
  d.ownPID = ::getpid();
  return d;
}

std::shared_ptr<DockPreviewService> DockPreviewService::make(Dependencies dependencies) {
  auto service = std::shared_ptr<DockPreviewService>(new DockPreviewService(std::move(dependencies)));
  std::weak_ptr<DockPreviewService> weak = service;
  service->model_->onAction = [weak](DockPreviewCardAction action, const DockPreviewWindow& window) {
    if (auto self = weak.lock()) self->handleCardAction(action, window);
  };
  return service;
}

DockPreviewService::DockPreviewService(Dependencies dependencies)
    : deps_(std::move(dependencies)), model_(std::make_shared<DockPreviewModel>()) {
  if (!deps_.loop && platform::Platform::installed()) deps_.loop = platform::Platform::current().mainLoop;
  if (!deps_.clock) deps_.clock = [] { return OverlayPlatform::uptime(); };
  if (!deps_.reduceMotion) deps_.reduceMotion = [] { return false; };
  if (!deps_.showDelay) deps_.showDelay = [] { return 0.2; };
  if (!deps_.displayProvider) deps_.displayProvider = [] { return DockPreviewDisplay::current(); };
  if (!deps_.isContentsEnabled) deps_.isContentsEnabled = [] { return false; };
  if (!deps_.isScreenRecordingGranted) deps_.isScreenRecordingGranted = [] { return false; };
  if (!deps_.isDockGesturesActive) deps_.isDockGesturesActive = [] { return false; };
  if (!deps_.isFeatureEnabled) deps_.isFeatureEnabled = [] { return true; };
  if (!deps_.isExecutionAllowed) deps_.isExecutionAllowed = [] { return true; };
  if (!deps_.isAccessibilityTrusted) deps_.isAccessibilityTrusted = [] { return true; };
  if (!deps_.cardPlaces) deps_.cardPlaces = [](const std::vector<std::uint32_t>& ids) { return DockCardWindowPlace::places(ids); };
  if (!deps_.hapticPerformer) deps_.hapticPerformer = []() -> HapticFeedbackPerforming& { return HapticFeedback::performer(); };
}

DockPreviewService::~DockPreviewService() {
  healthTimer_.cancel();
  deadlineTimer_.cancel();
  if (pointerHandOff_) pointerHandOff_->cancel();
  if (pointerMonitor_) pointerMonitor_->stop();
  listingTask_.cancel();
  cardActionTask_.cancel();
  closeCheckTask_.cancel();
  if (thumbnailTask_) thumbnailTask_->cancel();
  if (prefetch_) prefetch_->task.cancel();
}

DockPreviewPanelController& DockPreviewService::panel() {
  if (!panel_) panel_ = DockPreviewPanelController::make(model_, deps_.rendersWindows);
  return *panel_;
}

// ---- Start, stop and the running state ----------------------------------------------------------------

void DockPreviewService::start() {
  if (isStarted_) return;
  isStarted_ = true;
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  auto refresh = [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->refreshRunningState();
  };
  if (deps_.notifications) {
    observers_.push_back(deps_.notifications->addObserver("librarySnapshotDidChange", refresh));
    observers_.push_back(deps_.notifications->addObserver(ExecutionAvailabilityController::didChangeNotification, refresh));
  }
  if (deps_.workspaceNotifications) {
    auto pidOf = [](const platform::Notification& n) -> std::optional<pid_t> {
      const auto* app = n.info<platform::RunningApplicationRef>(platform::Workspace::kApplicationKey);
      if (!app || !*app) return std::nullopt;
      return (*app)->processIdentifier();
    };
    auto& centre = *deps_.workspaceNotifications;
    workspaceObservers_.push_back(centre.addObserver(platform::Workspace::kDidActivateApplication, [weak, pidOf](const auto& n) {
      auto self = weak.lock();
      if (auto pid = pidOf(n); self && pid) self->appDidActivate(*pid);
    }));
    workspaceObservers_.push_back(centre.addObserver(platform::Workspace::kActiveSpaceDidChange, [weak](const auto&) {
      if (auto self = weak.lock()) self->activeSpaceDidChange();
    }));
    workspaceObservers_.push_back(centre.addObserver(platform::Workspace::kDidTerminateApplication, [weak, pidOf](const auto& n) {
      auto self = weak.lock();
      if (auto pid = pidOf(n); self && pid) self->appDidTerminate(*pid);
    }));
  }
  refreshRunningState();
}

void DockPreviewService::stop() {
  observers_.clear();
  workspaceObservers_.clear();
  isStarted_ = false;
  deactivate();
  healthTimer_.cancel();
  healthTimer_ = {};
}

void DockPreviewService::refreshRunningState() {
  syncCardGestureActivity();
  if (!deps_.isContentsEnabled() || !deps_.isScreenRecordingGranted()) {
    cancelPrefetch();
    ++thumbnailGeneration_;
    if (thumbnailTask_) thumbnailTask_->cancel();
    thumbnailTask_.reset();
    model_->images.set({});
  }
  const bool enabled = deps_.isFeatureEnabled();
  if (!enabled) {
    healthTimer_.cancel();
    healthTimer_ = {};
  } else if (!healthTimer_.isActive() && deps_.loop) {
    std::weak_ptr<DockPreviewService> weak = weak_from_this();
    healthTimer_ = deps_.loop->every(platform::seconds(kHealthInterval), [weak] {
      if (auto self = weak.lock()) self->healthCheck();
    });
  }
  if (enabled && deps_.isExecutionAllowed()) {
    activate();
  } else {
    deactivate();
  }
}

void DockPreviewService::syncCardGestureActivity() {
  areCardGesturesActive_ = deps_.isDockGesturesActive();
  if (!areCardGesturesActive_ && cardGesture_) {
    if (deps_.gestureSessions) deps_.gestureSessions->cancelActiveSession();
    if (auto gesture = std::exchange(cardGesture_, std::nullopt)) endCardFeedback(*gesture);
  }
}

void DockPreviewService::setExplicitTargetProvider(bool installed) {
  GestureStateMachine* machine = deps_.gestureStateMachine ? deps_.gestureStateMachine() : nullptr;
  if (!machine) return;
  if (installed) {
    machine->explicitTargetProvider = weak_from_this();
  } else if (machine->explicitTargetProvider.lock().get() == this) {
    machine->explicitTargetProvider.reset();
  }
}

void DockPreviewService::activate() {
  if (isRunning_) return;
  isRunning_ = true;
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  if (deps_.hoverMonitor) {
    deps_.hoverMonitor->acquire();
    hoverToken_ = deps_.hoverMonitor->addObserver([weak](const std::optional<DockAppTarget>& target) {
      if (auto self = weak.lock()) self->hoverDidChange(target);
    });
  }
  session_ = DockPreviewSession{};
  if (!isLentToSwitcher_) setExplicitTargetProvider(true);
  syncCardGestureActivity();
  hoverDidChange(deps_.hoverMonitor ? deps_.hoverMonitor->hoveredTarget() : std::nullopt);
  updatePointerMonitor();
  const bool observing = deps_.hoverMonitor && deps_.hoverMonitor->isObserving();
  info(std::string("[DockPreviews] running (observer=") + (observing ? "true" : "false") + ")", "activate()");
}

void DockPreviewService::deactivate() {
  if (!isRunning_) return;
  cancelCardActions();
  hidePanelNow(true);
  closeCheckTask_.cancel();
  cancelCardGesture();
  if (!isLentToSwitcher_) setExplicitTargetProvider(false);
  session_ = DockPreviewSession{};
  cancelPrefetch();
  isRunning_ = false;
  if (deps_.hoverMonitor) {
    if (hoverToken_) deps_.hoverMonitor->removeObserver(*hoverToken_);
    deps_.hoverMonitor->release();
  }
  hoverToken_.reset();
  hoveredTarget_.reset();
  updatePointerMonitor();
  updateEventMonitors();
  deadlineTimer_.cancel();
  info("[DockPreviews] stopped", "deactivate()");
}

void DockPreviewService::healthCheck() {
  if (!deps_.isAccessibilityTrusted()) {
    if (isRunning_) info("[DockPreviews] Accessibility lost; stopping", "healthCheck()");
    deactivate();
    return;
  }
  if (!isRunning_) {
    refreshRunningState();
    return;
  }
  if (deps_.hoverMonitor) deps_.hoverMonitor->healthCheck();
  updatePointerMonitor();
  deps_.thumbnails->pruneCache();
}

// ---- Workspace events ---------------------------------------------------------------------------------

void DockPreviewService::appDidActivate(pid_t pid) {
  const std::optional<pid_t> watched = session_.phase.kind == Kind::hidden ? actionPID_ : phasePID();
  if (!watched || pid == *watched || pid == deps_.ownPID) return;
  cancelCardActions();
  hidePanelNow(true);
  followPointerAfterHide();
}

void DockPreviewService::activeSpaceDidChange() {
  cancelCardActions();
  deps_.thumbnails->discardCacheAndPass();
  hidePanelNow(true);
  followPointerAfterHide();
}

void DockPreviewService::followPointerAfterHide() {
  // The user did not cause this hide: an icon still under the pointer counts as hovered anew, so that its
  // panel comes back after the delay instead of waiting for the pointer to leave and return.
  if (!isRunning_ || isLentToSwitcher_) return;
  session_.hoveredPID.reset();
  hoverDidChange(deps_.hoverMonitor ? deps_.hoverMonitor->hoveredTarget() : std::nullopt);
}

void DockPreviewService::appDidTerminate(pid_t pid) {
  if (actionPID_ == pid) cancelCardActions();
  deps_.thumbnails->invalidate(pid);
  if (hoveredTarget_ && hoveredTarget_->processIdentifier == pid) hoveredTarget_.reset();
  apply(session_.applicationEnded(pid), false);
}

// ---- Session road -------------------------------------------------------------------------------------

bool DockPreviewService::isPanelUp() const {
  const Kind k = session_.phase.kind;
  return k == Kind::visible || k == Kind::switching || k == Kind::closing;
}

std::optional<pid_t> DockPreviewService::phasePID() const {
  if (session_.phase.kind == Kind::hidden) return std::nullopt;
  return session_.phase.pid;
}

std::optional<pid_t> DockPreviewService::newPID(const std::optional<DockAppTarget>& target) const {
  if (!target || !target->processIdentifier || *target->processIdentifier == deps_.ownPID) return std::nullopt;
  return target->processIdentifier;
}

Point DockPreviewService::pointer() const { return currentPointerLocation().origin; }

Rect DockPreviewService::iconFrame(const DockAppTarget& target) const {
  return target.iconFrame ? *target.iconFrame : currentPointerLocation();
}

void DockPreviewService::hidePhase() {
  session_.phase = Phase::hidden();
  session_.isPointerInPanel = false;
  session_.isPinned = false;
}

void DockPreviewService::hidePanelNow(bool keepingActions, bool fades) {
  const bool wasUp = isPanelUp();
  hidePhase();
  Effects effects;
  if (wasUp) effects.push_back(DockPreviewSession::Effect::hide(fades));
  apply(effects, keepingActions);
}

void DockPreviewService::hoverDidChange(const std::optional<DockAppTarget>& target) {
  if (!isRunning_ || isLentToSwitcher_) return;
  const std::optional<pid_t> pid = newPID(target);
  const bool changed = pid != session_.hoveredPID;
  const bool shownPID = pid && shownTarget_ && shownTarget_->processIdentifier == pid;
  if (changed) {
    const bool keep = panel().isVisible() && shownTarget_ && (!pid || shownPID);
    stopListing(keep);
    if (isPreparingIconGesture_) {
      ++iconGestureGeneration_;
      isPreparingIconGesture_ = false;
    }
    if (!keep) cancelCardActions();
  }
  if (pid) {
    hoveredTarget_ = target;
    session_.showDelay = deps_.showDelay();
  }
  const Phase before = session_.phase;
  apply(session_.hoverChanged(pid, deps_.clock()), false);
  if (changed && shownPID && panel().isVisible() && !thumbnailTask_) {
    if (auto display = DockPreviewDisplay::pick(iconFrame(*target), pointer(), deps_.displayProvider());
        display && deps_.isContentsEnabled() && deps_.isScreenRecordingGranted()) {
      loadThumbnails(shownWindows_, *pid, thumbnailRequests(shownWindows_, *display, DockOrientation::current()), true);
    }
  }
  const Phase& now = session_.phase;
  if (!(now == before) && (now.kind == Kind::pending || now.kind == Kind::switching)) {
    hoverStartedAt_ = deps_.clock();
    const pid_t waiting = now.kind == Kind::pending ? now.pid : now.to;
    info("[DockPreviews] dock preview pending pid=" + std::to_string(waiting) + " delay=" + number(session_.showDelay),
         "hoverDidChange(_:)");
  }
}

void DockPreviewService::apply(const Effects& effects, bool keepingActions) {
  for (const auto& effect : effects) {
    if (effect.kind == DockPreviewSession::Effect::Kind::hide) {
      hidePanel(effect.fades, keepingActions);
      continue;
    }
    const std::uint64_t generation = ++listingGeneration_;
    listingTask_.cancel();
    if (!hoveredTarget_ || hoveredTarget_->processIdentifier != effect.pid || !deps_.loop) continue;
    std::optional<Prefetch> taken = std::exchange(prefetch_, std::nullopt);
    listingTask_ = platform::spawn(*deps_.loop, runListing(weak_from_this(), std::move(taken), effect.pid,
                                                           WindowControlBackend::current(), generation, *hoveredTarget_));
  }
  updatePrefetch();
  deps_.catalog->prune(pidsInUse(true));
  updateDeadlineTimer();
  updateEventMonitors();
  updatePointerMonitor();
  updateExplicitTargetRegion();
}

std::set<pid_t> DockPreviewService::pidsInUse(bool includeActionPID) const {
  std::set<pid_t> pids;
  if (shownTarget_ && shownTarget_->processIdentifier) pids.insert(*shownTarget_->processIdentifier);
  const Phase& p = session_.phase;
  switch (p.kind) {
    case Kind::pending:
    case Kind::visible:
    case Kind::closing: pids.insert(p.pid); break;
    case Kind::switching:
      pids.insert(p.pid);
      pids.insert(p.to);
      break;
    case Kind::hidden: break;
  }
  if (includeActionPID && actionPID_) pids.insert(*actionPID_);
  return pids;
}

void DockPreviewService::updateDeadlineTimer() {
  auto deadline = session_.deadline();
  if (!deadline || !deps_.loop) {
    deadlineTimer_.cancel();
    deadlineTimer_ = {};
    return;
  }
  const double delay = std::max(0.0, *deadline - deps_.clock());
  scheduledDeadline_ = *deadline;
  if (deadlineTimer_.isActive()) {
    deadlineTimer_.rescheduleAfter(platform::seconds(delay));
    return;
  }
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  deadlineTimer_ = deps_.loop->after(platform::seconds(delay), [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->deadlineTimer_ = {};
    // The timer's clock and the session's may differ by a rounding: the deadline it fired for has passed.
    self->apply(self->session_.timerFired(std::max(self->deps_.clock(), self->scheduledDeadline_)), false);
  });
}

void DockPreviewService::updatePrefetch() {
  std::optional<pid_t> waiting;
  if (isRunning_ && session_.phase.kind == Kind::pending) waiting = session_.phase.pid;
  if (isRunning_ && session_.phase.kind == Kind::switching) waiting = session_.phase.to;
  if (!waiting) {
    cancelPrefetch();
    return;
  }
  if (prefetch_ && prefetch_->pid == *waiting) return;
  cancelPrefetch();
  if (!hoveredTarget_ || hoveredTarget_->processIdentifier != *waiting || !deps_.loop) return;
  auto result = std::make_shared<std::optional<DockWindowListingResult>>();
  auto task = platform::spawn(*deps_.loop, runPrefetch(weak_from_this(), *waiting, WindowControlBackend::current(),
                                                       *hoveredTarget_, result));
  prefetch_ = Prefetch{*waiting, task, result, deps_.clock()};
}

void DockPreviewService::cancelPrefetch() {
  if (!prefetch_) return;
  Prefetch taken = std::move(*prefetch_);
  prefetch_.reset();
  taken.task.cancel();
  deps_.thumbnails->cancelPrefetch(taken.pid);
}

platform::Task<void> DockPreviewService::runPrefetch(std::weak_ptr<DockPreviewService> weak, pid_t pid,
                                                     WindowControlBackend backend, DockAppTarget target,
                                                     std::shared_ptr<std::optional<DockWindowListingResult>> out) {
  auto self = weak.lock();
  bool cancelled = co_await platform::isCancelled();
  if (!self || cancelled) {
    *out = platform::unexpected(WindowWriteResult(WindowWriteResult::superseded));
    co_return;
  }
  auto catalog = self->deps_.catalog;
  self.reset();
  DockWindowListingResult listing = co_await catalog->windows(pid);
  self = weak.lock();
  cancelled = co_await platform::isCancelled();
  if (!self || cancelled || !self->isRunning_ || WindowControlBackend::current() != backend) {
    *out = platform::unexpected(WindowWriteResult(WindowWriteResult::superseded));
    co_return;
  }
  if (listing && !listing->windows.empty() && self->deps_.isContentsEnabled() && self->deps_.isScreenRecordingGranted()) {
    if (auto display = DockPreviewDisplay::pick(self->iconFrame(target), self->pointer(), self->deps_.displayProvider())) {
      self->deps_.thumbnails->prefetch(thumbnailRequests(listing->windows, *display, DockOrientation::current()), pid);
    }
  }
  *out = std::move(listing);
}

platform::Task<void> DockPreviewService::runListing(std::weak_ptr<DockPreviewService> weak, std::optional<Prefetch> prefetch,
                                                    pid_t pid, WindowControlBackend backend, std::uint64_t generation,
                                                    DockAppTarget target) {
  auto self = weak.lock();
  if (!self) co_return;
  std::optional<DockWindowListingResult> result;
  const bool usesPrefetch = prefetch && prefetch->pid == pid && self->deps_.clock() - prefetch->readAt < kPrefetchLifetime;
  auto catalog = self->deps_.catalog;
  self.reset();
  if (usesPrefetch) {
    // The prefetch runs as its own task: wait for its result, cancelling it with this task.
    while (!prefetch->result->has_value() && !prefetch->task.done()) {
      const bool cancelled = co_await platform::isCancelled();
      if (cancelled) {
        prefetch->task.cancel();
        co_return;
      }
      co_await prefetch->task.completion();
    }
    if (prefetch->result->has_value()) result = **prefetch->result;
  } else {
    if (prefetch) prefetch->task.cancel();
  }
  if (!result) result = co_await catalog->windows(pid);
  self = weak.lock();
  const bool cancelled = co_await platform::isCancelled();
  if (!self || cancelled || !self->isRunning_ || WindowControlBackend::current() != backend ||
      self->listingGeneration_ != generation) {
    co_return;
  }
  if (self->isPreparingIconGesture_ && self->iconPreparationCancelled_ && self->iconPreparationCancelled_->load()) co_return;
  const Phase& phase = self->session_.phase;
  if (!self->isPanelUp() || phase.pid != pid) co_return;
  if (!self->hoveredTarget_ || self->hoveredTarget_->processIdentifier != pid) co_return;
  self->lastWindowReadFailure_.reset();
  self->isWindowReadPartial_ = false;
  if (!*result) {
    self->lastWindowReadFailure_ = result->error();
    self->hidePanelNow(false);
    co_return;
  }
  self->isWindowReadPartial_ = (*result)->isPartial;
  if ((*result)->windows.empty()) {
    self->hidePanelNow(false);
    co_return;
  }
  self->show((*result)->windows, target, pid);
}

void DockPreviewService::show(const std::vector<DockPreviewWindow>& windows, const DockAppTarget& target, pid_t pid) {
  const bool sameApplication = shownTarget_ && shownTarget_->processIdentifier == pid;
  shownTarget_ = target;
  shownWindows_ = windows;
  std::optional<DockPreviewImage> icon;
  if (deps_.bundleIdentifier) {
    if (auto bundle = deps_.bundleIdentifier(pid)) icon = DockPreviewImage{{}, {}, *bundle};
  }
  model_->appIcon.set(icon);
  const bool contentsEnabled = deps_.isContentsEnabled();
  const bool captures = contentsEnabled && deps_.isScreenRecordingGranted();
  if (!(sameApplication && panel().isVisible())) model_->resetTransientState();
  const Rect icons = iconFrame(target);
  auto display = DockPreviewDisplay::pick(icons, pointer(), deps_.displayProvider());
  if (!display) {
    hidePanelNow(false);
    return;
  }
  const DockOrientation orientation = DockOrientation::current();
  const DockPreviewGrid grid =
      DockPreviewGrid::fitting(static_cast<int>(windows.size()), orientation, display->visibleFrame.size);
  model_->update(windows, grid, captures ? capturePlaces(windows) : std::map<std::uint32_t, DockCardWindowPlace>{});
  std::optional<Rect> label;
  if (deps_.rendersWindows && deps_.dockLabelFrame) label = deps_.dockLabelFrame(orientation, icons);
  panel().show(icons, orientation, display->visibleFrame, label, deps_.reduceMotion());
  updateExplicitTargetRegion();
  const double now = deps_.clock();
  shownAt_ = now;
  std::vector<DockWindowThumbnailProvider::Request> requests;
  if (captures) requests = thumbnailRequests(windows, *display, orientation);
  int cached = 0;
  for (const auto& r : requests) {
    if (deps_.thumbnails->cachedImage(r)) ++cached;
  }
  const long long sinceHover = hoverStartedAt_ ? wholeMilliseconds(now - *hoverStartedAt_) : 0;
  hoverStartedAt_.reset();
  info("[DockPreviews] dock preview shown pid=" + std::to_string(pid) + " windows=" + std::to_string(windows.size()) +
           " cachedImages=" + std::to_string(cached) + " sinceHover=" + std::to_string(sinceHover) + "ms",
       "show(_:target:pid:)");
  loadThumbnails(windows, pid, requests, captures);
  if (contentsEnabled && !captures) recordContentsUse("refused", "permission_not_usable", thumbnailGeneration_);
}

std::map<std::uint32_t, DockCardWindowPlace> DockPreviewService::capturePlaces(const std::vector<DockPreviewWindow>& windows) const {
  std::vector<std::uint32_t> ids;
  for (const auto& w : windows) {
    if (!w.isMinimized && !w.isAppHidden && w.windowID && *w.windowID != 0) ids.push_back(*w.windowID);
  }
  if (ids.empty()) return {};
  return deps_.cardPlaces(ids);
}

void DockPreviewService::hidePanel(bool fades, bool keepingActions) {
  if (!keepingActions) cancelCardActions();
  stopListing(false);
  closeCheckTask_.cancel();
  cancelCardGesture();
  isPinnedForDockGesture_ = false;
  ++thumbnailGeneration_;
  if (thumbnailTask_) thumbnailTask_->cancel();
  thumbnailTask_.reset();
  shownTarget_.reset();
  shownWindows_.clear();
  deps_.thumbnails->pruneCache();
  panel().hide(fades, deps_.reduceMotion());
}

void DockPreviewService::stopListing(bool keepingThumbnails) {
  ++listingGeneration_;
  listingTask_.cancel();
  listingTask_ = {};
  closeCheckTask_.cancel();
  cancelPrefetch();
  if (!keepingThumbnails) {
    ++thumbnailGeneration_;
    if (shownTarget_ && shownTarget_->processIdentifier) deps_.thumbnails->cancelLoads(*shownTarget_->processIdentifier);
    if (thumbnailTask_) thumbnailTask_->cancel();
    thumbnailTask_.reset();
  }
}

void DockPreviewService::updateExplicitTargetRegion() {
  std::optional<Rect> region;
  if (isPanelUp() && panel_) region = panel_->containerFrame();
  if (reportedExplicitTargetRegion_ && *reportedExplicitTargetRegion_ == region) return;
  if (!reportedExplicitTargetRegion_ && !region) {
    reportedExplicitTargetRegion_ = region;
    return;
  }
  reportedExplicitTargetRegion_ = region;
  if (explicitTargetRegionDidChange) explicitTargetRegionDidChange(region);
}

// ---- Thumbnails ---------------------------------------------------------------------------------------

std::vector<DockWindowThumbnailProvider::Request> DockPreviewService::thumbnailRequests(
    const std::vector<DockPreviewWindow>& windows, const DockPreviewDisplay& display, DockOrientation orientation) {
  const DockPreviewGrid grid =
      DockPreviewGrid::fitting(static_cast<int>(windows.size()), orientation, display.visibleFrame.size);
  const double scale = std::clamp(display.backingScale, 1.0, 2.0);
  std::vector<DockWindowThumbnailProvider::Request> requests;
  for (const auto& w : windows) {
    if (!w.windowID || *w.windowID == 0) continue;
    const platform::Size fitted = DockPreviewCard::fittedSize(w.size, grid.thumbnailSlot);
    requests.push_back({*w.windowID, platform::Size{std::round(fitted.width * scale), std::round(fitted.height * scale)}});
  }
  return requests;
}

void DockPreviewService::loadThumbnails(const std::vector<DockPreviewWindow>& windows, pid_t pid,
                                        const std::vector<DockWindowThumbnailProvider::Request>& captures,
                                        bool contentsEnabled) {
  const std::uint64_t generation = ++thumbnailGeneration_;
  const WindowControlBackend backend = WindowControlBackend::current();
  hasRecordedContentsUse_ = false;
  if (thumbnailTask_) thumbnailTask_->cancel();
  thumbnailTask_.reset();
  if (!contentsEnabled) {
    model_->images.set({});
    return;
  }
  // Cards are keyed by listing id; the provider answers by window number.
  std::map<std::uint32_t, std::int64_t> cardOf;
  for (const auto& w : windows) {
    if (w.windowID && *w.windowID != 0) cardOf.emplace(*w.windowID, w.id);
  }
  auto delivered = std::make_shared<std::size_t>(0);
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  const std::size_t count = captures.size();
  auto onImage = [weak, generation, backend, pid, cardOf, delivered, count](std::uint32_t windowID,
                                                                            const platform::CapturedImage& image) {
    auto self = weak.lock();
    if (!self || generation != self->thumbnailGeneration_ || !self->panel().isVisible() || !self->isRunning_ ||
        !self->deps_.isContentsEnabled() || !self->deps_.isScreenRecordingGranted() ||
        WindowControlBackend::current() != backend || !self->shownTarget_ || self->shownTarget_->processIdentifier != pid) {
      return;
    }
    auto card = cardOf.find(windowID);
    if (card == cardOf.end()) return;
    self->model_->setImage(image, card->second);
    if (self->model_->images.peek().count(card->second)) self->recordContentsUse("success", std::nullopt, generation);
    ++*delivered;
    if (*delivered == count && self->shownAt_) {
      info("[DockPreviews] dock preview thumbnails done pid=" + std::to_string(pid) + " images=" +
               std::to_string(*delivered) + " sinceShow=" + std::to_string(wholeMilliseconds(self->deps_.clock() - *self->shownAt_)) + "ms",
           "loadThumbnails(_:pid:captures:contentsEnabled:)");
    }
  };
  auto onComplete = [weak, generation, count, backend] {
    if (auto self = weak.lock()) self->thumbnailLoadDidComplete(generation, count, backend);
  };
  thumbnailTask_ = deps_.thumbnails->load(captures, pid, onComplete, onImage);
}

void DockPreviewService::thumbnailLoadDidComplete(std::uint64_t generation, std::size_t requests, WindowControlBackend backend) {
  if (WindowControlBackend::current() != backend || !isRunning_ || !deps_.isContentsEnabled() ||
      !deps_.isScreenRecordingGranted()) {
    return;
  }
  recordContentsUse("failed", requests == 0 ? "no_capturable_windows" : "capture_failed", generation);
}

void DockPreviewService::recordContentsUse(const std::string& outcome, const std::optional<std::string>& reason,
                                           std::uint64_t generation) {
  if (generation != thumbnailGeneration_ || hasRecordedContentsUse_) return;
  if (!shownTarget_ || !panel().isVisible()) return;
  hasRecordedContentsUse_ = true;
  ProductAnalytics* analytics = deps_.productAnalytics;
  if (!analytics || !analytics->isConfigured || !analytics->isEnabled || !analytics->isEnabled()) return;
  ProductAnalytics::Properties properties{{"feature_key", std::string("dock_window_contents")},
                                          {"outcome", outcome},
                                          {"source", std::string("dock_preview")}};
  if (reason) properties.emplace("reason", *reason);
  analytics->record(ProductAnalytics::EventName::featureUsed, properties);
}

// ---- Card actions -------------------------------------------------------------------------------------

void DockPreviewService::cancelCardActions() {
  ++actionGeneration_;
  cardActionTask_.cancel();
  actionPID_.reset();
  if (auto session = std::exchange(pendingCardFeedbackSession_, std::nullopt); session && deps_.gestureFeedback) {
    deps_.gestureFeedback->dismiss(*session);
  }
}

bool DockPreviewService::isCardActionCurrent(std::uint64_t generation, WindowControlBackend backend) const {
  return isRunning_ && generation == actionGeneration_ && WindowControlBackend::current() == backend;
}

void DockPreviewService::handleCardAction(DockPreviewCardAction action, const DockPreviewWindow& window) {
  if (!shownTarget_ || !shownTarget_->processIdentifier || !deps_.loop) return;
  const pid_t pid = *shownTarget_->processIdentifier;
  auto match = std::find_if(shownWindows_.begin(), shownWindows_.end(), [&](const DockPreviewWindow& w) {
    return w.id == window.id && w.windowID == window.windowID && w.helperToken == window.helperToken;
  });
  if (match == shownWindows_.end()) return;
  if (action == DockPreviewCardAction::minimize && window.isMinimized) return;
  cancelCardActions();
  const std::uint64_t generation = actionGeneration_;
  const WindowControlBackend backend = WindowControlBackend::current();
  actionPID_ = pid;
  if (action == DockPreviewCardAction::select || action == DockPreviewCardAction::fullScreen) hidePanelNow(true);
  cardActionTask_ = platform::spawn(*deps_.loop, runCardAction(weak_from_this(), action, window, pid, generation, backend));
}

platform::Task<void> DockPreviewService::runCardAction(std::weak_ptr<DockPreviewService> weak, DockPreviewCardAction action,
                                                       DockPreviewWindow window, pid_t pid, std::uint64_t generation,
                                                       WindowControlBackend backend) {
  auto self = weak.lock();
  if (!self) co_return;
  auto catalog = self->deps_.catalog;
  self.reset();
  DockWindowCatalog::ShouldExecute check = [weak, generation, backend] {
    auto s = weak.lock();
    return s && s->isCardActionCurrent(generation, backend);
  };
  const WindowWriteResult result = co_await catalog->perform(action, window, pid, check);
  const bool cancelled = co_await platform::isCancelled();
  self = weak.lock();
  if (!self) co_return;
  if (generation == self->actionGeneration_) {
    self->lastActionResult_ = result;
    if (result == WindowWriteResult::success && !cancelled && self->isCardActionCurrent(generation, backend) &&
        self->shownTarget_ && self->shownTarget_->processIdentifier == pid) {
      auto& shown = self->shownWindows_;
      if (action == DockPreviewCardAction::minimize) {
        auto it = std::find_if(shown.begin(), shown.end(), [&](const auto& w) { return w.id == window.id; });
        if (it != shown.end()) it->isMinimized = true;
        self->reloadCards();
      } else if (action == DockPreviewCardAction::close) {
        std::erase_if(shown, [&](const auto& w) { return w.id == window.id; });
        self->reloadCards();
      }
    }
  }
  self->finishCardAction(generation);
}

void DockPreviewService::finishCardAction(std::uint64_t generation) {
  if (generation != actionGeneration_) return;
  actionPID_.reset();
  deps_.catalog->prune(pidsInUse(false));
}

void DockPreviewService::reloadCards() {
  if (shownWindows_.empty()) {
    hidePanelNow(false);
    return;
  }
  platform::Size size;
  if (panel_ && panel_->placement()) {
    size = panel_->placement()->displayBounds.size;
  } else if (auto displays = deps_.displayProvider(); !displays.empty()) {
    size = displays.front().visibleFrame.size;
  }
  const DockPreviewGrid grid = DockPreviewGrid::fitting(static_cast<int>(shownWindows_.size()), DockOrientation::current(), size);
  const bool captures = deps_.isContentsEnabled() && deps_.isScreenRecordingGranted();
  model_->update(shownWindows_, grid, captures ? capturePlaces(shownWindows_) : std::map<std::uint32_t, DockCardWindowPlace>{});
  panel().relayout();
  updateExplicitTargetRegion();
}

void DockPreviewService::scheduleClosedCardCheck(const std::vector<DockPreviewWindow>& cards, std::optional<pid_t> pid) {
  closeCheckTask_.cancel();
  closeCheckTask_ = {};
  if (!deps_.loop) return;
  closeCheckTask_ = platform::spawn(*deps_.loop, removeClosedCards(weak_from_this(), cards, pid, listingGeneration_));
}

platform::Task<void> DockPreviewService::removeClosedCards(std::weak_ptr<DockPreviewService> weak,
                                                           std::vector<DockPreviewWindow> cards, std::optional<pid_t> pid,
                                                           std::uint64_t listingGeneration) {
  auto self = weak.lock();
  if (!self) co_return;
  self.reset();
  {
    auto s = weak.lock();
    if (!s) co_return;
    const auto taken = co_await s->takeClosedCards(cards, pid);
    if (taken) co_return;
  }
  for (double wait : kCloseRecheckWaits) {
    std::function<platform::Task<void>(double)> waiter;
    if (auto s = weak.lock()) waiter = s->deps_.closeRecheckWait;
    if (waiter) {
      co_await waiter(wait);
    } else {
      co_await platform::sleep(platform::seconds(wait), platform::OnCancel::Return);
    }
    auto s = weak.lock();
    const bool cancelled = co_await platform::isCancelled();
    if (!s || cancelled || s->listingGeneration_ != listingGeneration) co_return;
    const auto taken = co_await s->takeClosedCards(cards, pid);
    if (taken) co_return;
  }
  info("[DockPreviews] window pid=" + pidText(pid) + " still open after close; cards kept", "removeClosedCards(among:pid:)");
}

platform::Task<bool> DockPreviewService::takeClosedCards(std::vector<DockPreviewWindow> cards, std::optional<pid_t> pid) {
  auto stillShown = [this, pid] {
    if (!pid || !isPanelUp() || session_.phase.pid != *pid) return false;
    return shownTarget_ && shownTarget_->processIdentifier == *pid;
  };
  if (!stillShown()) co_return true;
  std::vector<DockPreviewWindow> candidates;
  for (const auto& c : cards) {
    if (std::any_of(shownWindows_.begin(), shownWindows_.end(), [&](const auto& w) { return w.id == c.id; })) {
      candidates.push_back(c);
    }
  }
  if (candidates.empty()) co_return true;
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  auto catalog = deps_.catalog;
  DockWindowListingResult listing = co_await catalog->windows(*pid);
  auto self = weak.lock();
  const bool cancelled = co_await platform::isCancelled();
  if (!self || cancelled || !isRunning_) co_return true;
  if (!stillShown()) co_return true;
  if (!listing) {
    lastWindowReadFailure_ = listing.error();
    co_return true;
  }
  lastWindowReadFailure_.reset();
  isWindowReadPartial_ = listing->isPartial;
  // A window is keyed by its number when it has one, else by its listing id; a helper window without a
  // number cannot be matched.
  auto keyOf = [](const DockPreviewWindow& w) -> std::optional<std::int64_t> {
    if (w.windowID && *w.windowID != 0) return static_cast<std::int64_t>(*w.windowID);
    if (w.helperToken) return std::nullopt;
    return w.id;
  };
  std::map<std::int64_t, DockPreviewWindow> listed;
  for (const auto& w : listing->windows) {
    if (auto key = keyOf(w)) listed.emplace(*key, w);
  }
  if (listing->isPartial) {
    for (auto& w : shownWindows_) {
      if (auto key = keyOf(w); key && listed.count(*key)) w = listed.at(*key);
    }
    reloadCards();
    co_return true;
  }
  bool closed = false;
  for (const auto& c : candidates) {
    auto key = keyOf(c);
    if (key && !listed.count(*key)) closed = true;
  }
  std::vector<DockPreviewWindow> kept;
  for (const auto& w : shownWindows_) {
    auto key = keyOf(w);
    if (!key) {
      kept.push_back(w);
    } else if (listed.count(*key)) {
      kept.push_back(listed.at(*key));
    }
  }
  shownWindows_ = std::move(kept);
  reloadCards();
  if (closed) {
    info("[DockPreviews] window closed pid=" + std::to_string(*pid) + " remaining=" + std::to_string(listing->windows.size()),
         "takeClosedCards(among:pid:)");
    co_return true;
  }
  co_return false;
}

// ---- Explicit targets and card gestures ---------------------------------------------------------------

Rect DockPreviewService::cardRect(std::size_t index, const Rect& container, const DockPreviewGrid& grid) {
  const double header = DockPreviewStyle::titleBand();
  const double cellWidth = grid.thumbnailSlot.width + DockPreviewStyle::cellSpacing;
  const double cellHeight = grid.thumbnailSlot.height + header + DockPreviewStyle::cellSpacing;
  const std::size_t columns = static_cast<std::size_t>(std::max(grid.columns, 1));
  const double column = static_cast<double>(index % columns), row = static_cast<double>(index / columns);
  return Rect{container.minX() + DockPreviewStyle::contentInset + column * cellWidth,
              container.minY() + DockPreviewStyle::contentInset + row * cellHeight, cellWidth, cellHeight};
}

Rect DockPreviewService::thumbnailRect(const Rect& card, const DockPreviewGrid& grid) {
  const double line = DesignTokens::Typography::captionRegular.lineHeight.value_or(14);
  return Rect{card.minX() + DockPreviewStyle::cardPadding, card.minY() + line + 2 * DockPreviewStyle::cardPadding,
              grid.thumbnailSlot.width, grid.thumbnailSlot.height};
}

std::vector<Rect> DockPreviewService::explicitTargetRects() const {
  std::vector<Rect> rects;
  if (!areCardGesturesActive_ || !isPanelUp() || !panel_ || !panel_->containerFrame()) return rects;
  const auto& cards = model_->cards.peek();
  for (std::size_t i = 0; i < cards.size(); ++i) rects.push_back(cardRect(i, *panel_->containerFrame(), model_->grid.peek()));
  return rects;
}

std::optional<Rect> DockPreviewService::explicitSurfaceFrame() const {
  if (!isPanelUp() || !panel_) return std::nullopt;
  return panel_->containerFrame();
}

std::optional<ExplicitGestureTarget> DockPreviewService::explicitTarget(Point point) {
  if (!areCardGesturesActive_ || !isPanelUp()) return std::nullopt;
  if (!shownTarget_ || !shownTarget_->processIdentifier || !panel_ || !panel_->containerFrame()) return std::nullopt;
  const pid_t pid = *shownTarget_->processIdentifier;
  const auto& cards = model_->cards.peek();
  const DockPreviewGrid grid = model_->grid.peek();
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const Rect rect = cardRect(i, *panel_->containerFrame(), grid);
    if (!rect.contains(point)) continue;
    if (WindowRef window = deps_.catalog->window(cards[i].window, pid)) {
      return ExplicitGestureTarget{window, rect, thumbnailRect(rect, grid)};
    }
    info("[DockPreviews] card " + std::to_string(i) + " of pid=" + std::to_string(pid) + " has no listed window; gesture not taken",
         "explicitTarget(at:)");
    return std::nullopt;
  }
  return std::nullopt;
}

bool DockPreviewService::hasAssignedAction(const ExplicitGesture& gesture) const {
  if (!areCardGesturesActive_ || !deps_.cardAction) return false;
  return deps_.cardAction(gesture).has_value();
}

std::optional<DockPreviewWindow> DockPreviewService::card(const WindowRef& window) {
  if (!shownTarget_ || !shownTarget_->processIdentifier || !window) return std::nullopt;
  for (const auto& c : model_->cards.peek()) {
    if (deps_.catalog->window(c.window, *shownTarget_->processIdentifier) == window) return c.window;
  }
  return std::nullopt;
}

std::shared_ptr<DockCardGestureFeedback> DockPreviewService::makeCardFeedback(const DockPreviewWindow& card,
                                                                              const WindowRef& window) {
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  const std::int64_t id = card.id;
  auto place = [weak, id]() -> std::optional<DockCardWindowPlace> {
    auto self = weak.lock();
    const DockPreviewCard* c = self ? self->model_->card(id) : nullptr;
    return c ? c->place : std::nullopt;
  };
  auto slot = [weak, id]() -> std::optional<platform::Size> {
    auto self = weak.lock();
    const DockPreviewCard* c = self ? self->model_->card(id) : nullptr;
    if (!c || !c->miniature) return std::nullopt;
    return self->model_->grid.peek().thumbnailSlot;
  };
  auto update = [weak, id](const std::optional<DockCardGesturePreview>& preview) {
    if (auto self = weak.lock()) self->model_->gesturePreviews.update([&](auto& p) { p.setPreview(preview, id); });
  };
  auto covered = [weak, id](bool on) {
    if (auto self = weak.lock()) self->model_->setCovered(on, id);
  };
  return std::make_shared<DockCardGestureFeedback>(window, place, deps_.cardGesturePlanner, slot, update, covered);
}

void DockPreviewService::explicitGestureSessionDidStart(const ExplicitGestureTarget& target) {
  if (!shownTarget_ || !shownTarget_->processIdentifier) {
    if (deps_.gestureSessions) deps_.gestureSessions->cancelActiveSession();
    return;
  }
  auto found = card(target.window);
  if (!found) {
    if (deps_.gestureSessions) deps_.gestureSessions->cancelActiveSession();
    return;
  }
  if (cardGesture_ && deps_.gestureFeedback) deps_.gestureFeedback->dismiss(cardGesture_->feedbackSession);
  const std::int64_t session =
      deps_.gestureFeedback ? deps_.gestureFeedback->begin(target.feedbackFrame, makeCardFeedback(*found, target.window)) : 0;
  cardGesture_ = CardGesture{*found, *shownTarget_->processIdentifier, target.window, session, std::nullopt};
  if (isPanelUp()) {
    session_.phase = Phase::visible(session_.phase.pid);
    session_.isPinned = true;
  }
  apply({}, false);
}

void DockPreviewService::explicitGestureSelectionDidChange(const std::optional<ExplicitGesture>& gesture,
                                                           const ExplicitGestureTarget& target) {
  if (!cardGesture_ || cardGesture_->window != target.window) return;
  std::optional<ActionID> action = gesture && deps_.cardAction ? deps_.cardAction(*gesture) : std::nullopt;
  if (deps_.gestureFeedback) deps_.gestureFeedback->update(action);
  if (action && (!cardGesture_ || cardGesture_->selectedAction != action)) {
    deps_.hapticPerformer().perform(HapticPlace::dockGesture);
  }
  if (cardGesture_) cardGesture_->selectedAction = action;
}

void DockPreviewService::commitExplicitGesture(const ExplicitGesture& gesture, const ExplicitGestureTarget& target) {
  if (!cardGesture_ || cardGesture_->window != target.window) return;
  CardGesture g = std::move(*cardGesture_);
  cardGesture_.reset();
  std::optional<ActionID> action = deps_.cardAction ? deps_.cardAction(gesture) : std::nullopt;
  if (!action || !deps_.loop) {
    endCardFeedback(g);
    return;
  }
  cancelCardActions();
  const std::uint64_t generation = actionGeneration_;
  const WindowControlBackend backend = WindowControlBackend::current();
  actionPID_ = g.pid;
  pendingCardFeedbackSession_ = g.feedbackSession;
  cardActionTask_ = platform::spawn(*deps_.loop, runCardGestureAction(weak_from_this(), g, *action, generation, backend));
}

platform::Task<void> DockPreviewService::runCardGestureAction(std::weak_ptr<DockPreviewService> weak, CardGesture g,
                                                              ActionID action, std::uint64_t generation,
                                                              WindowControlBackend backend) {
  auto current = [weak, generation, backend] {
    auto s = weak.lock();
    return s && s->isCardActionCurrent(generation, backend);
  };
  auto finish = [weak, generation, g] {
    if (auto s = weak.lock()) s->finishCardGesture(generation, g);
  };
  auto self = weak.lock();
  if (!self) co_return;
  auto hasWindows = self->deps_.hasWindows;
  auto catalog = self->deps_.catalog;
  auto applier = self->deps_.applyAction;
  auto activate = self->deps_.activateWindow;
  const bool needsWindow = self->deps_.isAppWindowAction && self->deps_.isAppWindowAction(action.rawValue());
  const bool activates = !(action.rawValue().rfind("core.focus.", 0) == 0 ||
                           (self->deps_.isWindowDismissingAction && self->deps_.isWindowDismissingAction(action.rawValue())));
  self.reset();
  if (needsWindow && hasWindows) {
    std::optional<bool> has;
    std::optional<WindowWriteResult> thrown;
    try {
      has = co_await hasWindows(g.pid);
    } catch (const WindowWriteResult& failure) {
      thrown = failure;
    } catch (...) {
      thrown = WindowWriteResult(WindowWriteResult::failed);
    }
    const bool cancelled = co_await platform::isCancelled();
    if (thrown || !has.value_or(false)) {
      if (auto s = weak.lock(); s && !cancelled && current()) {
        if (thrown) s->lastActionResult_ = *thrown;
        s->endCardFeedback(g);
      }
      finish();
      co_return;
    }
    if (cancelled || !current()) {
      finish();
      co_return;
    }
  } else {
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled || !current()) {
      finish();
      co_return;
    }
  }
  const bool closes = action.rawValue() == kCloseWindowAction;
  WindowRef window = catalog->window(g.card, g.pid, current);
  if (!window) {
    if (auto s = weak.lock()) {
      s->lastActionResult_ = WindowWriteResult(WindowWriteResult::failed);
      s->endCardFeedback(g);
    }
    finish();
    co_return;
  }
  if (!closes) {
    if (auto s = weak.lock()) s->hidePanelNow(true);
  }
  if (activates) {
    const WindowWriteResult r = co_await catalog->perform(std::nullopt, g.card, g.pid, current);
    const bool cancelledNow = co_await platform::isCancelled();
    if (cancelledNow || !current()) {
      finish();
      co_return;
    }
    if (r != WindowWriteResult::success) {
      if (auto s = weak.lock()) {
        s->lastActionResult_ = r;
        s->endCardFeedback(g);
      }
      finish();
      co_return;
    }
  }
  bool cancelledNow = co_await platform::isCancelled();
  if (cancelledNow || !current() || !applier) {
    finish();
    co_return;
  }
  const bool applied = co_await applier(action, window);
  cancelledNow = co_await platform::isCancelled();
  if (cancelledNow || !current()) {
    finish();
    co_return;
  }
  {
    auto s = weak.lock();
    if (!s) co_return;
    if (!applied) {
      s->lastActionResult_ = WindowWriteResult(WindowWriteResult::failed);
      s->endCardFeedback(g);
      s->finishCardGesture(generation, g);
      co_return;
    }
    s->lastActionResult_ = WindowWriteResult(WindowWriteResult::success);
    s->pendingCardFeedbackSession_.reset();
    if (s->deps_.gestureFeedback) s->deps_.gestureFeedback->hide(g.feedbackSession);
  }
  if (activates) {
    WindowWriteResult result(WindowWriteResult::success);
    const bool cancelledFirst = co_await platform::isCancelled();
    if (cancelledFirst) {
      result = WindowWriteResult(WindowWriteResult::superseded);
    } else if (activate) {
      result = co_await activate(window);
    }
    const bool cancelled = co_await platform::isCancelled();
    if (auto s = weak.lock(); s && !cancelled && current() && result != WindowWriteResult::success) {
      s->lastActionResult_ = result;
    }
  } else if (closes) {
    if (auto s = weak.lock()) {
      s->unpin();
      s->scheduleClosedCardCheck({g.card}, g.pid);
    }
  }
  finish();
}

void DockPreviewService::finishCardGesture(std::uint64_t generation, const CardGesture& gesture) {
  if (generation != actionGeneration_) return;
  if (pendingCardFeedbackSession_ == gesture.feedbackSession) endCardFeedback(gesture);
  actionPID_.reset();
  deps_.catalog->prune(pidsInUse(false));
}

void DockPreviewService::unpin() { apply(session_.unpin(deps_.clock()), false); }

void DockPreviewService::explicitGestureSessionDidEnd(const ExplicitGestureTarget& target) {
  if (!cardGesture_ || cardGesture_->window != target.window) return;
  CardGesture g = std::move(*cardGesture_);
  cardGesture_.reset();
  model_->clearGesturePreview(g.card.id);
  if (deps_.gestureFeedback) deps_.gestureFeedback->dismiss(g.feedbackSession);
  if (!isEndingCardGesture_) unpin();
}

void DockPreviewService::endCardFeedback(const CardGesture& g) {
  if (pendingCardFeedbackSession_ == g.feedbackSession) pendingCardFeedbackSession_.reset();
  model_->clearGesturePreview(g.card.id);
  if (deps_.gestureFeedback) deps_.gestureFeedback->dismiss(g.feedbackSession);
  unpin();
}

void DockPreviewService::cancelCardGesture() {
  if (!cardGesture_ || isEndingCardGesture_) return;
  isEndingCardGesture_ = true;
  if (deps_.gestureSessions) deps_.gestureSessions->cancelActiveSession();
  if (auto g = std::exchange(cardGesture_, std::nullopt); g && deps_.gestureFeedback) deps_.gestureFeedback->dismiss(g->feedbackSession);
  isEndingCardGesture_ = false;
}

void DockPreviewService::lendExplicitTargets() {
  if (isLentToSwitcher_) return;
  if (isRunning_) {
    cancelCardActions();
    hidePanelNow(true);
    setExplicitTargetProvider(false);
  }
  // Hover is ignored while lent: forget the hovered application, so that the hover the reclaim re-reads
  // counts as new and an icon still under the pointer brings its panel back.
  session_.hoveredPID.reset();
  isLentToSwitcher_ = true;
}

void DockPreviewService::reclaimExplicitTargets() {
  if (!isLentToSwitcher_) return;
  isLentToSwitcher_ = false;
  if (isRunning_) {
    setExplicitTargetProvider(true);
    hoverDidChange(deps_.hoverMonitor ? deps_.hoverMonitor->hoveredTarget() : std::nullopt);
  }
}

// ---- Input monitors -----------------------------------------------------------------------------------

bool DockPreviewService::wantsPointerMonitor() const {
  if (!isRunning_) return false;
  const bool observing = deps_.hoverMonitor && deps_.hoverMonitor->isObserving();
  const bool hovering = deps_.hoverMonitor && deps_.hoverMonitor->hoveredTarget();
  return session_.phase.kind != Kind::hidden || hovering || isPointerInDockBand_ || !observing;
}

void DockPreviewService::updatePointerMonitor() {
  const bool wanted = wantsPointerMonitor() && deps_.rendersWindows;
  if (wanted && !pointerMonitor_) {
    std::weak_ptr<DockPreviewService> weak = weak_from_this();
    pointerHandOff_ = TapEventHandOff<Point>::make([](const Point&) { return true; }, TapEventHandOff<Point>::mainQueueEnqueue(),
                                                   [weak](Point p) {
                                                     if (auto self = weak.lock()) self->pointerDidMove(p);
                                                   });
    auto handOff = pointerHandOff_;
    pointerMonitor_ = std::make_unique<ListeningInputTap>(EventTapThread::shared(), platform::TapLocation::session,
                                                          platform::TapPlacement::tailAppend, kPointerMask,
                                                          [handOff](const platform::Event& e) { handOff->submit(e.location); });
    pointerMonitor_->start();
  } else if (!wanted && pointerMonitor_) {
    pointerHandOff_->cancel();
    pointerHandOff_.reset();
    pointerMonitor_->stop();
    pointerMonitor_.reset();
  }
}

void DockPreviewService::pointerDidMove(Point point) {
  if (!isRunning_) return;
  const bool wasInBand = isPointerInDockBand_;
  isPointerInDockBand_ = false;
  for (const Rect& band : DockLayout::current().nearDockBands) {
    if (band.contains(point)) isPointerInDockBand_ = true;
  }
  if (wasInBand != isPointerInDockBand_) updatePointerMonitor();
  const bool hovering = deps_.hoverMonitor && deps_.hoverMonitor->hoveredTarget();
  if ((session_.phase.kind != Kind::hidden || hovering || wasInBand || isPointerInDockBand_) && deps_.hoverMonitor) {
    deps_.hoverMonitor->revalidate(point);
  }
  if (panel_ && panel_->containerFrame()) {
    apply(session_.pointerInPanelChanged(panel_->containerFrame()->contains(point), deps_.clock()), false);
  }
  if (deps_.hoverMonitor && !deps_.hoverMonitor->isObserving()) {
    if (isPointerInDockBand_) {
      DockHoverState state = deps_.hoverMonitor->currentState();
      auto resolution = state.resolveTarget(point);
      if (resolution.needsLookup) {
        deps_.hoverMonitor->lookUpHover(point);
      } else if (resolution.target) {
        hoverDidChange(*resolution.target);
      }
    } else {
      hoverDidChange(std::nullopt);
    }
  }
}

void DockPreviewService::updateEventMonitors() {
  if (!isRunning_ || session_.phase.kind == Kind::hidden || !deps_.rendersWindows) {
    mouseDownMonitors_.clear();
    globalMouseDownMonitors_.clear();
    if (escapeMonitor_) escapeMonitor_->stop();
    escapeMonitor_.reset();
    return;
  }
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  if (mouseDownMonitors_.empty()) {
    if (platform::Platform::installed() && platform::Platform::current().events) {
      globalMouseDownMonitors_.push_back(platform::Platform::current().events->addGlobalMonitor(
          kMouseDownMask, [weak](const platform::Event&) {
            if (auto self = weak.lock()) self->handleMouseDown(false, 0);
          }));
    }
    const std::uint64_t localMask = platform::ui::kLeftMouseDownMask | platform::ui::kRightMouseDownMask | (1ull << 25);
    mouseDownMonitors_.push_back(platform::ui::LocalEventMonitors::shared().addMouseMonitor(
        localMask, [weak](const platform::ui::MouseEvent& e, std::uint32_t windowNumber) -> std::optional<platform::ui::MouseEvent> {
          if (auto self = weak.lock()) self->handleMouseDown(true, windowNumber);
          return e;  // the click always reaches its window
        }));
  }
  if (!escapeMonitor_) {
    escapeMonitor_ = std::make_unique<RuntimeEscapeKeyMonitor>();
    escapeMonitor_->start({}, [weak](std::uint64_t) {
      auto self = weak.lock();
      return self && self->cardGesture_.has_value();
    }, [weak] {
      if (auto self = weak.lock()) self->handleEscape();
    });
  }
}

void DockPreviewService::handleMouseDown(bool inOwnWindow, std::uint32_t windowNumber) {
  if (inOwnWindow && panel_ && windowNumber != 0 && windowNumber == panel().panel().windowNumber()) return;
  cancelCardActions();
  hidePanelNow(true, true);
}

void DockPreviewService::handleEscape() {
  if (isPinnedForDockGesture_) return;
  if (cardGesture_) {
    if (deps_.gestureSessions) deps_.gestureSessions->cancelActiveSession();
    if (auto g = std::exchange(cardGesture_, std::nullopt)) {
      if (deps_.gestureFeedback) deps_.gestureFeedback->dismiss(g->feedbackSession);
      unpin();
    }
    return;
  }
  cancelCardActions();
  hidePanelNow(true, true);
}

// ---- Pinning for Dock-icon gestures -------------------------------------------------------------------

platform::Task<std::optional<DockGestureBubbleAnchor>> DockPreviewService::prepareIconGesture(DockAppTarget target) {
  if (!isRunning_ || isLentToSwitcher_ || cardGesture_ || !target.processIdentifier ||
      *target.processIdentifier == deps_.ownPID) {
    co_return std::nullopt;
  }
  const pid_t pid = *target.processIdentifier;
  const std::uint64_t generation = ++iconGestureGeneration_;
  isPreparingIconGesture_ = true;
  auto cancelled = std::make_shared<std::atomic<bool>>(co_await platform::isCancelled());
  iconPreparationCancelled_ = cancelled;
  hoveredTarget_ = target;
  apply(session_.showNow(pid), false);
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  auto giveUp = [weak, generation]() -> std::optional<DockGestureBubbleAnchor> {
    if (auto s = weak.lock(); s && s->iconGestureGeneration_ == generation) s->isPreparingIconGesture_ = false;
    return std::nullopt;
  };
  // Wait for the listing, hiding the panel at once if this preparation is cancelled meanwhile.
  while (true) {
    auto s = weak.lock();
    if (!s) co_return std::nullopt;
    if (!s->listingTask_.valid() || s->listingTask_.done()) break;
    auto listing = s->listingTask_;
    s.reset();
    const bool waitCancelled = co_await platform::isCancelled();
    if (waitCancelled) {
      cancelled->store(true);
      break;
    }
    co_await listing.completion();
  }
  auto self = weak.lock();
  if (!self) co_return std::nullopt;
  const bool nowCancelled = co_await platform::isCancelled();
  if (nowCancelled) cancelled->store(true);
  if (cancelled->load()) {
    if (self->iconGestureGeneration_ == generation && self->isPreparingIconGesture_) self->hidePanelNow(false);
    co_return giveUp();
  }
  if (self->iconGestureGeneration_ != generation || !self->isRunning_ || !self->hoveredTarget_ ||
      self->hoveredTarget_->processIdentifier != pid || !self->isPanelUp() || self->session_.phase.pid != pid ||
      !self->panel_ || !self->panel_->containerFrame() || self->model_->cards.peek().empty()) {
    co_return giveUp();
  }
  self->model_->hoveredCardID.set(std::nullopt);
  self->session_.isPinned = true;
  self->session_.phase = Phase::visible(pid);
  self->isPinnedForDockGesture_ = true;
  self->apply({}, false);
  const DockPreviewGrid grid = self->model_->grid.peek();
  const Rect anchor = thumbnailRect(cardRect(0, *self->panel_->containerFrame(), grid), grid);
  std::shared_ptr<DockGestureCardFeedback> feedback;
  const DockPreviewWindow first = self->model_->cards.peek().front().window;
  if (WindowRef window = self->deps_.catalog->window(first, pid)) feedback = self->makeCardFeedback(first, window);
  if (self->iconGestureGeneration_ == generation) self->isPreparingIconGesture_ = false;
  co_return DockGestureBubbleAnchor{anchor, feedback};
}

void DockPreviewService::iconGestureDidEnd(bool applied, std::optional<ActionID> action) {
  if (isPreparingIconGesture_) {
    ++iconGestureGeneration_;
    isPreparingIconGesture_ = false;
    hidePanelNow(false);
    return;
  }
  if (!isPinnedForDockGesture_) return;
  isPinnedForDockGesture_ = false;
  if (deps_.hoverMonitor) deps_.hoverMonitor->revalidate(pointer());
  if (!applied) {
    model_->gesturePreviews.set({});
    unpin();
    return;
  }
  if (action && action->rawValue() == kCloseWindowAction) {
    unpin();
    scheduleClosedCardCheck(shownWindows_, isPanelUp() ? phasePID() : std::nullopt);
    return;
  }
  hidePanelNow(false);
}

}  // namespace quillmere
