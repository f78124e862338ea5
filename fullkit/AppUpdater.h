// AppUpdater: the full flavour's software updater. It owns the update framework's standard controller and
// is both its updater delegate and its interface delegate: it reports every step of an update to product
// analytics, makes the menu-bar application a regular one with a Dock icon while an update is shown (with
// the badge "1" when the user did not ask for the check), returns it to the accessory policy when the
// update interaction ends unless the settings window is open, and contributes the "Check for Updates"
// status-menu item.
//
// Settings of the build, read from the main bundle's information dictionary: the feed address
// (kFeedURLInfoKey, by default the product's feed; it must be https, else no updater starts) and the
// public signing key (the framework's key; by default the built-in key; an entry that is blank after
// trimming means no updater). Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fullkit/UpdateAnalyticsEvent.h"
#include "kit/vocabulary/MenuBarIconNotifications.h"
#include "platform/foundation/DefaultsValue.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/Subscription.h"
#include "platform/ui/View.h"
#include "platform/update/SoftwareUpdater.h"

namespace quillmere {

namespace platform {
class NotificationCenter;
class OwnApplication;
}  // namespace platform

// Whether a check may start now, as the menu item shows it.
class CheckForUpdatesModel {
 public:
  bool canCheckForUpdates() const { return canCheck_.get(); }
  // An equal value is stored without publishing a change.
  void setCanCheckForUpdates(bool value) { canCheck_.set(value); }
  platform::Observable<bool>& observable() { return canCheck_; }

 private:
  platform::Observable<bool> canCheck_{false};
};

// The status-menu item: "Check for Updates", disabled while no check may start.
struct CheckForUpdatesMenuItem {
  std::shared_ptr<CheckForUpdatesModel> model;
  std::function<void()> checkForUpdates;
  platform::ui::View body() const;
};

// What the updater contributes to the status menu: id "updates.check", above Quit, always visible.
struct UpdateMenuExtension {
  std::string id{"updates.check"};
  bool aboveQuit{true};
  CheckForUpdatesMenuItem content;
};

struct UpdaterSettings {
  static constexpr const char* kFeedURLInfoKey = "UpdateFeedURL";
  static constexpr const char* builtInFeedURL = "https://updates.brindlow.com/quillmere/appcast.xml";
  static constexpr const char* builtInPublicSigningKey = "q1m7Ue5mQfVb0R3wQ1xT9yKc8Lz2Hn4Ap6Sd0Fg5Jk8=";

  std::string feedURL;
  std::string publicSigningKey;

  // None (with the reason) when the updater must not start: a blank signing key, or a feed address that is
  // not https.
  static platform::Expected<UpdaterSettings, std::string> fromInfo(const platform::DefaultsValue::Dictionary& info);
};

class AppUpdater final : public platform::UpdaterDelegate, public platform::UserDriverDelegate {
 public:
  struct Environment {
    std::function<platform::OwnApplication*()> application;
    std::function<void(const UpdateAnalyticsEvent&)> recordAnalytics;
    std::function<void(UpdateMenuExtension)> registerMenuExtension;
    platform::NotificationCenter* notifications{nullptr};
    platform::DefaultsValue::Dictionary info;
    std::string currentVersion;
    // The installed platform's application, notifications and bundle; analytics through ProductAnalytics.
    static Environment live();
  };

  static constexpr const char* settingsDidShow = MenuBarIconNotifications::settingsWindowDidShow;
  static constexpr const char* settingsDidHide = MenuBarIconNotifications::settingsWindowDidHide;

  // Once per process; later calls do nothing while an updater exists.
  static void start();
  static void start(Environment environment);
  static AppUpdater* shared();
  // Forgets the shared updater (tests).
  static void resetShared();

  AppUpdater(std::function<platform::OwnApplication*()> application,
             std::function<void(const UpdateAnalyticsEvent&)> recordAnalytics);
  ~AppUpdater() override;

  platform::StandardUpdaterController* controller() { return controller_.get(); }
  bool isSettingsWindowShown() const { return isSettingsWindowShown_; }
  const std::string& feedURL() const { return feedURL_; }

  // UpdaterDelegate.
  std::optional<std::string> feedURLString() override { return feedURL_; }
  bool mayPerformUpdateCheck(platform::UpdateCheckKind kind, std::optional<platform::UpdaterError>& error) override;
  void didFindValidUpdate(const platform::UpdateItem& item) override;
  void userDidMakeChoice(platform::UpdateUserChoice choice, const platform::UpdateItem& item,
                         platform::UpdateStage stage) override;
  void willDownloadUpdate(const platform::UpdateItem& item) override;
  void didDownloadUpdate(const platform::UpdateItem& item) override;
  void userDidCancelDownload() override;
  void willInstallUpdate(const platform::UpdateItem& item) override;
  void didAbortWithError(const platform::UpdaterError& error) override;
  // UserDriverDelegate.
  bool supportsGentleScheduledUpdateReminders() override { return true; }
  bool standardUserDriverShouldShowVersionHistory(const platform::UpdateItem&) override { return false; }
  void standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const platform::UpdateItem& item,
                                                 const platform::UpdateUserState& state) override;
  void standardUserDriverDidReceiveUserAttention(const platform::UpdateItem& item) override;
  void standardUserDriverWillFinishUpdateSession() override;

 private:
  void observe(platform::NotificationCenter* center);
  void record(const UpdateAnalyticsEvent& event) {
    if (recordAnalytics_) recordAnalytics_(event);
  }

  std::function<platform::OwnApplication*()> application_;
  std::function<void(const UpdateAnalyticsEvent&)> recordAnalytics_;
  std::unique_ptr<platform::StandardUpdaterController> controller_;
  platform::Subscription canCheckObservation_;
  std::vector<platform::ObserverToken> settingsObservers_;
  std::shared_ptr<CheckForUpdatesModel> menuModel_{std::make_shared<CheckForUpdatesModel>()};
  bool isSettingsWindowShown_{false};
  std::string feedURL_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
