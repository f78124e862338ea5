// The vocabulary with which every trigger describes itself: where an action came from (TriggerSource),
// how it is shown (TriggerPresentation) and the modifier that turns pointer input into window gestures
// (GestureTriggerModifier). The raw values are the persisted and logged forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

class TriggerSource {
 public:
  enum Value : std::uint8_t {
    trackpadGesture,
    keyboard,
    hotkeyMouseDrag,
    hotkeyMouseScroll,
    hotkeyMouseButton,
    hotkeyTrackpadGesture,
    palette,
    dockGesture,
    menuBar,
    displayTopologyChange,
    workspaceAutomation,
    workspaceSwitcher,
    settingsPane,
    externalURL,
    unknown,
  };
  static constexpr Value allCases[] = {trackpadGesture, keyboard,    hotkeyMouseDrag, hotkeyMouseScroll,
                                       hotkeyMouseButton, hotkeyTrackpadGesture, palette, dockGesture,
                                       menuBar,         displayTopologyChange, workspaceAutomation,
                                       workspaceSwitcher, settingsPane, externalURL,  unknown};

  constexpr TriggerSource(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }      // NOLINT

  // Exact, case-sensitive match of a raw value.
  static std::optional<TriggerSource> fromRawValue(std::string_view rawValue);
  // The case name ("hotkeyMouseScroll").
  std::string_view rawValue() const;
  // The name analytics sends ("hotkey_mouse_scroll").
  std::string_view analyticsName() const;
  // The sources by which the program restores a workspace on its own.
  bool isWorkspaceAutomatic() const { return value_ == displayTopologyChange || value_ == workspaceAutomation; }

 private:
  Value value_;
};

class TriggerPresentation {
 public:
  enum Value : std::uint8_t { instant, animated, previewFirst };
  static constexpr Value allCases[] = {instant, animated, previewFirst};

  constexpr TriggerPresentation(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }            // NOLINT

  static std::optional<TriggerPresentation> fromRawValue(std::string_view rawValue);
  std::string_view rawValue() const;

 private:
  Value value_;
};

class GestureTriggerModifier {
 public:
  enum Value : std::uint8_t { option, control, shift, command };
  static constexpr Value allCases[] = {option, control, shift, command};
  // The union of the four modifier bits.
  static constexpr std::uint64_t relevantFlags = 0x1e0000;

  constexpr GestureTriggerModifier(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }               // NOLINT

  static std::optional<GestureTriggerModifier> fromRawValue(std::string_view rawValue);
  std::string_view rawValue() const;
  // The modifier's bit in the event flags.
  constexpr std::uint64_t eventFlags() const {
    switch (value_) {
      case option: return 0x80000;
      case control: return 0x40000;
      case shift: return 0x20000;
      case command: return 0x100000;
    }
    return 0;
  }
  // This modifier is down and none of the other three is; other bits (Caps Lock, fn, ...) do not matter.
  constexpr bool matches(std::uint64_t flags) const { return (flags & relevantFlags) == eventFlags(); }
  // The key's symbol in badges and tooltips: ⌥, ⌃, ⇧, ⌘.
  constexpr std::string_view keyGlyph() const {
    switch (value_) {
      case option: return "\u2325";
      case control: return "\u2303";
      case shift: return "\u21E7";
      case command: return "\u2318";
    }
    return {};
  }

 private:
  Value value_;
};

}  // namespace quillmere
