/*
 * Turns one line of helper output into a Response and builds the errors that failure answers
 * become. decodeResponse() limits the nesting before it parses, requires a numeric id and a
 * boolean ok, then reads the members of a success or of a failure. Malformed event times, values,
 * codes and messages are left out, whereas a malformed window list or frame rejects the whole
 * answer. A rejected line gives no value, and the channel then leaves its request pending.
 */
#include "core/backends/WindowHelperProtocol.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONNesting.h"

namespace quillmere::WindowHelperProtocol {

namespace {

using nlohmann::json;

// The integer value of a JSON number, a fraction cut off; none for other values and for numbers that do
// not fit 64 bits.
std::optional<std::int64_t> integerValue(const json& value) {
  // Must come before the signed test, because is_number_integer() is true for unsigned numbers as
  // well and 9223372036854775808 would not fit the signed result.
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    double d = value.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    d = std::trunc(d);
    // The bounds are -2^63 and 2^63, both exact as doubles. The upper one is excluded because 2^63
    // is one more than the largest 64-bit value.
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Response> decodeResponse(std::string_view line) {
  // An answer nests a few levels; a deeper line is dropped unparsed (parsing "[[[[..." costs memory and
  // stack in proportion to its depth).
  if (platform::jsonNestingDepth(line, maximumNestingDepth) > maximumNestingDepth) return std::nullopt;
  json root = json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return std::nullopt;  // also a line that does not parse (discarded)

  auto id = root.find("id");
  if (id == root.end() || !id->is_number()) return std::nullopt;
  auto idValue = integerValue(*id);
  if (!idValue) return std::nullopt;
  auto ok = root.find("ok");
  if (ok == root.end() || !ok->is_boolean()) return std::nullopt;

  Response response;
  response.id = *idValue;
  if (auto events = root.find("events"); events != root.end() && events->is_array()) {
    std::vector<std::int64_t> times;
    // One unreadable entry discards the list: [3, "x"] sets no event times at all, rather than a
    // partial 3.
    bool allNumbers = true;
    for (const auto& e : *events) {
      auto v = e.is_number() ? integerValue(e) : std::nullopt;
      if (!v) {
        allNumbers = false;
        break;
      }
      times.push_back(*v);
    }
    if (allNumbers) response.eventTimes = std::move(times);
  }

  if (ok->get<bool>()) {
    std::optional<std::int64_t> value;
    if (auto v = root.find("value"); v != root.end() && v->is_number()) value = integerValue(*v);
    response.result = Response::Result::success(value);
    if (auto windows = root.find("windows"); windows != root.end()) {
      auto list = WindowHelperWindowList::decode(*windows);
      if (!list) return std::nullopt;
      response.windows = std::move(*list);
    }
    if (auto frame = root.find("frame"); frame != root.end()) {
      auto rect = decodeHelperFrame(*frame);
      if (!rect) return std::nullopt;
      response.frame = *rect;
    }
  } else {
    // A failure without a usable number keeps this code and one without text gets an empty
    // message, so the request still fails at once instead of waiting for its time-out.
    std::int64_t code = genericError;
    if (auto e = root.find("error"); e != root.end() && e->is_number())
      if (auto v = integerValue(*e)) code = *v;
    std::string message;
    if (auto m = root.find("message"); m != root.end() && m->is_string()) message = m->get<std::string>();
    response.result = Response::Result::failure(code, std::move(message));
    auto helperError = root.find("helperError");
    response.isSessionUnavailable =
        helperError != root.end() && helperError->is_string() && helperError->get<std::string>() == "sessionUnavailable";
  }
  return response;
}

DomainError error(std::int64_t code, std::string message) {
  // The message must not be moved yet; the next line needs it as the failure reason.
  DomainError e(DomainError::osStatusDomain, code, message);
  e.failureReason = std::move(message);
  return e;
}

}  // namespace quillmere::WindowHelperProtocol
