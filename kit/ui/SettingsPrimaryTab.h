// The settings window's ten built-in tabs, with their stored identifiers, titles, glyphs, tints and help
// texts. The settings panes use it, and so do views below settings that draw a tab's glyph and tint (the
// empty states). Pure values; main thread for the localised texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/ui/SidebarGlyph.h"
#include "kit/vocabulary/HelpDemo.h"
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

}  // namespace quillmere
