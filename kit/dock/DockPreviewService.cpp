// DockPreviewService, its construction and lifetime: the live dependencies, start and stop with the running
// state and its health check, and the workspace events (activation, Space change, termination) it follows.
#include "kit/dock/DockPreviewService.h"
#include "kit/dock/DockPreviewServiceParts.h"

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

using namespace dockpreview;

// ---- Construction -------------------------------------------------------------------------------------

DockPreviewService::Dependencies DockPreviewService::Dependencies::live(
    std::function<GestureStateMachine*()> gestureStateMachine, std::function<GestureBindingTable()> gestureMappings,
    std::function<bool()> previewsEnabledInLibrary, std::function<double()> libraryShowDelay,
    std::function<bool()> dockGesturesEnabledInLibrary) {
  Dependencies d;
  d.hoverMonitor = &DockHoverMonitor::shared();
  d.catalog = std::make_shared<LiveDockWindowCatalog>();
  d.thumbnails = DockWindowThumbnailProvider::make();
  // As every runtime surface: drawn unless a test host keeps them off (the simulator turns them on).
  d.rendersWindows = !RuntimeSurfaces::suppressed();
  d.reduceMotion = [] { return MotionPreference::reduceMotion(); };
  d.gestureFeedback = LiveDockGestureFeedbackPresenter::make(d.rendersWindows, d.reduceMotion);
  d.applyAction = applyCardGestureAction;
  // Takes a copy of the state machine function. It has to come before the std::move further down,
  // which leaves the parameter unspecified and no longer fit to pass on.
  d.gestureSessions = std::make_shared<LiveDockPreviewGestureSessions>(gestureStateMachine);
  // The closure holds its own shared pointer to the catalogue, so it stays valid after d is moved
  // into the service.
  d.hasWindows = [catalog = d.catalog](pid_t pid) { return hasListedWindows(catalog, pid); };
  // The same action sets the Dock-icon gestures use.
  d.isWindowDismissingAction = [](const std::string& id) { return windowDismissingActionIDs().count(id) > 0; };
  d.isAppWindowAction = [](const std::string& id) { return appWindowActionIDs().count(id) > 0; };
  d.gestureStateMachine = std::move(gestureStateMachine);
  // The mappings are fetched anew for each gesture, so a changed binding counts from the next
  // gesture on. Without a mapping function an empty table is used.
  d.cardAction = [gestureMappings](const ExplicitGesture& g) {
    return cardActionID(g, gestureMappings ? gestureMappings() : GestureBindingTable{}, ActionRegistry::current());
  };
  d.cardGesturePlanner = [](const ActionID& id, const WindowRef& w, const DockCardWindowPlace& p) {
    return DockCardGestureFramePlan::plan(id, w, p);
  };
  d.cardPlaces = [](const std::vector<std::uint32_t>& ids) { return DockCardWindowPlace::places(ids); };
  d.hapticPerformer = []() -> HapticFeedbackPerforming& { return HapticFeedback::performer(); };
  // Reads as off when the library function is empty. The test for it stands before the call,
  // because calling an empty std::function throws.
  d.isDockGesturesActive = [dockGesturesEnabledInLibrary] {
    return FeatureGate::isAvailable(Feature::dockGestures) && dockGesturesEnabledInLibrary && dockGesturesEnabledInLibrary();
  };
  d.clock = [] { return OverlayPlatform::uptime(); };
  d.displayProvider = [] { return DockPreviewDisplay::current(); };
  d.isContentsEnabled = [] { return AppPreferences::dockPreviewThumbnailsEnabled(); };
  // A grant that still waits for a relaunch counts as not granted, so refreshRunningState() keeps
  // the thumbnails cleared until then.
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
  // Gives nullopt when no platform is installed, when it has no workspace, or when no running
  // application is found for the pid.
  d.bundleIdentifier = [](pid_t pid) -> std::optional<std::string> {
    if (!platform::Platform::installed() || !platform::Platform::current().workspace) return std::nullopt;
    auto app = platform::Platform::current().workspace->runningApplication(pid);
    return app ? app->bundleIdentifier() : std::nullopt;
  };
  d.productAnalytics = &ProductAnalytics::shared();
  // These pointers are borrowed, not owned. Without an installed platform they stay null, and
  // start() then registers no observers.
  if (platform::Platform::installed()) {
    auto& p = platform::Platform::current();
    d.notifications = p.notifications;
    d.workspaceNotifications = p.workspace ? &p.workspace->notificationCenter() : nullptr;
    d.loop = p.mainLoop;
  }
  // appDidActivate() compares against this pid, so that this program coming to the front does not
  // hide its own panel.
  d.ownPID = ::getpid();
  return d;
}

// Built in two steps because the card callback needs a weak pointer, which does not exist until a
// shared pointer owns the service. The capture must stay weak: the service owns the model and the
// model owns the callback, so a strong one would form a cycle and the destructor would never run.
std::shared_ptr<DockPreviewService> DockPreviewService::make(Dependencies dependencies) {
  auto service = std::shared_ptr<DockPreviewService>(new DockPreviewService(std::move(dependencies)));
  std::weak_ptr<DockPreviewService> weak = service;
  service->model_->onAction = [weak](DockPreviewCardAction action, const DockPreviewWindow& window) {
    if (auto self = weak.lock()) self->handleCardAction(action, window);
  };
  return service;
}

// Fills in just the functions the caller left empty, so the calls in this file need no test for
// them. Members without a default here are either tested at their use, like hoverMonitor, or must
// be supplied, like thumbnails, which healthCheck() and the workspace events dereference directly.
DockPreviewService::DockPreviewService(Dependencies dependencies)
    : deps_(std::move(dependencies)), model_(std::make_shared<DockPreviewModel>()) {
  // If there is still no loop after this, refreshRunningState() creates no health timer.
  if (!deps_.loop && platform::Platform::installed()) deps_.loop = platform::Platform::current().mainLoop;
  if (!deps_.clock) deps_.clock = [] { return OverlayPlatform::uptime(); };
  if (!deps_.reduceMotion) deps_.reduceMotion = [] { return false; };
  if (!deps_.showDelay) deps_.showDelay = [] { return 0.2; };
  if (!deps_.displayProvider) deps_.displayProvider = [] { return DockPreviewDisplay::current(); };
  // Thumbnails, screen recording and card gestures default to off, while the feature, execution
  // and Accessibility checks default to on. A service made with few dependencies therefore runs,
  // but without window contents or card gestures.
  if (!deps_.isContentsEnabled) deps_.isContentsEnabled = [] { return false; };
  if (!deps_.isScreenRecordingGranted) deps_.isScreenRecordingGranted = [] { return false; };
  if (!deps_.isDockGesturesActive) deps_.isDockGesturesActive = [] { return false; };
  if (!deps_.isFeatureEnabled) deps_.isFeatureEnabled = [] { return true; };
  if (!deps_.isExecutionAllowed) deps_.isExecutionAllowed = [] { return true; };
  if (!deps_.isAccessibilityTrusted) deps_.isAccessibilityTrusted = [] { return true; };
  if (!deps_.cardPlaces) deps_.cardPlaces = [](const std::vector<std::uint32_t>& ids) { return DockCardWindowPlace::places(ids); };
  if (!deps_.hapticPerformer) deps_.hapticPerformer = []() -> HapticFeedbackPerforming& { return HapticFeedback::performer(); };
}

// Cancels timers and tasks directly instead of going through deactivate(). Weak pointers to the
// service have already expired here, so a callback that locks one finds nothing and returns.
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

// Made on first use, so even a mere query such as isPanelVisible() creates the controller. The
// rendering flag is read at that moment and later changes to it have no effect.
DockPreviewPanelController& DockPreviewService::panel() {
  if (!panel_) panel_ = DockPreviewPanelController::make(model_, deps_.rendersWindows);
  return *panel_;
}

// ---- Start, stop and the running state ----------------------------------------------------------------

void DockPreviewService::start() {
  // A second start() must not get past this point, or each observer would be registered twice and
  // every event handled twice.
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
    // Yields nullopt both when the notification carries no application and when the reference in
    // it is null; the observers below then ignore the event.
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
  // Notifications report changes alone, so the state that already holds at start has to be read
  // once here.
  refreshRunningState();
}

void DockPreviewService::stop() {
  observers_.clear();
  workspaceObservers_.clear();
  isStarted_ = false;
  deactivate();
  // deactivate() leaves the health timer running so that the service can recover by itself. A real
  // stop has to end it here, or the next tick could activate the service again.
  healthTimer_.cancel();
  healthTimer_ = {};
}

// Brings the service in line with the current settings. It can be called at any time and
// repeatedly, since activate() and deactivate() return at once when the state already fits.
void DockPreviewService::refreshRunningState() {
  syncCardGestureActivity();
  if (!deps_.isContentsEnabled() || !deps_.isScreenRecordingGranted()) {
    cancelPrefetch();
    // Raising the generation makes a load that finishes despite the cancel count as outdated, so
    // it cannot refill the images emptied below.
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
    // The timer depends on the feature being on, not on execution being allowed. With the feature
    // on and Accessibility missing, the service is deactivated but the ticks go on, and
    // healthCheck() restarts it once trust returns. The isActive() test keeps repeated refreshes
    // from restarting the interval.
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
    // The member is read again after the session's cancel, which may have cleared it already, and
    // is emptied before the feedback ends. The feedback of one gesture is thus not ended twice
    // from here.
    if (auto gesture = std::exchange(cardGesture_, std::nullopt)) endCardFeedback(*gesture);
  }
}

// Installing replaces whatever provider the machine has. Removing clears it just when it is still
// this service, so a provider someone else has set in the meantime stays in place.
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
    // Each acquire() is paired with the release() in deactivate(); the isRunning_ guards at the
    // top of both methods keep the pair balanced.
    deps_.hoverMonitor->acquire();
    hoverToken_ = deps_.hoverMonitor->addObserver([weak](const std::optional<DockAppTarget>& target) {
      if (auto self = weak.lock()) self->hoverDidChange(target);
    });
  }
  session_ = DockPreviewSession{};
  // While the window switcher has the role on loan it is left alone, here and in deactivate().
  if (!isLentToSwitcher_) setExplicitTargetProvider(true);
  syncCardGestureActivity();
  // Feeds in the icon that is already under the pointer, so that its hover counts without waiting
  // for the next change.
  hoverDidChange(deps_.hoverMonitor ? deps_.hoverMonitor->hoveredTarget() : std::nullopt);
  updatePointerMonitor();
  const bool observing = deps_.hoverMonitor && deps_.hoverMonitor->isObserving();
  info(std::string("[DockPreviews] running (observer=") + (observing ? "true" : "false") + ")", "activate()");
}

void DockPreviewService::deactivate() {
  if (!isRunning_) return;
  cancelCardActions();
  // The argument is keepingActions: the card actions were cancelled just above, so the hide need
  // not deal with them. The fade stays at its default of false, and the panel goes at once.
  hidePanelNow(true);
  closeCheckTask_.cancel();
  cancelCardGesture();
  if (!isLentToSwitcher_) setExplicitTargetProvider(false);
  session_ = DockPreviewSession{};
  cancelPrefetch();
  // Cleared before the monitor updates below, so that they see a stopped service.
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

// One tick has three outcomes: without trust the service is deactivated, when trusted but not
// running it tries to start again through refreshRunningState(), and when running it looks after
// the hover monitor, the pointer monitor and the thumbnail cache.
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
  // With the panel hidden, the application of a card action still under way is the one watched;
  // otherwise it is the one the session's phase belongs to. For a panel of pid 500 and an own pid
  // of 42, activating 500 or 42 changes nothing, while activating 700 cancels the actions and
  // hides the panel.
  const std::optional<pid_t> watched = session_.phase.kind == Kind::hidden ? actionPID_ : phasePID();
  if (!watched || pid == *watched || pid == deps_.ownPID) return;
  cancelCardActions();
  hidePanelNow(true);
  followPointerAfterHide();
}

void DockPreviewService::activeSpaceDidChange() {
  cancelCardActions();
  // Discarded before the hover is read again below, so that a panel coming back after the Space
  // change does not start from the old thumbnails.
  deps_.thumbnails->discardCacheAndPass();
  hidePanelNow(true);
  followPointerAfterHide();
}

void DockPreviewService::followPointerAfterHide() {
  // The user did not cause this hide: an icon still under the pointer counts as hovered anew, so that its
  // panel comes back after the delay instead of waiting for the pointer to leave and return.
  if (!isRunning_ || isLentToSwitcher_) return;
  // With the old pid still in the session, feeding in the same icon would look like no change and
  // start no new delay.
  session_.hoveredPID.reset();
  hoverDidChange(deps_.hoverMonitor ? deps_.hoverMonitor->hoveredTarget() : std::nullopt);
}

void DockPreviewService::appDidTerminate(pid_t pid) {
  // An empty actionPID_ equals no pid, so an action running for a different application goes on.
  if (actionPID_ == pid) cancelCardActions();
  deps_.thumbnails->invalidate(pid);
  // Forgotten before the session's effects are carried out, so that they do not work with a target
  // whose process is gone.
  if (hoveredTarget_ && hoveredTarget_->processIdentifier == pid) hoveredTarget_.reset();
  apply(session_.applicationEnded(pid), false);
}

}  // namespace quillmere
