// Whether the caller is on the main loop's thread, for the main-thread assertions of the full flavour's
// services (true while no platform or loop is installed: nothing else runs then).
#pragma once

#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

inline bool isOnMainThread() {
  return !platform::Platform::installed() || !platform::Platform::current().mainLoop ||
         platform::Platform::current().mainLoop->onMainThread();
}

}  // namespace quillmere
