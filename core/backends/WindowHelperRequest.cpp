/*
 * Turns a request into the line sent to the helper, and window frames into the integers such a
 * line can carry. A frame goes through integerFrame and roundedCoordinate before a request is
 * built from it, so one that cannot be sent exactly yields no request at all. encodedLine then
 * adds the caller's id and serialises the fields that are set.
 */
#include "core/backends/WindowHelperRequest.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace quillmere {

std::optional<std::string> WindowHelperRequest::encodedLine(std::int64_t id) const {
  nlohmann::json line = nlohmann::json::object();  // a std::map underneath: the keys come out sorted
  if (bundleID) line["bundleID"] = *bundleID;
  if (from) line["from"] = *from;
  line["id"] = id;
  if (!mayBeFullScreen) line["mayBeFullScreen"] = false;
  line["op"] = op;
  if (pid) line["pid"] = *pid;
  if (readback) line["readback"] = true;
  if (token) line["token"] = *token;
  if (!values.empty()) line["values"] = values;
  // The assignments above accept any bytes; it is dump() that checks the text and throws on
  // invalid UTF-8, so it has to stay inside the try.
  try {
    return line.dump() + "\n";
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a text that is not UTF-8
  }
}

std::optional<std::int64_t> WindowHelperRequest::roundedCoordinate(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double rounded = std::round(value);  // halves away from zero
  // Tested before the cast, because converting a double outside the range of int64 is undefined
  // behaviour.
  if (std::fabs(rounded) > maximumCoordinate) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

std::optional<std::vector<std::int64_t>> WindowHelperRequest::integerFrame(const platform::Rect& frame) {
  // Position and size are rounded separately, so the far edge can move: x 0.5 with width 10.5 ends
  // at 11, but is sent as 1 and 11, which ends at 12.
  double components[4] = {frame.minX(), frame.minY(), std::fabs(frame.width()), std::fabs(frame.height())};
  // minX and minY of a rectangle with a non-finite size are not meaningful either.
  for (double c : {frame.x(), frame.y(), frame.width(), frame.height()})
    if (!std::isfinite(c)) return std::nullopt;
  std::vector<std::int64_t> result;
  for (double c : components) {
    auto rounded = roundedCoordinate(c);
    if (!rounded) return std::nullopt;
    result.push_back(*rounded);
  }
  return result;
}

const WindowHelperRequest& WindowHelperRequest::version() {
  static const WindowHelperRequest request{.op = "version"};
  return request;
}

const WindowHelperRequest& WindowHelperRequest::ping() {
  static const WindowHelperRequest request{.op = "ping"};
  return request;
}

WindowHelperRequest WindowHelperRequest::prepareProcess(pid_t pid) { return {.op = "prepareProcess", .pid = pid}; }

std::optional<WindowHelperRequest> WindowHelperRequest::frameAddressed(std::string op, pid_t pid,
                                                                       const std::optional<platform::Rect>& frame,
                                                                       std::vector<std::int64_t> values,
                                                                       bool mayBeFullScreen, bool readback) {
  std::vector<std::int64_t> from{0, 0, 0, 0};
  if (frame) {
    auto integers = integerFrame(*frame);
    // Refuses instead of keeping the zeros, which would address the process's first window and not
    // the one meant.
    if (!integers) return std::nullopt;
    from = std::move(*integers);
  }
  return WindowHelperRequest{.op = std::move(op),
                             .pid = pid,
                             .from = std::move(from),
                             .values = std::move(values),
                             .mayBeFullScreen = mayBeFullScreen,
                             .readback = readback};
}

}  // namespace quillmere
