// WindowInfo: one entry of the system window list, as the window-list readers fill it. A plain value;
// each reader says which keys it reads and leaves the others at the defaults below.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Geometry.h"

namespace quillmere {

struct WindowInfo {
  std::uint32_t id{0};                          // "kCGWindowNumber"
  pid_t pid{0};                                 // "kCGWindowOwnerPID"
  platform::Rect frame;                         // "kCGWindowBounds", global top-left coordinates
  int level{0};                                 // "kCGWindowLayer"
  std::string processName;                      // "kCGWindowOwnerName"
  std::optional<std::string> bundleIdentifier;  // the running application with that pid
  std::optional<std::string> title;             // "kCGWindowName"
  double alpha{1.0};                            // "kCGWindowAlpha"
  bool isOnScreen{true};                        // "kCGWindowIsOnscreen"

  WindowInfo() = default;
  WindowInfo(std::uint32_t id, pid_t pid, platform::Rect frame, int level, std::string processName,
             std::optional<std::string> bundleIdentifier, std::optional<std::string> title, double alpha,
             bool isOnScreen)
      : id(id),
        pid(pid),
        frame(frame),
        level(level),
        processName(std::move(processName)),
        bundleIdentifier(std::move(bundleIdentifier)),
        title(std::move(title)),
        alpha(alpha),
        isOnScreen(isOnScreen) {}

  friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

}  // namespace quillmere
