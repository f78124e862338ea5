// AppPreferences: the program's per-machine preferences in the user defaults (the global switch, launch at
// login, the Dock lock's display, switcher options, Dock preview thumbnails, iCloud sync, the settings
// window's last tab, recent gesture actions, the analytics identity). Every accessor reads and writes the
// store at the moment of the call; nothing is cached.
//
// The store is the installed platform's standard suite unless replaced (tests); the replacement is held
// atomically, so readers on other threads see the old store or the new one, never a torn pointer, and an
// old store stays alive while a reader still holds it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/services/AsyncValueStream.h"

namespace quillmere {

namespace platform {
class UserDefaults;
}

struct AppPreferences {
  struct Key {
    static constexpr const char* enabled = "enabled";
    static constexpr const char* launchAtLogin = "launchAtLogin";
    static constexpr const char* selectedSettingsPrimaryTab = "selectedSettingsPrimaryTab";
    static constexpr const char* recentGestureActionIDs = "recentGestureActionIDs";
    static constexpr const char* dockLockEnabled = "dockLockEnabled";
    static constexpr const char* dockLockDisplayUUID = "dockLockDisplayUUID";
    static constexpr const char* dockLockDisplayName = "dockLockDisplayName";
    static constexpr const char* dockLockWarpFallback = "dockLockWarpFallback";
    static constexpr const char* dockPreviewThumbnailsEnabled = "dockPreviewThumbnailsEnabled";
    static constexpr const char* switcherWindowContents = "switcherWindowContents";
    static constexpr const char* switcherCardGestures = "switcherCardGestures";
    static constexpr const char* productAnalyticsDistinctID = "productAnalyticsDistinctID";
    static constexpr const char* iCloudSyncEnabled = "iCloudSyncEnabled";
  };
  struct Default {
    static constexpr bool enabled = true;
    static constexpr bool launchAtLogin = false;
    static constexpr const char* selectedSettingsPrimaryTab = "general";
    static std::vector<std::string> recentGestureActionIDs() { return {}; }
    static constexpr bool dockLockEnabled = false;
    static constexpr bool dockLockWarpFallback = false;
    static constexpr bool dockPreviewThumbnailsEnabled = false;
    static constexpr bool switcherWindowContents = false;
    static constexpr bool switcherCardGestures = true;
    static constexpr bool iCloudSyncEnabled = true;
  };

  // The store every accessor uses: the replacement when one is set, else the installed platform's standard
  // suite (none without a platform: reads answer the store's absent-key values, writes do nothing).
  static std::shared_ptr<platform::UserDefaults> defaults();
  // Replaces the store for every later access; none goes back to the standard suite. Any thread.
  static void setDefaults(std::shared_ptr<platform::UserDefaults> store);

  // The store's Boolean (absent and unregistered gives false).
  static bool isEnabled();
  static void setEnabled(bool value);
  static bool launchAtLogin();
  static void setLaunchAtLogin(bool value);
  static bool dockLockEnabled();
  static void setDockLockEnabled(bool value);
  static bool dockLockWarpFallback();
  static void setDockLockWarpFallback(bool value);
  static bool dockPreviewThumbnailsEnabled();
  static void setDockPreviewThumbnailsEnabled(bool value);
  static bool iCloudSyncEnabled();
  static void setICloudSyncEnabled(bool value);
  // The stored object when it is a Boolean, else the key's default.
  static bool switcherWindowContents();
  static void setSwitcherWindowContents(bool value);
  static bool switcherCardGestures();
  static void setSwitcherCardGestures(bool value);
  // "general" when nothing is stored.
  static std::string selectedSettingsPrimaryTab();
  static void setSelectedSettingsPrimaryTab(const std::string& value);
  // The empty list when nothing, or no list of texts, is stored.
  static std::vector<std::string> recentGestureActionIDs();
  static void setRecentGestureActionIDs(const std::vector<std::string>& value);
  // No value removes the key.
  static std::optional<std::string> dockLockDisplayUUID();
  static void setDockLockDisplayUUID(const std::optional<std::string>& value);
  static std::optional<std::string> dockLockDisplayName();
  static void setDockLockDisplayName(const std::optional<std::string>& value);
  static std::optional<std::string> productAnalyticsDistinctID();
  static void setProductAnalyticsDistinctID(const std::string& value);

  // Registers exactly "enabled" = true, "selectedSettingsPrimaryTab" = "general" and
  // "iCloudSyncEnabled" = true in the store (not persisted; repeated at every launch).
  static void registerDefaults();

  // A new stream of "launchAtLogin" changes: one value per change of the stored value, none for the value
  // at the start, and nothing for changes made in another store. Ends when its consumer is cancelled or
  // the stream is dropped. Observes the installed platform's notification centre.
  static std::shared_ptr<AsyncValueStream<bool>> launchAtLoginUpdates();
};

}  // namespace quillmere
