// WindowHelperProtocol: the answers of the window helper's line protocol and their decoder, and the error
// value of a helper error number. The helper writes one JSON object per line; an answer is accepted only
// when it is wholly valid (a bad "windows" or "frame" rejects the line, it is not dropped from it).
// Pure functions; any thread.
//
// Error numbers: -50 malformed request, -1708 unknown operation (an older helper), -1712 no answer in time
// (made by the program), -1728 stale or ambiguous window identity, -1743 Automation not permitted, -2700
// any other failure ("helperError": "sessionUnavailable" for a locked console), -25211 Accessibility not
// permitted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/backends/DomainError.h"
#include "core/backends/WindowHelperWindowList.h"
#include "platform/foundation/Geometry.h"

namespace quillmere::WindowHelperProtocol {

inline constexpr std::int64_t paramError = -50;
inline constexpr std::int64_t eventNotHandled = -1708;
inline constexpr std::int64_t timeoutError = -1712;
inline constexpr std::int64_t noSuchObject = -1728;
inline constexpr std::int64_t eventNotPermitted = -1743;
inline constexpr std::int64_t genericError = -2700;
inline constexpr std::int64_t accessibilityAPIDisabled = -25211;

struct Response {
  class Result {
   public:
    enum class Kind { success, failure };
    static Result success(std::optional<std::int64_t> value = std::nullopt) { return Result(Kind::success, value, 0, {}); }
    static Result failure(std::int64_t code, std::string message) {
      return Result(Kind::failure, std::nullopt, code, std::move(message));
    }
    Kind kind() const { return kind_; }
    bool isSuccess() const { return kind_ == Kind::success; }
    // The success value (operations that answer a number).
    const std::optional<std::int64_t>& value() const { return value_; }
    // The failure's error number and message.
    std::int64_t code() const { return code_; }
    const std::string& message() const { return message_; }
    friend bool operator==(const Result&, const Result&) = default;

   private:
    Result(Kind kind, std::optional<std::int64_t> value, std::int64_t code, std::string message)
        : kind_(kind), value_(value), code_(code), message_(std::move(message)) {}
    Kind kind_;
    std::optional<std::int64_t> value_;
    std::int64_t code_;
    std::string message_;
  };

  std::int64_t id{0};
  Result result{Result::success()};
  std::vector<std::int64_t> eventTimes;  // milliseconds per Apple event, in the order sent
  bool isSessionUnavailable{false};
  std::optional<WindowHelperWindowList> windows;  // successful "listWindows"
  std::optional<platform::Rect> frame;            // successful token frame write or "validateWindow"

  Response() = default;
  Response(std::int64_t id, Result result, std::vector<std::int64_t> eventTimes = {})
      : id(id), result(std::move(result)), eventTimes(std::move(eventTimes)) {}
  friend bool operator==(const Response&, const Response&) = default;
};

// The deepest nesting of arrays and objects an answer line may have; a real answer has at most four.
inline constexpr std::size_t maximumNestingDepth = 16;

// One answer line (without its line feed), or none when the line is not an acceptable answer (a line
// nested deeper than maximumNestingDepth included).
std::optional<Response> decodeResponse(std::string_view line);

// The error of a helper error number: status-code domain, the code, and the message as both the
// localised description and the failure reason.
DomainError error(std::int64_t code, std::string message);

}  // namespace quillmere::WindowHelperProtocol
