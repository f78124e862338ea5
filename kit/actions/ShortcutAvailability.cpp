/*
 * Tells whether a shortcut can be assigned, and words the refusal when it cannot. The main menu is
 * searched first, then the list of reserved shortcuts, and the first hit decides the answer. The
 * caller can thin that reserved list beforehand for names belonging to the switcher.
 */
#include "kit/actions/ShortcutAvailability.h"

#include <algorithm>
#include <cctype>

#include "platform/appkit/HotKeyText.h"
#include "platform/cg/KeyCodes.h"
#include "platform/ui/NativeMenu.h"

namespace quillmere {

namespace {

using platform::HotKeyShortcut;
// Menu comparisons are limited to these four bits, so other flags on either side cannot prevent a
// match.
constexpr std::uint64_t kFourModifiers =
    HotKeyShortcut::shiftFlag | HotKeyShortcut::controlFlag | HotKeyShortcut::optionFlag | HotKeyShortcut::commandFlag;

std::string lowered(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which bytes above 127 can become.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Depth first, an item before its own submenu.
const platform::ui::NativeMenuItem* menuItemFor(const platform::ui::NativeMenu& menu, const HotKeyShortcut& shortcut,
                                                const std::optional<std::string>& character) {
  const std::uint64_t wanted = shortcut.modifierFlags() & kFourModifiers;
  for (const auto& item : menu.items()) {
    std::string key = item->keyEquivalent;
    std::uint64_t mask = item->keyEquivalentModifierMask & kFourModifiers;
    // A menu item that shows an upper-case letter is a shifted key.
    if ((wanted & HotKeyShortcut::shiftFlag) && lowered(key) != key) {
      // With Shift and Command wanted, an item with key "N" and a Command mask becomes "n" with
      // both modifiers and can match. Without Shift in the request the item is compared unchanged.
      key = lowered(key);
      mask |= HotKeyShortcut::shiftFlag;
    }
    // Items without a key equivalent never match, and neither does a shortcut whose key yields no
    // character.
    if (!key.empty() && character && key == *character && wanted == mask) return item.get();
    if (item->submenu)
      if (const auto* found = menuItemFor(*item->submenu, shortcut, character)) return found;
  }
  return nullptr;
}

}  // namespace

// A shortcut that is both in the menu and reserved is reported with the menu item's title. A null
// menu skips that search.
ShortcutAvailability ShortcutAvailability::check(const HotKeyShortcut& shortcut, const platform::ui::NativeMenu* mainMenu,
                                                 const std::vector<HotKeyShortcut>& reserved) {
  if (mainMenu)
    if (const auto* item = menuItemFor(*mainMenu, shortcut, platform::hotKeyCharacter(shortcut.keyCode())))
      return usedByMenu(item->title);
  // F12 without any of the four modifiers is accepted even if the reserved list holds it, though a
  // menu item can still claim it.
  const bool f12Alone = shortcut.keyCode() == platform::KeyCode::f12 && (shortcut.modifierFlags() & kFourModifiers) == 0;
  if (!f12Alone && std::find(reserved.begin(), reserved.end(), shortcut) != reserved.end()) return reservedBySystem();
  return available();
}

std::string ShortcutAvailability::message() const {
  switch (kind_) {
    case Kind::available: return {};
    case Kind::reservedBySystem:
      return ShortcutAvailabilityStrings::localized(
          "keyboard_shortcut_used_by_system",
          "This keyboard shortcut cannot be used as it\u2019s already a system-wide keyboard shortcut");
    case Kind::usedByMenu: {
      std::string format = ShortcutAvailabilityStrings::localized(
          "keyboard_shortcut_used_by_menu_item",
          "This keyboard shortcut cannot be used as it\u2019s already used by the \u201c%@\u201d menu item");
      // Only the first placeholder is filled; a translation without one is returned as it stands.
      if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, title_);
      return format;
    }
  }
  return {};
}

std::string ShortcutAvailabilityStrings::localized(const std::string& key, const std::string& english) {
  return platform::hotKeyTableString(key).value_or(english);
}

std::vector<HotKeyShortcut> reservedShortcuts(std::vector<HotKeyShortcut> reserved, const std::string& name,
                                              bool switcherTakeoverInstalled) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  if (!switcherTakeoverInstalled || name.rfind("switcher.", 0) != 0) return reserved;
  const HotKeyShortcut commandTab(platform::KeyCode::tab, HotKeyShortcut::commandFlag);
  const HotKeyShortcut commandGrave(platform::KeyCode::grave, HotKeyShortcut::commandFlag);
  // The list was taken by value, so the caller's own copy keeps both shortcuts.
  std::erase_if(reserved, [&](const HotKeyShortcut& s) { return s == commandTab || s == commandGrave; });
  return reserved;
}

}  // namespace quillmere
