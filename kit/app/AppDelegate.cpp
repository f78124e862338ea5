#include "kit/app/AppDelegate.h"

#include "kit/workspaces-ui/WorkspaceOnScreenEditor.h"

#include <iostream>
#include <utility>

#include "core/appearance/AppearanceSettings.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/ui/HelpDemoPlayer.h"
#include "core/services/AXAccess.h"
#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/HapticFeedback.h"
#include "core/services/LaunchSignposts.h"
#include "core/services/Logger.h"
#include "core/services/LoginItemService.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/actions/ShortcutInputs.h"
#include "kit/actions/ShortcutManager.h"
#include "kit/actions/ShortcutRecordingCoordinator.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/app/LaunchPromptSequence.h"
#include "kit/dock/DockPreviewService.h"
#include "kit/switcher/SwitcherService.h"
#include "kit/execution/ActionExecutor.h"
#include "kit/app/LibraryGraph.h"
#include "kit/app/LibraryOpenAlert.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceEngineHooks.h"
#include "kit/workspaces/WorkspaceTriggerSystem.h"
#include "kit/workspaces/WorkspaceURLCommand.h"
#include "kit/workspaces/WorkspaceApplyFeedback.h"
#include "kit/workspaces/WorkspaceApplyProgressPanel.h"
#include "kit/settings/SettingsPane.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/app/StaleTemporaryFiles.h"
#include "kit/dock/DockGestureService.h"
#include "kit/dock/DockLockController.h"
#include "kit/app/MenuBarExtensions.h"
#include "kit/app/SettingsWindowController.h"
#include "kit/execution/AXWindowChangeObserver.h"
#include "kit/gestures/WindowDragWatcher.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastFeedback.h"
#include "kit/palette/PaletteCoordinator.h"
#include "kit/permissions/OnboardingWindow.h"
#include "kit/permissions/PermissionCoordinator.h"
#include "kit/permissions/PermissionOnboardingWindow.h"
#include "kit/ui/AppIconAssetName.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"

namespace quillmere {

AppDelegate::Environment AppDelegate::Environment::live(platform::ApplicationHost& host) {
  Environment e;
  e.host = &host;
  e.loop = platform::Platform::current().mainLoop;
  e.bundleIdentifier = [] {
    auto* app = platform::Platform::current().ownApplication;
    return app ? app->bundle().identifier() : std::string();
  };
  e.processIdentifier = [] {
    auto* app = platform::Platform::current().ownApplication;
    return app ? app->processIdentifier() : pid_t(0);
  };
  e.launchOrder = []() -> std::optional<std::pair<platform::WallTime, pid_t>> {
    auto* app = platform::Platform::current().ownApplication;
    auto date = app ? app->launchDate() : std::nullopt;
    if (!date) return std::nullopt;
    return std::pair(*date, app->systemProcessIdentifier());
  };
  e.quit = [] {
    if (auto* app = platform::Platform::current().ownApplication) app->terminate();
  };
  e.runningApplications = [](const std::string& bundleIdentifier) {
    auto* workspace = platform::Platform::current().workspace;
    return workspace ? workspace->runningApplications(bundleIdentifier) : std::vector<platform::RunningApplicationRef>{};
  };
  e.setAccessoryPolicy = [] {
    if (auto* app = platform::Platform::current().ownApplication)
      app->setActivationPolicy(platform::ActivationPolicy::accessory);
  };
  e.printLine = [](std::string line) { std::cout << line << '\n' << std::flush; };
  e.presentLibraryOpenAlert = [](LibraryOpenIssue issue) { return LibraryOpenAlert::present(std::move(issue)); };
  e.probeExecutable = [] { return ScreenRecordingHelperProcess::current().executableURL; };
  e.runProbe = [](ScreenRecordingHelperProcess helper) { return helper.check(); };
  e.isScreenCaptureGranted = [] { return ScreenRecordingPermission::isGranted(); };
  e.refreshLoginItems = [] { return LoginItemService::shared()->refreshStatus(); };
  e.isPermissionOnboardingVisible = [] {
    return PermissionOnboardingWindow::hasShared() && PermissionOnboardingWindow::shared().isPresenting();
  };
  e.isPermissionOnboardingSetAside = [] {
    return PermissionOnboardingWindow::hasShared() && PermissionOnboardingWindow::shared().isSetAsideForGuide();
  };
  return e;
}

AppDelegate::AppDelegate(AppDependencyContainer dependencies, Environment environment,
                         std::unique_ptr<LoginLaunchDetecting> loginLaunchDetector)
    : dependencies_(std::move(dependencies)),
      env_(std::move(environment)),
      loginLaunchDetector_(std::move(loginLaunchDetector)),
      paletteCoordinator_(PaletteCoordinator::make()) {
  if (env_.loop) {
    WorkspaceURLInbox::Handler handler = env_.handleLink;
    if (!handler) handler = [](std::string url) { return WorkspaceURLCommand::handle(std::move(url)); };
    urlInbox_ = std::make_unique<WorkspaceURLInbox>(std::move(handler), *env_.loop);
  }
}

AppDelegate::~AppDelegate() {
  *self_ = nullptr;
  if (launched_) ActionExecutor::Analytics::installConfigurationReference({});
  deferredLaunchTask_.cancel();
  analyticsPermissionTask_.cancel();
}

std::optional<std::string> AppDelegate::urlSchemeOf(std::string_view text) {
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Only the scheme is read here: blanks and control characters after it go with the link to the inbox,
  // whose grammar refuses it with its escaped log line and failed toast.
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return std::nullopt;
  std::string scheme;
  for (char c : text.substr(0, colon)) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    scheme += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  return scheme;
}

void AppDelegate::applicationWillFinishLaunching() {
  if (!env_.host) return;
  std::weak_ptr<AppDelegate*> weak = self_;
  env_.host->setGetURLHandler([weak](const platform::GetURLEvent& event) {
    if (auto self = weak.lock(); self && *self) (*self)->handleGetURLEvent(event);
  });
}

void AppDelegate::handleGetURLEvent(const platform::GetURLEvent& event) {
  std::optional<std::string> scheme;
  if (event.directObject) scheme = urlSchemeOf(*event.directObject);
  if (!scheme || *scheme != urlScheme) {
    Logger::info([&] { return "[AppDelegate] Ignoring URL event " + event.description(); });
    return;
  }
  Logger::info([&] { return "[AppDelegate] Received link " + platform::escapedForLog(*event.directObject); });
  // Held until the launch sequence has finished, then handled in arrival order.
  if (urlInbox_) urlInbox_->enqueue(*event.directObject);
}

void AppDelegate::closeOtherInstances() {
  std::string bundleIdentifier = env_.bundleIdentifier ? env_.bundleIdentifier() : std::string();
  if (bundleIdentifier.empty() || !env_.runningApplications) return;
  pid_t own = env_.processIdentifier ? env_.processIdentifier() : 0;
  const auto mine = env_.launchOrder ? env_.launchOrder() : std::nullopt;
  std::vector<platform::RunningApplicationRef> older;
  for (auto& app : env_.runningApplications(bundleIdentifier)) {
    if (!app || app->processIdentifier() == own || app->isTerminated()) continue;
    // Every copy registers before it looks, so of two copies started together the one that looks last
    // sees the other; both read the same (start time, pid) order, so whichever looks, the older goes.
    if (auto date = app->launchDate(); mine && date && std::pair(*date, app->processIdentifier()) > *mine) {
      Logger::info([&] { return "[AppDelegate] A newer instance runs, pid=" + std::to_string(app->processIdentifier()) + "; quitting"; });
      older.clear();
      if (env_.quit) env_.quit();
      return;
    }
    older.push_back(app);
  }
  for (auto& app : older) {
    Logger::info([&] { return "[AppDelegate] Closing duplicate instance pid=" + std::to_string(app->processIdentifier()); });
    app->terminate();
    closedDuplicates_.push_back(app);
  }
}

std::size_t AppDelegate::duplicatesStillRunning() const {
  std::size_t n = 0;
  for (const auto& app : closedDuplicates_)
    if (!app->isTerminated()) ++n;
  return n;
}

void AppDelegate::applicationDidFinishLaunching() {
  auto signposter = LaunchSignposts::signposter();
  if (signposter) signposter->beginInterval("applicationDidFinishLaunching", platform::SignpostID::exclusive());

  launchedAtLogin_ = loginLaunchDetector_ && loginLaunchDetector_->isLaunchedAtLogin();
  closeOtherInstances();
  if (env_.printLine) env_.printLine("[Quillmere] applicationDidFinishLaunching");
  AXTimeoutPolicy::applySystemWideTimeout();
  // Moves of the windows the program looked at empty its cached window list.
  AXWindowChangeObserver::installShared();
  if (env_.setAccessoryPolicy) env_.setAccessoryPolicy();
  setApplicationIcon();
  AppPreferences::registerDefaults();
  Appearance::apply(Appearance::current(), [](std::optional<std::string_view>) {
    // The simulated application draws in one appearance; the store is what the views read.
  });

  LaunchSignposts::measure("Library bootstrap", [&] { bootstrapLibrary(); });
  installWorkspaceSettings();

  registerForPushIfEntitled();
  if (auto* recorder = analytics()) recorder->recordAppStarted(launchedAtLogin_);
  installAnalyticsObservers();
  // The executor names a cycle member's configuration through product analytics, which sits above it.
  if (auto* recorder = analytics()) {
    launched_ = true;
    ActionExecutor::Analytics::installConfigurationReference(
        [recorder](const std::string& id) { return recorder->configurationReference(id); });
  }

  HapticFeedback::setPerformer(std::make_shared<SystemHapticFeedbackPerformer>([](HapticPlace place) {
    auto snapshot = LibraryRuntimeSnapshot::current();
    return snapshot && snapshot->behavior.isHapticsEnabled(place);
  }));
  // The help badges play their demos from here on, before the settings window can show.
  if (dependencies_.helpDemoPlayer) HelpDemoPlayer::install(dependencies_.helpDemoPlayer);
  // A missing or outdated window-control script is told in a toast, not only in the log.
  RuntimeToastFeedback::install();
  // Workspace actions restore through the engine from here on.
  if (dependencies_.workspaceEngine) WorkspaceEngineHooks::install(dependencies_.workspaceEngine());
  // Every runtime toast lets the workspace apply feedback make room first; the feedback reads the
  // settings window to tell when a result belongs to the open Workspaces pane.
  if (auto feedback = dependencies_.workspaceFeedback) {
    RuntimeToastPresenter::shared().progressPanel = [feedback]() -> RuntimeToastPresenter::ProgressCapsule* {
      return &feedback();
    };
  }
  WorkspaceApplyFeedbackPolicy::installContextReader([] {
    WorkspaceApplyFeedbackPolicy::Context context;
    const platform::ui::Window* window = SettingsWindowController::shared().window();
    context.isSettingsOpen = window && window->isVisible();
    context.isWorkspacesPaneSelected =
        SettingsPane::resolve(AppPreferences::selectedSettingsPrimaryTab(), SettingsPane::visiblePanes()) ==
        SettingsPane::builtIn(SettingsPrimaryTab::workspaces);
    return context;
  });
  // A toast's open target shows the settings window through the one controller.
  OverlayHooks::shared().showSettingsWindow = [] { SettingsWindowController::shared().show(); };
  // The permission windows centre themselves on the settings window while it is on screen.
  OnboardingWindow::setSettingsWindowFrameProvider([]() -> std::optional<platform::Rect> {
    const platform::ui::Window* window = SettingsWindowController::shared().window();
    if (!window || !window->isVisible()) return std::nullopt;
    return window->frame();
  });

  // An issue opening the library is told after launch; every other service starts as usual.
  if (dependencies_.makeLibrary) {
    const auto& issue = dependencies_.makeLibrary().library().openIssue();
    if (issue && env_.presentLibraryOpenAlert && env_.loop)
      alertTask_ = platform::spawn(*env_.loop, env_.presentLibraryOpenAlert(*issue));
  }

  if (env_.startsLoginItems) LoginItemService::shared()->start();
  LaunchSignposts::measure("Permissions", [&] { startPermissions(); });
  startLaunchPrompts();

  if (auto* center = platform::Platform::installed() ? platform::Platform::current().notifications : nullptr) {
    std::weak_ptr<AppDelegate*> weak = self_;
    settingsShowObserver_ = center->addObserver(settingsDidShow, [weak](const platform::Notification&) {
      if (auto self = weak.lock(); self && *self) (*self)->settingsWindowVisibilityChanged(true);
    });
    settingsHideObserver_ = center->addObserver(settingsDidHide, [weak](const platform::Notification&) {
      if (auto self = weak.lock(); self && *self) (*self)->settingsWindowVisibilityChanged(false);
    });
  }

  // Title-bar drags reach the palette from here on.
  if (dependencies_.windowDragManager) dependencies_.windowDragManager->setDelegate(paletteCoordinator_);

  LaunchSignposts::measure("Triggers", [&] { startTriggers(); });
  scheduleDeferredLaunch();
  // Links that arrived during launch are handled from now on.
  if (urlInbox_) urlInbox_->markReady();

  if (signposter) signposter->endInterval("applicationDidFinishLaunching", platform::SignpostID::exclusive());
}

void AppDelegate::bootstrapLibrary() {
  if (!dependencies_.makeLibrary) return;
  dependencies_.makeLibrary().bootstrap();
}

void AppDelegate::startPermissions() {
  // Its first reading is what the shortcut and gesture managers start from; a change of the switch or a
  // permission later is announced to them.
  ExecutionAvailabilityController::shared().start();
  // The coordinator shows the onboarding window while the setup is incomplete, and polls.
  if (dependencies_.permissionCoordinator) dependencies_.permissionCoordinator().start();
}

void AppDelegate::startTriggers() {
  // The manager subscribes to the recording source once, when it starts.
  if (dependencies_.shortcutRecording) ShortcutRecordingSource::install(&dependencies_.shortcutRecording());
  if (dependencies_.shortcutManager) dependencies_.shortcutManager->start();
  MenuBarExtensions::installStatusMenuObserver();
}

void AppDelegate::setApplicationIcon() {
  auto* app = platform::Platform::installed() ? platform::Platform::current().ownApplication : nullptr;
  auto* bundle = platform::Platform::installed() ? platform::Platform::current().bundle : nullptr;
  if (!app) return;
  const std::string name = appIconAssetName(WindowControlBackend::current() == WindowControlBackend::accessibility);
  // Without that image the application keeps the icon it has.
  if (bundle && bundle->resourcePath(name, "png", "images")) app->setApplicationIconImageName(name);
}

void AppDelegate::registerForPushIfEntitled() {
  auto* app = platform::Platform::installed() ? platform::Platform::current().ownApplication : nullptr;
  if (app && app->entitlementValue(pushEntitlement)) app->registerForRemoteNotifications();
}

void AppDelegate::startLaunchPrompts() {
  auto* center = platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
  if (!center) return;
  auto isVisible = env_.isPermissionOnboardingVisible ? env_.isPermissionOnboardingVisible : std::function<bool()>([] { return false; });
  auto isSetAside = env_.isPermissionOnboardingSetAside ? env_.isPermissionOnboardingSetAside : std::function<bool()>([] { return false; });
  LaunchPromptSequence& prompts = env_.launchPrompts ? *env_.launchPrompts : LaunchPromptSequence::shared();
  prompts.start({PermissionOnboardingWait::make(*center, std::move(isVisible), std::move(isSetAside))});
}

void AppDelegate::scheduleDeferredLaunch() {
  if (!env_.host) return;
  std::weak_ptr<AppDelegate*> weak = self_;
  deferredLaunchTask_ = env_.host->defer([weak] {
    if (auto self = weak.lock(); self && *self) (*self)->runDeferredLaunch();
  });
}

void AppDelegate::runDeferredLaunch() {
  if (terminated_ || deferredLaunchRan_) return;
  // An older copy asked to quit may still hold the switcher keys: give it a bounded time to end first.
  if (duplicatesStillRunning() > 0 && env_.loop) {
    if (!duplicateWaitStarted_) {
      duplicateWaitStarted_ = true;
      duplicatePollsLeft_ = static_cast<int>(duplicateExitTimeout / duplicateExitPoll);
    }
    if (duplicatePollsLeft_ > 0) {
      --duplicatePollsLeft_;
      std::weak_ptr<AppDelegate*> weak = self_;
      duplicateWait_ = env_.loop->after(duplicateExitPoll, [weak] {
        if (auto self = weak.lock(); self && *self) (*self)->runDeferredLaunch();
      });
      return;
    }
    Logger::warning([&] {
      return "[AppDelegate] " + std::to_string(duplicatesStillRunning()) +
             " duplicate instance(s) still running; starting anyway";
    });
  }
  deferredLaunchRan_ = true;
  // After older copies have ended, so that only the leftovers of processes that are gone are swept.
  StaleTemporaryFiles::removeAll();
  LaunchSignposts::measure("Deferred triggers", [&] { startDeferredTriggers(); });
  if (dependencies_.prepareDrawing) LaunchSignposts::measure("Drawing", [&] { dependencies_.prepareDrawing(); });
  if (WindowControlBackend::isSystemEvents()) {
    SystemEventsWindowBridge::warmUp();
    SystemEventsWindowBridge::observeApplicationActivations();
  }
  Logger::info([&] { return std::string("[AppDelegate] Launched at login: ") + (launchedAtLogin_ ? "true" : "false"); });
  if (dependencies_.workspaceTriggers || hooks_.workspaceTriggers)
    LaunchSignposts::measure("Workspace triggers", [&] {
      if (dependencies_.workspaceTriggers) dependencies_.workspaceTriggers().start(launchedAtLogin_);
      if (hooks_.workspaceTriggers) hooks_.workspaceTriggers(launchedAtLogin_);
    });
}

namespace {

// A free coroutine, so that it outlives no capture: the panel pinned for an icon gesture, or none.
platform::Task<std::optional<DockGestureBubbleAnchor>> previewAnchorFor(std::weak_ptr<DockPreviewService> previews,
                                                                        DockAppTarget target) {
  auto service = previews.lock();
  if (!service) co_return std::nullopt;
  auto anchor = co_await service->prepareIconGesture(std::move(target));
  co_return anchor;
}

// The Dock gestures and the Dock previews hand over to each other: the shown panel's region is the
// gesture service's explicit target region, and an icon gesture pins the panel until it ends.
void joinDockServices(const std::function<DockGestureService&()>& dockGestures,
                      const std::shared_ptr<DockPreviewService>& dockPreviews) {
  std::weak_ptr<DockPreviewService> previews = dockPreviews;
  dockPreviews->explicitTargetRegionDidChange = [dockGestures](std::optional<platform::Rect> region) {
    dockGestures().setExplicitTargetRegion(region);
  };
  DockGestureService& gestures = dockGestures();
  gestures.previewAnchor = [previews](DockAppTarget target) { return previewAnchorFor(previews, std::move(target)); };
  gestures.previewGestureEnded = [previews](bool applied, std::optional<ActionID> action) {
    if (auto service = previews.lock()) service->iconGestureDidEnd(applied, std::move(action));
  };
}

}  // namespace

void AppDelegate::startDeferredTriggers() {
  if (dependencies_.gestureManager) dependencies_.gestureManager->startMonitoring();
  if (dependencies_.dockGestures && dependencies_.dockPreviews)
    joinDockServices(dependencies_.dockGestures, dependencies_.dockPreviews);
  if (dependencies_.dockLock) dependencies_.dockLock().start();
  if (dependencies_.dockGestures) dependencies_.dockGestures().start();
  if (dependencies_.dockPreviews) dependencies_.dockPreviews->start();
  if (dependencies_.switcher) dependencies_.switcher->start();
  if (hooks_.deferredTriggers) hooks_.deferredTriggers();
}

void AppDelegate::settingsWindowVisibilityChanged(bool isShown) {
  if (isShown && paletteCoordinator_ && paletteCoordinator_->loadedPalette()) paletteCoordinator_->loadedPalette()->hide();
  if (dependencies_.shortcutManager) {
    dependencies_.shortcutManager->isSettingsOpen = isShown;
    dependencies_.shortcutManager->updateHotkeyRegistration();
  }
  // Settings show whether the program starts at login: read it afresh each time they are shown.
  if (isShown && env_.refreshLoginItems && env_.loop) loginItemRefresh_ = platform::spawn(*env_.loop, env_.refreshLoginItems());
}

void AppDelegate::applicationWillTerminate() {
  if (terminated_) return;
  terminated_ = true;
  if (analyticsIsActive()) analytics()->recordProcessSummary(true);
  removeAnalyticsObservers();
  ActionExecutor::Analytics::installConfigurationReference({});
  deferredLaunchTask_.cancel();
  duplicateWait_ = {};
  if (auto& drags = dependencies_.windowDragManager) {
    drags->setNeeds({});
    drags->linkedTracker().stop();
    drags->removeTaps();
  }
  if (dependencies_.shortcutManager) dependencies_.shortcutManager->stop();
  if (dependencies_.shortcutRecording) ShortcutRecordingSource::install(nullptr);
  if (dependencies_.helpDemoPlayer && HelpDemoPlayer::installed() == dependencies_.helpDemoPlayer.get()) {
    HelpDemoPlayer::install(nullptr);
  }
  // Only what was started: a run that never reached its deferred launch makes nothing here.
  if (deferredLaunchRan_) {
    if (dependencies_.dockLock) dependencies_.dockLock().stop();
    if (dependencies_.dockGestures) dependencies_.dockGestures().stop();
  }
  if (dependencies_.gestureManager) dependencies_.gestureManager->stopMonitoring();
  if (dependencies_.dockPreviews) dependencies_.dockPreviews->stop();
  // Gives the system's switching keys back.
  if (deferredLaunchRan_ && dependencies_.switcher) dependencies_.switcher->stop();
  if (hooks_.terminating) hooks_.terminating();
  OverlayHooks::shared().showSettingsWindow = nullptr;
  removeWorkspaceSettings();
  if (dependencies_.workspaceEngine) WorkspaceEngineHooks::uninstall();
  RuntimeToastPresenter::shared().progressPanel = nullptr;
  WorkspaceApplyFeedbackPolicy::installContextReader(nullptr);
  settingsShowObserver_.reset();
  settingsHideObserver_.reset();
  // Only a system the deferred launch started has anything to stop (a stopped one does nothing).
  if (deferredLaunchRan_ && dependencies_.workspaceTriggers) dependencies_.workspaceTriggers().stop();
  if (env_.host) env_.host->removeGetURLHandler();
  // The window helper's child process ends with the program, not after it.
  SystemEventsWindowBridge::shutDown();
}

// ---- Workspace settings ------------------------------------------------------------------------------

void AppDelegate::installWorkspaceSettings() {
  workspaceSettingsInstalled_ = true;
  // The list reads the catalogue of the library graph just bootstrapped.
  if (dependencies_.workspaceCatalog) {
    WorkspaceCatalogStore& store = dependencies_.workspaceCatalog();
    store.followCatalog();
    store.reloadWorkspaces();
  }
  // The on-screen editor is made over this run's settings window before anything opens it.
  if (dependencies_.workspaceEditor) dependencies_.workspaceEditor();
  if (!dependencies_.workspaceRouter) return;
  WorkspaceSettingsRouter& router = dependencies_.workspaceRouter();
  // Workspace shortcuts wait while a window-details sheet is open; a toast's open action reveals the slot.
  WindowDetailsSheetSource::install(&router);
  OverlayHooks::shared().revealWorkspace = [&router](const std::string& workspaceID, const std::optional<UUID>& slotID) {
    router.reveal(ActionID(workspaceID), slotID);
  };
}

void AppDelegate::removeWorkspaceSettings() {
  // Only what the launch installed: a termination never makes them.
  if (!std::exchange(workspaceSettingsInstalled_, false)) return;
  // Termination closes an open editor (its edits are already written).
  if (dependencies_.workspaceEditor) dependencies_.workspaceEditor().close();
  if (dependencies_.workspaceRouter && WindowDetailsSheetSource::installed() == &dependencies_.workspaceRouter())
    WindowDetailsSheetSource::install(nullptr);
  if (dependencies_.workspaceRouter) OverlayHooks::shared().revealWorkspace = nullptr;
  if (dependencies_.workspaceCatalog) dependencies_.workspaceCatalog().stopFollowing();
}

// ---- Usage observers, heartbeat and the screen-recording probe ----------------------------------------

ProductAnalytics* AppDelegate::analytics() const {
  if (!env_.recordsAnalytics) return nullptr;
  return env_.analytics ? env_.analytics : &ProductAnalytics::shared();
}

bool AppDelegate::analyticsIsActive() const {
  auto* recorder = analytics();
  return recorder && recorder->isConfigured && recorder->isEnabled && recorder->isEnabled();
}

void AppDelegate::installAnalyticsObservers() {
  if (!analyticsIsActive() || !analyticsObservers_.empty()) return;
  if (!platform::Platform::installed()) return;
  auto& installed = platform::Platform::current();
  std::weak_ptr<AppDelegate*> weak = self_;
  auto whileAlive = [weak](auto body) {
    return [weak, body](const platform::Notification&) {
      if (auto self = weak.lock(); self && *self) body(**self);
    };
  };
  if (auto* center = installed.notifications) {
    analyticsObservers_.push_back(center->addObserver(
        ExecutionAvailabilityController::didChangeNotification, whileAlive([](AppDelegate& self) {
          if (self.analyticsIsActive())
            self.analytics()->refreshRuntimeState("execution_availability", self.analytics()->observation().screenRecording);
        })));
    analyticsObservers_.push_back(center->addObserver(
        platform::OwnApplication::didBecomeActiveNotification,
        whileAlive([](AppDelegate& self) { self.refreshAnalyticsPermissions("application_active", true); })));
  }
  if (auto* workspace = installed.workspace) {
    auto& center = workspace->notificationCenter();
    analyticsWorkspaceObservers_.push_back(center.addObserver(
        platform::Workspace::kWillSleep, whileAlive([](AppDelegate& self) { self.recordHeartbeat("system_sleep"); })));
    analyticsWorkspaceObservers_.push_back(
        center.addObserver(platform::Workspace::kDidWake, whileAlive([](AppDelegate& self) { self.systemDidWake(); })));
  }
  if (env_.loop) {
    analyticsHeartbeatTimer_ = env_.loop->every(heartbeatInterval, [weak] {
      if (auto self = weak.lock(); self && *self) (*self)->recordHeartbeat("interval");
    });
  }
}

void AppDelegate::removeAnalyticsObservers() {
  analyticsHeartbeatTimer_.cancel();
  analyticsPermissionTask_.cancel();
  analyticsPermissionTask_ = {};
  analyticsObservers_.clear();
  analyticsWorkspaceObservers_.clear();
}

void AppDelegate::recordHeartbeat(const std::string& reason) {
  if (!analyticsIsActive()) return;
  auto* recorder = analytics();
  recorder->record(ProductAnalytics::EventName::appHeartbeat, {{"reason", ProductAnalytics::PropertyValue(reason)}});
  recorder->recordProcessSummary(false);
}

void AppDelegate::systemDidWake() {
  if (analyticsIsActive()) recordHeartbeat("system_wake");
  refreshAnalyticsPermissions("system_wake", true);
}

void AppDelegate::refreshAnalyticsPermissions(const std::string& source, bool probeScreenRecording) {
  if (!analyticsIsActive()) return;
  auto* recorder = analytics();
  recorder->refreshRuntimeState(source, recorder->observation().screenRecording);
  if (!probeScreenRecording || analyticsPermissionTask_.valid() || !env_.loop) return;
  ScreenRecordingHelperProcess helper;
  helper.executableURL = env_.probeExecutable ? env_.probeExecutable() : std::nullopt;
  helper.timeout = ScreenRecordingHelperProcess::defaultTimeout;
  if (!helper.executableURL) return;
  const std::int64_t generation = recorder->screenRecordingObservationRevision;
  analyticsPermissionTask_ = platform::spawn(*env_.loop, runScreenRecordingProbe(self_, std::move(helper), generation, source));
}

platform::Task<void> AppDelegate::runScreenRecordingProbe(std::weak_ptr<AppDelegate*> weak,
                                                          ScreenRecordingHelperProcess helper, std::int64_t generation,
                                                          std::string source) {
  std::optional<bool> outcome;
  if (helper.executableURL) {
    auto self = weak.lock();
    if (!self || !*self || !(*self)->env_.runProbe) co_return;
    auto run = (*self)->env_.runProbe;
    self.reset();
    // Named first: g++ destroys a temporary argument inside a co_await expression twice.
    auto probing = run(helper);
    outcome = co_await std::move(probing);
  }
  // Whoever cancelled the probe has already cleared the field.
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled) co_return;
  auto self = weak.lock();
  if (!self || !*self) co_return;
  AppDelegate& delegate = **self;
  const bool granted = delegate.env_.isScreenCaptureGranted && delegate.env_.isScreenCaptureGranted();
  const bool pending = ScreenRecordingRequestSession::shared().isGrantedPendingRelaunch().peek();
  auto* recorder = delegate.analytics();
  if (delegate.analyticsIsActive() && recorder->screenRecordingObservationRevision == generation && outcome) {
    recorder->screenRecordingObservationRevision = generation + 1;
    using Status = ProductAnalytics::PermissionStatus;
    const Status status = !*outcome ? Status::notGranted
                                    : (granted && !pending ? Status::granted : Status::grantedPendingRelaunch);
    recorder->refreshRuntimeState(source, status);
  }
  delegate.analyticsPermissionTask_ = {};
}

}  // namespace quillmere
