// The one undoable workspace step: what a restore did to windows and applications (a batch, with each
// window's state before and after), or how an edit changed a stored workspace's content. A partial
// restore of the workspace whose batch is held merges into it; the status menu's undo title comes from
// here. Values.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/services/TriggerVocabulary.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct WorkspaceUndoBatch {
  struct WindowChange {
    std::uint32_t windowID{0};
    pid_t pid{0};
    std::string appName;
    std::optional<std::string> title;
    platform::Rect frameBefore;
    platform::Rect frameAfter;
    bool wasMinimized{false};
    std::optional<std::uint64_t> spaceBefore;
    std::optional<std::uint64_t> spaceAfter;
    bool isFullScreenBefore{false};
    bool isFullScreenAfter{false};
    // Back at its before-state with only the minimize left to do (the rest of an interrupted undo run).
    bool pendingMinimize{false};

    // "pid:windowID": a window's identity within and across batches.
    std::string key() const { return std::to_string(pid) + ":" + std::to_string(windowID); }
    friend bool operator==(const WindowChange&, const WindowChange&) = default;
  };

  std::string workspaceID;
  std::string workspaceName;
  std::vector<WindowChange> windows;
  std::vector<pid_t> hiddenAppPIDs;
  std::vector<WindowChange> minimizedWindows;
  std::vector<pid_t> unhiddenAppPIDs;
  std::vector<std::string> untrackedWindows;
  std::vector<std::string> launchedAppNames;

  // This (older) batch with a newer batch of the same workspace: before-states from the older, after-states
  // from the newer, new windows appended.
  WorkspaceUndoBatch merging(const WorkspaceUndoBatch& newer) const;
  // Whether it puts anything back (untracked windows and launched applications alone do not).
  bool isUndoable() const { return !windows.empty() || !hiddenAppPIDs.empty() || !minimizedWindows.empty() || !unhiddenAppPIDs.empty(); }

  friend bool operator==(const WorkspaceUndoBatch&, const WorkspaceUndoBatch&) = default;
};

struct WorkspaceContentEditKind {
  enum class Case : std::uint8_t { updatePositions, addCurrentWindows, replaceAll, removeDesktopWindows };
  Case kind{Case::updatePositions};
  std::int64_t ordinal{0};  // removeDesktopWindows only

  static WorkspaceContentEditKind updatePositions() { return {Case::updatePositions, 0}; }
  static WorkspaceContentEditKind addCurrentWindows() { return {Case::addCurrentWindows, 0}; }
  static WorkspaceContentEditKind replaceAll() { return {Case::replaceAll, 0}; }
  static WorkspaceContentEditKind removeDesktopWindows(std::int64_t ordinal) { return {Case::removeDesktopWindows, ordinal}; }
  friend bool operator==(const WorkspaceContentEditKind&, const WorkspaceContentEditKind&) = default;
};

struct WorkspacePositionsChange {
  std::string workspaceID;
  std::string workspaceName;
  WorkspaceContent before;
  WorkspaceContent after;
  WorkspaceContentEditKind kind;
  friend bool operator==(const WorkspacePositionsChange&, const WorkspacePositionsChange&) = default;
};

struct WorkspaceUndoableOperation {
  std::variant<WorkspaceUndoBatch, WorkspacePositionsChange> value;

  static WorkspaceUndoableOperation restore(WorkspaceUndoBatch batch) { return {std::move(batch)}; }
  static WorkspaceUndoableOperation positions(WorkspacePositionsChange change) { return {std::move(change)}; }
  const WorkspaceUndoBatch* restoreBatch() const { return std::get_if<WorkspaceUndoBatch>(&value); }
  const WorkspacePositionsChange* positionsChange() const { return std::get_if<WorkspacePositionsChange>(&value); }

  // The status menu's undo title with the workspace's name.
  std::string menuTitle(const std::string& workspaceName) const;

  // What is held after a restore recorded `batch`: `partial` when a slot or window subset was restored.
  static std::optional<WorkspaceUndoableOperation> recordingRestore(const std::optional<WorkspaceUndoableOperation>& held,
                                                                    const WorkspaceUndoBatch& batch, bool partial, TriggerSource source);

  friend bool operator==(const WorkspaceUndoableOperation&, const WorkspaceUndoableOperation&) = default;
};

}  // namespace quillmere
