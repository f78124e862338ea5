/*
 * Builds the live session from two callbacks that pause and resume both shared switches together
 * under one reason.
 */
#include "kit/workspaces-ui/WorkspaceOnScreenEditingSession.h"

#include "kit/actions/WorkspaceShortcutPause.h"
#include "kit/workspaces/WorkspaceTriggerSystem.h"

namespace quillmere {

WorkspaceOnScreenEditingSession WorkspaceOnScreenEditingSession::live() {
  // Being constexpr, the reason can be used in both lambdas without a capture.
  constexpr auto reason = WorkspaceTriggerPauseReason::onScreenEditor;
  return WorkspaceOnScreenEditingSession(
      [] {
        WorkspaceShortcutPause::shared().pause(reason);
        WorkspaceTriggerSystem::shared().coordinator().pause(reason);
      },
      [] {
        WorkspaceShortcutPause::shared().resume(reason);
        WorkspaceTriggerSystem::shared().coordinator().resume(reason);
      });
}

}  // namespace quillmere
