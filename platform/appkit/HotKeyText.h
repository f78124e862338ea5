// The keyboard-shortcut registrar's words: the notification it posts when the shortcut stored under a
// name changes, the display text of a shortcut (modifier symbols, then the key), the character a key
// code types in the keyboard layout, and its own string table. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/appkit/HotKeys.h"

namespace quillmere::platform {

// Posted on the installed platform's notification centre after every store and removal, with the name
// under kHotKeyNameKey (a std::string).
inline constexpr const char* kHotKeyShortcutByNameDidChange = "KeyboardShortcuts_shortcutByNameDidChange";
inline constexpr const char* kHotKeyNameKey = "name";

// "⌃⌥⇧⌘" in that order for the held modifiers, then the key: a letter or symbol in upper case, "F5",
// an arrow, "↩", "⇥", "Space", "⌫", "⌦", "⎋".
std::string hotKeyDisplayText(const HotKeyShortcut& shortcut);
// What the key types without modifiers in the US layout ("a", "1", ",", " "); none for keys that type
// nothing a menu could show as its key equivalent (arrows, function keys, escape, delete).
std::optional<std::string> hotKeyCharacter(std::uint16_t keyCode);
// The registrar's string table: "keyboard_shortcut_used_by_system", "keyboard_shortcut_used_by_menu_item",
// "keyboard_shortcuts_can_be_changed" and "force_use_shortcut"; none for any other key.
std::optional<std::string> hotKeyTableString(std::string_view key);

}  // namespace quillmere::platform
