// WorkspaceDisplayPickerPanelState: the observable model of one showing of the display restore picker —
// the entry being restored, then that restore's progress, its restored summary or its result, and what a
// click on a shown result does. The picker panel writes it; the picker views read it. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/overlays/RuntimeToastContent.h"
#include "kit/workspaces/WorkspaceApplyProgress.h"
#include "kit/workspaces/WorkspaceRestoredSummary.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

class WorkspaceDisplayPickerPanelState {
 public:
  WorkspaceDisplayPickerPanelState() = default;
  WorkspaceDisplayPickerPanelState(const WorkspaceDisplayPickerPanelState&) = delete;
  WorkspaceDisplayPickerPanelState& operator=(const WorkspaceDisplayPickerPanelState&) = delete;

  // Equal values are stored without notification.
  platform::Observable<std::optional<std::string>> restoringID;
  platform::Observable<std::optional<WorkspaceRestoredSummary>> restored;
  platform::Observable<std::optional<RuntimeToastContent>> result;

  // Every write notifies, also of the same run.
  const std::shared_ptr<WorkspaceApplyProgress>& progress() const {
    progress_.get();
    return progressValue_;
  }
  void setProgress(std::shared_ptr<WorkspaceApplyProgress> progress);
  const std::function<void()>& onActivateResult() const {
    activateVersion_.get();
    return onActivateResult_;
  }
  void setOnActivateResult(std::function<void()> action);

  // A progress, a summary or a result is shown instead of the offer.
  bool showsStatus() const;

 private:
  std::shared_ptr<WorkspaceApplyProgress> progressValue_;
  platform::Observable<std::uint64_t> progress_{0};  // bumped on every write of progressValue_
  std::function<void()> onActivateResult_ = [] {};
  platform::Observable<std::uint64_t> activateVersion_{0};
};

}  // namespace quillmere
