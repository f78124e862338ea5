// sim::Desktop: the simulated desktop that every simulated platform interface reads and writes.
// Global coordinates: origin at the top-left of the primary display, y down.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace quillmere::sim {

using platform::Point;
using platform::Rect;
using platform::Size;

struct Display {
  uint32_t id{0};
  Rect frame;           // global
  double scale{2.0};
  double refreshRate{60.0};
  bool main{false};
};

class Desktop {
 public:
  // Height of the menu bar at the top of every display.
  static constexpr double kMenuBarHeight = 24.0;

  // Adds a display; the first one added is the primary display and the main one unless another asks.
  uint32_t addDisplay(Size size, std::optional<Point> at, double scale, bool makeMain);
  bool removeDisplay(uint32_t id);
  const std::vector<Display>& displays() const { return displays_; }
  // The display's frame less the menu bar and the Dock.
  Rect visibleFrame(const Display& display) const;

 private:
  std::vector<Display> displays_;
  uint32_t nextDisplayId_{1};
};

}  // namespace quillmere::sim
