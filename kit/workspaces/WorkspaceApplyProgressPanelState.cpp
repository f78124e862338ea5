#include "kit/workspaces/WorkspaceApplyProgressPanelState.h"

namespace quillmere {

void WorkspaceApplyProgressPanelState::setProgress(std::shared_ptr<WorkspaceApplyProgress> progress) {
  // A write of the same run is still seen: the views follow every assignment.
  if (!progress_.set(ProgressRef{std::move(progress)})) progress_.notifyObservers();
}

}  // namespace quillmere
