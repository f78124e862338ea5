// EventDispatch: the view layer's side of the window server's event delivery (NSApplication's
// sendEvent:): the events the window server sends the program arrive here in global coordinates, aimed
// at one of its windows, and go on to that Window in its own coordinates; the keyboard's go to the open
// menu, else to the key window. A mouse-down on a window of the inactive program activates it
// (non-activating panels excepted), and one on a window it makes key or brings forward with the program
// puts that window in front of its level; the first click on a panel that is not key while the program
// is inactive reaches the view under it only if that view accepts first mouse, else it only makes the
// panel key. ScopedEventDispatch installs it on an event system for its lifetime. Main thread.
//
//   ScopedEventDispatch dispatch(platform.events());   // the simulated user's clicks reach the windows
#pragma once

#include "platform/cg/ApplicationEvents.h"
#include "platform/cg/EventSystem.h"

namespace quillmere::platform::ui {

// The points one step of a mouse wheel scrolls.
inline constexpr double kWheelLinePoints = 40;

class EventDispatch final : public ApplicationEvents {
 public:
  bool sendEvent(const Event& event, uint32_t window) override;
  // A left press on a menu-bar extra presses it (MenuBarExtra::press).
  bool sendStatusItemEvent(const Event& event, std::size_t item, Rect itemFrame) override;
  void pointerEntered(uint32_t window, Point global) override;
  void pointerExited(uint32_t window, Point global) override;
  bool takesKeysWhileInactive() const override;
  bool tracksMenu() const override;
  bool tracksPointer() const override;
};

class ScopedEventDispatch {
 public:
  explicit ScopedEventDispatch(EventSystem& events);
  ~ScopedEventDispatch();
  ScopedEventDispatch(const ScopedEventDispatch&) = delete;
  ScopedEventDispatch& operator=(const ScopedEventDispatch&) = delete;

 private:
  EventSystem& events_;
  EventDispatch dispatch_;
  ApplicationEvents* previous_{nullptr};
};

}  // namespace quillmere::platform::ui
