// SwitcherShortcut: the two keyboard shortcuts that open the window switcher, with their registrar names
// and their default bindings (command-tab and command-grave), which the library writes like action
// shortcuts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

class SwitcherShortcut {
 public:
  enum Value : std::uint8_t { allWindows, appWindows };
  static constexpr Value allCases[] = {allWindows, appWindows};

  constexpr SwitcherShortcut(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }         // NOLINT

  // Exactly "switcher.allWindows" or "switcher.appWindows".
  static std::optional<SwitcherShortcut> fromRawValue(std::string_view rawValue);
  // The registrar name, which is the raw value.
  std::string_view rawValue() const { return value_ == allWindows ? "switcher.allWindows" : "switcher.appWindows"; }
  std::string name() const { return std::string(rawValue()); }
  // The localised title of the settings row.
  std::string title() const;

  struct DefaultBinding {
    std::string name;
    std::uint16_t keyCode;
    std::uint64_t modifierFlags;
  };
  // allWindows: 48 (Tab) with command; appWindows: 50 (grave accent) with command.
  static const std::vector<DefaultBinding>& defaultBindings();

 private:
  Value value_;
};

}  // namespace quillmere
