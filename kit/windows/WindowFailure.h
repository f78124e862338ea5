// WindowFailure: why an action could not do what it was asked to a window, and for which application: the
// second line of the runtime toast that reports the failure. The action engine attaches one to an action
// result when it knows the reason. Values.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

enum class WindowFailureReason : std::uint8_t {
  accessibilityOff,
  fullScreen,
  notMovable,
  notResizable,
  sizeLimit,
  severalInstances,
};

struct WindowFailure {
  WindowFailureReason reason{WindowFailureReason::accessibilityOff};
  std::optional<std::string> appName;  // the owning application's display name, absent when unknown

  // The localised sentence; none when the reason names an application and none is known. The name is
  // inserted as data, never read as a format.
  std::optional<std::string> message() const;

  // The string-table key of a reason ("runtimeToast.window.failed.fullScreen").
  static std::string_view key(WindowFailureReason reason);

  friend bool operator==(const WindowFailure&, const WindowFailure&) = default;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::WindowFailureReason> {
  std::size_t operator()(quillmere::WindowFailureReason r) const noexcept {
    return std::hash<int>()(static_cast<int>(r));
  }
};
