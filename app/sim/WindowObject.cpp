/*
 * Asks for the backend on every call, so the same desktop window can be addressed differently
 * after a switch.
 */
#include "app/sim/WindowObject.h"

#include "core/backends/WindowControlBackend.h"
#include "platform/sim/SimAccessibility.h"

namespace quillmere::simhost {

WindowRef windowObject(const sim::AppWindow& w) {
  if (WindowControlBackend::isSystemEvents()) return Window::make(w.pid, w.number);
  return Window::make(AXUIElement(sim::SimAccessibility::windowElement(w)));
}

}  // namespace quillmere::simhost
