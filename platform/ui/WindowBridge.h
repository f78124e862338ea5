// WindowBridge: how the program's windows show on the window server (the window server's list of the
// program's own windows), each as its record (platform::OwnWindow). The view layer's windows talk to it
// alone; the window server's side implements it (sim::SimWindowBridge on the simulated desktop) and whoever
// builds the program installs it with Window::setDefaultBridge.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/appkit/OwnWindow.h"
#include "platform/foundation/Geometry.h"

namespace quillmere::platform {
class NotificationCenter;
}

namespace quillmere::platform::ui {

class WindowBridge {
 public:
  virtual ~WindowBridge() = default;
  // What a window shows on the window server, its record; addWindow answers the window number.
  virtual uint32_t addWindow(const OwnWindow& record) = 0;
  virtual void updateWindow(const OwnWindow& record) = 0;
  virtual void removeWindow(uint32_t number) = 0;
  virtual void orderFront(uint32_t number) = 0;
  // Directly behind `relativeTo` (a window of any application); false when the bridge cannot.
  virtual bool orderBelow(uint32_t /*number*/, uint32_t /*relativeTo*/) { return false; }
  // Height of the primary display (AppKit y-up to global y-down).
  virtual double primaryHeight() const = 0;
  // The scale of the display a global rectangle is mostly on.
  virtual double scaleFor(const Rect& globalFrame) const = 0;
  virtual NotificationCenter* notifications() const { return nullptr; }
  // The numbers of the program's windows from front to back; empty when the bridge does not know.
  virtual std::vector<uint32_t> frontToBack() const { return {}; }
};

}  // namespace quillmere::platform::ui
