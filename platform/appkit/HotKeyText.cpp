/*
 * Turns a key code and modifier flags into text for menus and messages. Both key functions rest on
 * keyNameForCode: one accepts only names a single byte long, the other tries its own symbols first
 * and falls back to the name. The string table stands apart and is searched by exact key. Nothing
 * here keeps state.
 */
#include "platform/appkit/HotKeyText.h"

#include <cctype>

#include "platform/cg/KeyCodes.h"

namespace quillmere::platform {

std::optional<std::string> hotKeyCharacter(std::uint16_t keyCode) {
  // Answered before the name lookup, so the result for space does not depend on how the key is
  // named.
  if (keyCode == KeyCode::space) return std::string(" ");
  const std::string name = keyNameForCode(keyCode);
  // The length is in bytes: "a" passes, while "F5" has two and yields none.
  if (name.size() != 1) return std::nullopt;
  return name;
}

std::string hotKeyDisplayText(const HotKeyShortcut& shortcut) {
  std::string out;
  // The order of these tests fixes the order of the symbols: flags 0x140000 hold control and
  // command and give "⌃⌘".
  const std::uint64_t flags = shortcut.modifierFlags();
  if (flags & HotKeyShortcut::controlFlag) out += "\u2303";
  if (flags & HotKeyShortcut::optionFlag) out += "\u2325";
  if (flags & HotKeyShortcut::shiftFlag) out += "\u21E7";
  if (flags & HotKeyShortcut::commandFlag) out += "\u2318";
  switch (shortcut.keyCode()) {
    case KeyCode::leftArrow: return out + "\u2190";
    case KeyCode::rightArrow: return out + "\u2192";
    case KeyCode::upArrow: return out + "\u2191";
    case KeyCode::downArrow: return out + "\u2193";
    case KeyCode::returnKey: return out + "\u21A9";
    case KeyCode::tab: return out + "\u21E5";
    case KeyCode::space: return out + "Space";
    case KeyCode::deleteKey: return out + "\u232B";
    case KeyCode::forwardDelete: return out + "\u2326";
    case KeyCode::escape: return out + "\u238B";
    default: break;
  }
  std::string name = keyNameForCode(shortcut.keyCode());
  // A code without a name still shows something: 200 would read "#200" after its modifiers.
  if (name.empty()) return out + "#" + std::to_string(shortcut.keyCode());
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out + name;
}

std::optional<std::string> hotKeyTableString(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"keyboard_shortcut_used_by_system",
       "This keyboard shortcut cannot be used as it\u2019s already a system-wide keyboard shortcut"},
      {"keyboard_shortcut_used_by_menu_item",
       "This keyboard shortcut cannot be used as it\u2019s already used by the \u201c%@\u201d menu item"},
      {"keyboard_shortcuts_can_be_changed",
       "Most system-wide keyboard shortcuts can be changed in \u201cSystem Settings \u203A Keyboard \u203A Keyboard "
       "Shortcuts\u201d"},
      {"force_use_shortcut", "Use Anyway"},
  };
  for (const auto& [k, text] : kTable)
    if (k == key) return std::string(text);
  return std::nullopt;
}

}  // namespace quillmere::platform
