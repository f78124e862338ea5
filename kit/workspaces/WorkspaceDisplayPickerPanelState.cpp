/*
 * Keeps the progress pointer and the click action as plain members beside observable counters: the
 * setters store the value first and then bump the counter, so even an equal value notifies
 * readers.
 */
#include "kit/workspaces/WorkspaceDisplayPickerPanelState.h"

namespace quillmere {

void WorkspaceDisplayPickerPanelState::setProgress(std::shared_ptr<WorkspaceApplyProgress> progress) {
  progressValue_ = std::move(progress);
  progress_.set(progress_.peek() + 1);
}

void WorkspaceDisplayPickerPanelState::setOnActivateResult(std::function<void()> action) {
  // An empty action becomes a no-op, so a reader can call the stored one unchecked.
  onActivateResult_ = action ? std::move(action) : std::function<void()>([] {});
  activateVersion_.set(activateVersion_.peek() + 1);
}

bool WorkspaceDisplayPickerPanelState::showsStatus() const {
  return progress() != nullptr || restored.get().has_value() || result.get().has_value();
}

}  // namespace quillmere
