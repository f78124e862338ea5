// Work a click or a notification starts and nothing keeps a handle to: it outlives the view that started it.
#pragma once

#include "platform/runloop/Task.h"

namespace quillmere::platform {

// Spawns `task` on the installed platform's main loop, where it runs to its end; nothing can cancel it.
// With no platform or no loop installed (a view tested alone) the task is dropped without starting.
void runDetached(Task<void> task);

}  // namespace quillmere::platform
