// The window server's window list as the system hands it out: one dictionary per window, keyed by the
// system's key names, with the list options and window levels callers pass and compare against.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace quillmere::platform {

// The system's window-list option bits.
struct WindowListOption {
  static constexpr uint32_t all = 0;
  static constexpr uint32_t onScreenOnly = 1;
  static constexpr uint32_t onScreenAboveWindow = 2;
  static constexpr uint32_t onScreenBelowWindow = 4;
  static constexpr uint32_t includingWindow = 8;
  static constexpr uint32_t excludeDesktopElements = 16;
};

// "relative to no window".
inline constexpr uint32_t kNullWindowID = 0;

// Keys of a window-list entry.
struct WindowKey {
  static constexpr const char* number = "kCGWindowNumber";
  static constexpr const char* ownerPID = "kCGWindowOwnerPID";
  static constexpr const char* bounds = "kCGWindowBounds";  // a dictionary with "X", "Y", "Width", "Height"
  static constexpr const char* layer = "kCGWindowLayer";
  static constexpr const char* ownerName = "kCGWindowOwnerName";
  static constexpr const char* name = "kCGWindowName";
  static constexpr const char* alpha = "kCGWindowAlpha";
  static constexpr const char* isOnscreen = "kCGWindowIsOnscreen";
  static constexpr const char* storeType = "kCGWindowStoreType";
  static constexpr const char* sharingState = "kCGWindowSharingState";
  static constexpr const char* memoryUsage = "kCGWindowMemoryUsage";
};

// Window levels (the layer numbers the list reports).
struct WindowLevel {
  static constexpr int32_t desktop = -2147483624;  // desktop pictures
  static constexpr int32_t normal = 0;
  static constexpr int32_t floating = 3;
  static constexpr int32_t modalPanel = 8;
  static constexpr int32_t utility = 19;
  static constexpr int32_t dock = 20;
  static constexpr int32_t mainMenu = 24;
  static constexpr int32_t status = 25;
  static constexpr int32_t popUpMenu = 101;
  static constexpr int32_t overlay = 102;
  static constexpr int32_t help = 200;
  static constexpr int32_t dragging = 500;
  static constexpr int32_t screenSaver = 1000;
};

// kCGWindowStoreType and kCGWindowSharingState values.
struct WindowStoreType {
  static constexpr int64_t retained = 0;
  static constexpr int64_t nonretained = 1;
  static constexpr int64_t buffered = 2;
};
struct WindowSharingState {
  static constexpr int64_t none = 0;
  static constexpr int64_t readOnly = 1;
  static constexpr int64_t readWrite = 2;
};

// One value of an entry: a number (integer or floating), a Boolean, a text or a dictionary of numbers
// (the bounds). The typed reads answer nothing for a value of another kind, as a checked cast would.
struct WindowValue {
  using Dictionary = std::map<std::string, double>;
  std::variant<int64_t, double, bool, std::string, Dictionary> v;

  WindowValue() : v(int64_t{0}) {}
  WindowValue(int64_t i) : v(i) {}          // NOLINT: values are written as literals
  WindowValue(int i) : v(int64_t{i}) {}     // NOLINT
  WindowValue(uint32_t i) : v(int64_t{i}) {}  // NOLINT
  WindowValue(double d) : v(d) {}           // NOLINT
  WindowValue(bool b) : v(b) {}             // NOLINT
  WindowValue(std::string s) : v(std::move(s)) {}  // NOLINT
  WindowValue(const char* s) : v(std::string(s)) {}  // NOLINT
  WindowValue(Dictionary d) : v(std::move(d)) {}  // NOLINT

  // A number, integral or floating; a floating number with a fraction does not read as an integer.
  std::optional<int64_t> integer() const;
  std::optional<double> number() const;
  std::optional<bool> boolean() const;
  const std::string* text() const { return std::get_if<std::string>(&v); }
  const Dictionary* dictionary() const { return std::get_if<Dictionary>(&v); }

  friend bool operator==(const WindowValue&, const WindowValue&) = default;
};

using WindowDict = std::map<std::string, WindowValue>;

inline std::optional<int64_t> WindowValue::integer() const {
  if (auto i = std::get_if<int64_t>(&v)) return *i;
  if (auto d = std::get_if<double>(&v)) {
    // Outside this range (and for NaN) the cast would be undefined.
    if (*d >= -9.2e18 && *d <= 9.2e18 && *d == std::trunc(*d)) return static_cast<int64_t>(*d);
  }
  return std::nullopt;
}

inline std::optional<double> WindowValue::number() const {
  if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (auto d = std::get_if<double>(&v)) return *d;
  return std::nullopt;
}

inline std::optional<bool> WindowValue::boolean() const {
  if (auto b = std::get_if<bool>(&v)) return *b;
  return std::nullopt;
}

}  // namespace quillmere::platform
