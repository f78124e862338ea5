// WorkspaceApplyProgressPanelState: what the workspace progress capsule shows (the running restore, its
// restored summary or its result), observed by the capsule's views. The capsule owns exactly one. A
// summary or result equal to the current one notifies nobody; every assignment of a progress does.
// Main thread.
#pragma once

#include <memory>
#include <optional>

#include "kit/overlays/RuntimeToastContent.h"
#include "kit/workspaces/WorkspaceApplyProgress.h"
#include "kit/workspaces/WorkspaceRestoredSummary.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

class WorkspaceApplyProgressPanelState {
 public:
  WorkspaceApplyProgressPanelState() = default;
  WorkspaceApplyProgressPanelState(const WorkspaceApplyProgressPanelState&) = delete;
  WorkspaceApplyProgressPanelState& operator=(const WorkspaceApplyProgressPanelState&) = delete;

  // Read inside a view's body, these take part in observation.
  const std::shared_ptr<WorkspaceApplyProgress>& progress() const { return progress_.get().value; }
  const std::optional<WorkspaceRestoredSummary>& restored() const { return restored_.get(); }
  const std::optional<RuntimeToastContent>& result() const { return result_.get(); }

  void setProgress(std::shared_ptr<WorkspaceApplyProgress> progress);
  void setRestored(std::optional<WorkspaceRestoredSummary> restored) { restored_.set(std::move(restored)); }
  void setResult(std::optional<RuntimeToastContent> result) { result_.set(std::move(result)); }

  // Observers of each field (tests, the simulator).
  [[nodiscard]] platform::Subscription observeRestored(std::function<void()> onChange) const {
    return restored_.observe([onChange](const auto&) { onChange(); });
  }
  [[nodiscard]] platform::Subscription observeProgress(std::function<void()> onChange) const {
    return progress_.observe([onChange](const auto&) { onChange(); });
  }

 private:
  // Compared by identity; written with a notification whatever it holds.
  struct ProgressRef {
    std::shared_ptr<WorkspaceApplyProgress> value;
    friend bool operator==(const ProgressRef& a, const ProgressRef& b) { return a.value == b.value; }
  };
  platform::Observable<ProgressRef> progress_;
  platform::Observable<std::optional<WorkspaceRestoredSummary>> restored_;
  platform::Observable<std::optional<RuntimeToastContent>> result_;
};

}  // namespace quillmere
