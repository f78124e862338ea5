#include "platform/sim/Desktop.h"

#include <algorithm>

namespace quillmere::sim {

uint32_t Desktop::addDisplay(Size size, std::optional<Point> at, double scale, bool makeMain) {
  Display d;
  d.id = nextDisplayId_++;
  Point origin{0, 0};
  if (at) {
    origin = *at;
  } else if (!displays_.empty()) {
    // Placed to the right of the rightmost display, top-aligned with the primary.
    double right = 0;
    for (const auto& other : displays_) right = std::max(right, other.frame.maxX());
    origin = {right, 0};
  }
  d.frame = Rect{origin, size};
  d.scale = scale;
  d.main = makeMain || displays_.empty();
  if (makeMain)
    for (auto& other : displays_) other.main = false;
  displays_.push_back(d);
  return d.id;
}

bool Desktop::removeDisplay(uint32_t id) {
  auto it = std::find_if(displays_.begin(), displays_.end(), [&](const Display& d) { return d.id == id; });
  if (it == displays_.end()) return false;
  bool wasMain = it->main;
  displays_.erase(it);
  if (wasMain && !displays_.empty()) displays_.front().main = true;
  return true;
}

Rect Desktop::visibleFrame(const Display& display) const {
  Rect r = display.frame;
  return Rect{r.x(), r.y() + kMenuBarHeight, r.width(), r.height() - kMenuBarHeight};
}

}  // namespace quillmere::sim
