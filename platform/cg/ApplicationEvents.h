// ApplicationEvents: the program's side of the window server's event delivery (NSApplication's
// sendEvent:). The window server decides which application and which of its windows an event is for,
// in its front-to-back order; the events it sends to this process reach the receiver installed on the
// event system (the view layer installs one), after the event taps and the local monitors. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cg/Event.h"
#include "platform/foundation/Geometry.h"

namespace quillmere::platform {

class ApplicationEvents {
 public:
  virtual ~ApplicationEvents() = default;

  // A mouse, scroll or keyboard event for the program, its location global (y down). `window` is the
  // number of the program's window the server aims it at: for the mouse and the wheel the one under the
  // pointer, or the one that took the press until its buttons are up; 0 for the keyboard, whose events
  // the application gives its key window. True when a window of the program took it.
  virtual bool sendEvent(const Event& event, uint32_t window) = 0;
  // A mouse event on the program's status item number `item` (in the order the program made its
  // menu-bar items) in a display's menu bar, which shows it at `itemFrame` (global, y down). True when
  // the item took it.
  virtual bool sendStatusItemEvent(const Event& /*event*/, std::size_t /*item*/, Rect /*itemFrame*/) { return false; }
  // The pointer came over the program's window `window` at `global`, or left it (`global`: where it
  // last was inside).
  virtual void pointerEntered(uint32_t window, Point global) = 0;
  virtual void pointerExited(uint32_t window, Point global) = 0;
  // The program takes the keyboard while another application is frontmost: a key panel of it that gets
  // keys while the program is inactive is showing.
  virtual bool takesKeysWhileInactive() const = 0;
  // The program tracks a menu: the keyboard is the menu's, before any hot key and any tap.
  virtual bool tracksMenu() const = 0;
  // The program's menu has the pointer too: every move, press and wheel is the program's, wherever the
  // pointer is (a press outside the menu closes it and reaches nothing under it).
  virtual bool tracksPointer() const = 0;
};

}  // namespace quillmere::platform
