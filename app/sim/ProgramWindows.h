// The program's own windows as the simulated user's pointer and keyboard meet them: the pointer's moves
// reach the program's window under it (with enter and exit as it crosses), a click there clicks what the
// window shows, and a key goes to the program's key window while the program is in front. One per host.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/foundation/Geometry.h"

namespace quillmere::platform::ui {
class Window;
}

namespace quillmere::simhost {

class ScriptHost;

class ProgramWindows {
 public:
  explicit ProgramWindows(ScriptHost& host) : host_(host) {}

  // The program's window in front at `point` that takes the mouse; none over anything else.
  platform::ui::Window* windowAt(platform::Point point) const;
  // Where the window's content starts on the desktop (global, y down): window coordinates plus this are
  // global points.
  platform::Point globalOrigin(const platform::ui::Window& window) const {
    const platform::Point zero = local(window, {0, 0});
    return {-zero.x, -zero.y};
  }
  // Moves the pointer to `point` as the mouse does, posting one mouse-moved event there; the program's
  // windows it leaves, enters and moves over are told.
  void movePointer(platform::Point point);
  // A press and release of the left or right button at the pointer in the program's window there; false
  // (nothing sent) when none of the program's windows is under it.
  bool click(bool left);
  // A precise scroll by (dx, dy) points over the program's window under the pointer (positive dy moves
  // the content down); false when none is there.
  bool scroll(double dx, double dy);
  // A press and release of the left (or right) button at `location` (window coordinates) in `window`.
  static void press(platform::ui::Window& window, platform::Point location, bool left = true);
  // A key down and up to the open menu, else to the program's key window while the program is the front
  // application; false when the key is not the program's.
  bool key(uint16_t keyCode, uint64_t modifiers);

 private:
  platform::Point local(const platform::ui::Window& window, platform::Point point) const;

  ScriptHost& host_;
  std::uint32_t hovered_{0};  // the number of the program's window under the pointer, 0: none
  platform::Point lastInside_;  // where the pointer last was in that window (window coordinates)
};

}  // namespace quillmere::simhost
