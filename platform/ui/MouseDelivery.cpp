#include "platform/ui/MouseDelivery.h"

#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

namespace {
// The number of the window that took the press under way (0: none of the program's), and whether one
// is under way.
struct Pressed {
  uint32_t number{0};
  bool down{false};
};
Pressed& pressed() {
  static Pressed p;
  return p;
}
}  // namespace

Window* pressedWindow() { return pressed().down && pressed().number ? Window::withNumber(pressed().number) : nullptr; }

bool deliverMouse(const MouseEvent& event, Window* underPointer) {
  Pressed& p = pressed();
  Window* target = underPointer;
  switch (event.type) {
    case MouseEvent::Type::down:
      p = {underPointer ? underPointer->windowNumber() : 0, true};
      break;
    case MouseEvent::Type::dragged:
    case MouseEvent::Type::up:
      // A press that began outside the program's windows stays outside them.
      if (p.down) target = p.number ? Window::withNumber(p.number) : nullptr;
      if (event.type == MouseEvent::Type::up) p = {};
      break;
    default: break;
  }
  if (!target) return false;
  const Rect g = target->globalFrame();
  MouseEvent local = event;
  local.location = {event.location.x - g.minX(), event.location.y - g.minY()};
  return target->sendMouse(local);
}

}  // namespace quillmere::platform::ui
