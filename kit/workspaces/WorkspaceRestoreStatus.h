// The small records the two surfaces of a workspace restore share (the progress capsule and the display
// restore picker): the short confirmation of a fully successful restore, the observable state the progress
// capsule's views render, and one workspace offered by the picker. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/workspaces/WorkspaceApplyProgress.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

struct WorkspaceRestoredSummary {
  std::string title;     // "Restored “NAME”"
  std::string subtitle;  // the note lines joined by " · ", else "1 window" / "N windows"
  bool hasNotes{false};

  // A summary only for a restore that fully succeeded: no failures, everything placed, not cancelled,
  // written, and not an empty workspace. With `includesNotes` the success notes replace the window count.
  static std::optional<WorkspaceRestoredSummary> make(const WorkspaceApplyReport& report, const std::string& workspaceName,
                                                      bool includesNotes);
  WorkspaceRestoredSummary(const std::string& workspaceName, std::int64_t windowCount,
                           const std::vector<std::string>& notes);
  WorkspaceRestoredSummary() = default;

  // The title and subtitle, one line each, spoken by VoiceOver (nothing while runtime surfaces are
  // suppressed).
  void announce() const;

  friend bool operator==(const WorkspaceRestoredSummary&, const WorkspaceRestoredSummary&) = default;
};

// What the progress capsule shows; its views read it. The capsule owns exactly one. A summary or result
// equal to the current one notifies nobody; every assignment of a progress does.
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

struct WorkspaceDisplayPickerEntry {
  std::string id;    // the workspace's catalogue action id ("workspace.place.UUID")
  std::string name;
  std::int64_t windowCount{0};          // the workspace's slots
  std::vector<std::string> bundleIDs;   // the first three different applications, in slot order

  explicit WorkspaceDisplayPickerEntry(const CatalogAction& action);
  WorkspaceDisplayPickerEntry(std::string id, std::string name, std::int64_t windowCount,
                              std::vector<std::string> bundleIDs)
      : id(std::move(id)), name(std::move(name)), windowCount(windowCount), bundleIDs(std::move(bundleIDs)) {}

  friend bool operator==(const WorkspaceDisplayPickerEntry&, const WorkspaceDisplayPickerEntry&) = default;
};

}  // namespace quillmere
