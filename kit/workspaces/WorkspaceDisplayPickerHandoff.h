// What the workspace apply feedback asks of the display restore picker: the picker's own capsule takes
// over the progress, summary and result of a restore the user chose there, and gives way to ordinary
// feedback. The progress capsule reaches it through its `picker` behaviour (live: the shared
// WorkspaceDisplayPickerController; tests give their own). Main thread.
#pragma once

#include <memory>
#include <string>

#include "kit/overlays/RuntimeToastContent.h"
#include "kit/workspaces/WorkspaceApplyProgress.h"
#include "kit/workspaces/WorkspaceRestoredSummary.h"

namespace quillmere {

class WorkspaceDisplayPickerHandoff {
 public:
  virtual ~WorkspaceDisplayPickerHandoff() = default;
  // True when the picker's capsule follows this restore (one the user chose in the picker).
  virtual bool trackProgress(const std::shared_ptr<WorkspaceApplyProgress>& progress) = 0;
  // Hides a shown offer without ending it (another restore's progress takes the screen).
  virtual void hidePresentation() = 0;
  // True when the picker shows the summary / result of the restore it follows.
  virtual bool presentRestoredSummary(const WorkspaceRestoredSummary& summary, const WorkspaceApplyProgress& progress) = 0;
  virtual bool presentResult(const RuntimeToastContent& content, const WorkspaceApplyProgress& progress) = 0;
  // The restore the picker follows, if any (compared by identity).
  virtual const WorkspaceApplyProgress* trackedProgress() const = 0;
  // Ends the offer, logging the reason ("feedback routed elsewhere", ...).
  virtual void dismiss(const std::string& reason) = 0;
  // Gives way to another toast or surface unless what it shows is a live restore.
  virtual void yieldToOrdinaryFeedback() = 0;
};

}  // namespace quillmere
