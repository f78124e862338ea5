// WorkspaceCommandRunner: the one entry through which the menus, the workspace windows, the editor, the
// triggers and the links act on workspaces. It looks the stored workspace up afresh, answers the refusal
// rule, cuts short an automatic restore when the user asks for something else, reads the current windows
// when a command needs them, runs restores through the apply engine and undo runs itself, writes through
// the library's domain operations and records the one undoable operation in the session. It presents
// nothing: every command answers a value the caller shows.
//
//   auto& runner = WorkspaceCommandRunner::shared();
//   if (auto refusal = runner.applyRefusal()) show(refusal->localizedMessage());
//   else auto result = co_await runner.apply(id, std::nullopt, std::nullopt, TriggerSource::menuBar, false);
//
// Main thread; commands suspend only while windows are read, a restore or undo run works, or a cancelled
// automatic restore is awaited.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/services/TriggerVocabulary.h"
#include "kit/vocabulary/KeyboardShortcut.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/vocabulary/WorkspaceApplyRequest.h"
#include "kit/vocabulary/WorkspaceCommandResults.h"
#include "kit/workspaces/WorkspaceCapture.h"
#include "kit/workspaces/StoredWorkspace.h"
#include "kit/workspaces/WorkspaceSlotEdits.h"
#include "kit/workspaces/WorkspaceWindowActuator.h"
#include "kit/workspaces/WorkspaceWindowEnvironment.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class WorkspaceApplyEngine;
class WorkspaceSession;

// What replacing a workspace's slots by a new capture would do.
struct WorkspaceReplacePreview {
  std::vector<std::string> removed;
  std::int64_t addedCount{0};
  friend bool operator==(const WorkspaceReplacePreview&, const WorkspaceReplacePreview&) = default;
};

// Success with a value, or a failure value.
template <class T, class E>
using WorkspaceCommandResult = std::variant<T, E>;
using WorkspaceApplyCommandResult = WorkspaceCommandResult<WorkspaceApplyReport, WorkspaceApplyRefusal>;
using WorkspaceUndoCommandResult = WorkspaceCommandResult<WorkspaceUndoResult, WorkspaceUndoRefusal>;
using WorkspaceUndoOperationResult = WorkspaceCommandResult<WorkspaceUndoOutcome, WorkspaceUndoRefusal>;

class WorkspaceCommandRunner {
 public:
  struct Dependencies {
    std::function<std::shared_ptr<WorkspaceWindowEnvironment>()> makeEnvironment;
    WorkspaceWindowActuatorFactory makeActuator;
    WorkspaceApplyEngine* engine{nullptr};  // not owned
    WorkspaceApplyGate gate;
    WorkspaceSession* session{nullptr};  // not owned
    std::function<void()> explicitRestoreDidRun;
    std::function<std::optional<KeyboardShortcut>(const std::string& workspaceID)> bindSuggestedShortcut;
  };

  explicit WorkspaceCommandRunner(Dependencies dependencies);
  WorkspaceCommandRunner(const WorkspaceCommandRunner&) = delete;
  WorkspaceCommandRunner& operator=(const WorkspaceCommandRunner&) = delete;

  // Over the shared engine and session, the live gate, and the suggested shortcut; made on first use.
  static WorkspaceCommandRunner& shared();
  // The next run in this process makes a fresh shared runner (the simulator and scenario tests).
  static void resetShared();
  static Dependencies liveDependencies();

  const Dependencies& dependencies() const { return dependencies_; }

  // The feature, the global switch, Accessibility, then a restore or undo under way; none: go ahead.
  std::optional<WorkspaceApplyRefusal> applyRefusal() const;

  // ---- Restores
  platform::Task<WorkspaceApplyCommandResult> apply(std::string workspaceID, std::optional<std::set<UUID>> slotIDs,
                                                    std::optional<std::set<std::uint32_t>> onlyWindowIDs, TriggerSource source,
                                                    bool waitsForAppWindows, std::set<UUID> launchSlotIDs = {});
  // Restores again only the slots that failed in the workspace's last restore.
  platform::Task<WorkspaceApplyCommandResult> retryFailed(std::string workspaceID, TriggerSource source);

  // ---- Save
  platform::Task<WorkspaceSaveResult> save(WorkspaceCaptureScope scope, std::optional<std::string> name);

  // ---- Undo
  std::optional<WorkspaceUndoableOperation> validUndoableOperation() const;
  platform::Task<WorkspaceUndoOperationResult> undoLastOperation();
  // Only a restore; none when no restore is held. Throws WorkspaceUndoRefusal.
  platform::Task<std::optional<WorkspaceUndoResult>> undoLastRestore();
  platform::Task<WorkspaceUndoCommandResult> undo(WorkspaceUndoBatch batch);

  // ---- Content from the current windows
  platform::Task<WorkspacePositionUpdate> updateFrontWindowPosition(std::string workspaceID);
  platform::Task<WorkspacePositionUpdate> updateSlotPosition(std::string workspaceID, UUID slotID);
  platform::Task<std::optional<WorkspaceReplacePreview>> replacePreview(std::string workspaceID);
  platform::Task<std::optional<WorkspaceUpdateResult>> replaceWithCurrentWindows(std::string workspaceID);
  platform::Task<std::optional<WorkspaceUpdateResult>> updateWorkspace(std::string workspaceID, WorkspaceContentEditKind kind);

  // ---- Edits of stored workspaces
  std::optional<WorkspaceUpdateResult> removeSlots(const std::string& workspaceID, const std::set<UUID>& slotIDs, std::int64_t ordinal);
  bool revert(const WorkspacePositionsChange& change);
  std::optional<WorkspaceSlotEditRecord> placeSlot(const std::string& workspaceID, const UUID& slotID,
                                                   std::optional<std::int64_t> displayIndex,
                                                   std::optional<WorkspaceDesktop> desktop, const NormalizedRect& frame);
  std::optional<WorkspaceSlotEditRecord> removeSlot(const std::string& workspaceID, const UUID& slotID);
  bool applySlotEdits(const std::string& workspaceID, const std::vector<WorkspaceSlotEdit>& edits);
  std::optional<std::string> createEmptyWorkspace(std::optional<std::string> name);
  std::optional<std::string> duplicate(const std::string& workspaceID);
  std::optional<WorkspaceDesktop> currentDesktop(std::int64_t displayIndex, const WorkspaceContent& content) const;

 private:
  WorkspaceSession& session() const;
  // Cancels a running automatic restore and waits for it, at most 2 s.
  platform::Task<void> preemptAutomaticApply();
  // The windows now; none when they could not all be read or the task was cancelled.
  platform::Task<std::optional<WorkspaceWindowInventory>> readCurrentInventory();
  platform::Task<WorkspaceApplyCommandResult> runApply(WorkspaceApplyRequest request);
  WorkspacePositionUpdate finishPositionUpdate(const StoredWorkspace& stored, const WorkspaceWindowSnapshot& window,
                                               const WorkspaceWindowInventory& inventory);

  Dependencies dependencies_;
};

}  // namespace quillmere
