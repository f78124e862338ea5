/*
 * Runs the program's software updates and reports their progress. Starting validates the feed
 * address and signing key, builds the updater controller, and only then publishes the single
 * shared instance and registers a menu entry for manual checks. From then on the controller calls
 * back into the instance, which turns each step into an analytics event and, around an update's
 * presentation, changes the Dock badge and activation policy. Closures that could outlive the
 * instance test a weak pointer before using it.
 */
#include "fullkit/AppUpdater.h"

#include <cassert>

#include "core/services/Logger.h"
#include "kit/analytics/ProductAnalytics.h"
#include "fullkit/MainThread.h"
#include "kit/vocabulary/Trimmed.h"
#include "platform/Platform.h"
#include "platform/appkit/DockTile.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

using platform::UpdaterError;

namespace {

std::unique_ptr<AppUpdater>& sharedUpdater() {
  static std::unique_ptr<AppUpdater> updater;
  // Either this accessor or the one for pending extensions may be used first, so both register the
  // same reset, which clears both stores.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("AppUpdater", [] { AppUpdater::resetShared(); });
  return updater;
}

// Extensions registered before a status-menu registry takes them.
std::vector<UpdateMenuExtension>& pendingExtensions() {
  static std::vector<UpdateMenuExtension> extensions;
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("AppUpdater", [] { AppUpdater::resetShared(); });
  return extensions;
}

}  // namespace

// ---- Settings and the menu item -------------------------------------------------------------------------

platform::Expected<UpdaterSettings, std::string> UpdaterSettings::fromInfo(const platform::DefaultsValue::Dictionary& info) {
  UpdaterSettings settings{builtInFeedURL, builtInPublicSigningKey};
  // The built-in key applies only when the entry is absent. An entry that is blank or not a string
  // is an error, so a broken override does not quietly fall back.
  if (auto it = info.find(platform::kPublicSigningKeyInfoKey); it != info.end()) {
    const std::string* key = it->second.getString();
    settings.publicSigningKey = key ? trimmed(*key) : std::string();
    if (settings.publicSigningKey.empty()) return platform::unexpected(std::string("no public signing key"));
  }
  if (auto it = info.find(kFeedURLInfoKey); it != info.end()) {
    const std::string* url = it->second.getString();
    // A value that is not a string becomes empty and is refused by the address check below.
    settings.feedURL = url ? trimmed(*url) : std::string();
  }
  // Updates are code the program runs: they come only from an authenticated address.
  if (settings.feedURL.rfind("https://", 0) != 0 || settings.feedURL.size() <= 8) {
    return platform::unexpected("the update feed address is not https: " + settings.feedURL);
  }
  return settings;
}

platform::ui::View CheckForUpdatesMenuItem::body() const {
  std::string title = "Check for Updates";
  if (platform::Platform::installed() && platform::Platform::current().localizer) {
    title = platform::Platform::current().localizer->string("menu.checkForUpdates", "Check for Updates",
                                                            "Menu bar: check for a new version of Quillix");
  }
  // Copied so that the button's action holds its own callback and does not refer to this menu
  // item, which may be gone by the time of the click.
  auto check = checkForUpdates;
  return platform::ui::Button(title,
                              [check] {
                                assert(isOnMainThread());
                                if (check) check();
                              })
      .accessibilityIdentifier("menu.checkForUpdates")
      .disabled(!model || !model->canCheckForUpdates());
}

// ---- Starting -------------------------------------------------------------------------------------------

AppUpdater::Environment AppUpdater::Environment::live() {
  Environment e;
  e.application = []() -> platform::OwnApplication* {
    // Looked up at each call, unlike the notification centre and bundle data below, which are read
    // once here.
    return platform::Platform::installed() ? platform::Platform::current().ownApplication : nullptr;
  };
  e.recordAnalytics = [](const UpdateAnalyticsEvent& event) {
    ProductAnalytics::shared().record(std::string_view(UpdateAnalyticsEvent::eventName), event.properties());
  };
  e.registerMenuExtension = [](UpdateMenuExtension extension) { pendingExtensions().push_back(std::move(extension)); };
  if (platform::Platform::installed()) {
    auto& p = platform::Platform::current();
    e.notifications = p.notifications;
    if (p.bundle) {
      e.info = p.bundle->infoDictionary();
      e.currentVersion = p.bundle->version();
    }
  }
  return e;
}

void AppUpdater::start() { start(Environment::live()); }

// Does nothing when an updater already exists. When the settings are refused it logs the reason
// and leaves the shared slot empty, so a later call can try again.
void AppUpdater::start(Environment environment) {
  assert(isOnMainThread());
  if (sharedUpdater()) return;
  auto settings = UpdaterSettings::fromInfo(environment.info);
  if (!settings) {
    Logger::info("[AppUpdater] not started: " + settings.error());
    return;
  }
  auto updater = std::make_unique<AppUpdater>(std::move(environment.application), std::move(environment.recordAnalytics));
  updater->feedURL_ = settings.value().feedURL;
  // The controller receives this object by reference in both of its delegate roles, so the object
  // must keep its address. Moving the unique_ptr into the shared slot later moves only the
  // pointer.
  updater->controller_ = std::make_unique<platform::StandardUpdaterController>(
      *updater, *updater, settings.value().publicSigningKey, environment.currentVersion);
  updater->controller_->startUpdater();
  // Must follow the controller's creation, because observe reads the updater through controller_.
  updater->observe(environment.notifications);

  auto& core = updater->controller_->updater();
  // A background check at launch needs both the automatic setting and an updater that is ready at
  // this moment.
  if (core.automaticallyChecksForUpdates() && core.canCheckForUpdates()) core.checkForUpdatesInBackground();

  // Taken before the move, which leaves the local pointer null.
  AppUpdater* self = updater.get();
  sharedUpdater() = std::move(updater);
  if (environment.registerMenuExtension) {
    UpdateMenuExtension extension;
    extension.content.model = self->menuModel_;
    std::weak_ptr<bool> alive = self->alive_;
    // The menu may keep this closure after resetShared has destroyed the updater. The weak pointer
    // has then expired and the click does nothing.
    extension.content.checkForUpdates = [self, alive] {
      if (!alive.expired() && self->controller_) self->controller_->checkForUpdates();
    };
    environment.registerMenuExtension(std::move(extension));
  }
}

AppUpdater* AppUpdater::shared() { return sharedUpdater().get(); }
void AppUpdater::resetShared() {
  sharedUpdater().reset();
  pendingExtensions().clear();
}

AppUpdater::AppUpdater(std::function<platform::OwnApplication*()> application,
                       std::function<void(const UpdateAnalyticsEvent&)> recordAnalytics)
    : application_(std::move(application)), recordAnalytics_(std::move(recordAnalytics)) {}

// The observers capture a raw this, so they are dropped in the body, before the members they write
// to are destroyed.
AppUpdater::~AppUpdater() {
  *alive_ = false;
  canCheckObservation_ = {};
  settingsObservers_.clear();
}

void AppUpdater::observe(platform::NotificationCenter* center) {
  auto& canCheck = controller_->updater().canCheckForUpdatesObservable();
  // Seeds the model so that the menu item is right before the first change arrives.
  menuModel_->setCanCheckForUpdates(canCheck.get());
  std::weak_ptr<bool> alive = alive_;
  canCheckObservation_ = canCheck.observe([this, alive](const bool& value) {
    assert(isOnMainThread());
    if (!alive.expired()) menuModel_->setCanCheckForUpdates(value);
  });
  // Without a notification centre the availability observation still works; only the tracking of
  // the settings window is left out.
  if (!center) return;
  settingsObservers_.push_back(center->addObserver(settingsDidShow, [this, alive](const platform::Notification&) {
    if (!alive.expired()) isSettingsWindowShown_ = true;
  }));
  settingsObservers_.push_back(center->addObserver(settingsDidHide, [this, alive](const platform::Notification&) {
    if (!alive.expired()) isSettingsWindowShown_ = false;
  }));
}

// ---- The framework's questions and reports ------------------------------------------------------------

bool AppUpdater::mayPerformUpdateCheck(platform::UpdateCheckKind kind, std::optional<UpdaterError>&) {
  // Every check is allowed: this hook serves to record the start of the check, and it leaves the
  // error argument untouched.
  assert(isOnMainThread());
  record(UpdateAnalyticsEvent::checkStarted(updateCheck(kind)));
  return true;
}

void AppUpdater::didFindValidUpdate(const platform::UpdateItem&) {
  record(UpdateAnalyticsEvent::of(UpdateAnalyticsEvent::Kind::updateOffered));
}

void AppUpdater::userDidMakeChoice(platform::UpdateUserChoice choice, const platform::UpdateItem&,
                                   platform::UpdateStage stage) {
  record(UpdateAnalyticsEvent::choiceMade(updateChoice(choice), updateStage(stage)));
}

void AppUpdater::willDownloadUpdate(const platform::UpdateItem&) {
  record(UpdateAnalyticsEvent::of(UpdateAnalyticsEvent::Kind::updateDownloadStarted));
}

void AppUpdater::didDownloadUpdate(const platform::UpdateItem&) {
  record(UpdateAnalyticsEvent::of(UpdateAnalyticsEvent::Kind::updateDownloaded));
}

void AppUpdater::userDidCancelDownload() {
  record(UpdateAnalyticsEvent::of(UpdateAnalyticsEvent::Kind::updateDownloadCancelled));
}

void AppUpdater::willInstallUpdate(const platform::UpdateItem&) {
  record(UpdateAnalyticsEvent::of(UpdateAnalyticsEvent::Kind::updateInstallStarted));
}

void AppUpdater::didAbortWithError(const UpdaterError& error) {
  assert(isOnMainThread());
  // Finding no update reaches this method as an error but is an ordinary outcome, so it gets its
  // own event. The domain is compared as well because codes have meaning only within their domain.
  if (error.domain == platform::kUpdaterErrorDomain && error.code == platform::UpdaterErrorCode::noUpdate) {
    record(UpdateAnalyticsEvent::of(UpdateAnalyticsEvent::Kind::updateNotFound));
  } else {
    record(UpdateAnalyticsEvent::failed(updateFailure(error)));
  }
}

void AppUpdater::standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const platform::UpdateItem&,
                                                           const platform::UpdateUserState& state) {
  assert(isOnMainThread());
  // Only the event depends on handleShowingUpdate; the policy and badge changes below happen
  // either way.
  if (handleShowingUpdate) record(UpdateAnalyticsEvent::presentationScheduled(state.userInitiated));
  platform::OwnApplication* app = application_ ? application_() : nullptr;
  if (!app) return;
  // An accessory application has no Dock icon, so the policy becomes regular before a badge is
  // set.
  app->setActivationPolicy(platform::ActivationPolicy::regular);
  // The badge draws attention to an update found by a scheduled check. A user who asked for the
  // check is already waiting for the answer, so none is set.
  if (!state.userInitiated) platform::DockTile::shared().setBadgeLabel("1");
}

void AppUpdater::standardUserDriverDidReceiveUserAttention(const platform::UpdateItem&) {
  record(UpdateAnalyticsEvent::of(UpdateAnalyticsEvent::Kind::updateAttention));
  platform::DockTile::shared().setBadgeLabel("");
}

// Undoes the presentation changes. The badge goes in every case, but the return to accessory waits
// on the settings window: while it is shown, the program stays a regular application with its Dock
// icon.
void AppUpdater::standardUserDriverWillFinishUpdateSession() {
  platform::DockTile::shared().setBadgeLabel("");
  if (isSettingsWindowShown_) return;
  if (platform::OwnApplication* app = application_ ? application_() : nullptr) {
    app->setActivationPolicy(platform::ActivationPolicy::accessory);
  }
}

}  // namespace quillmere
