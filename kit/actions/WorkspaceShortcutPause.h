// WorkspaceShortcutPause: the process-wide count of reasons that hold workspace shortcuts back for a
// while (the on-screen workspace editor holds one while it is open). Nested pauses for one reason need as
// many resumes; a resume without a pause does nothing. Main thread.
#pragma once

#include <map>

namespace quillmere {

// Why workspace triggers and workspace shortcuts are paused.
enum class WorkspaceTriggerPauseReason { onScreenEditor };

class WorkspaceShortcutPause {
 public:
  static WorkspaceShortcutPause& shared();

  void pause(WorkspaceTriggerPauseReason reason) { ++counts_[reason]; }
  void resume(WorkspaceTriggerPauseReason reason);
  bool isPaused() const { return !counts_.empty(); }
  // A reason is present only while at least one holder pauses for it.
  const std::map<WorkspaceTriggerPauseReason, int>& counts() const { return counts_; }

 private:
  std::map<WorkspaceTriggerPauseReason, int> counts_;
};

}  // namespace quillmere
