// What a gesture over a window card (Dock previews, switcher) does: the action applied to the card's
// window through the Dock's live applier, so that its result shows its toast and a thrown error writes
// its line as a gesture on the Dock icon does; true when it succeeded. A cancellation gives false.
#pragma once

#include "kit/vocabulary/ActionID.h"
#include "kit/windows/Window.h"
#include "platform/runloop/Task.h"

namespace quillmere {

platform::Task<bool> applyCardGestureAction(ActionID id, WindowRef window);

}  // namespace quillmere
