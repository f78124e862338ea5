/*
 * Answers each question about a settings tab from one constant table indexed by the tab's enum
 * value, so a tab's stored identifier, title, glyph and tint share a row. Lookup from text goes
 * the other way, scanning allCases against that same table, with a stored selection passing
 * through a step for earlier identifiers first. Help texts and demos come from switches instead,
 * because only some tabs have them. Texts are localised anew at each call.
 */
#include "kit/ui/SettingsPrimaryTab.h"

#include "core/appearance/DesignTokensColor.h"
#include "kit/vocabulary/Localized.h"

namespace quillmere {

namespace {

// One row per tab. The tint is held as a token id and becomes a colour only when tint() asks for
// it.
struct TabInfo {
  std::string_view rawValue;
  std::string_view title;
  SidebarGlyph glyph;
  DesignTokens::ColorTokenID tint;
};

// Indexed by SettingsPrimaryTab::Value.
constexpr TabInfo kTabs[] = {
    {"general", "General", SidebarGlyph::general, DesignTokens::ColorTokenID::sidebarTintGeneral},
    {"windows", "Gestures", SidebarGlyph::gestures, DesignTokens::ColorTokenID::sidebarTintGestures},
    {"layouts", "Palette", SidebarGlyph::palette, DesignTokens::ColorTokenID::sidebarTintPalette},
    {"actions", "Actions", SidebarGlyph::actions, DesignTokens::ColorTokenID::sidebarTintActions},
    {"workspaces", "Workspaces", SidebarGlyph::workspaces, DesignTokens::ColorTokenID::sidebarTintWorkspaces},
    {"dock", "Dock", SidebarGlyph::dock, DesignTokens::ColorTokenID::sidebarTintDock},
    {"switcher", "Window Switcher", SidebarGlyph::switcher, DesignTokens::ColorTokenID::sidebarTintSwitcher},
    {"tools", "Labs", SidebarGlyph::labs, DesignTokens::ColorTokenID::sidebarTintLabs},
    {"advanced", "Configuration", SidebarGlyph::configuration, DesignTokens::ColorTokenID::sidebarTintAdvanced},
    {"about", "About", SidebarGlyph::about, DesignTokens::ColorTokenID::sidebarTintAbout},
};
// Checks the number of rows, not their order: two swapped rows would still compile and exchange
// two tabs' identifiers, titles, glyphs and tints.
static_assert(std::size(kTabs) == std::size(SettingsPrimaryTab::allCases));

// The enum value is the index, so palette, declared third, has value 2 and reads the row stored as
// "layouts". There is no range check; the value must be a declared case.
const TabInfo& info(SettingsPrimaryTab tab) { return kTabs[static_cast<SettingsPrimaryTab::Value>(tab)]; }

}  // namespace

std::string_view SettingsPrimaryTab::rawValue() const { return info(*this).rawValue; }

// The match is exact and against stored identifiers, not case names: "windows" gives gestures,
// while "gestures" gives none.
std::optional<SettingsPrimaryTab> SettingsPrimaryTab::fromRawValue(std::string_view raw) {
  for (SettingsPrimaryTab tab : allCases) {
    if (tab.rawValue() == raw) return tab;
  }
  return std::nullopt;
}

SettingsPrimaryTab SettingsPrimaryTab::fromStoredRawValue(const std::optional<std::string>& stored) {
  if (!stored) return general;
  // Tested before the table lookup, which knows neither word and would send both to general.
  if (*stored == "library" || *stored == "shortcut") return actions;
  return fromRawValue(*stored).value_or(general);
}

std::string_view SettingsPrimaryTab::titleKey() const { return info(*this).title; }

// The same string goes in as key and as English text, so rewording a title in the table also
// changes the key its translations are found under.
std::string SettingsPrimaryTab::title() const {
  return appshell::localized(titleKey(), titleKey(), "Settings pane title");
}

SidebarGlyph SettingsPrimaryTab::glyph() const { return info(*this).glyph; }

const platform::ui::Color& SettingsPrimaryTab::tint() const { return DesignTokens::color(info(*this).tint); }

// The keys need not follow the tab's name: actions uses "settings.shortcuts.help". A line feed
// inside a text separates its sentences.
std::optional<std::string> SettingsPrimaryTab::helpText() const {
  switch (value_) {
    case gestures:
      return appshell::localized(
          "settings.gestures.help",
          "Start a gesture on a window\u2019s title bar, or hold the gesture key and start it anywhere in a window",
          "Gestures pane \u00b7 title help badge: where a gesture starts");
    case palette:
      return appshell::localized("settings.palette.help",
                                 "Dragging a window shows the palette\nDrop the window on a layout to apply it",
                                 "Palette pane \u00b7 title help badge: when the palette appears");
    case actions:
      return appshell::localized("settings.shortcuts.help", "Press a shortcut to arrange the front window",
                                 "Actions pane \u00b7 title help badge: what a shortcut does");
    case switcher:
      return appshell::localized(
          "settings.switcher.help",
          "Hold the modifier and press the key again for the next window; release to switch\n"
          "W closes, M minimizes, H hides, Q quits\n"
          "A gesture on a preview acts on that window",
          "Settings \u00b7 Switcher \u00b7 help badge on the pane title");
    case labs:
      return appshell::localized(
          "settings.labs.help",
          "These features are experimental\nThey can be unstable and may change or be removed in a future version",
          "Labs pane \u00b7 help badge");
    default:
      return std::nullopt;
  }
}

// Each tab with a demo also has a help text, but not the reverse: labs has a text and falls to the
// default here.
std::optional<HelpDemo> SettingsPrimaryTab::helpDemo() const {
  switch (value_) {
    case gestures:
      return HelpDemo::windowGestures;
    case palette:
      return HelpDemo::paletteDrag;
    case actions:
      return HelpDemo::keyboardShortcut;
    case switcher:
      return HelpDemo::switcher;
    default:
      return std::nullopt;
  }
}

}  // namespace quillmere
