/*
 * Gives the shared workspace services one common reset, registered with the program-run registry
 * on first use and run there as a single entry.
 */
#include "kit/workspaces/WorkspaceSharedServices.h"

#include "kit/workspaces/WorkspaceApplyEngine.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "kit/workspaces/WorkspaceTriggerSystem.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

void WorkspaceSharedServices::registerReset() {
  // Called at every use of the five: registers once, without taking the registry's lock again.
  static const bool registered = [] {
    platform::SharedStateResets::addForProgramRun("WorkspaceSharedServices", [] { reset(); });
    return true;
  }();
  (void)registered;
}

// The session goes last, so it still exists while the other four are reset; a later use of it
// creates a new one.
void WorkspaceSharedServices::reset() {
  WorkspaceTriggerSystem::resetShared();
  WorkspaceDisplayPickerController::resetShared();
  WorkspaceCommandRunner::resetShared();
  WorkspaceApplyEngine::resetShared();
  WorkspaceSession::resetShared();
}

}  // namespace quillmere
