// WindowHelperRequest: one request of the window helper's line protocol, as the program writes it to the
// helper's standard input: one JSON object with sorted keys on one line. Fields at their defaults are left
// off the line ("mayBeFullScreen" true, "readback" false, empty "values"). A value; any thread.
//
//   auto line = WindowHelperRequest{.op = "setWindowPosition", .pid = 42, .values = {10, 20}}.encodedLine(7);
//   // {"id":7,"op":"setWindowPosition","pid":42,"values":[10,20]}\n
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace quillmere {

struct WindowHelperRequest {
  // The largest magnitude a coordinate handed to the helper may have: the helper's JavaScript numbers hold
  // integers exactly only up to 2^53 - 1.
  static constexpr double maximumCoordinate = 9007199254740991.0;

  std::string op{};
  std::optional<pid_t> pid{};
  // x, y, width, height of the window to act on; [0, 0, 0, 0] or absent: the process's first window.
  std::optional<std::vector<std::int64_t>> from{};
  std::vector<std::int64_t> values{};
  std::optional<std::string> bundleID{};
  // False: the program's window list rules out native full screen, so the helper neither checks nor
  // leaves it.
  bool mayBeFullScreen{true};
  // True on "setWindowFrame": the program reads the frame back and corrects it, so the helper writes the
  // position and then the size, once each.
  bool readback{false};
  // The strict window identity from a "listWindows" answer.
  std::optional<std::string> token{};

  // The request as one JSON line ending in a line feed, with `id` added; none when it cannot be written
  // (a text that is not UTF-8), so that the caller can fail it at once.
  std::optional<std::string> encodedLine(std::int64_t id) const;

  // A coordinate rounded to the nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3); none
  // for a value that is not finite or lies beyond maximumCoordinate.
  static std::optional<std::int64_t> roundedCoordinate(double value);
  // x, y, width, height of the standardised rectangle, each rounded as above; none when any is refused.
  static std::optional<std::vector<std::int64_t>> integerFrame(const platform::Rect& frame);

  // op "version": answered with the helper's protocol version, without a session check.
  static const WindowHelperRequest& version();
  // op "ping": answered at once (starts the helper ahead of work).
  static const WindowHelperRequest& ping();
  // op "prepareProcess" for `pid`: the helper looks the process up now.
  static WindowHelperRequest prepareProcess(pid_t pid);
  // A frame-addressed request: `from` is the frame as integers, [0, 0, 0, 0] without one; none when the
  // frame is refused.
  static std::optional<WindowHelperRequest> frameAddressed(std::string op, pid_t pid,
                                                           const std::optional<platform::Rect>& frame,
                                                           std::vector<std::int64_t> values, bool mayBeFullScreen,
                                                           bool readback);

  friend bool operator==(const WindowHelperRequest&, const WindowHelperRequest&) = default;
};

}  // namespace quillmere
