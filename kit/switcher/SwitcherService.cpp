#include "kit/switcher/SwitcherService.h"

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

namespace {

constexpr std::uint64_t kHeldMask = platform::HotKeyShortcut::controlFlag | platform::HotKeyShortcut::optionFlag |
                                    platform::HotKeyShortcut::commandFlag;
constexpr std::uint64_t kShortcutMask = kHeldMask | platform::HotKeyShortcut::shiftFlag;
constexpr std::uint64_t kFlagsChangedMask = 1ull << 12;
// Left, right and other mouse-down.
constexpr std::uint64_t kMouseDownMask = 0x200000A;
constexpr const char* kLibrarySnapshotDidChange = "librarySnapshotDidChange";
constexpr const char* kGlobalHotkeyRegistrationDidChange = "globalHotkeyRegistrationDidChange";
constexpr const char* kSessionDidResignActive = "NSWorkspaceSessionDidResignActiveNotification";

// Virtual key codes of the keys the open switcher reads.
namespace key {
constexpr std::uint16_t tab = 48, left = 123, right = 124, down = 125, up = 126, returnKey = 36, enter = 76,
                        escape = 53, period = 47, h = 4, q = 12, w = 13, m = 46;
}

bool isProcessTrusted() {
  if (!platform::Platform::installed() || !platform::Platform::current().accessibility) return false;
  return platform::Platform::current().accessibility->isProcessTrusted(false);
}

platform::RunningApplicationRef runningApplication(std::int32_t pid) {
  if (!platform::Platform::installed() || !platform::Platform::current().workspace) return nullptr;
  return platform::Platform::current().workspace->runningApplication(pid);
}

std::optional<SwitcherFocus> liveFocusedWindow() {
  auto front = platform::Platform::current().workspace->frontmostApplication();
  if (!front) return std::nullopt;
  const std::int32_t pid = front->processIdentifier();
  AXUIElement app(platform::Platform::current().accessibility->application(pid));
  AXTimeoutPolicy::setTimeout(0.1f, app);
  auto focused = app.attribute<AXUIElement>("AXFocusedWindow");
  if (!focused) {
    if (focused.error() == platform::AXError::noValue) return SwitcherFocus{pid, std::nullopt};
    return std::nullopt;
  }
  if (!*focused) return SwitcherFocus{pid, std::nullopt};
  AXTimeoutPolicy::setTimeout(0.1f, **focused);
  WindowRef window = Window::make(**focused);
  return SwitcherFocus{pid, window ? window->windowId() : std::nullopt};
}

void liveActivateApp(std::int32_t pid) {
  auto app = runningApplication(pid);
  if (!app) return;
  if (app->isHidden()) app->unhide();
  if (!app->activate(0)) app->activate(0);
}

void liveQuitApp(std::int32_t pid) {
  auto app = runningApplication(pid);
  if (!app) return;
  QuitAppTarget target;
  target.processIdentifier = pid;
  target.bundleIdentifier = app->bundleIdentifier();
  std::optional<std::string> own;
  if (platform::Platform::current().bundle) own = platform::Platform::current().bundle->identifier();
  if (!target.isQuittable(own)) return;
  // The switcher runs only with the Accessibility backend: a plain terminate request, not awaited.
  app->terminate();
}

std::int64_t clampedIndex(std::int64_t index, std::size_t count) {
  if (count == 0) return 0;
  return std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(count) - 1);
}

std::optional<std::size_t> indexOf(const std::vector<SwitcherItem>& items, const SwitcherItem::ID& id) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].id() == id) return i;
  }
  return std::nullopt;
}

}  // namespace

// ---- Session actions ----------------------------------------------------------------------------------

std::vector<SwitcherItem> SwitcherSessionActions::apply(std::vector<SwitcherItem> items, std::int64_t readStamp) const {
  std::vector<SwitcherItem> out;
  out.reserve(items.size());
  for (auto& item : items) {
    if (closed.contains(item.id())) continue;
    if (auto it = minimized.find(item.id()); it != minimized.end() && it->second > readStamp) item.window.isMinimized = true;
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
  d.gestureSessions = std::make_shared<LiveDockPreviewGestureSessions>(gestureStateMachine);
  d.gestureStateMachine = std::move(gestureStateMachine);
  d.lender = std::move(lender);
  // The program's own surfaces: shown by the program and the simulator, not in a test host.
  d.rendersWindows = !RuntimeSurfaces::suppressed();
  d.reduceMotion = [] { return MotionPreference::reduceMotion(); };
  d.gestureFeedback = LiveDockGestureFeedbackPresenter::make(d.rendersWindows, d.reduceMotion);
  d.applyAction = applyCardGestureAction;
  d.activateWindow = [](const WindowRef& window) {
    if (window) WindowActivator::shared().activate(*window, true);
  };
  d.cardAction = [gestureMappings](const ExplicitGesture& g) {
    return cardActionID(g, gestureMappings ? gestureMappings() : GestureBindingTable{}, ActionRegistry::current());
  };
  d.cardGesturePlanner = [](const ActionID& id, const WindowRef& w, const DockCardWindowPlace& p) {
    return DockCardGestureFramePlan::plan(id, w, p);
  };
  d.cardPlaces = [](const std::vector<std::uint32_t>& ids) { return DockCardWindowPlace::places(ids); };
  d.isSupported = [] { return !WindowControlBackend::isSystemEvents(); };
  d.isWanted = [switcherEnabledInLibrary] {
    return FeatureGate::isAvailable(Feature::switcher) && switcherEnabledInLibrary && switcherEnabledInLibrary();
  };
  d.isRunAllowed = [] { return ExecutionAvailabilityController::shared().isUserEnabled() && isProcessTrusted(); };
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
  if (platform::Platform::installed()) {
    auto& p = platform::Platform::current();
    d.notifications = p.notifications;
    d.workspaceNotifications = p.workspace ? &p.workspace->notificationCenter() : nullptr;
    d.distributedNotifications = p.distributedNotifications;
    d.loop = p.mainLoop;
    if (p.ownApplication) d.ownPID = p.ownApplication->processIdentifier();
  }
  if (!d.ownPID) d.ownPID = ::getpid();
  return d;
}

std::shared_ptr<SwitcherService> SwitcherService::make(Dependencies dependencies) {
  auto service = std::shared_ptr<SwitcherService>(new SwitcherService(std::move(dependencies)));
  std::weak_ptr<SwitcherService> weak = service;
  service->model_->onHoverItem = [weak](const SwitcherItem::ID& id) {
    if (auto self = weak.lock()) self->hoverItem(id);
  };
  service->model_->onChooseItem = [weak](const SwitcherItem::ID& id) {
    if (auto self = weak.lock()) self->chooseItem(id);
  };
  if (service->deps_.recency) {
    service->deps_.recency->onWindowFocused = [weak](std::int32_t pid) {
      if (auto self = weak.lock()) self->handleWindowFocused(pid);
    };
  }
  return service;
}

SwitcherService::SwitcherService(Dependencies dependencies)
    : deps_(std::move(dependencies)), model_(std::make_shared<SwitcherModel>()) {
  if (!deps_.loop && platform::Platform::installed()) deps_.loop = platform::Platform::current().mainLoop;
  if (!deps_.clock) deps_.clock = [] { return OverlayPlatform::uptime(); };
  if (!deps_.reduceMotion) deps_.reduceMotion = [] { return false; };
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

SwitcherService::~SwitcherService() {
  observers_.clear();
  workspaceObservers_.clear();
  distributedObservers_.clear();
  sessionMonitors_.clear();
  modifierTimer_.cancel();
  for (auto* task : {&revealTask_, &openingTimeoutTask_, &refreshTask_, &passThroughRecheckTask_, &gestureEndTimeoutTask_})
    task->cancel();
  for (auto& task : thumbnailTasks_) task.cancel();
  if (isListening_ && deps_.hotkeys) deps_.hotkeys->stop();
  if (isRunning_ && deps_.recency) deps_.recency->stop();
}

SwitcherPanelController& SwitcherService::panel() {
  if (!panel_) panel_ = SwitcherPanelController::make(model_, deps_.rendersWindows);
  return *panel_;
}

// ---- Lifecycle ----------------------------------------------------------------------------------------

void SwitcherService::start() {
  if (isStarted_ || !deps_.isSupported()) return;
  isStarted_ = true;
  std::weak_ptr<SwitcherService> weak = weak_from_this();
  auto& controller = panel();
  controller.onKeyDown = [weak](const platform::ui::KeyEvent& event) {
    if (!event.isDown) return;
    if (auto self = weak.lock()) self->handleKeyDown(event.keyCode, event.modifierFlags, event.isRepeat);
  };
  controller.onFlagsChanged = [weak](std::uint64_t flags) {
    if (auto self = weak.lock()) self->modifiersChanged(flags);
  };
  controller.onResignKey = [weak] {
    if (auto self = weak.lock()) self->panelDidResignKey();
  };

  auto reevaluate = [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->updateState();
  };
  if (deps_.notifications) {
    auto& center = *deps_.notifications;
    observers_.push_back(center.addObserver(kLibrarySnapshotDidChange, [weak](const platform::Notification& n) {
      auto self = weak.lock();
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
  updateState();
}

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
  if (!binding || (binding->modifierFlags() & kShortcutMask) != platform::HotKeyShortcut::commandFlag) return std::nullopt;
  if (binding->keyCode() == 48) return SystemSwitcherShortcut::commandTab;
  if (binding->keyCode() == 50) return SystemSwitcherShortcut::commandGrave;
  return std::nullopt;
}

void SwitcherService::updateState() {
  if (!(deps_.isSupported() && deps_.isWanted() && deps_.isRunAllowed())) {
    deactivate();
  } else if (!isRunning_) {
    activate();
  }
  const bool passesThrough = isRunning_ && deps_.isPassThrough();
  setListening(isRunning_ && !passesThrough);
  std::set<SystemSwitcherShortcut> takeover;
  if (deps_.isRecordingSwitcherShortcut()) {
    takeover = {SystemSwitcherShortcut::commandTab, SystemSwitcherShortcut::commandGrave};
  } else if (isRunning_ && deps_.hotkeysDeliver() && !passesThrough) {
    for (SwitcherShortcut shortcut : {SwitcherShortcut::allWindows, SwitcherShortcut::appWindows}) {
      if (auto system = systemShortcut(deps_.hotkeys ? deps_.hotkeys->shortcut(shortcut) : std::nullopt))
        takeover.insert(*system);
    }
  }
  applyTakeover(takeover);
}

void SwitcherService::activate() {
  isRunning_ = true;
  if (deps_.recency) deps_.recency->start();
  scheduleRead(std::nullopt, 0, true);
  Logger::info("[Switcher] running");
}

void SwitcherService::deactivate() {
  if (!isRunning_) return;
  if (phase_.kind != PhaseKind::idle) close();
  if (isListening_) {
    isListening_ = false;
    if (deps_.hotkeys) deps_.hotkeys->stop();
  }
  if (deps_.recency) deps_.recency->stop();
  refreshTask_.cancel();
  refreshTask_ = {};
  lastImages_.clear();
  isRunning_ = false;
  Logger::info("[Switcher] stopped");
}

void SwitcherService::setListening(bool listening) {
  if (listening == isListening_) return;
  isListening_ = listening;
  if (!listening) {
    if (phase_.kind != PhaseKind::idle) close();
    if (deps_.hotkeys) deps_.hotkeys->stop();
    heldShortcuts_.clear();
    return;
  }
  std::weak_ptr<SwitcherService> weak = weak_from_this();
  if (deps_.hotkeys) deps_.hotkeys->start([weak](SwitcherShortcut shortcut, bool isDown) {
    if (auto self = weak.lock()) self->handleHotkey(shortcut, isDown);
  });
}

void SwitcherService::applyTakeover(const std::set<SystemSwitcherShortcut>& shortcuts) {
  if (appliedTakeover_ == shortcuts) return;
  SystemSwitcherTakeover* hook = deps_.takeover();
  if (!hook) return;
  appliedTakeover_ = shortcuts;
  hook->setTakenOver(shortcuts);
}

void SwitcherService::schedulePassThroughRecheck() {
  passThroughRecheckTask_.cancel();
  if (!deps_.loop) return;
  passThroughRecheckTask_ = platform::spawn(*deps_.loop, runPassThroughRecheck(weak_from_this()));
}

platform::Task<void> SwitcherService::runPassThroughRecheck(std::weak_ptr<SwitcherService> weak) {
  const bool slept = co_await platform::sleep(platform::seconds(kPassThroughRecheckDelay));
  if (!slept) co_return;
  auto self = weak.lock();
  if (!self || !self->isStarted_) co_return;
  self->updateState();
}

void SwitcherService::handleHotkey(SwitcherShortcut shortcut, bool isDown) {
  if (isDown) {
    hotkeyPressed(shortcut);
  } else {
    heldShortcuts_.erase(shortcut);
  }
}

// ---- Reactions to the system --------------------------------------------------------------------------

void SwitcherService::handleAppActivated(std::optional<std::int32_t> pid) {
  if (!pid || *pid == deps_.ownPID) return;
  if (phase_.kind != PhaseKind::idle) {
    if (ownActionUntil_ && *ownActionUntil_ > deps_.clock()) {
      takeKeyFocusAgain();
    } else {
      close();
    }
    return;
  }
  updateState();
  schedulePassThroughRecheck();
  if (isRunning_) scheduleRead(std::vector<std::int32_t>{*pid}, kIdleReadDelay, false);
}

void SwitcherService::handleActiveSpaceChange() {
  if (phase_.kind != PhaseKind::idle) close();
  updateState();
  schedulePassThroughRecheck();
  if (isRunning_) scheduleRead(std::nullopt, kIdleReadDelay, false);
}

void SwitcherService::handleSleep() {
  if (phase_.kind != PhaseKind::idle) close();
}

void SwitcherService::handleScreenLocked() {
  if (phase_.kind != PhaseKind::idle) close();
}

void SwitcherService::handleWindowFocused(std::int32_t pid) {
  if (isRunning_ && phase_.kind == PhaseKind::idle) scheduleRead(std::vector<std::int32_t>{pid}, kIdleReadDelay, false);
}

void SwitcherService::handleAppTerminated(std::optional<std::int32_t> pid) {
  if (!pid || !session_) return;
  session_->removeItems(*pid);
  if (session_->items.empty()) {
    close();
    return;
  }
  setSession(session_->mode, session_->items, session_->selectedIndex);
}

void SwitcherService::takeKeyFocusAgain() {
  panel().takeKeyFocus(model_->geometry.peek().windowFrame);
}

// ---- Opening ------------------------------------------------------------------------------------------

void SwitcherService::hotkeyPressed(SwitcherShortcut shortcut) {
  if (!isRunning_) return;
  const bool isRepeat = heldShortcuts_.contains(shortcut);
  heldShortcuts_.insert(shortcut);
  switch (phase_.kind) {
    case PhaseKind::idle:
      open(shortcut);
      break;
    case PhaseKind::opening:
      ++pendingMoves_;
      break;
    case PhaseKind::open:
      if (!session_) break;
      session_->selectNext(isRepeat);
      setSession(session_->mode, session_->items, session_->selectedIndex);
      break;
  }
}

void SwitcherService::open(SwitcherShortcut shortcut) {
  focusAtOpen_ = deps_.focusedWindow();
  if (auto binding = deps_.hotkeys ? deps_.hotkeys->shortcut(shortcut) : std::nullopt) {
    heldModifiers_ = binding->modifierFlags() & kHeldMask;
    mainKeyCode_ = binding->keyCode();
  } else {
    heldModifiers_ = 0;
    mainKeyCode_.reset();
  }
  pendingMoves_ = 0;
  isReleasedWhileOpening_ = false;
  ++sessionGeneration_;
  display_ = SwitcherGeometry::display(deps_.pointer(), deps_.displayProvider());
  startSessionMonitors();
  takeExplicitTargets();
  platform::Rect focusFrame(0, 0, 1, 1);
  if (display_) {
    const auto& visible = display_->visibleFrame;
    focusFrame = platform::Rect(visible.x() + visible.width() / 2, visible.y() + visible.height() / 2, 1, 1);
  }
  panel().takeKeyFocus(focusFrame);

  const SwitcherMode mode = shortcut == SwitcherShortcut::appWindows ? SwitcherMode::appWindows : SwitcherMode::allWindows;
  const std::optional<std::int32_t> front = deps_.frontmostPID();
  std::vector<SwitcherItem> items =
      buildItems(deps_.source->snapshot(), mode, deps_.recency ? deps_.recency->order() : SwitcherRecencyOrder{}, front);
  isFullReadDone_ = items.empty();
  if (!items.empty()) {
    std::vector<std::int32_t> pids;
    if (front) pids.push_back(*front);
    if (focusAtOpen_ && std::find(pids.begin(), pids.end(), focusAtOpen_->pid) == pids.end()) pids.push_back(focusAtOpen_->pid);
    scheduleRead(pids, 0, true);
    finishOpening(shortcut, std::move(items));
    return;
  }
  scheduleRead(std::nullopt, 0, true);
  phase_ = Phase{PhaseKind::opening, shortcut};
  openingTimeoutTask_.cancel();
  if (deps_.loop) openingTimeoutTask_ = platform::spawn(*deps_.loop, runOpeningTimeout(weak_from_this(), sessionGeneration_));
}

platform::Task<void> SwitcherService::runOpeningTimeout(std::weak_ptr<SwitcherService> weak, std::uint64_t generation) {
  const bool slept = co_await platform::sleep(platform::seconds(kOpeningTimeout));
  if (!slept) co_return;
  auto self = weak.lock();
  if (!self || self->sessionGeneration_ != generation || self->phase_.kind != PhaseKind::opening) co_return;
  Logger::info("[Switcher] no windows read in time; closing");
  self->close();
}

std::vector<SwitcherItem> SwitcherService::buildItems(const SwitcherWindowSnapshot& listing, SwitcherMode mode,
                                                      const SwitcherRecencyOrder& order,
                                                      std::optional<std::int32_t> frontmostPID) {
  std::vector<SwitcherItem> ordered = order.ordered(listing.items);
  if (mode == SwitcherMode::appWindows) {
    std::vector<SwitcherItem> front;
    if (!frontmostPID) return front;
    for (auto& item : ordered) {
      if (item.pid == *frontmostPID) front.push_back(std::move(item));
    }
    return front;
  }
  std::set<std::int32_t> withWindows;
  for (const auto& item : listing.items) withWindows.insert(item.pid);
  std::vector<std::int32_t> entryPIDs;
  std::map<std::int32_t, const SwitcherRunningApp*> apps;
  for (const auto& app : listing.apps) {
    if (!listing.readPIDs.contains(app.pid) || withWindows.contains(app.pid)) continue;
    if (app.bundleIdentifier == std::optional<std::string>("com.apple.finder")) continue;
    if (apps.emplace(app.pid, &app).second) entryPIDs.push_back(app.pid);
  }
  for (std::int32_t pid : order.orderedApps(entryPIDs)) {
    const SwitcherRunningApp& app = *apps.at(pid);
    SwitcherItem entry;
    entry.pid = pid;
    entry.isAppEntry = true;
    entry.window.id = 0;
    entry.window.title = app.name;
    entry.window.isAppHidden = app.isHidden;
    ordered.push_back(std::move(entry));
  }
  return ordered;
}

std::optional<SwitcherItem::ID> SwitcherService::focusedItemID(const std::vector<SwitcherItem>& items,
                                                               const std::optional<SwitcherFocus>& focus,
                                                               std::optional<std::int32_t> frontmostPID) {
  if (!focus) {
    if (!items.empty() && frontmostPID && items.front().pid == *frontmostPID && !items.front().isAppEntry)
      return items.front().id();
    return std::nullopt;
  }
  if (!focus->windowID) return std::nullopt;
  for (const auto& item : items) {
    if (item.pid == focus->pid && item.window.windowID == focus->windowID) return item.id();
  }
  return std::nullopt;
}

void SwitcherService::finishOpening(SwitcherShortcut shortcut, std::vector<SwitcherItem> items) {
  openingTimeoutTask_.cancel();
  openingTimeoutTask_ = {};
  const auto focused = focusedItemID(items, focusAtOpen_, deps_.frontmostPID());
  std::int64_t index = items.size() >= 2 && focused && items.front().id() == *focused ? 1 : 0;
  for (int i = 0; i < pendingMoves_; ++i) {
    index = items.empty() ? 0 : (index + 1) % static_cast<std::int64_t>(items.size());
  }
  pendingMoves_ = 0;
  const SwitcherMode mode = shortcut == SwitcherShortcut::appWindows ? SwitcherMode::appWindows : SwitcherMode::allWindows;
  session_ = SwitcherSession{mode, std::move(items), index};
  model_->clearGestureFeedback();
  phase_ = Phase{PhaseKind::open, shortcut};
  if (isReleasedWhileOpening_) {
    choose();
  } else if (heldModifiers_ == 0 || (deps_.currentModifiers() & heldModifiers_) != 0) {
    present();
  } else {
    choose();
  }
}

void SwitcherService::present() {
  if (!session_) return;
  presentation_ = deps_.capturesContents() ? SwitcherPresentation::windowCards : SwitcherPresentation::iconCells;
  model_->icons.set({});
  model_->appNames.set({});
  loadIconsAndNames(session_->items);
  model_->scrollOffset.set(0.0);
  setSession(session_->mode, session_->items, session_->selectedIndex);
  loadThumbnails();
  revealTask_.cancel();
  if (deps_.loop) revealTask_ = platform::spawn(*deps_.loop, runReveal(weak_from_this(), sessionGeneration_));
}

platform::Task<void> SwitcherService::runReveal(std::weak_ptr<SwitcherService> weak, std::uint64_t generation) {
  const bool slept = co_await platform::sleep(platform::seconds(kRevealDelay));
  if (!slept) co_return;
  auto self = weak.lock();
  if (!self || self->sessionGeneration_ != generation || !self->session_) co_return;
  self->hoverOrigin_ = self->deps_.pointer();
  self->isHoverArmedLatch_ = false;
  self->panel().reveal(self->deps_.reduceMotion());
  if (!self->isFullReadDone_) {
    self->isFullReadDone_ = true;
    self->scheduleRead(std::nullopt, 0, true);
  }
}

// ---- Reading ------------------------------------------------------------------------------------------

void SwitcherService::scheduleRead(std::optional<std::vector<std::int32_t>> pids, double delay, bool immediately) {
  refreshTask_.cancel();
  if (!deps_.loop) return;
  refreshTask_ = platform::spawn(*deps_.loop, runRead(weak_from_this(), std::move(pids), delay, immediately));
}

platform::Task<void> SwitcherService::runRead(std::weak_ptr<SwitcherService> weak, std::optional<std::vector<std::int32_t>> pids,
                                             double delay, bool immediately) {
  if (!immediately) {
    const bool slept = co_await platform::sleep(platform::seconds(delay));
    if (!slept) co_return;
  }
  std::int64_t stamp = 0;
  std::uint64_t generation = 0;
  std::shared_ptr<SwitcherWindowSource> source;
  {
    auto self = weak.lock();
    if (!self || !self->isRunning_) co_return;
    stamp = self->sessionActions_.stamp;
    generation = self->sessionGeneration_;
    source = self->deps_.source;
  }
  SwitcherWindowSnapshot listing = co_await source->refresh(std::move(pids));
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled) co_return;
  auto self = weak.lock();
  if (!self || !self->isRunning_) co_return;
  if (self->deps_.recency) {
    self->deps_.recency->seedFromWindowServer();
    std::set<std::uint32_t> ids;
    for (const auto& item : listing.items) {
      if (item.window.windowID) ids.insert(*item.window.windowID);
    }
    self->deps_.recency->prune(ids);
    std::erase_if(self->lastImages_, [&](const auto& entry) { return !ids.contains(entry.first); });
  }
  self->applyListing(listing, self->sessionGeneration_ == generation ? stamp : 0);
}

void SwitcherService::applyListing(const SwitcherWindowSnapshot& listing, std::int64_t stamp) {
  const SwitcherRecencyOrder order = deps_.recency ? deps_.recency->order() : SwitcherRecencyOrder{};
  switch (phase_.kind) {
    case PhaseKind::idle:
      return;
    case PhaseKind::opening: {
      const SwitcherMode mode =
          phase_.shortcut == SwitcherShortcut::appWindows ? SwitcherMode::appWindows : SwitcherMode::allWindows;
      auto items = buildItems(listing, mode, order, deps_.frontmostPID());
      if (items.empty()) {
        close();
        return;
      }
      finishOpening(phase_.shortcut, std::move(items));
      return;
    }
    case PhaseKind::open: {
      if (!session_) return;
      auto items = sessionActions_.apply(buildItems(listing, session_->mode, order, deps_.frontmostPID()), stamp);
      session_->replaceItems(std::move(items));
      loadIconsAndNames(session_->items);
      if (session_->items.empty()) {
        close();
        return;
      }
      setSession(session_->mode, session_->items, session_->selectedIndex);
      loadThumbnails();
      return;
    }
  }
}

// ---- Presenting ---------------------------------------------------------------------------------------

void SwitcherService::setSession(SwitcherMode mode, std::vector<SwitcherItem> items, std::int64_t selectedIndex) {
  session_ = SwitcherSession{mode, std::move(items), selectedIndex};
  model_->session.set(session_);
  if (!display_) return;
  SwitcherGeometry geometry(static_cast<int>(session_->items.size()), presentation_, display_->visibleFrame);
  if (geometry == model_->geometry.peek()) return;
  model_->geometry.set(geometry);
  if (panel().isRevealed()) panel().updateFrame();
}

void SwitcherService::loadIconsAndNames(const std::vector<SwitcherItem>& items) {
  auto icons = model_->icons.peek();
  auto names = model_->appNames.peek();
  for (const auto& item : items) {
    if (icons.contains(item.pid)) continue;
    if (auto icon = deps_.appIcon(item.pid)) icons[item.pid] = *icon;
    if (auto name = deps_.appName(item.pid)) names[item.pid] = *name;
  }
  model_->icons.set(std::move(icons));
  model_->appNames.set(std::move(names));
}

void SwitcherService::loadThumbnails() {
  if (!session_) return;
  if (presentation_ != SwitcherPresentation::windowCards || !deps_.capturesContents()) {
    model_->images.set({});
    model_->places.set({});
    return;
  }
  std::vector<std::uint32_t> placeIDs;
  for (const auto& item : session_->items) {
    if (!item.window.isMinimized && !item.window.isAppHidden && item.window.windowID && *item.window.windowID != 0)
      placeIDs.push_back(*item.window.windowID);
  }
  model_->places.set(placeIDs.empty() ? std::map<std::uint32_t, DockCardWindowPlace>{} : deps_.cardPlaces(placeIDs));
  const double scale = std::clamp(display_ ? display_->backingScale : 2.0, 1.0, 2.0);
  std::map<std::uint32_t, DockPreviewImage> images;
  for (const auto& item : session_->items) {
    if (!item.window.windowID) continue;
    if (auto it = lastImages_.find(*item.window.windowID); it != lastImages_.end()) images[it->first] = it->second;
  }
  model_->images.set(images);
  if (!deps_.thumbnails) return;
  const platform::Size slot = model_->geometry.peek().grid.thumbnailSlot;
  std::map<std::int32_t, std::vector<DockWindowThumbnailProvider::Request>> requests;
  std::vector<std::int32_t> order;
  for (const auto& item : session_->items) {
    if (item.window.isMinimized || !item.window.windowID || *item.window.windowID == 0) continue;
    platform::Size size = slot;
    if (item.window.size.width > 0 && item.window.size.height > 0) size = DockPreviewCard::fittedSize(item.window.size, slot);
    const platform::Size pixels{std::round(size.width * scale), std::round(size.height * scale)};
    if (!requests.contains(item.pid)) order.push_back(item.pid);
    requests[item.pid].push_back({*item.window.windowID, pixels});
  }
  std::weak_ptr<SwitcherService> weak = weak_from_this();
  const std::uint64_t generation = sessionGeneration_;
  for (std::int32_t pid : order) {
    auto task = deps_.thumbnails->load(requests[pid], pid, nullptr,
                                       [weak, generation, slot](std::uint32_t windowID, const platform::CapturedImage& image) {
                                         auto self = weak.lock();
                                         if (!self || self->sessionGeneration_ != generation || !self->session_) return;
                                         DockPreviewImage picture{image, slot, {}};
                                         for (const auto& item : self->session_->items) {
                                           if (item.window.windowID == windowID && item.window.size.width > 0)
                                             picture.size = DockPreviewCard::fittedSize(item.window.size, slot);
                                         }
                                         self->lastImages_[windowID] = picture;
                                         auto images = self->model_->images.peek();
                                         images[windowID] = picture;
                                         self->model_->images.set(std::move(images));
                                       });
    if (task) thumbnailTasks_.push_back(*task);
  }
}

// ---- Closing ------------------------------------------------------------------------------------------

void SwitcherService::close() {
  ++sessionGeneration_;
  phase_ = Phase{};
  session_.reset();
  pendingMoves_ = 0;
  isReleasePending_ = false;
  pendingActions_ = 0;
  sessionActions_ = {};
  focusAtOpen_.reset();
  ownActionUntil_.reset();
  gestureEndTimeoutTask_.cancel();
  gestureEndTimeoutTask_ = {};
  heldShortcuts_.clear();
  hoverOrigin_.reset();
  isHoverArmedLatch_ = false;
  display_.reset();
  revealTask_.cancel();
  revealTask_ = {};
  openingTimeoutTask_.cancel();
  openingTimeoutTask_ = {};
  for (auto& task : thumbnailTasks_) task.cancel();
  thumbnailTasks_.clear();
  endCardGestureForClose();
  stopSessionMonitors();
  panel().hide(deps_.reduceMotion());
  releaseExplicitTargets();
}

void SwitcherService::endCardGestureForClose() {
  if (!cardGesture_) return;
  CardGesture gesture = std::move(*cardGesture_);
  cardGesture_.reset();
  if (auto* machine = deps_.gestureStateMachine()) {
    if (auto tracked = machine->resetSession()) {
      if (auto provider = machine->explicitTargetProvider.lock()) provider->explicitGestureSessionDidEnd(*tracked);
    }
  }
  if (deps_.gestureFeedback) deps_.gestureFeedback->dismiss(gesture.feedbackSession);
}

void SwitcherService::takeExplicitTargets() {
  if (holdsExplicitTargets_) return;
  holdsExplicitTargets_ = true;
  if (auto* lender = deps_.lender()) lender->lendExplicitTargets();
  if (auto* machine = deps_.gestureStateMachine()) machine->explicitTargetProvider = weak_from_this();
}

void SwitcherService::releaseExplicitTargets() {
  if (!holdsExplicitTargets_) return;
  holdsExplicitTargets_ = false;
  if (auto* machine = deps_.gestureStateMachine()) {
    if (machine->explicitTargetProvider.lock().get() == this) machine->explicitTargetProvider.reset();
  }
  if (auto* lender = deps_.lender()) lender->reclaimExplicitTargets();
}

// ---- Input --------------------------------------------------------------------------------------------

void SwitcherService::handleKeyDown(std::uint16_t keyCode, std::uint64_t modifiers, bool isRepeat) {
  if (phase_.kind != PhaseKind::open || !session_) {
    if (keyCode == key::escape && phase_.kind != PhaseKind::idle) close();
    return;
  }
  const bool held = (modifiers & kShortcutMask) == heldModifiers_ && !isRepeat;
  auto moved = [&] { setSession(session_->mode, session_->items, session_->selectedIndex); };
  if (keyCode == key::tab || (mainKeyCode_ && keyCode == *mainKeyCode_)) {
    if (modifiers & platform::HotKeyShortcut::shiftFlag) {
      session_->selectPrevious(isRepeat);
    } else {
      session_->selectNext(isRepeat);
    }
    moved();
    return;
  }
  switch (keyCode) {
    case key::left:
      session_->selectPrevious(isRepeat);
      moved();
      return;
    case key::right:
      session_->selectNext(isRepeat);
      moved();
      return;
    case key::down:
    case key::up:
      session_->moveSelection(keyCode == key::down ? 1 : -1, model_->geometry.peek().cells.columns);
      moved();
      return;
    case key::returnKey:
    case key::enter:
      choose();
      return;
    case key::escape:
    case key::period:
      cancel();
      return;
    case key::h:
      if (held) hideSelectedApp();
      return;
    case key::q:
      if (held) quitSelectedApp();
      return;
    case key::w:
      if (held) closeSelectedWindow();
      return;
    case key::m:
      if (held) minimizeSelectedWindow();
      return;
    default:
      return;
  }
}

void SwitcherService::modifiersChanged(std::uint64_t flags) {
  if (heldModifiers_ == 0 || (flags & heldModifiers_) != 0) return;
  switch (phase_.kind) {
    case PhaseKind::opening:
      isReleasedWhileOpening_ = true;
      return;
    case PhaseKind::open:
      if (cardGesture_) {
        isReleasePending_ = true;
        if (!gestureEndTimeoutTask_.valid() || gestureEndTimeoutTask_.done()) startGestureEndTimeout();
      } else if (pendingActions_ > 0) {
        isReleasePending_ = true;
      } else {
        choose();
      }
      return;
    case PhaseKind::idle:
      return;
  }
}

void SwitcherService::finishPendingRelease() {
  if (cardGesture_ || pendingActions_ > 0) return;
  gestureEndTimeoutTask_.cancel();
  gestureEndTimeoutTask_ = {};
  if (isReleasePending_) {
    isReleasePending_ = false;
    if (phase_.kind == PhaseKind::open) choose();
  }
}

void SwitcherService::startSessionMonitors() {
  if (!deps_.rendersWindows || !sessionMonitors_.empty()) return;
  std::weak_ptr<SwitcherService> weak = weak_from_this();
  if (platform::Platform::installed() && platform::Platform::current().events) {
    auto& events = *platform::Platform::current().events;
    auto flags = [weak](const platform::Event& event) {
      if (auto self = weak.lock()) self->modifiersChanged(event.flags);
    };
    sessionMonitors_.push_back(events.addGlobalMonitor(kFlagsChangedMask, flags));
    sessionMonitors_.push_back(events.addLocalMonitor(kFlagsChangedMask, flags));
    sessionMonitors_.push_back(events.addGlobalMonitor(kMouseDownMask, [weak](const platform::Event&) {
      auto self = weak.lock();
      if (self && self->phase_.kind != PhaseKind::idle) self->close();
    }));
  }
  if (deps_.loop) {
    modifierTimer_ = deps_.loop->every(platform::seconds(kModifierPoll), [weak] {
      auto self = weak.lock();
      if (self && self->phase_.kind != PhaseKind::idle) self->modifiersChanged(self->deps_.currentModifiers());
    });
  }
}

void SwitcherService::stopSessionMonitors() {
  sessionMonitors_.clear();
  modifierTimer_.cancel();
  modifierTimer_ = {};
}

void SwitcherService::hoverItem(const SwitcherItem::ID& id) {
  if (!session_ || cardGesture_) return;
  if (!isHoverArmedLatch_) {
    if (!hoverOrigin_) return;
    const platform::Point p = deps_.pointer();
    if (std::hypot(p.x - hoverOrigin_->x, p.y - hoverOrigin_->y) < kHoverArmDistance) return;
    isHoverArmedLatch_ = true;
  }
  const auto index = indexOf(session_->items, id);
  const std::int64_t target = index ? static_cast<std::int64_t>(*index) : session_->selectedIndex;
  const SwitcherItem* selected = session_->selectedItem();
  const SwitcherItem& candidate = session_->items[static_cast<std::size_t>(clampedIndex(target, session_->items.size()))];
  if (selected && selected->pid == candidate.pid && selected->window.id == candidate.window.id) return;
  setSession(session_->mode, session_->items, target);
}

void SwitcherService::chooseItem(const SwitcherItem::ID& id) {
  if (!session_) return;
  if (auto index = indexOf(session_->items, id)) session_->selectedIndex = static_cast<std::int64_t>(*index);
  choose();
}

void SwitcherService::panelDidResignKey() {
  if (phase_.kind == PhaseKind::idle) return;
  if (ownActionUntil_ && *ownActionUntil_ > deps_.clock()) {
    takeKeyFocusAgain();
    return;
  }
  Logger::info("[Switcher] panel lost key focus; closing");
  close();
}

void SwitcherService::choose() {
  if (!session_ || !session_->selectedItem()) {
    if (phase_.kind != PhaseKind::idle) close();
    return;
  }
  if (deps_.source->isAlive(*session_->selectedItem())) {
    SwitcherItem item = *session_->selectedItem();
    close();
    switchTo(item);
    return;
  }
  std::vector<SwitcherItem> items = session_->items;
  std::int64_t index = session_->selectedIndex;
  while (!items.empty()) {
    items.erase(items.begin() + index);
    index = clampedIndex(index, items.size());
    if (items.empty() || deps_.source->isAlive(items[static_cast<std::size_t>(index)])) break;
  }
  if (items.empty()) {
    close();
    return;
  }
  const bool stillHeld = heldModifiers_ == 0 || (deps_.currentModifiers() & heldModifiers_) != 0;
  if (panel().isRevealed() && stillHeld) {
    setSession(session_->mode, std::move(items), index);
    return;
  }
  SwitcherItem replacement = items[static_cast<std::size_t>(index)];
  close();
  switchTo(replacement);
}

void SwitcherService::cancel() {
  if (cardGesture_) {
    if (deps_.gestureSessions) deps_.gestureSessions->cancelActiveSession();
    if (cardGesture_) {
      CardGesture gesture = std::move(*cardGesture_);
      cardGesture_.reset();
      if (deps_.gestureFeedback) deps_.gestureFeedback->dismiss(gesture.feedbackSession);
    }
    finishPendingRelease();
    return;
  }
  if (phase_.kind != PhaseKind::idle) close();
}

// ---- Switching and item actions -----------------------------------------------------------------------

void SwitcherService::switchTo(const SwitcherItem& item) {
  if (item.isAppEntry) {
    deps_.activateApp(item.pid);
    return;
  }
  if (deps_.loop) actionTask_ = platform::spawn(*deps_.loop, runSwitch(weak_from_this(), item));
}

platform::Task<void> SwitcherService::runSwitch(std::weak_ptr<SwitcherService> weak, SwitcherItem item) {
  std::shared_ptr<SwitcherWindowSource> source;
  {
    auto self = weak.lock();
    if (!self) co_return;
    source = self->deps_.source;
  }
  // Named, not written inside the co_await: g++ 12 destroys such a temporary twice, and each time releases
  // the service's weak count, which frees its control block early.
  SwitcherWindowSource::ShouldExecute stillRunning = [weak] {
    auto self = weak.lock();
    return self && self->isStillRunning();
  };
  WindowWriteResult result = co_await source->perform(DockPreviewCardAction::select, item, std::move(stillRunning));
  if (result != WindowWriteResult::success) {
    Logger::info([&] {
      return "[Switcher] switch to pid=" + std::to_string(item.pid) + " window=" + std::to_string(item.window.id) + " ended " +
             std::string(result.name());
    });
  }
}

void SwitcherService::closeSelectedWindow() {
  if (!session_ || !session_->selectedItem()) return;
  const SwitcherItem item = *session_->selectedItem();
  if (item.isAppEntry) return;
  ++pendingActions_;
  if (deps_.loop) actionTask_ = platform::spawn(*deps_.loop, runWindowAction(weak_from_this(), item, DockPreviewCardAction::close, sessionGeneration_));
}

void SwitcherService::minimizeSelectedWindow() {
  if (!session_ || !session_->selectedItem()) return;
  const SwitcherItem item = *session_->selectedItem();
  if (item.isAppEntry || item.window.isMinimized) return;
  ownActionUntil_ = deps_.clock() + kOwnActionGrace;
  ++pendingActions_;
  if (deps_.loop) actionTask_ = platform::spawn(*deps_.loop, runWindowAction(weak_from_this(), item, DockPreviewCardAction::minimize, sessionGeneration_));
}

platform::Task<void> SwitcherService::runWindowAction(std::weak_ptr<SwitcherService> weak, SwitcherItem item,
                                                    DockPreviewCardAction action, std::uint64_t generation) {
  std::shared_ptr<SwitcherWindowSource> source;
  {
    auto self = weak.lock();
    if (!self) co_return;
    source = self->deps_.source;
  }
  SwitcherWindowSource::ShouldExecute stillRunning = [weak] {
    auto self = weak.lock();
    return self && self->isStillRunning();
  };
  WindowWriteResult result = co_await source->perform(action, item, std::move(stillRunning));
  if (auto self = weak.lock()) self->finishWindowAction(action, item, generation, result);
}

void SwitcherService::finishWindowAction(DockPreviewCardAction action, const SwitcherItem& item,
                                         std::uint64_t generation, WindowWriteResult result) {
  if (result == WindowWriteResult::success && sessionGeneration_ == generation) {
    if (action == DockPreviewCardAction::close) {
      recordClosed(item.id());
    } else if (session_) {
      sessionActions_.minimized[item.id()] = ++sessionActions_.stamp;
      SwitcherItem minimized = item;
      minimized.window.isMinimized = true;
      session_->updateItem(minimized);
      setSession(session_->mode, session_->items, session_->selectedIndex);
    }
  }
  if (sessionGeneration_ != generation) return;
  pendingActions_ = std::max<std::int64_t>(0, pendingActions_ - 1);
  finishPendingRelease();
}

void SwitcherService::hideSelectedApp() {
  if (!session_ || !session_->selectedItem()) return;
  const std::int32_t pid = session_->selectedItem()->pid;
  ownActionUntil_ = deps_.clock() + kOwnActionGrace;
  deps_.hideApp(pid);
  if (deps_.loop) actionTask_ = platform::spawn(*deps_.loop, runHideCheck(weak_from_this(), pid, sessionGeneration_));
}

platform::Task<void> SwitcherService::runHideCheck(std::weak_ptr<SwitcherService> weak, std::int32_t pid, std::uint64_t generation) {
  for (int waits = 0;; ++waits) {
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled) co_return;
    {
      auto self = weak.lock();
      if (!self || self->sessionGeneration_ != generation || !self->session_) co_return;
      if (self->deps_.isAppHidden(pid)) {
        auto& actions = self->sessionActions_;
        actions.hiddenApps[pid] = ++actions.stamp;
        auto items = self->session_->items;
        for (auto& item : items) {
          if (item.pid == pid) item.window.isAppHidden = true;
        }
        self->setSession(self->session_->mode, std::move(items), self->session_->selectedIndex);
        co_return;
      }
    }
    if (waits >= kHideCheckWaits) co_return;
    const bool slept = co_await platform::sleep(platform::seconds(kHideCheckInterval));
    if (!slept) co_return;
  }
}

void SwitcherService::quitSelectedApp() {
  if (!session_ || !session_->selectedItem()) return;
  ownActionUntil_ = deps_.clock() + kOwnActionGrace;
  deps_.quitApp(session_->selectedItem()->pid);
}

void SwitcherService::recordClosed(const SwitcherItem::ID& id) {
  if (!session_) return;
  ++sessionActions_.stamp;
  sessionActions_.closed.insert(id);
  session_->removeItem(id);
  if (!session_->items.empty()) {
    setSession(session_->mode, session_->items, session_->selectedIndex);
  } else if (phase_.kind != PhaseKind::idle) {
    close();
  }
}

}  // namespace quillmere
