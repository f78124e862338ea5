/*
 * Counts pauses by reason; resume erases a reason at its last hold, so an empty map means nothing
 * is paused.
 */
#include "kit/actions/WorkspaceShortcutPause.h"

namespace quillmere {

WorkspaceShortcutPause& WorkspaceShortcutPause::shared() {
  static WorkspaceShortcutPause pause;
  return pause;
}

void WorkspaceShortcutPause::resume(WorkspaceTriggerPauseReason reason) {
  auto it = counts_.find(reason);
  if (it == counts_.end()) return;
  if (it->second <= 1)
    counts_.erase(it);
  else
    --it->second;
}

}  // namespace quillmere
