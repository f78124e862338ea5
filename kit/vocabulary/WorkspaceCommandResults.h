// What the workspace commands answer: a save's outcome with its capture summary, a content command's
// counts, the update of one window's saved position, an undo run's outcome, why an undo did not happen
// and what an undo took back. The runtime toasts read them as the commands do. Values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/WindowWriteResult.h"
#include "kit/vocabulary/KeyboardShortcut.h"
#include "kit/vocabulary/WorkspaceApplyRequest.h"
#include "kit/vocabulary/WorkspaceCaptureExclusionReason.h"
#include "kit/vocabulary/WorkspaceUndoModel.h"

namespace quillmere {

// What a save answers.
struct WorkspaceCaptureSummary {
  std::int64_t includedCount{0};
  std::map<WorkspaceCaptureExclusionReason, std::int64_t> excludedByReason;
  // Windows past the bound of a workspace (WorkspaceBounds), left out so that it could be saved.
  std::int64_t beyondBoundCount{0};
  std::optional<KeyboardShortcut> shortcut;
  std::int64_t desktopCount{0};
  bool spansDesktops{false};
  friend bool operator==(const WorkspaceCaptureSummary&, const WorkspaceCaptureSummary&) = default;
};

struct WorkspaceSaveResult {
  enum class Kind : std::uint8_t { created, empty, failed };
  Kind kind{Kind::failed};
  std::string workspaceID;                                 // created
  WorkspaceCaptureSummary capture;                         // created
  std::vector<WorkspaceCaptureExclusionReason> excluded;   // empty
  std::string message;                                     // failed: meant for the user
  bool keptOnlyUntilQuit{false};                           // created: the library is held in memory
  friend bool operator==(const WorkspaceSaveResult&, const WorkspaceSaveResult&) = default;
};

// What a content command did.
struct WorkspaceUpdateResult {
  std::int64_t updatedSlotCount{0};
  std::int64_t addedSlotCount{0};
  std::int64_t removedSlotCount{0};
  std::int64_t unmatchedSlotCount{0};
  std::int64_t unaddedWindowCount{0};
  std::int64_t replacedPlacementCount{0};
  std::optional<WorkspacePositionsChange> change;
  friend bool operator==(const WorkspaceUpdateResult&, const WorkspaceUpdateResult&) = default;
};

// The update of one window's slot.
struct WorkspacePositionUpdate {
  enum class Kind : std::uint8_t { updated, alreadyInPlace, notInWorkspace, noWindow, failed };
  Kind kind{Kind::failed};
  std::string windowName;     // updated, alreadyInPlace, notInWorkspace
  bool addedDisplay{false};   // updated

  static WorkspacePositionUpdate updated(std::string name, bool addedDisplay) { return {Kind::updated, std::move(name), addedDisplay}; }
  static WorkspacePositionUpdate alreadyInPlace(std::string name) { return {Kind::alreadyInPlace, std::move(name), false}; }
  static WorkspacePositionUpdate notInWorkspace(std::string name) { return {Kind::notInWorkspace, std::move(name), false}; }
  static WorkspacePositionUpdate noWindow() { return {Kind::noWindow, {}, false}; }
  static WorkspacePositionUpdate failed() { return {Kind::failed, {}, false}; }
  friend bool operator==(const WorkspacePositionUpdate&, const WorkspacePositionUpdate&) = default;
};
std::string_view rawName(WorkspacePositionUpdate::Kind kind);  // "updated", "alreadyInPlace", ...

// What an undo of a restore did and what is left.
struct WorkspaceUndoResult {
  std::int64_t restoredCount{0};
  std::vector<std::string> skipped;
  std::vector<std::string> launchedAppNames;
  WindowWriteResult windowWriteResult{WindowWriteResult::success};
  std::optional<WorkspaceUndoBatch> remainingBatch;
  friend bool operator==(const WorkspaceUndoResult&, const WorkspaceUndoResult&) = default;
};

// Why an undo did not happen. An error value.
struct WorkspaceUndoRefusal {
  enum class Kind : std::uint8_t { refused, nothingToUndo, writeFailed };
  Kind kind{Kind::nothingToUndo};
  WorkspaceApplyRefusal refusal{WorkspaceApplyRefusal::busy};  // refused only

  static WorkspaceUndoRefusal refusedBy(WorkspaceApplyRefusal r) { return {Kind::refused, r}; }
  static WorkspaceUndoRefusal nothingToUndo() { return {Kind::nothingToUndo, WorkspaceApplyRefusal::busy}; }
  static WorkspaceUndoRefusal writeFailed() { return {Kind::writeFailed, WorkspaceApplyRefusal::busy}; }
  // "nothingToUndo", "writeFailed", or the apply refusal's case name.
  std::string name() const;
  // The text shown for it: the apply refusal's own message for `refused`.
  std::string localizedMessage() const;
  friend bool operator==(const WorkspaceUndoRefusal& a, const WorkspaceUndoRefusal& b) {
    return a.kind == b.kind && (a.kind != Kind::refused || a.refusal == b.refusal);
  }
};

// What an undo took back: a restore's windows, or a content change of one workspace.
struct WorkspaceUndoOutcome {
  enum class Kind : std::uint8_t { restore, positions };
  Kind kind{Kind::restore};
  WorkspaceUndoResult result;  // restore
  std::string workspaceID;     // positions

  static WorkspaceUndoOutcome restore(WorkspaceUndoResult r) { return {Kind::restore, std::move(r), {}}; }
  static WorkspaceUndoOutcome positions(std::string id) { return {Kind::positions, {}, std::move(id)}; }
  friend bool operator==(const WorkspaceUndoOutcome& a, const WorkspaceUndoOutcome& b) {
    if (a.kind != b.kind) return false;
    return a.kind == Kind::restore ? a.result == b.result : a.workspaceID == b.workspaceID;
  }
};

}  // namespace quillmere
