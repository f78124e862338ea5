#include "kit/dock/CardGestureAction.h"

#include <utility>

#include "kit/dock/DockGestureExecutor.h"

namespace quillmere {

platform::Task<bool> applyCardGestureAction(ActionID id, WindowRef window) {
  // The applier lives in this frame for the whole await.
  LiveDockActionApplier applier;
  try {
    const bool applied = co_await applier.apply(std::move(id), std::move(window));
    co_return applied;
  } catch (const platform::CancellationError&) {
    // The card's own checks after the await see the cancellation and end the gesture.
  }
  co_return false;
}

}  // namespace quillmere
