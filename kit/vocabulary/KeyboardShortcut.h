// KeyboardShortcut: the program's own value form of a key combination (a virtual key code and the event
// modifier flags), used where combinations are compared, stored or counted outside the hot-key
// registrar; and the rule for which combinations the registrar may take as global shortcuts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>

#include "platform/appkit/HotKeys.h"

namespace quillmere {

struct KeyboardShortcut {
  std::uint16_t keyCode{0};
  std::uint64_t modifierFlags{0};  // shift 0x20000, control 0x40000, option 0x80000, command 0x100000

  static constexpr std::uint64_t controlOptionCommandMask = 0x1C0000;

  // F1 to F20: 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90.
  static const std::unordered_set<std::uint16_t>& functionKeyCodes();

  // A global shortcut needs control, option or command (shift alone does not count), unless its key is
  // a function key.
  bool isGloballyBindable() const {
    return (modifierFlags & controlOptionCommandMask) != 0 || functionKeyCodes().count(keyCode) > 0;
  }

  platform::HotKeyShortcut registrarShortcut() const { return platform::HotKeyShortcut(keyCode, modifierFlags); }
  static KeyboardShortcut fromRegistrar(const platform::HotKeyShortcut& s) { return {s.keyCode(), s.modifierFlags()}; }

  friend bool operator==(const KeyboardShortcut&, const KeyboardShortcut&) = default;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::KeyboardShortcut> {
  std::size_t operator()(const quillmere::KeyboardShortcut& s) const noexcept {
    return std::hash<std::uint64_t>()(s.modifierFlags * 65599u + s.keyCode);
  }
};
