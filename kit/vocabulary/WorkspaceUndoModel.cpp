/*
 * Folds successive workspace restores into one undo step and words the menu title for whatever
 * step is held. recordingRestore() decides what remains after a restore: the held step, the new
 * batch, or both joined by merging(). menuTitle() picks its text from the variant's alternative
 * and, for content edits, from the edit kind. Nothing here moves a window or keeps state; the
 * functions work on values and return new ones.
 */
#include "kit/vocabulary/WorkspaceUndoModel.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

namespace {

// The newer values the list lacks, appended in newer order.
template <typename T>
void appendMissing(std::vector<T>& into, const std::vector<T>& newer) {
  for (const auto& v : newer)
    if (std::find(into.begin(), into.end(), v) == into.end()) into.push_back(v);
}

}  // namespace

WorkspaceUndoBatch WorkspaceUndoBatch::merging(const WorkspaceUndoBatch& newer) const {
  WorkspaceUndoBatch out;
  out.workspaceID = workspaceID;
  out.workspaceName = workspaceName;
  // The map points into newer.windows, which must stay unchanged while it is in use. When a key
  // repeats, try_emplace keeps its first entry.
  std::unordered_map<std::string, const WindowChange*> newerByKey;
  for (const auto& w : newer.windows) newerByKey.try_emplace(w.key(), &w);
  std::unordered_set<std::string> olderKeys;
  for (const auto& old : windows) {
    olderKeys.insert(old.key());
    auto it = newerByKey.find(old.key());
    if (it == newerByKey.end()) {
      out.windows.push_back(old);
      continue;
    }
    const WindowChange& n = *it->second;
    // Starting from the older entry keeps its before-state, so one undo goes back past both
    // restores: a window moved from A to B and then from B to C becomes a single change from A to
    // C.
    WindowChange merged = old;
    merged.title = n.title;
    merged.frameAfter = n.frameAfter;
    merged.spaceAfter = n.spaceAfter;
    merged.isFullScreenAfter = n.isFullScreenAfter;
    merged.wasMinimized = old.wasMinimized || n.wasMinimized;
    // A window that was restored again has more than the minimize left to undo, so the flag is
    // dropped even if the older entry carried it.
    merged.pendingMinimize = false;
    out.windows.push_back(std::move(merged));
  }
  for (const auto& n : newer.windows)
    if (!olderKeys.count(n.key())) out.windows.push_back(n);

  out.hiddenAppPIDs = hiddenAppPIDs;
  appendMissing(out.hiddenAppPIDs, newer.hiddenAppPIDs);
  out.unhiddenAppPIDs = unhiddenAppPIDs;
  appendMissing(out.unhiddenAppPIDs, newer.unhiddenAppPIDs);

  // For a shared key the older entry wins whole here, with no field taken from the newer one.
  // Inserting into the set also drops repeats within the newer list.
  out.minimizedWindows = minimizedWindows;
  std::unordered_set<std::string> minimizedKeys;
  for (const auto& w : minimizedWindows) minimizedKeys.insert(w.key());
  for (const auto& n : newer.minimizedWindows)
    if (minimizedKeys.insert(n.key()).second) out.minimizedWindows.push_back(n);

  out.untrackedWindows = untrackedWindows;
  appendMissing(out.untrackedWindows, newer.untrackedWindows);
  out.launchedAppNames = launchedAppNames;
  appendMissing(out.launchedAppNames, newer.launchedAppNames);
  return out;
}

std::string WorkspaceUndoableOperation::menuTitle(const std::string& workspaceName) const {
  const auto& l = platform::Platform::currentLocalizer();
  if (restoreBatch())
    return l.format("workspace.undo.restore", "Undo Restore \u201C%@\u201D", "Menu bar: undo the most recent workspace restore", {workspaceName});
  // With restoreBatch() null, the variant holds the other alternative, so this pointer can be
  // dereferenced.
  const auto& kind = positionsChange()->kind;
  switch (kind.kind) {
    case WorkspaceContentEditKind::Case::updatePositions:
      return l.format("workspace.undo.updatePositions", "Undo Update Positions of \u201C%@\u201D",
                      "Menu bar: undo the most recent Update Positions of a workspace", {workspaceName});
    case WorkspaceContentEditKind::Case::addCurrentWindows:
      return l.format("workspace.undo.addCurrentWindows", "Undo Add Current Windows to \u201C%@\u201D",
                      "Menu bar: undo the most recent Add Current Windows of a workspace", {workspaceName});
    case WorkspaceContentEditKind::Case::replaceAll:
      return l.format("workspace.undo.replaceAll", "Undo Replace All in \u201C%@\u201D",
                      "Menu bar: undo the most recent Replace All of a workspace", {workspaceName});
    case WorkspaceContentEditKind::Case::removeDesktopWindows:
      break;
  }
  // The numbered placeholders let a translation swap the two arguments. Ordinal 3 and the name
  // Work give "Undo Remove Windows on Desktop 3 from “Work”".
  return l.format("workspace.undo.removeDesktopWindows", "Undo Remove Windows on Desktop %1$d from \u201C%2$@\u201D",
                  "Menu bar: undo the most recent removal of one desktop's windows from a workspace; %1$d = desktop number, %2$@ = workspace",
                  {kind.ordinal, workspaceName});
}

std::optional<WorkspaceUndoableOperation> WorkspaceUndoableOperation::recordingRestore(
    const std::optional<WorkspaceUndoableOperation>& held, const WorkspaceUndoBatch& batch, bool partial, TriggerSource source) {
  // A batch with nothing to put back leaves the held step alone, even after a full restore.
  if (!batch.isUndoable()) return held;
  if (!partial) return restore(batch);
  if (held) {
    if (const auto* heldBatch = held->restoreBatch(); heldBatch && heldBatch->workspaceID == batch.workspaceID)
      return restore(heldBatch->merging(batch));
  }
  // An automatic partial restore that could not merge fills an empty slot but does not displace a
  // held step; one from another source replaces it.
  if (source.isWorkspaceAutomatic()) return held ? held : std::optional(restore(batch));
  return restore(batch);
}

}  // namespace quillmere
