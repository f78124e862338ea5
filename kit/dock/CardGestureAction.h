// What a gesture over a window card (Dock previews, switcher) does: the action dispatched for the card's
// window as a Dock gesture; true when it succeeded.
#pragma once

#include "kit/vocabulary/ActionID.h"
#include "kit/windows/Window.h"
#include "platform/runloop/Task.h"

namespace quillmere {

platform::Task<bool> applyCardGestureAction(ActionID id, WindowRef window);

}  // namespace quillmere
