#include "app/sim/ProgramWindows.h"

#include "app/sim/ScriptHost.h"
#include "platform/cg/KeyCodes.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Input.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {

namespace ui = platform::ui;

ui::Window* ProgramWindows::windowAt(platform::Point point) const {
  // An open menu tracks the pointer: a click anywhere reaches it (and outside it, only closes it).
  if (ui::MenuWindow* menu = ui::MenuWindow::tracking()) return menu;
  auto hit = host_.desktop().windowAt(point);
  if (!hit || hit->pid != host_.desktop().ownPid()) return nullptr;
  ui::Window* window = ui::Window::withNumber(hit->number);
  if (!window || !window->isVisible() || window->ignoresMouseEvents()) return nullptr;
  return window;
}

platform::Point ProgramWindows::local(const ui::Window& window, platform::Point point) const {
  // The window server's bounds are global and y down, as window coordinates are.
  for (const auto& server : host_.desktop().windowServerList())
    if (server.number == window.windowNumber()) return {point.x - server.bounds.minX(), point.y - server.bounds.minY()};
  return point;
}

void ProgramWindows::movePointer(platform::Point destination) {
  // A real pointer posts a mouse-moved event wherever it lands: one, at the destination.
  host_.platform().events().moveMouse(destination);
  const platform::Point point = host_.desktop().pointer();
  ui::Window* now = windowAt(point);
  const std::uint32_t number = now ? now->windowNumber() : 0;
  auto send = [](ui::Window& window, ui::MouseEvent::Type type, platform::Point location) {
    ui::MouseEvent event;
    event.type = type;
    event.location = location;
    window.sendMouse(event);
  };
  if (hovered_ != number) {
    // The exit is told where the pointer last was inside, so the views it was over hear of it.
    if (ui::Window* left = hovered_ ? ui::Window::withNumber(hovered_) : nullptr)
      send(*left, ui::MouseEvent::Type::exited, lastInside_);
    if (now) send(*now, ui::MouseEvent::Type::entered, local(*now, point));
    hovered_ = number;
  }
  if (now) {
    lastInside_ = local(*now, point);
    send(*now, ui::MouseEvent::Type::moved, lastInside_);
  }
  host_.loop().runUntilIdle();
}

bool ProgramWindows::click(bool left) {
  const platform::Point point = host_.desktop().pointer();
  ui::Window* window = windowAt(point);
  if (!window) return false;
  press(*window, local(*window, point), left);
  host_.loop().runUntilIdle();
  return true;
}

bool ProgramWindows::scroll(double dx, double dy) {
  const platform::Point point = host_.desktop().pointer();
  ui::Window* window = windowAt(point);
  if (!window) return false;
  ui::ScrollEvent event;
  event.location = local(*window, point);
  event.deltaX = dx;
  event.deltaY = dy;
  const bool taken = window->sendScroll(event);
  host_.loop().runUntilIdle();
  return taken;
}

void ProgramWindows::press(ui::Window& window, platform::Point location, bool left) {
  ui::MouseEvent down;
  down.type = ui::MouseEvent::Type::down;
  down.button = left ? ui::MouseButton::left : ui::MouseButton::right;
  down.location = location;
  ui::MouseEvent up = down;
  up.type = ui::MouseEvent::Type::up;
  const std::uint32_t number = window.windowNumber();
  window.sendMouse(down);
  // The press may close the window: the release goes only to one that is still there.
  if (ui::Window* still = ui::Window::withNumber(number)) still->sendMouse(up);
}

bool ProgramWindows::key(uint16_t keyCode, uint64_t modifiers) {
  auto front = host_.desktop().frontmostPid();
  ui::Window* window = ui::Window::keyEventTarget(front && *front == host_.desktop().ownPid());
  if (!window) return false;
  const std::uint32_t number = window->windowNumber();
  ui::KeyEvent down = ui::KeyEvent::named(platform::keyNameForCode(keyCode), modifiers);
  down.keyCode = keyCode;
  window->sendKey(down);
  if (ui::Window* still = ui::Window::withNumber(number)) {
    ui::KeyEvent up = down;
    up.isDown = false;
    still->sendKey(up);
  }
  host_.loop().runUntilIdle();
  return true;
}

}  // namespace quillmere::simhost
