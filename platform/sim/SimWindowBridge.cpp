/*
 * Forwards the view layer's window calls to the desktop, which hands out the numbers and holds the
 * records and their order. The bridge keeps no window state of its own, only a reference, so the
 * desktop must outlive it.
 */
#include "platform/sim/SimWindowBridge.h"

#include "platform/sim/Desktop.h"

namespace quillmere::sim {

uint32_t SimWindowBridge::addWindow(const OwnWindow& record) { return desktop_.addOwnWindow(record); }
void SimWindowBridge::updateWindow(const OwnWindow& record) { desktop_.updateOwnWindow(record); }
void SimWindowBridge::removeWindow(uint32_t number) { desktop_.removeOwnWindow(number); }
void SimWindowBridge::orderFront(uint32_t number) { desktop_.orderOwnWindowFront(number); }
bool SimWindowBridge::orderBelow(uint32_t number, uint32_t relativeTo) {
  return desktop_.orderOwnWindowBelow(number, relativeTo);
}
double SimWindowBridge::primaryHeight() const {
  const Display* d = desktop_.primaryDisplay();
  // Without a primary display the height is 0.
  return d ? d->frame.height() : 0;
}
std::vector<uint32_t> SimWindowBridge::frontToBack() const {
  std::vector<uint32_t> numbers;
  for (const OwnWindow* w : desktop_.ownWindowsFrontToBack()) numbers.push_back(w->number);
  return numbers;
}
double SimWindowBridge::scaleFor(const platform::Rect& r) const {
  const Display* d = desktop_.displayFor(r);
  // A rectangle for which the desktop finds no display gets scale 2.
  return d ? d->scale : 2;
}

}  // namespace quillmere::sim
