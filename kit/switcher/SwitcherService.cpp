// SwitcherService, its construction and lifetime: the live dependencies, start and stop, the shortcut takeover
// and its hot keys, and the system's events (activation, Space change, sleep, lock, focus, termination).
#include "kit/switcher/SwitcherService.h"
#include "kit/switcher/SwitcherServiceParts.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "core/appearance/MotionPreference.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/AXAccess.h"
#include "core/services/AppEnvironment.h"
#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/actions/ActionDispatchService.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/actions/ShortcutInputs.h"
#include "kit/dock/CardGestureAction.h"
#include "kit/dock/DockGestureBubbleController.h"
#include "kit/execution/ActionRequest.h"
#include "kit/execution/ActionResult.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/switcher/SwitcherModel.h"
#include "kit/switcher/SwitcherPanel.h"
#include "kit/windows/QuitAppTarget.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeys.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/EventSystem.h"
#include "platform/ax/Accessibility.h"
#include "platform/ui/Window.h"

namespace quillmere {

using namespace switcherservice;

// ---- Session actions ----------------------------------------------------------------------------------

std::vector<SwitcherItem> SwitcherSessionActions::apply(std::vector<SwitcherItem> items, std::int64_t readStamp) const {
  // Items come in by value and are moved out one by one, so the result keeps the order of the read
  // with the closed windows left out.
  std::vector<SwitcherItem> out;
  out.reserve(items.size());
  for (auto& item : items) {
    // A closed record carries no stamp, so it applies whatever the age of the read: a listing that
    // still names the window cannot bring it back.
    if (closed.contains(item.id())) continue;
    // The comparison is strict. A minimize recorded with stamp 7 overrides a read stamped 6, while
    // a read stamped 7 or later is taken as it came, so a window restored since then shows as
    // restored. The flag is only ever set here; a true value from the read is never cleared.
    if (auto it = minimized.find(item.id()); it != minimized.end() && it->second > readStamp) item.window.isMinimized = true;
    // Keyed by process rather than by item, so one record marks all the listed windows of the
    // application.
    if (auto it = hiddenApps.find(item.pid); it != hiddenApps.end() && it->second > readStamp) item.window.isAppHidden = true;
    out.push_back(std::move(item));
  }
  return out;
}

// ---- Construction -------------------------------------------------------------------------------------

SwitcherService::Dependencies SwitcherService::Dependencies::live(std::function<GestureStateMachine*()> gestureStateMachine,
                                                                  std::function<SwitcherExplicitTargetLending*()> lender,
                                                                  std::function<GestureBindingTable()> gestureMappings,
                                                                  std::function<bool()> switcherEnabledInLibrary) {
  Dependencies d;
  d.source = std::make_shared<LiveSwitcherWindowSource>();
  d.hotkeys = std::make_shared<LiveSwitcherHotkeys>();
  d.recency = std::make_shared<SwitcherRecencyTracker>();
  d.thumbnails = DockWindowThumbnailProvider::make();
  // Takes a copy of the function, because the next line moves the original away; swapping the two
  // lines would hand the gesture sessions an empty function.
  d.gestureSessions = std::make_shared<LiveDockPreviewGestureSessions>(gestureStateMachine);
  d.gestureStateMachine = std::move(gestureStateMachine);
  d.lender = std::move(lender);
  // The program's own surfaces: shown by the program and the simulator, not in a test host.
  d.rendersWindows = !RuntimeSurfaces::suppressed();
  d.reduceMotion = [] { return MotionPreference::reduceMotion(); };
  // Reads two members of the same struct, so both rendersWindows and reduceMotion must be assigned
  // before this line.
  d.gestureFeedback = LiveDockGestureFeedbackPresenter::make(d.rendersWindows, d.reduceMotion);
  d.applyAction = applyCardGestureAction;
  d.activateWindow = [](const WindowRef& window) {
    if (window) WindowActivator::shared().activate(*window, true);
  };
  // The bindings and the action registry are fetched for each gesture instead of once here, so a
  // changed assignment takes effect without rebuilding the dependencies. With no supplier the
  // table is empty.
  d.cardAction = [gestureMappings](const ExplicitGesture& g) {
    return cardActionID(g, gestureMappings ? gestureMappings() : GestureBindingTable{}, ActionRegistry::current());
  };
  d.cardGesturePlanner = [](const ActionID& id, const WindowRef& w, const DockCardWindowPlace& p) {
    return DockCardGestureFramePlan::plan(id, w, p);
  };
  d.cardPlaces = [](const std::vector<std::uint32_t>& ids) { return DockCardWindowPlace::places(ids); };
  d.isSupported = [] { return !WindowControlBackend::isSystemEvents(); };
  // A missing library callback counts as "not wanted" here. That is the opposite of the
  // constructor's default, where a missing isWanted as a whole counts as true.
  d.isWanted = [switcherEnabledInLibrary] {
    return FeatureGate::isAvailable(Feature::switcher) && switcherEnabledInLibrary && switcherEnabledInLibrary();
  };
  d.isRunAllowed = [] { return ExecutionAvailabilityController::shared().isUserEnabled() && isProcessTrusted(); };
  // The installed() test must stay first, since the later operands go through current(). Without a
  // platform or a hot key registrar the answer is false, and updateState() then takes over no
  // system keys for the shortcuts.
  d.hotkeysDeliver = [] {
    return platform::Platform::installed() && platform::Platform::current().hotKeys &&
           platform::Platform::current().hotKeys->isEnabled();
  };
  d.isRecordingSwitcherShortcut = [] {
    auto* source = ShortcutRecordingSource::installed();
    return source && source->isRecordingSwitcherShortcut();
  };
  d.isPassThrough = [] { return SwitcherPassThrough::frontApplicationPassesThrough(); };
  d.activateApp = [](std::int32_t pid) { liveActivateApp(pid); };
  d.hideApp = [](std::int32_t pid) {
    if (auto app = runningApplication(pid)) app->hide();
  };
  d.quitApp = [](std::int32_t pid) { liveQuitApp(pid); };
  d.isAppHidden = [](std::int32_t pid) {
    auto app = runningApplication(pid);
    return app && app->isHidden();
  };
  d.focusedWindow = [] { return liveFocusedWindow(); };
  d.clock = [] { return OverlayPlatform::uptime(); };
  d.currentModifiers = []() -> std::uint64_t {
    if (!platform::Platform::installed() || !platform::Platform::current().events) return 0;
    return platform::Platform::current().events->modifierFlags();
  };
  // All three must hold: the preference, the permission, and no relaunch still pending for a fresh
  // grant.
  d.capturesContents = [] {
    return AppPreferences::switcherWindowContents() && ScreenRecordingPermission::isGranted() &&
           !ScreenRecordingRequestSession::shared().isGrantedPendingRelaunch().peek();
  };
  d.cardGesturesEnabled = [] { return AppPreferences::switcherCardGestures(); };
  d.displayProvider = [] { return DockPreviewDisplay::current(); };
  d.pointer = [] { return currentPointerLocation().origin; };
  d.frontmostPID = []() -> std::optional<std::int32_t> {
    auto front = platform::Platform::current().workspace->frontmostApplication();
    if (!front) return std::nullopt;
    return front->processIdentifier();
  };
  d.takeover = [] { return systemSwitcherTakeover(); };
  // The image is identified by the bundle identifier alone, its first two fields left at their
  // defaults. A process that is no longer running gives no image at all, which callers can tell
  // from an image with an empty identifier.
  d.appIcon = [](std::int32_t pid) -> std::optional<DockPreviewImage> {
    auto app = runningApplication(pid);
    if (!app) return std::nullopt;
    return DockPreviewImage{{}, {}, app->bundleIdentifier().value_or("")};
  };
  d.appName = [](std::int32_t pid) -> std::optional<std::string> {
    auto app = runningApplication(pid);
    if (!app) return std::nullopt;
    return app->localizedName();
  };
  // These are borrowed pointers into the platform, not owned by the service. Without an installed
  // platform they stay null, and start() then skips the matching registrations.
  if (platform::Platform::installed()) {
    auto& p = platform::Platform::current();
    d.notifications = p.notifications;
    d.workspaceNotifications = p.workspace ? &p.workspace->notificationCenter() : nullptr;
    d.distributedNotifications = p.distributedNotifications;
    d.loop = p.mainLoop;
    if (p.ownApplication) d.ownPID = p.ownApplication->processIdentifier();
  }
  // Covers both no platform and a platform without its own application object.
  // handleAppActivated() compares against this value, so it must not stay 0.
  if (!d.ownPID) d.ownPID = ::getpid();
  return d;
}

// Construction takes two steps because the callbacks need a weak pointer, which exists only once a
// shared_ptr owns the service. The service owns the model, so a strong capture in the model's
// callbacks would form a cycle and neither would ever be destroyed.
std::shared_ptr<SwitcherService> SwitcherService::make(Dependencies dependencies) {
  // The constructor is private, so std::make_shared could not call it; the object is created here
  // and handed to the shared_ptr directly.
  auto service = std::shared_ptr<SwitcherService>(new SwitcherService(std::move(dependencies)));
  std::weak_ptr<SwitcherService> weak = service;
  service->model_->onHoverItem = [weak](const SwitcherItem::ID& id) {
    if (auto self = weak.lock()) self->hoverItem(id);
  };
  service->model_->onChooseItem = [weak](const SwitcherItem::ID& id) {
    if (auto self = weak.lock()) self->chooseItem(id);
  };
  if (service->deps_.recency) {
    // The callback is in place before activate() starts the tracker, so no focus change recorded
    // after that start is missed.
    service->deps_.recency->onWindowFocused = [weak](std::int32_t pid) {
      if (auto self = weak.lock()) self->handleWindowFocused(pid);
    };
  }
  return service;
}

// Replaces the missing functions listed below with neutral ones, so the other methods can call
// them without a test. Shared objects such as hotkeys and recency may stay null and are tested
// where this file uses them.
SwitcherService::SwitcherService(Dependencies dependencies)
    : deps_(std::move(dependencies)), model_(std::make_shared<SwitcherModel>()) {
  if (!deps_.loop && platform::Platform::installed()) deps_.loop = platform::Platform::current().mainLoop;
  if (!deps_.clock) deps_.clock = [] { return OverlayPlatform::uptime(); };
  if (!deps_.reduceMotion) deps_.reduceMotion = [] { return false; };
  // The conditions for running default to true and the ones that hold the switcher back, recording
  // and pass-through, to false. A service built from few dependencies therefore runs and listens
  // once started.
  if (!deps_.isSupported) deps_.isSupported = [] { return true; };
  if (!deps_.isWanted) deps_.isWanted = [] { return true; };
  if (!deps_.isRunAllowed) deps_.isRunAllowed = [] { return true; };
  if (!deps_.hotkeysDeliver) deps_.hotkeysDeliver = [] { return true; };
  if (!deps_.isRecordingSwitcherShortcut) deps_.isRecordingSwitcherShortcut = [] { return false; };
  if (!deps_.isPassThrough) deps_.isPassThrough = [] { return false; };
  if (!deps_.activateApp) deps_.activateApp = [](std::int32_t) {};
  if (!deps_.hideApp) deps_.hideApp = [](std::int32_t) {};
  if (!deps_.quitApp) deps_.quitApp = [](std::int32_t) {};
  if (!deps_.isAppHidden) deps_.isAppHidden = [](std::int32_t) { return false; };
  if (!deps_.focusedWindow) deps_.focusedWindow = []() -> std::optional<SwitcherFocus> { return std::nullopt; };
  if (!deps_.currentModifiers) deps_.currentModifiers = []() -> std::uint64_t { return 0; };
  if (!deps_.capturesContents) deps_.capturesContents = [] { return false; };
  if (!deps_.cardGesturesEnabled) deps_.cardGesturesEnabled = [] { return true; };
  if (!deps_.displayProvider) deps_.displayProvider = [] { return std::vector<DockPreviewDisplay>{}; };
  if (!deps_.pointer) deps_.pointer = [] { return platform::Point{}; };
  if (!deps_.frontmostPID) deps_.frontmostPID = []() -> std::optional<std::int32_t> { return std::nullopt; };
  if (!deps_.takeover) deps_.takeover = []() -> SystemSwitcherTakeover* { return nullptr; };
  if (!deps_.appIcon) deps_.appIcon = [](std::int32_t) -> std::optional<DockPreviewImage> { return std::nullopt; };
  if (!deps_.appName) deps_.appName = [](std::int32_t) -> std::optional<std::string> { return std::nullopt; };
  if (!deps_.lender) deps_.lender = []() -> SwitcherExplicitTargetLending* { return nullptr; };
  if (!deps_.gestureStateMachine) deps_.gestureStateMachine = []() -> GestureStateMachine* { return nullptr; };
  if (!deps_.cardPlaces) deps_.cardPlaces = [](const std::vector<std::uint32_t>&) { return std::map<std::uint32_t, DockCardWindowPlace>{}; };
  if (!deps_.cardAction) deps_.cardAction = [](const ExplicitGesture&) -> std::optional<ActionID> { return std::nullopt; };
}

// By now no shared owner is left, so weak.lock() in the callbacks and tasks gives null and nothing
// can call back into the service. Observers and timers go first, then the two sources that were
// started.
SwitcherService::~SwitcherService() {
  observers_.clear();
  workspaceObservers_.clear();
  distributedObservers_.clear();
  sessionMonitors_.clear();
  modifierTimer_.cancel();
  for (auto* task : {&revealTask_, &openingTimeoutTask_, &refreshTask_, &passThroughRecheckTask_, &gestureEndTimeoutTask_,
                     &layOutAheadTask_})
    task->cancel();
  for (auto& task : thumbnailTasks_) task.cancel();
  // The flags tell whether the source was started by this service: after stop() or deactivate()
  // both are false, and neither source is stopped a second time.
  if (isListening_ && deps_.hotkeys) deps_.hotkeys->stop();
  if (isRunning_ && deps_.recency) deps_.recency->stop();
}

// Creates the panel controller on first use and keeps it for the service's life; it shares the
// model with the service. start() is one caller, because it has to attach the key callbacks.
SwitcherPanelController& SwitcherService::panel() {
  if (!panel_) panel_ = SwitcherPanelController::make(model_, deps_.rendersWindows);
  return *panel_;
}

// ---- Lifecycle ----------------------------------------------------------------------------------------

void SwitcherService::start() {
  // A second start() does nothing, so observers are not registered twice. On an unsupported
  // backend isStarted_ stays false, and a later call can still succeed.
  if (isStarted_ || !deps_.isSupported()) return;
  isStarted_ = true;
  std::weak_ptr<SwitcherService> weak = weak_from_this();
  auto& controller = panel();
  controller.onKeyDown = [weak](const platform::ui::KeyEvent& event) {
    // Key releases are dropped here; the end of a held shortcut is seen through the modifier flags
    // below.
    if (!event.isDown) return;
    if (auto self = weak.lock()) self->handleKeyDown(event.keyCode, event.modifierFlags, event.isRepeat);
  };
  controller.onFlagsChanged = [weak](std::uint64_t flags) {
    if (auto self = weak.lock()) self->modifiersChanged(flags);
  };
  controller.onResignKey = [weak] {
    if (auto self = weak.lock()) self->panelDidResignKey();
  };

  // One handler serves many notifications, since updateState() works out the whole state afresh
  // and does not need to know which of its inputs changed.
  auto reevaluate = [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->updateState();
  };
  if (deps_.notifications) {
    auto& center = *deps_.notifications;
    observers_.push_back(center.addObserver(kLibrarySnapshotDidChange, [weak](const platform::Notification& n) {
      auto self = weak.lock();
      // A snapshot from another library graph is ignored. With no predicate supplied, every
      // snapshot counts as the live one.
      if (!self || (self->deps_.isForeignLibraryNotification && self->deps_.isForeignLibraryNotification(n.object))) return;
      self->updateState();
    }));
    for (const char* name :
         {ExecutionAvailabilityController::didChangeNotification, kGlobalHotkeyRegistrationDidChange,
          platform::OwnApplication::didBecomeActiveNotification, platform::OwnApplication::didResignActiveNotification,
          platform::ui::Window::kWillCloseNotification, ShortcutRecordingSource::kSwitcherRecordingDidChange})
      observers_.push_back(center.addObserver(name, reevaluate));
  }
  if (deps_.workspaceNotifications) {
    auto& center = *deps_.workspaceNotifications;
    // Gives no value when the notification names no application; both handlers that receive the
    // result return at once in that case.
    auto pidOf = [](const platform::Notification& n) -> std::optional<std::int32_t> {
      const auto* app = n.info<platform::RunningApplicationRef>(platform::Workspace::kApplicationKey);
      if (!app || !*app) return std::nullopt;
      return (*app)->processIdentifier();
    };
    workspaceObservers_.push_back(center.addObserver(platform::Workspace::kDidTerminateApplication,
                                                     [weak, pidOf](const platform::Notification& n) {
                                                       if (auto self = weak.lock()) self->handleAppTerminated(pidOf(n));
                                                     }));
    workspaceObservers_.push_back(center.addObserver(platform::Workspace::kDidActivateApplication,
                                                     [weak, pidOf](const platform::Notification& n) {
                                                       if (auto self = weak.lock()) self->handleAppActivated(pidOf(n));
                                                     }));
    workspaceObservers_.push_back(center.addObserver(platform::Workspace::kActiveSpaceDidChange, [weak](const platform::Notification&) {
      if (auto self = weak.lock()) self->handleActiveSpaceChange();
    }));
    // System sleep, display sleep and a session that is no longer active share one reaction: an
    // open switcher closes.
    for (const char* name : {platform::Workspace::kWillSleep, platform::Workspace::kScreensDidSleep, kSessionDidResignActive})
      workspaceObservers_.push_back(center.addObserver(name, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->handleSleep();
      }));
  }
  if (deps_.distributedNotifications) {
    distributedObservers_.push_back(deps_.distributedNotifications->addObserver(
        platform::DistributedNotificationCenter::kScreenIsLocked, [weak](const platform::DistributedNotification&) {
          if (auto self = weak.lock()) self->handleScreenLocked();
        }));
  }
  // Sets the initial state without waiting for a notification. It comes after the registrations so
  // that a change posted from here on is also seen.
  updateState();
}

// The observers go first so that no notification can reach updateState() and activate the service
// again while it is being shut down. Clearing isStarted_ does the same for a recheck that has
// already woken. The empty takeover at the end gives the system its own switching keys back.
void SwitcherService::stop() {
  observers_.clear();
  distributedObservers_.clear();
  workspaceObservers_.clear();
  isStarted_ = false;
  passThroughRecheckTask_.cancel();
  deactivate();
  applyTakeover({});
}

std::optional<SystemSwitcherShortcut> SwitcherService::systemShortcut(const std::optional<platform::HotKeyShortcut>& binding) {
  // The masked flags must equal Command, not merely contain it: a binding with a further modifier
  // inside the mask is no match, and the system's shortcut is left alone.
  if (!binding || (binding->modifierFlags() & kShortcutMask) != platform::HotKeyShortcut::commandFlag) return std::nullopt;
  // Key code 48 is Tab and 50 the grave accent; they are key positions, not characters.
  if (binding->keyCode() == 48) return SystemSwitcherShortcut::commandTab;
  if (binding->keyCode() == 50) return SystemSwitcherShortcut::commandGrave;
  return std::nullopt;
}

void SwitcherService::updateState() {
  // Brings running, listening and takeover into line with the dependencies, in that order, because
  // each step relies on the one before. It may be called at any time and as often as needed: each
  // step does nothing when its state already fits.
  if (!(deps_.isSupported() && deps_.isWanted() && deps_.isRunAllowed())) {
    deactivate();
  } else if (!isRunning_) {
    activate();
  }
  // Pass-through ends listening but not running. The recency order and the window cache stay
  // current while the front application receives the keys, so the switcher is ready when another
  // one comes forward.
  const bool passesThrough = isRunning_ && deps_.isPassThrough();
  setListening(isRunning_ && !passesThrough);
  std::set<SystemSwitcherShortcut> takeover;
  // During recording both system shortcuts are taken over whatever the bindings are, and even when
  // the switcher is not running.
  if (deps_.isRecordingSwitcherShortcut()) {
    takeover = {SystemSwitcherShortcut::commandTab, SystemSwitcherShortcut::commandGrave};
  } else if (isRunning_ && deps_.hotkeysDeliver() && !passesThrough) {
    // Only shortcuts that sit on a system key add to the set. With all windows on Command-Tab and
    // application windows on Option-Tab, the result is commandTab alone.
    for (SwitcherShortcut shortcut : {SwitcherShortcut::allWindows, SwitcherShortcut::appWindows}) {
      if (auto system = systemShortcut(deps_.hotkeys ? deps_.hotkeys->shortcut(shortcut) : std::nullopt))
        takeover.insert(*system);
    }
  }
  applyTakeover(takeover);
}

void SwitcherService::activate() {
  // Set before the tracker starts, since handleWindowFocused() ignores reports while the service
  // is not running.
  isRunning_ = true;
  if (deps_.recency) deps_.recency->start();
  // No process list, no delay, and immediate: the first read fills the cache, where later ones
  // wait kIdleReadDelay and may name a single process.
  scheduleRead(std::nullopt, 0, true);
  scheduleLayOutAhead();
  Logger::info("[Switcher] running");
}

void SwitcherService::deactivate() {
  // updateState() calls this each time a condition fails, so it must cost nothing when the service
  // is already stopped.
  if (!isRunning_) return;
  if (phase_.kind != PhaseKind::idle) close();
  if (isListening_) {
    isListening_ = false;
    if (deps_.hotkeys) deps_.hotkeys->stop();
  }
  // The tracker forgets its order when stopped; the next activate() seeds it afresh from the
  // window server.
  if (deps_.recency) deps_.recency->stop();
  refreshTask_.cancel();
  refreshTask_ = {};
  layOutAheadTask_.cancel();
  layOutAheadTask_ = {};
  laysOutAheadAfterRead_ = false;
  lastImages_.clear();
  // Cleared last, so that close() and the stops above still find the service marked as running.
  isRunning_ = false;
  Logger::info("[Switcher] stopped");
}

void SwitcherService::setListening(bool listening) {
  // Acts only on a change. updateState() passes through here on every notification, and without
  // this test the hot keys would be started again each time.
  if (listening == isListening_) return;
  isListening_ = listening;
  if (!listening) {
    // A session can be open when the front application turns out to pass the keys through; it
    // closes before its hot keys go.
    if (phase_.kind != PhaseKind::idle) close();
    if (deps_.hotkeys) deps_.hotkeys->stop();
    // Once the source has stopped no release will be reported, so a shortcut held at this moment
    // would otherwise stay marked as held.
    heldShortcuts_.clear();
    return;
  }
  std::weak_ptr<SwitcherService> weak = weak_from_this();
  if (deps_.hotkeys) deps_.hotkeys->start([weak](SwitcherShortcut shortcut, bool isDown) {
    if (auto self = weak.lock()) self->handleHotkey(shortcut, isDown);
  });
}

void SwitcherService::applyTakeover(const std::set<SystemSwitcherShortcut>& shortcuts) {
  // appliedTakeover_ starts without a value, which differs from an empty set. The first call
  // therefore reaches the hook even when nothing is to be taken over; after that, equal sets are
  // skipped.
  if (appliedTakeover_ == shortcuts) return;
  SystemSwitcherTakeover* hook = deps_.takeover();
  // With no hook the set is not recorded as applied, so the next call tries again.
  if (!hook) return;
  appliedTakeover_ = shortcuts;
  hook->setTakenOver(shortcuts);
}

void SwitcherService::schedulePassThroughRecheck() {
  // A newer request replaces the waiting one. Two activations 0.2 s apart lead to one recheck, 0.5
  // s after the second.
  passThroughRecheckTask_.cancel();
  if (!deps_.loop) return;
  passThroughRecheckTask_ = platform::spawn(*deps_.loop, runPassThroughRecheck(weak_from_this()));
}

platform::Task<void> SwitcherService::runPassThroughRecheck(std::weak_ptr<SwitcherService> weak) {
  const bool slept = co_await platform::sleep(platform::seconds(kPassThroughRecheckDelay));
  // A cancelled sleep ends the task here, before the service is touched.
  if (!slept) co_return;
  auto self = weak.lock();
  // Tests isStarted_ and not isRunning_, because the recheck may be the very call that activates
  // the service.
  if (!self || !self->isStarted_) co_return;
  self->updateState();
}

void SwitcherService::handleHotkey(SwitcherShortcut shortcut, bool isDown) {
  if (isDown) {
    hotkeyPressed(shortcut);
  } else {
    // A release only ends the held mark. The selected window is switched to when the modifiers are
    // released, not the shortcut's main key.
    heldShortcuts_.erase(shortcut);
  }
}

// ---- Reactions to the system --------------------------------------------------------------------------

void SwitcherService::handleAppActivated(std::optional<std::int32_t> pid) {
  // The program's own activation must neither close its session nor trigger a read.
  if (!pid || *pid == deps_.ownPID) return;
  if (phase_.kind != PhaseKind::idle) {
    // Another application coming forward normally ends the session, but not while the grace period
    // of the switcher's own action lasts. With a deadline of 101.0, an activation at 100.4 takes
    // the key focus back, and one at 101.0 closes.
    if (ownActionUntil_ && *ownActionUntil_ > deps_.clock()) {
      takeKeyFocusAgain();
    } else {
      close();
    }
    return;
  }
  // Whether keys pass through depends on the front application, so an activation can change the
  // state. The recheck 0.5 s later looks once more after the change has settled.
  updateState();
  schedulePassThroughRecheck();
  // Tested after updateState(), which may just have started or stopped the service.
  if (isRunning_) {
    // Only the activated application is read again; the delay lets a burst of events settle first.
    scheduleRead(std::vector<std::int32_t>{*pid}, kIdleReadDelay, false);
    scheduleLayOutAhead();
  }
}

void SwitcherService::handleActiveSpaceChange() {
  // Unlike an activation, a Space change has no grace period: the session closes even right after
  // the switcher's own action.
  if (phase_.kind != PhaseKind::idle) close();
  updateState();
  schedulePassThroughRecheck();
  if (isRunning_) {
    // No process list here, since a Space change can affect the windows of any application.
    scheduleRead(std::nullopt, kIdleReadDelay, false);
    scheduleLayOutAhead();
  }
}

void SwitcherService::handleSleep() {
  // Ends the session through close() and not choose(). The service itself keeps running and
  // listening.
  if (phase_.kind != PhaseKind::idle) close();
}

void SwitcherService::handleScreenLocked() {
  if (phase_.kind != PhaseKind::idle) close();
}

void SwitcherService::handleWindowFocused(std::int32_t pid) {
  // Reached from the recency tracker after it has recorded a focus change. During a session the
  // report leads to no idle read.
  if (isRunning_ && phase_.kind == PhaseKind::idle) {
    scheduleRead(std::vector<std::int32_t>{pid}, kIdleReadDelay, false);
    scheduleLayOutAhead();
  }
}

void SwitcherService::handleAppTerminated(std::optional<std::int32_t> pid) {
  // Without a session there are no items to remove, which includes an opening that has not
  // produced its session yet.
  if (!pid || !session_) return;
  session_->removeItems(*pid);
  // Tested after the removal: when the terminated application owned all the listed windows, there
  // is nothing left to select.
  if (session_->items.empty()) {
    close();
    return;
  }
  // Passes the shortened list and the index as removeItems() left it through the usual path.
  // setSession() takes its arguments by value, so it works on copies even though they come from
  // the session it sets.
  setSession(session_->mode, session_->items, session_->selectedIndex);
}

void SwitcherService::takeKeyFocusAgain() {
  // Uses the window frame the model already holds, so regaining the focus needs no new layout.
  panel().takeKeyFocus(model_->geometry.peek().windowFrame);
}

}  // namespace quillmere
