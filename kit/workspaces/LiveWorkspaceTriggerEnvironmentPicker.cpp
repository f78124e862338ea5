// The live trigger environment's side of the display restore picker: the offer with its restore, the
// dismissals, and the candidate refresh the trigger system asks for.
#include "core/services/Logger.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/workspaces/LiveWorkspaceTriggerEnvironment.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "platform/appkit/ApplicationHost.h"

namespace quillmere {

namespace {

// The restore of a workspace chosen in the picker; a refusal is told in a failed toast, and the offer goes on.
platform::Task<bool> restoreChosen(WorkspaceDisplayPickerEntry entry) {
  Logger::info([&] { return "[WorkspacePicker] Restoring '" + platform::escapedForLog(entry.name) + "' chosen in the display picker"; });
  auto applying = WorkspaceCommandRunner::shared().apply(entry.id, std::nullopt, std::nullopt, TriggerSource::menuBar, false);
  const WorkspaceApplyCommandResult result = co_await std::move(applying);
  const auto* refusal = std::get_if<WorkspaceApplyRefusal>(&result);
  if (!refusal) co_return true;
  RuntimeToastPresenter::shared().present(RuntimeToastContent(RuntimeToastContent::Kind::failed, refusal->localizedMessage()),
                                          std::nullopt);
  co_return false;
}

}  // namespace

void LiveWorkspaceTriggerEnvironment::offerDisplayPicker(std::vector<CatalogAction> workspaces, std::function<void()> onClose) {
  WorkspaceDisplayPickerController::shared().offer(
      workspaces, [](WorkspaceDisplayPickerEntry entry) { return restoreChosen(std::move(entry)); }, std::move(onClose));
}

void LiveWorkspaceTriggerEnvironment::dismissDisplayPicker(const std::string& reason) { dismissPicker(reason); }

bool LiveWorkspaceTriggerEnvironment::isDisplayPickerRestoring() const {
  return WorkspaceDisplayPickerController::shared().isRestoring().peek();
}

void LiveWorkspaceTriggerEnvironment::refreshPickerCandidates() { WorkspaceDisplayPickerController::shared().refreshCandidates(); }

void LiveWorkspaceTriggerEnvironment::dismissPicker(const std::string& reason) {
  WorkspaceDisplayPickerController::shared().dismiss(reason);
}

}  // namespace quillmere
