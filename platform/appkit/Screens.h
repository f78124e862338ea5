// Screens: the displays as AppKit sees them (NSScreen): ordered with the primary screen first, frames in
// AppKit coordinates (origin at the bottom-left of the primary screen, y up), and display links that call
// back once a frame on the main loop. Main thread.
//
// When the screens change, kDidChangeScreenParametersNotification is posted on the process's notification
// centre (the Platform record's `notifications`) on a later main-loop turn.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/runloop/Clock.h"

namespace quillmere::platform {

struct Screen {
  uint32_t displayID{0};  // the device description's "NSScreenNumber"
  Rect frame;             // AppKit coordinates
  Rect visibleFrame;      // less the menu bar and the Dock, AppKit coordinates
  double backingScaleFactor{1.0};
  int maximumFramesPerSecond{60};
  std::string localizedName;
  friend bool operator==(const Screen&, const Screen&) = default;
};

// One frame of a display link: when it was shown and when the next one will be, on the loop's uptime.
struct DisplayLinkFrame {
  Duration timestamp{0};
  Duration targetTimestamp{0};
};

// Made stopped. While running, the callback runs on the main loop once per frame of its display, at the
// display's current refresh rate.
class DisplayLink {
 public:
  virtual ~DisplayLink() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
  virtual uint32_t displayID() const = 0;
};

class Screens {
 public:
  virtual ~Screens() = default;

  // NSScreen.screens: the primary screen (whose top-left is the global origin) first.
  virtual std::vector<Screen> screens() = 0;
  // NSScreen.main: the screen of the key window, else the main display's.
  virtual std::optional<Screen> mainScreen() = 0;
  virtual std::optional<Screen> screen(uint32_t displayID) = 0;
  virtual std::unique_ptr<DisplayLink> makeDisplayLink(uint32_t displayID,
                                                       std::function<void(const DisplayLinkFrame&)> callback) = 0;
  // NSScreen.screensHaveSeparateSpaces: the user's "Displays have separate Spaces" setting.
  virtual bool screensHaveSeparateSpaces() = 0;

  static constexpr const char* kDidChangeScreenParametersNotification =
      "NSApplicationDidChangeScreenParametersNotification";
};

// Converts between global (y down from the primary display's top) and AppKit (y up from its bottom)
// coordinates; `primaryHeight` is the primary screen's height. The same flip goes either way.
inline Rect flipRect(const Rect& r, double primaryHeight) {
  return Rect{r.minX(), primaryHeight - r.maxY(), r.width(), r.height()};
}
inline Point flipPoint(Point p, double primaryHeight) { return {p.x, primaryHeight - p.y}; }

}  // namespace quillmere::platform
