// WorkspaceTriggerEnvironment: everything the trigger coordinator needs from the rest of the program —
// whether automatic restores may run (and why not), whether one runs, the connected displays, the saved
// workspaces, the workspace in use, whether an application shows a usable window, the restore itself,
// the matching of new windows to slots, and the display restore picker. The live implementation reads
// the running program; tests give the coordinator a scripted one.
//
// Thread: main loop. The two asynchronous operations are tasks that suspend while windows are read and
// the restore runs; they never throw: a failed read is the negative answer (the empty targets).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/services/TriggerVocabulary.h"
#include "kit/actions/CatalogAction.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/vocabulary/WorkspaceApplyRequest.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces/WorkspaceDisplaySignature.h"
#include "platform/runloop/Task.h"

namespace quillmere {

// What a restore started by a trigger came to: the report of the run, or why it did not run.
using WorkspaceTriggerApplyResult = std::variant<WorkspaceApplyReport, WorkspaceApplyRefusal>;

inline bool isBusyRefusal(const WorkspaceTriggerApplyResult& result) {
  const auto* refusal = std::get_if<WorkspaceApplyRefusal>(&result);
  return refusal && *refusal == WorkspaceApplyRefusal::busy;
}

// The slots that newly opened windows of one application fill, and the windows that fill them.
struct WorkspaceNewWindowTargets {
  std::set<UUID> slotIDs;
  std::set<std::uint32_t> windowIDs;
  bool isEmpty() const { return slotIDs.empty() && windowIDs.empty(); }
  friend bool operator==(const WorkspaceNewWindowTargets&, const WorkspaceNewWindowTargets&) = default;
};

class WorkspaceTriggerEnvironment {
 public:
  virtual ~WorkspaceTriggerEnvironment() = default;

  // The global switch is on, Accessibility is trusted and workspaces are available.
  virtual bool isAvailable() const = 0;
  // One text per failed condition, in order: "global switch off", "Accessibility not trusted",
  // "workspaces unavailable"; empty exactly when available.
  virtual std::vector<std::string> unavailableReasons() const = 0;
  // A workspace apply is running.
  virtual bool isApplying() const = 0;
  virtual WorkspaceDisplaySignature currentSignature() const = 0;
  virtual DisplayTopology currentTopology() const = 0;
  // The catalogue's workspace actions, in catalogue order.
  virtual std::vector<CatalogAction> workspaces() const = 0;
  // The workspace session's workspace in use (the full "workspace.place.<UUID>" id), and whether the
  // displays it was saved for are away.
  virtual std::optional<std::string> currentWorkspaceID() const = 0;
  virtual bool isInUseDormant() const = 0;
  // The process shows a window that a restore can place (a standard window or a dialog).
  virtual bool hasStandardWindow(pid_t pid) const = 0;
  // Restores through the workspace command runner; the refusal busy means that another apply runs.
  virtual platform::Task<WorkspaceTriggerApplyResult> apply(std::string workspaceID,
                                                            std::optional<std::set<UUID>> slotIDs,
                                                            std::optional<std::set<std::uint32_t>> onlyWindowIDs,
                                                            TriggerSource source, bool waitsForAppWindows) = 0;
  virtual platform::Task<WorkspaceNewWindowTargets> newWindowTargets(WorkspaceContent content, std::string bundleID,
                                                                    std::set<std::uint32_t> windowIDs) = 0;
  // Offers the workspaces in the display restore picker; `onClose` runs once when the offer ends for any
  // reason (at once for an empty list).
  virtual void offerDisplayPicker(std::vector<CatalogAction> workspaces, std::function<void()> onClose) = 0;
  // Ends the current offer; its onClose runs.
  virtual void dismissDisplayPicker(const std::string& reason) = 0;
  // The picker is restoring a workspace chosen in it: that restore's summary or result ends the offer.
  virtual bool isDisplayPickerRestoring() const { return false; }
};

}  // namespace quillmere
