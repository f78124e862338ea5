#include "kit/app/AppDelegate.h"

#include <iostream>

#include "core/services/AXAccess.h"
#include "core/services/AppPreferences.h"
#include "core/services/HapticFeedback.h"
#include "core/services/LaunchSignposts.h"
#include "core/services/Logger.h"
#include "core/services/LoginItemService.h"
#include "kit/actions/ShortcutManager.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/app/LibraryGraph.h"
#include "kit/app/LibraryOpenAlert.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/windows/WindowDragWatcher.h"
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
  return e;
}

AppDelegate::AppDelegate(AppDependencyContainer dependencies, Environment environment,
                         std::unique_ptr<LoginLaunchDetecting> loginLaunchDetector)
    : dependencies_(std::move(dependencies)),
      env_(std::move(environment)),
      loginLaunchDetector_(std::move(loginLaunchDetector)) {}

AppDelegate::~AppDelegate() {
  *self_ = nullptr;
  deferredLaunchTask_.cancel();
}

std::optional<std::string> AppDelegate::urlSchemeOf(std::string_view text) {
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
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
  // The workspace link commands take these over; until then a link is recorded and logged.
  receivedLinks_.push_back(*event.directObject);
  Logger::info([&] { return "[AppDelegate] Received link " + platform::escapedForLog(*event.directObject); });
}

void AppDelegate::closeOtherInstances() {
  std::string bundleIdentifier = env_.bundleIdentifier ? env_.bundleIdentifier() : std::string();
  if (bundleIdentifier.empty() || !env_.runningApplications) return;
  pid_t own = env_.processIdentifier ? env_.processIdentifier() : 0;
  for (auto& app : env_.runningApplications(bundleIdentifier)) {
    if (!app || app->processIdentifier() == own || app->isTerminated()) continue;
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
  if (env_.setAccessoryPolicy) env_.setAccessoryPolicy();
  AppPreferences::registerDefaults();

  LaunchSignposts::measure("Library bootstrap", [&] { bootstrapLibrary(); });

  if (env_.recordsAnalytics) ProductAnalytics::shared().recordAppStarted(launchedAtLogin_);

  HapticFeedback::setPerformer(std::make_shared<SystemHapticFeedbackPerformer>([](HapticPlace place) {
    auto snapshot = LibraryRuntimeSnapshot::current();
    return snapshot && snapshot->behavior.isHapticsEnabled(place);
  }));

  // An issue opening the library is told after launch; every other service starts as usual.
  if (dependencies_.makeLibrary) {
    const auto& issue = dependencies_.makeLibrary().library().openIssue();
    if (issue && env_.presentLibraryOpenAlert && env_.loop)
      alertTask_ = platform::spawn(*env_.loop, env_.presentLibraryOpenAlert(*issue));
  }

  if (env_.startsLoginItems) LoginItemService::shared()->start();

  if (auto* center = platform::Platform::installed() ? platform::Platform::current().notifications : nullptr) {
    std::weak_ptr<AppDelegate*> weak = self_;
    settingsShowObserver_ = center->addObserver(settingsDidShow, [weak](const platform::Notification&) {
      if (auto self = weak.lock(); self && *self) (*self)->settingsWindowVisibilityChanged(true);
    });
    settingsHideObserver_ = center->addObserver(settingsDidHide, [weak](const platform::Notification&) {
      if (auto self = weak.lock(); self && *self) (*self)->settingsWindowVisibilityChanged(false);
    });
  }

  LaunchSignposts::measure("Triggers", [&] { startTriggers(); });
  scheduleDeferredLaunch();

  if (signposter) signposter->endInterval("applicationDidFinishLaunching", platform::SignpostID::exclusive());
}

void AppDelegate::bootstrapLibrary() {
  if (!dependencies_.makeLibrary) return;
  dependencies_.makeLibrary().bootstrap();
}

void AppDelegate::startTriggers() {
  if (dependencies_.shortcutManager) dependencies_.shortcutManager->start();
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
  LaunchSignposts::measure("Deferred triggers", [&] { startDeferredTriggers(); });
  Logger::info([&] { return std::string("[AppDelegate] Launched at login: ") + (launchedAtLogin_ ? "true" : "false"); });
  if (hooks_.workspaceTriggers)
    LaunchSignposts::measure("Workspace triggers", [&] { hooks_.workspaceTriggers(launchedAtLogin_); });
}

void AppDelegate::startDeferredTriggers() {
  if (dependencies_.gestureManager) dependencies_.gestureManager->startMonitoring();
  if (hooks_.deferredTriggers) hooks_.deferredTriggers();
}

void AppDelegate::settingsWindowVisibilityChanged(bool isShown) {
  if (dependencies_.shortcutManager) {
    dependencies_.shortcutManager->isSettingsOpen = isShown;
    dependencies_.shortcutManager->updateHotkeyRegistration();
  }
}

void AppDelegate::applicationWillTerminate() {
  if (terminated_) return;
  terminated_ = true;
  if (env_.recordsAnalytics) {
    auto& analytics = ProductAnalytics::shared();
    if (analytics.isConfigured && analytics.isEnabled && analytics.isEnabled()) analytics.recordProcessSummary(true);
  }
  deferredLaunchTask_.cancel();
  duplicateWait_ = {};
  if (auto& drags = dependencies_.windowDragManager) {
    drags->setNeeds({});
    drags->linkedTracker().stop();
    drags->removeTaps();
  }
  if (dependencies_.shortcutManager) dependencies_.shortcutManager->stop();
  if (dependencies_.gestureManager) dependencies_.gestureManager->stopMonitoring();
  if (hooks_.terminating) hooks_.terminating();
  settingsShowObserver_.reset();
  settingsHideObserver_.reset();
  if (env_.host) env_.host->removeGetURLHandler();
}

}  // namespace quillmere
