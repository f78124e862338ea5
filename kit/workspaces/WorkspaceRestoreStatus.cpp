/*
 * Turns a finished restore's report into the short confirmation text, feeds the progress capsule's
 * observable state and condenses a catalogue workspace for the picker. The summary factory acts as
 * the gate: it reads the outcome once and calls the constructor only for a complete success, so
 * the texts never have to describe a partial one.
 */
#include "kit/workspaces/WorkspaceRestoreStatus.h"

#include <algorithm>

#include "kit/overlays/OverlayServices.h"
#include "platform/ui/Accessibility.h"

namespace quillmere {

std::optional<WorkspaceRestoredSummary> WorkspaceRestoredSummary::make(const WorkspaceApplyReport& report,
                                                                       const std::string& workspaceName,
                                                                       bool includesNotes) {
  const WorkspaceApplyOutcome outcome = report.outcome();
  // The empty workspace needs its own test, because zero placed of zero in total would pass the
  // count comparison.
  if (!outcome.failures.empty() || outcome.placedCount != outcome.totalCount || outcome.wasCancelled ||
      outcome.windowWriteResult != WindowWriteResult::success || report.isEmptyWorkspace) {
    return std::nullopt;
  }
  std::int64_t windows = 0;
  // Sums windows, not slots: two slots that placed 2 and 1 windows give 3. The addition saturates
  // rather than overflowing.
  for (const auto& slot : report.slots) windows = saturatingAdd(windows, slot.placedWindowCount);
  return WorkspaceRestoredSummary(workspaceName, windows,
                                  includesNotes ? outcome.notes.messages() : std::vector<std::string>{});
}

WorkspaceRestoredSummary::WorkspaceRestoredSummary(const std::string& workspaceName, std::int64_t windowCount,
                                                   const std::vector<std::string>& notes) {
  title = localizedFormat("workspace.restored.title", "Restored “%@”",
                          "Restore capsule title after a workspace restore fully succeeded; %@ = workspace",
                          {workspaceName});
  hasNotes = !notes.empty();
  // An empty note list falls back to the window count, even when the caller asked for notes.
  if (hasNotes) {
    for (std::size_t i = 0; i < notes.size(); ++i) subtitle += (i ? " · " : "") + notes[i];
  } else if (windowCount == 1) {
    subtitle = localizedString("settings.workspaces.count.oneWindow", "1 window");
  } else {
    subtitle = localizedFormat("settings.workspaces.count.windows", "%d windows", "", {windowCount});
  }
}

void WorkspaceRestoredSummary::announce() const {
  if (RuntimeSurfaces::suppressed()) return;
  platform::ui::postAccessibilityAnnouncement(title + "\n" + subtitle);
}

void WorkspaceApplyProgressPanelState::setProgress(std::shared_ptr<WorkspaceApplyProgress> progress) {
  // A write of the same run is still seen: the views follow every assignment.
  if (!progress_.set(ProgressRef{std::move(progress)})) progress_.notifyObservers();
}

WorkspaceDisplayPickerEntry::WorkspaceDisplayPickerEntry(const CatalogAction& action)
    : id(action.id.rawValue()), name(action.name) {
  const WorkspaceContent* content = action.content.workspace();
  if (!content) return;
  windowCount = static_cast<std::int64_t>(content->slots.size());
  for (const auto& slot : content->slots) {
    // The cap is tested before the duplicate search: slots of A, A, B, C, D give A, B, C, while
    // windowCount stays 5.
    if (bundleIDs.size() == 3) break;
    if (std::find(bundleIDs.begin(), bundleIDs.end(), slot.app.bundleID) == bundleIDs.end())
      bundleIDs.push_back(slot.app.bundleID);
  }
}

}  // namespace quillmere
