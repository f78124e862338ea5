// The settings window's navigation model: the pane value (SettingsPane) over the built-in tabs
// (kit/ui/SettingsPrimaryTab.h) that the sidebar, the detail column and the window controller pass around. Which panes are visible follows the feature
// gate and the window-control backend; the stored selection (user default "selectedSettingsPrimaryTab")
// is turned back into a pane by `resolve`. Pure functions of those inputs; main thread for the texts.
//
//   auto panes = SettingsPane::visiblePanes();
//   SettingsPane shown = SettingsPane::resolve(AppPreferences::selectedSettingsPrimaryTab(), panes);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/ui/SettingsPrimaryTab.h"
#include "kit/vocabulary/HelpDemo.h"
#include "platform/foundation/DefaultsValue.h"
#include "platform/ui/Color.h"

namespace quillmere {

// A pane of the settings window; today only the built-in tabs.
class SettingsPane {
 public:
  static SettingsPane builtIn(SettingsPrimaryTab tab) { return SettingsPane(tab); }

  SettingsPrimaryTab tab() const { return tab_; }
  // The tab's raw value; two panes are equal exactly when their ids are.
  std::string id() const { return std::string(tab_.rawValue()); }
  std::string title() const { return tab_.title(); }
  std::string_view titleKey() const { return tab_.titleKey(); }
  SidebarIcon icon() const { return tab_.icon(); }
  const platform::ui::Color& tint() const { return tab_.tint(); }
  std::optional<std::string> helpText() const { return tab_.helpText(); }
  std::optional<HelpDemo> helpDemo() const { return tab_.helpDemo(); }

  // The panes the sidebar lists, in tab order, computed afresh from the feature gate and the backend.
  static std::vector<SettingsPane> visiblePanes();
  // The pane to show for a stored identifier: the visible pane with that id, else the visible pane of
  // the identifier's tab (legacy values mapped), else General. Never fails.
  static SettingsPane resolve(const std::optional<std::string>& rawID, const std::vector<SettingsPane>& visible);

  friend bool operator==(const SettingsPane& a, const SettingsPane& b) { return a.id() == b.id(); }

 private:
  explicit SettingsPane(SettingsPrimaryTab tab) : tab_(tab) {}
  SettingsPrimaryTab tab_;
};

// The version text of an information dictionary: its "CFBundleShortVersionString" when that is a text,
// else "Unknown" (no dictionary, an empty one, no such key, a value of another type).
std::string appShortVersionString(const platform::DefaultsValue::Dictionary* infoDictionary);
// The same for the installed platform's main bundle ("Unknown" without a platform).
std::string appShortVersionString();

}  // namespace quillmere
