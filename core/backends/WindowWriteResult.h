// WindowWriteResult: the outcome of one window operation on the System Events path, and FullScreenExit,
// the outcome of leaving native full screen. The bridge's operations produce them; the window object,
// the action and workspace engines and the user interface read them.
//
//   success                    the helper answered without an error
//   automationNotPermitted     Apple events to System Events are not allowed (-1743)
//   sessionUnavailable         the console session is locked or its state unknown
//   accessibilityNotPermitted  System Events has no Accessibility access (-25211)
//   scriptMissing              no helper script, or only an outdated one
//   failed                     any other failure
//   superseded                 the operation never ran (replaced by a newer write, or declined)
//
// `superseded` is not a failure: callers report it like a cancelled request. The code of a case (a stored
// number) is its position above. Values; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace quillmere {

namespace SystemEventsWindowBridge {
class FullScreenExit;
}

class WindowWriteResult {
 public:
  enum Value : std::uint8_t {
    success,
    automationNotPermitted,
    sessionUnavailable,
    accessibilityNotPermitted,
    scriptMissing,
    failed,
    superseded,
  };
  static constexpr Value allCases[] = {success,       automationNotPermitted, sessionUnavailable, accessibilityNotPermitted,
                                       scriptMissing, failed,                 superseded};

  constexpr WindowWriteResult(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  // `notFullScreen` and `left` give success; `failed(r)` gives r.
  explicit WindowWriteResult(const SystemEventsWindowBridge::FullScreenExit& exit);
  constexpr operator Value() const { return value_; }  // NOLINT

  // The stored code: the case's position.
  constexpr int code() const { return value_; }
  static std::optional<WindowWriteResult> fromCode(std::int64_t code);
  // The case name ("scriptMissing").
  std::string_view name() const;

 private:
  Value value_;
};

namespace SystemEventsWindowBridge {

// How leaving native full screen went: failed with a result, the window was not in full screen, or it
// left it. Two failed values are equal when their results are.
class FullScreenExit {
 public:
  enum class Kind : std::uint8_t { failed, notFullScreen, left };

  static FullScreenExit failed(WindowWriteResult result) { return FullScreenExit(Kind::failed, result); }
  static FullScreenExit notFullScreen() { return FullScreenExit(Kind::notFullScreen, WindowWriteResult::success); }
  static FullScreenExit left() { return FullScreenExit(Kind::left, WindowWriteResult::success); }

  Kind kind() const { return kind_; }
  // The failure's result; success for the other kinds.
  WindowWriteResult result() const { return result_; }

  friend bool operator==(const FullScreenExit& a, const FullScreenExit& b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::failed || a.result_ == b.result_);
  }

 private:
  FullScreenExit(Kind kind, WindowWriteResult result) : kind_(kind), result_(result) {}
  Kind kind_;
  WindowWriteResult result_;
};

}  // namespace SystemEventsWindowBridge

inline WindowWriteResult::WindowWriteResult(const SystemEventsWindowBridge::FullScreenExit& exit)
    : value_(exit.kind() == SystemEventsWindowBridge::FullScreenExit::Kind::failed ? exit.result().value_ : success) {}

}  // namespace quillmere

template <>
struct std::hash<quillmere::WindowWriteResult> {
  std::size_t operator()(quillmere::WindowWriteResult r) const noexcept { return std::hash<int>()(r.code()); }
};
