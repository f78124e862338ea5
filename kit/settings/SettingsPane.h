// The settings window's navigation model: the ten built-in tabs (SettingsPrimaryTab) with their stored
// identifiers, titles, glyphs, tints and help texts, and the pane value (SettingsPane) that the sidebar,
// the detail column and the window controller pass around. Which panes are visible follows the feature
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

#include "kit/ui/SidebarGlyph.h"
#include "kit/vocabulary/HelpDemo.h"
#include "platform/foundation/DefaultsValue.h"
#include "platform/ui/Color.h"

namespace quillmere {

class SettingsPrimaryTab {
 public:
  // Declaration order is the sidebar's order.
  enum Value : std::uint8_t { general, gestures, palette, actions, workspaces, dock, switcher, labs, advanced, about };
  static constexpr Value allCases[] = {general, gestures, palette,  actions, workspaces,
                                       dock,    switcher, labs,     advanced, about};

  constexpr SettingsPrimaryTab(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }          // NOLINT

  // The persisted identifier: the case name but "windows" (gestures), "layouts" (palette), "tools" (labs).
  std::string_view rawValue() const;
  // init(rawValue:): none for any text that is no raw value.
  static std::optional<SettingsPrimaryTab> fromRawValue(std::string_view raw);
  // init(storedRawValue:): general when nothing is stored or the text is unknown; the earlier identifiers
  // "library" and "shortcut" give actions.
  static SettingsPrimaryTab fromStoredRawValue(const std::optional<std::string>& stored);

  // The English title, which is also its localisation key ("Window Switcher", "Configuration").
  std::string_view titleKey() const;
  // The title localised now (window title).
  std::string title() const;
  SidebarGlyph glyph() const;
  SidebarIcon icon() const { return SidebarIcon::glyph(glyph()); }
  // The tab's dynamic tint (light / dark).
  const platform::ui::Color& tint() const;
  // The localised help text of the pane title's help badge; none for general, workspaces, dock, advanced
  // and about.
  std::optional<std::string> helpText() const;
  // The help demo the badge links to (windowGestures, paletteDrag, keyboardShortcut, switcher); none for
  // the other tabs, Labs included.
  std::optional<HelpDemo> helpDemo() const;

 private:
  Value value_;
};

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
