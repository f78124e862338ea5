// A bare simulated desktop on a virtual loop, with the two steps most desktop tests start from.
#pragma once

#include <string>

#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"

namespace quillmere::sim {

struct BareDesktop {
  pid_t launch(const std::string& id, double delay = 0) {
    AppSpec spec;
    spec.bundleIdentifier = id;
    spec.launchDelay = platform::seconds(delay);
    return desktop.launchApplication(spec);
  }
  uint32_t open(pid_t pid, const std::string& title, Rect frame) {
    WindowSpec spec;
    spec.title = title;
    spec.frame = frame;
    return desktop.openWindow(pid, spec);
  }

  platform::VirtualMainLoop loop;
  Desktop desktop{loop};
};

}  // namespace quillmere::sim
