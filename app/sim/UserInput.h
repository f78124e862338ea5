// UserInput: the simulated user's pointer, buttons, wheel and keyboard as the script commands drive them.
// Each posts events to the desktop; the window server sends them on (to a hot key, a menu, the window
// under the pointer in its front-to-back order, the key window of the frontmost application), as a
// real machine would. What the program's windows show is read only to aim and to report. One per host.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cg/Event.h"
#include "platform/foundation/Geometry.h"

namespace quillmere::platform::ui {
class Window;
}

namespace quillmere::simhost {

class ScriptHost;

class UserInput {
 public:
  explicit UserInput(ScriptHost& host) : host_(host) {}

  // The program's window in front at `point` that takes the mouse; none over anything else (another
  // application's window, the Dock, a menu bar in front of it included).
  platform::ui::Window* programWindowAt(platform::Point point) const;
  // Whether the program's item in a menu bar is at `point`.
  bool programStatusItemAt(platform::Point point) const;
  // Where the window's content starts on the desktop (global, y down): window coordinates plus this are
  // global points.
  static platform::Point globalOrigin(const platform::ui::Window& window);

  // The pointer moves to `point`: one mouse-moved event there.
  void movePointer(platform::Point point);
  // The pointer moves to `point` and the button goes down and up there. True when the click passed on
  // to another application, the desktop, the Dock or a menu bar; false when a tap took it or it reached
  // the program (one of its windows was in front there).
  bool click(platform::Point point, platform::MouseButton button = platform::MouseButton::left);
  // A left-button drag: down at `from`, `steps` moves to `to`, up there, then the pointer rests there
  // (one more move, so that what lies under it hears of it); `modifiers` are held throughout.
  void drag(platform::Point from, platform::Point to, int steps, std::uint64_t modifiers);
  // A scroll over the pointer by (dx, dy) points (positive dy: the content moves down), as a precise
  // device sends it. True when it reached the program.
  bool scroll(double dx, double dy);
  // A key with modifiers. True when it reached the program.
  bool key(std::uint16_t keyCode, std::uint64_t modifiers);
  // Each character of `text` typed in turn. False when one did not reach the program.
  bool type(const std::string& text);

  // The latest event reached the program.
  bool reachedProgram() const;

 private:
  ScriptHost& host_;
};

}  // namespace quillmere::simhost
