// Screens in both coordinate spaces: a screen's global frame, the band above its visible frame, the flip
// between AppKit and global coordinates, the choice of the screen that holds a frame, and the probe of the
// system's Stage Manager strip. Screens, defaults and display modes are read afresh on every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/appkit/Screens.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

namespace platform {
class UserDefaults;
}

// The current mode of a screen's display.
struct DisplayMode {
  double width{0};
  double height{0};
  std::optional<double> refreshRate;
  friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

struct ScreenGeometry {
  // The display id; none when the screen has none (0).
  static std::optional<std::uint32_t> displayID(const platform::Screen& screen);
  // None without a display id or a window server.
  static std::optional<DisplayMode> displayMode(const platform::Screen& screen);
  // The display's bounds when the screen has a display id; otherwise the AppKit frame flipped against the
  // first screen's maxY (the screen's own maxY when there are no screens).
  static platform::Rect globalFrame(const platform::Screen& screen);
  // frame.maxY - visibleFrame.maxY: the menu bar's band.
  static double topInset(const platform::Screen& screen) { return topInset(screen.frame, screen.visibleFrame); }
  static double topInset(const platform::Rect& frame, const platform::Rect& visibleFrame) {
    return frame.maxY() - visibleFrame.maxY();
  }
  // (x, screen.frame.maxY - y); with the first screen, between AppKit and global in either direction.
  static platform::Point flip(platform::Point point, const platform::Screen& screen) {
    return {point.x, screen.frame.maxY() - point.y};
  }
};

struct ScreenUtility {
  // The screen that holds `frame` (global coordinates); none without screens. Main thread.
  static std::optional<platform::Screen> screen(const platform::Rect& frame);
  // The candidate wholly containing `frame` first met, else the one with the largest intersection (the
  // earlier on ties, the first when none intersects); none for an empty list.
  static std::optional<std::size_t> bestScreenIndex(const platform::Rect& frame,
                                                    const std::vector<platform::Rect>& candidates);
};

struct SystemWindowManager {
  struct StageManager {
    enum class Position { leading, trailing };

    // The side of the visible strip of recent applications; none when Stage Manager is off or its strip
    // is hidden. Reads the suites "com.apple.WindowManager" and "com.apple.dock".
    static std::optional<Position> stripPosition();
    // "GloballyEnabled"; false without the suite.
    static bool isEnabled(const platform::UserDefaults* windowManagerDefaults);
    // True only when "AutoHide" is present, a Boolean, and false.
    static bool isStripVisible(const platform::UserDefaults* windowManagerDefaults);
    // trailing when the Dock's "orientation" is "left", else leading.
    static Position position(const platform::UserDefaults* dockDefaults);

    // The width the strip takes from a screen's usable frame.
    static constexpr double stripWidth = 150;
  };
};

}  // namespace quillmere
