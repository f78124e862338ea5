// Whether a recorded key combination may be used at all: not when an item of the program's main menu
// has it as its key equivalent, nor when it is one of the system's enabled hot keys (F12 alone
// excepted); and the texts that explain a refusal, from the registrar's string table. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/HotKeys.h"

namespace quillmere::platform::ui {
class NativeMenu;
}

namespace quillmere {

class ShortcutAvailability {
 public:
  enum class Kind { usedByMenu, available, reservedBySystem };

  static ShortcutAvailability usedByMenu(std::string title) { return ShortcutAvailability(Kind::usedByMenu, std::move(title)); }
  static ShortcutAvailability available() { return ShortcutAvailability(Kind::available, {}); }
  static ShortcutAvailability reservedBySystem() { return ShortcutAvailability(Kind::reservedBySystem, {}); }

  Kind kind() const { return kind_; }
  // The owning menu item's title (usedByMenu only).
  const std::string& title() const { return title_; }

  // The first rule that holds: a main-menu item with this key equivalent, then the reserved list (F12
  // alone never counts as reserved), else available.
  static ShortcutAvailability check(const platform::HotKeyShortcut& shortcut, const platform::ui::NativeMenu* mainMenu,
                                    const std::vector<platform::HotKeyShortcut>& reserved);
  // Empty for available; the registrar's explanation otherwise.
  std::string message() const;

  friend bool operator==(const ShortcutAvailability&, const ShortcutAvailability&) = default;

 private:
  ShortcutAvailability(Kind kind, std::string title) : kind_(kind), title_(std::move(title)) {}
  Kind kind_;
  std::string title_;
};

// A refused combination and why; the recorder holds at most one and asks about it in an alert.
struct UnavailableShortcut {
  platform::HotKeyShortcut shortcut;
  ShortcutAvailability reason;
  friend bool operator==(const UnavailableShortcut&, const UnavailableShortcut&) = default;
};

struct ShortcutAvailabilityStrings {
  // The registrar's string for `key`, else `english`.
  static std::string localized(const std::string& key, const std::string& english);
};

// `reserved` for the recorder of `name`: while the switcher's takeover is installed, a switcher action
// may take Command-Tab and Command-grave accent, which the system then no longer uses.
std::vector<platform::HotKeyShortcut> reservedShortcuts(std::vector<platform::HotKeyShortcut> reserved, const std::string& name,
                                                        bool switcherTakeoverInstalled);

}  // namespace quillmere
