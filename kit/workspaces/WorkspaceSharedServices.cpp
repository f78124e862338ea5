#include "kit/workspaces/WorkspaceSharedServices.h"

#include "kit/workspaces/WorkspaceApplyEngine.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "kit/workspaces/WorkspaceTriggerSystem.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

void WorkspaceSharedServices::registerReset() {
  platform::SharedStateResets::add("WorkspaceSharedServices", [] { reset(); });
}

void WorkspaceSharedServices::reset() {
  WorkspaceTriggerSystem::resetSharedForTesting();
  WorkspaceDisplayPickerController::resetSharedForTesting();
  WorkspaceCommandRunner::resetSharedForTesting();
  WorkspaceApplyEngine::resetSharedForTesting();
  WorkspaceSession::resetSharedForTesting();
}

}  // namespace quillmere
