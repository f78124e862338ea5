// OwnWindow: one of the program's windows or panels as the window server shows it, the one record of it
// everywhere: a view layer window hands it to the window server through its bridge, the window server
// keeps it in its list, and the application object lists the program's windows as it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Geometry.h"

namespace quillmere::platform {

struct OwnWindow {
  uint32_t number{0};  // the window server's number, assigned when the window is first shown
  Rect frame;          // global, y down
  int level{0};
  std::string title;
  bool visible{true};
  bool key{false};
  // A transient panel shown over other applications, which own-window protection looks through.
  bool runtimeSurface{false};
  bool ignoresMouse{false};
  uint64_t collectionBehavior{0};
  double alpha{1.0};
  friend bool operator==(const OwnWindow&, const OwnWindow&) = default;
};

}  // namespace quillmere::platform
