// The undo of a restore's batch: every recorded window goes back to its frame, desktop, full-screen and
// minimized state from before the restore, applications the restore un-hid are hidden again, those it hid
// are shown again, and windows it minimized come back. A window the user has changed since is left where
// it is and reported as skipped. A refused write or a cancellation stops the run; what is left comes back
// as the result's remaining batch. Touches neither the session nor the library. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "core/backends/WindowWriteResult.h"
#include "kit/vocabulary/WorkspaceCommandResults.h"
#include "kit/workspaces/WorkspaceWindowActuator.h"
#include "kit/workspaces/WorkspaceWindowEnvironment.h"
#include "platform/runloop/Task.h"

namespace quillmere {

// One run's write gate: the first refusal that stops every later write sticks, and a cancelled task allows
// nothing more. One window's failed write fails only that window.
class WorkspaceUndoWriteGate {
 public:
  explicit WorkspaceUndoWriteGate(platform::CancellationToken token) : token_(std::move(token)) {}
  bool allowsExecution() const { return !token_.isCancelled() && result_ == WindowWriteResult::success; }
  void recordRefusal(WindowWriteResult result) {
    if (result == WindowWriteResult::failed) return;
    if (result_ == WindowWriteResult::success) result_ = result;
  }
  WindowWriteResult result() const { return result_; }
  bool isCancelled() const { return token_.isCancelled(); }

 private:
  platform::CancellationToken token_;
  WindowWriteResult result_{WindowWriteResult::success};
};

// The inventory window the change was recorded for: same window id and process; the title is not compared.
std::optional<WorkspaceWindowSnapshot> liveWindow(const WorkspaceUndoBatch::WindowChange& change,
                                                  const WorkspaceWindowInventory& inventory);

// Never throws; each factory is called at most once (the actuator only when the windows could be read).
platform::Task<WorkspaceUndoResult> undoRestoreBatch(WorkspaceUndoBatch batch,
                                                     std::function<std::shared_ptr<WorkspaceWindowEnvironment>()> makeEnvironment,
                                                     WorkspaceWindowActuatorFactory makeActuator);

}  // namespace quillmere
