#include "core/services/AppPreferences.h"

#include <atomic>

#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere {

using platform::DefaultsValue;
using platform::UserDefaults;

namespace {

std::atomic<std::shared_ptr<UserDefaults>>& replacement() {
  static std::atomic<std::shared_ptr<UserDefaults>> store;
  return store;
}

bool storedBool(const char* key) {
  auto store = AppPreferences::defaults();
  return store && store->boolForKey(key);
}

void storeValue(const char* key, DefaultsValue value) {
  if (auto store = AppPreferences::defaults()) store->set(key, std::move(value));
}

bool strictBool(const char* key, bool fallback) {
  auto store = AppPreferences::defaults();
  if (!store) return fallback;
  auto value = store->objectForKey(key);
  if (!value) return fallback;
  return value->getBool().value_or(fallback);
}

std::optional<std::string> storedText(const char* key) {
  auto store = AppPreferences::defaults();
  if (!store) return std::nullopt;
  return store->stringForKey(key);
}

void storeOptionalText(const char* key, const std::optional<std::string>& value) {
  auto store = AppPreferences::defaults();
  if (!store) return;
  if (value) {
    store->set(key, *value);
  } else {
    store->remove(key);
  }
}

}  // namespace

std::shared_ptr<UserDefaults> AppPreferences::defaults() {
  if (auto store = replacement().load(std::memory_order_acquire)) return store;
  if (!platform::Platform::installed() || !platform::Platform::current().defaults) return nullptr;
  return platform::Platform::current().defaults->standard().shared_from_this();
}

void AppPreferences::setDefaults(std::shared_ptr<UserDefaults> store) {
  replacement().store(std::move(store), std::memory_order_release);
}

bool AppPreferences::isEnabled() { return storedBool(Key::enabled); }
void AppPreferences::setEnabled(bool value) { storeValue(Key::enabled, value); }
bool AppPreferences::launchAtLogin() { return storedBool(Key::launchAtLogin); }
void AppPreferences::setLaunchAtLogin(bool value) { storeValue(Key::launchAtLogin, value); }
bool AppPreferences::dockLockEnabled() { return storedBool(Key::dockLockEnabled); }
void AppPreferences::setDockLockEnabled(bool value) { storeValue(Key::dockLockEnabled, value); }
bool AppPreferences::dockLockWarpFallback() { return storedBool(Key::dockLockWarpFallback); }
void AppPreferences::setDockLockWarpFallback(bool value) { storeValue(Key::dockLockWarpFallback, value); }
bool AppPreferences::dockPreviewThumbnailsEnabled() { return storedBool(Key::dockPreviewThumbnailsEnabled); }
void AppPreferences::setDockPreviewThumbnailsEnabled(bool value) {
  storeValue(Key::dockPreviewThumbnailsEnabled, value);
}
bool AppPreferences::iCloudSyncEnabled() { return storedBool(Key::iCloudSyncEnabled); }
void AppPreferences::setICloudSyncEnabled(bool value) { storeValue(Key::iCloudSyncEnabled, value); }

bool AppPreferences::switcherWindowContents() {
  return strictBool(Key::switcherWindowContents, Default::switcherWindowContents);
}
void AppPreferences::setSwitcherWindowContents(bool value) { storeValue(Key::switcherWindowContents, value); }
bool AppPreferences::switcherCardGestures() {
  return strictBool(Key::switcherCardGestures, Default::switcherCardGestures);
}
void AppPreferences::setSwitcherCardGestures(bool value) { storeValue(Key::switcherCardGestures, value); }

std::string AppPreferences::selectedSettingsPrimaryTab() {
  return storedText(Key::selectedSettingsPrimaryTab).value_or(Default::selectedSettingsPrimaryTab);
}
void AppPreferences::setSelectedSettingsPrimaryTab(const std::string& value) {
  // Which pane the settings window shows is worth no wait for the disk before the window opens on it.
  if (auto store = defaults()) store->set(Key::selectedSettingsPrimaryTab, value, UserDefaults::Write::soon);
}

std::vector<std::string> AppPreferences::recentGestureActionIDs() {
  auto store = defaults();
  if (!store) return Default::recentGestureActionIDs();
  return store->stringArrayForKey(Key::recentGestureActionIDs).value_or(Default::recentGestureActionIDs());
}
void AppPreferences::setRecentGestureActionIDs(const std::vector<std::string>& value) {
  storeValue(Key::recentGestureActionIDs, DefaultsValue(value));
}

std::optional<std::string> AppPreferences::dockLockDisplayUUID() { return storedText(Key::dockLockDisplayUUID); }
void AppPreferences::setDockLockDisplayUUID(const std::optional<std::string>& value) {
  storeOptionalText(Key::dockLockDisplayUUID, value);
}
std::optional<std::string> AppPreferences::dockLockDisplayName() { return storedText(Key::dockLockDisplayName); }
void AppPreferences::setDockLockDisplayName(const std::optional<std::string>& value) {
  storeOptionalText(Key::dockLockDisplayName, value);
}
std::optional<std::string> AppPreferences::productAnalyticsDistinctID() {
  return storedText(Key::productAnalyticsDistinctID);
}
void AppPreferences::setProductAnalyticsDistinctID(const std::string& value) {
  storeValue(Key::productAnalyticsDistinctID, value);
}

void AppPreferences::registerDefaults() {
  if (auto store = defaults()) {
    store->registerDefaults({{Key::enabled, DefaultsValue(true)},
                             {Key::selectedSettingsPrimaryTab, DefaultsValue(Default::selectedSettingsPrimaryTab)},
                             {Key::iCloudSyncEnabled, DefaultsValue(true)}});
  }
}

std::shared_ptr<AsyncValueStream<bool>> AppPreferences::launchAtLoginUpdates() {
  auto stream = std::make_shared<AsyncValueStream<bool>>();
  if (!platform::Platform::installed() || !platform::Platform::current().notifications) return stream;

  struct Watch {
    std::mutex mutex;
    bool last{false};  // guarded by mutex
    platform::ObserverToken token;
  };
  auto watch = std::make_shared<Watch>();
  watch->last = launchAtLogin();
  std::weak_ptr<AsyncValueStream<bool>> weakStream = stream;
  watch->token = platform::Platform::current().notifications->addObserver(
      platform::UserDefaultsSystem::kDidChangeNotification,
      [weakStream, weakWatch = std::weak_ptr<Watch>(watch)](const platform::Notification& notification) {
        auto stream = weakStream.lock();
        auto watch = weakWatch.lock();
        if (!stream || !watch) return;
        // Only the store the preferences use right now counts; another store's change is not ours.
        auto store = AppPreferences::defaults();
        if (!notification.object || notification.object != store.get()) return;
        bool value = store->boolForKey(Key::launchAtLogin);
        {
          std::lock_guard lock(watch->mutex);
          if (value == watch->last) return;
          watch->last = value;
        }
        stream->yield(value);
      });
  stream->setOnTermination([watch] { watch->token.reset(); });
  return stream;
}

}  // namespace quillmere
