/*
 * Moves a task into spawn on the current platform's main loop, testing installed() before
 * current() is touched.
 */
#include "platform/runloop/Detached.h"

#include <utility>

#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere::platform {

void runDetached(Task<void> task) {
  if (!Platform::installed() || !Platform::current().mainLoop) return;
  spawn(*Platform::current().mainLoop, std::move(task));
}

}  // namespace quillmere::platform
