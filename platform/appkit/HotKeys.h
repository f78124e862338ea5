// HotKeys: the global keyboard-shortcut registrar. Each shortcut has a name ("layout.place.preset.leftHalf",
// "switcher.allWindows"); the registrar keeps each name's shortcut in the standard user defaults under
// "KeyboardShortcuts_" + name, so shortcuts persist between runs and the defaults list names them. While
// its process-wide switch is on, pressing or releasing a stored shortcut delivers a key-down or key-up
// event to the listeners of its name, on the main loop. Names are declared without a default shortcut.
//
// The system's symbolic hot keys (its own switching keys, by number) can be read and turned off and on,
// for the switcher's takeover of them.
//
// Main thread, except where noted.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/DefaultsValue.h"
#include "platform/runloop/Subscription.h"

namespace quillmere::platform {

class UserDefaults;

// The registrar's own form of a shortcut: a virtual key code and a set of modifier keys (shift,
// control, option, command, function), kept as the event flag bits of those keys.
class HotKeyShortcut {
 public:
  static constexpr std::uint64_t shiftFlag = 0x20000;
  static constexpr std::uint64_t controlFlag = 0x40000;
  static constexpr std::uint64_t optionFlag = 0x80000;
  static constexpr std::uint64_t commandFlag = 0x100000;
  static constexpr std::uint64_t functionFlag = 0x800000;
  static constexpr std::uint64_t modifierMask = shiftFlag | controlFlag | optionFlag | commandFlag | functionFlag;

  HotKeyShortcut() = default;
  // Bits outside the five modifier keys (caps lock, device bits) are dropped.
  HotKeyShortcut(std::uint16_t keyCode, std::uint64_t modifierFlags)
      : keyCode_(keyCode), modifiers_(modifierFlags & modifierMask) {}

  std::uint16_t keyCode() const { return keyCode_; }
  // The modifier set read back as event flag bits.
  std::uint64_t modifierFlags() const { return modifiers_; }
  // Whether a key event with `keyCode` and `eventFlags` is this shortcut.
  bool matches(std::uint16_t keyCode, std::uint64_t eventFlags) const {
    return keyCode == keyCode_ && (eventFlags & modifierMask) == modifiers_;
  }

  // The stored form: {"keyCode": n, "modifierFlags": n}; none for anything else.
  DefaultsValue storedValue() const;
  static std::optional<HotKeyShortcut> fromStoredValue(const DefaultsValue& value);

  friend bool operator==(const HotKeyShortcut&, const HotKeyShortcut&) = default;

 private:
  std::uint16_t keyCode_{0};
  std::uint64_t modifiers_{0};
};

enum class HotKeyEventKind { keyDown, keyUp };

// One entry of the system's copy of its symbolic hot keys, as its dictionary holds it: the values of
// "kHISymbolicHotKeyCode", "kHISymbolicHotKeyModifiers" (Carbon modifiers: command 256, shift 512,
// option 2048, control 4096) and "kHISymbolicHotKeyEnabled", each none when missing or of another type.
struct SymbolicHotKey {
  int number{0};
  std::optional<std::int64_t> keyCode;
  std::optional<std::int64_t> carbonModifiers;
  std::optional<bool> enabled;
  friend bool operator==(const SymbolicHotKey&, const SymbolicHotKey&) = default;
};

class HotKeys {
 public:
  static constexpr std::string_view defaultsKeyPrefix = "KeyboardShortcuts_";

  virtual ~HotKeys() = default;

  // The process-wide switch; off: no stored shortcut delivers events.
  virtual bool isEnabled() const = 0;
  virtual void setEnabled(bool enabled) = 0;

  // Declares `name` (no default shortcut). Declaring twice is harmless.
  virtual void declare(const std::string& name) = 0;

  // The stored shortcut of a name, or none.
  virtual std::optional<HotKeyShortcut> shortcut(const std::string& name) const = 0;
  // Stores a shortcut for `name`, or removes the name's entry when given none (removing an entry that
  // does not exist does nothing); a removed entry leaves no key in the user defaults.
  virtual void setShortcut(const std::optional<HotKeyShortcut>& shortcut, const std::string& name) = 0;
  // The names with a stored entry, in the order the user defaults list their keys.
  virtual std::vector<std::string> storedNames() const = 0;

  // Calls `handler` on the main loop for every key-down and key-up of the shortcut stored for `name`
  // while the switch is on, until the subscription is dropped.
  virtual Subscription observe(const std::string& name, std::function<void(HotKeyEventKind)> handler) = 0;

  // The system's symbolic hot keys by number: whether one is on (none when the system does not know it),
  // and turning one off or on (false when refused).
  virtual std::optional<bool> isSymbolicHotKeyEnabled(int hotKey) const = 0;
  virtual bool setSymbolicHotKeyEnabled(int hotKey, bool enabled) = 0;
  // A copy of every symbolic hot key the system knows, in its order; none when the system call fails.
  virtual std::optional<std::vector<SymbolicHotKey>> copySymbolicHotKeys() const = 0;
  // The global hot-key operating mode: while suspended, the system acts on none of its own hot keys and
  // their keys reach the focused application (a shortcut recorder asks for it while it records).
  virtual void setSystemHotKeysSuspended(bool /*suspended*/) {}
};

// The registrar's storage, shared by every implementation: the user-defaults entries of the names.
class HotKeyStorage {
 public:
  explicit HotKeyStorage(UserDefaults& defaults) : defaults_(defaults) {}
  std::optional<HotKeyShortcut> shortcut(const std::string& name) const;
  void setShortcut(const std::optional<HotKeyShortcut>& shortcut, const std::string& name);
  std::vector<std::string> storedNames() const;

 private:
  UserDefaults& defaults_;
};

}  // namespace quillmere::platform
