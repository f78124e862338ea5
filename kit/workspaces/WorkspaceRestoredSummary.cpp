/*
 * Builds the confirmation of a restore from its report and speaks it. The report is checked first
 * and yields nothing unless it is a complete success; the constructor then settles both texts, so
 * announcing only joins what is already there.
 */
#include "kit/workspaces/WorkspaceRestoredSummary.h"

#include "kit/overlays/OverlayServices.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/Accessibility.h"

namespace quillmere {

using platform::LocalizedArgument;

WorkspaceRestoredSummary::WorkspaceRestoredSummary(std::string workspaceName, std::int64_t windowCount,
                                                   const std::vector<std::string>& notes)
    : title(appshell::localizedFormat("workspace.restored.title", "Restored \u201C%@\u201D",
                            "Restore capsule title after a workspace restore fully succeeded; %@ = workspace",
                            {LocalizedArgument(std::move(workspaceName))})),
      hasNotes(!notes.empty()) {
  // hasNotes is already set by the initialiser list, so it can choose the wording here. Notes "A"
  // and "B" become "A · B"; without notes a count of 1 has its own string, and 0 or 3 take the
  // plural format.
  if (hasNotes) {
    for (std::size_t i = 0; i < notes.size(); ++i) subtitle += (i ? " \u00B7 " : "") + notes[i];
  } else if (windowCount == 1) {
    subtitle = appshell::localized("settings.workspaces.count.oneWindow", "1 window", "");
  } else {
    subtitle = appshell::localizedFormat("settings.workspaces.count.windows", "%d windows", "", {LocalizedArgument(windowCount)});
  }
}

std::optional<WorkspaceRestoredSummary> WorkspaceRestoredSummary::fromReport(const WorkspaceApplyReport& report,
                                                                             const std::string& workspaceName,
                                                                             bool includesNotes) {
  const WorkspaceApplyOutcome outcome = report.outcome();
  // One failed condition is enough to refuse; callers must handle the empty optional.
  if (!outcome.failures.empty() || outcome.placedCount != outcome.totalCount || outcome.wasCancelled ||
      outcome.windowWriteResult != WindowWriteResult::success || report.isEmptyWorkspace)
    return std::nullopt;
  // Withheld notes are passed as an empty list, which makes the constructor show the window count.
  return WorkspaceRestoredSummary(workspaceName, report.placedWindowCount(),
                                  includesNotes ? outcome.notes.messages() : std::vector<std::string>{});
}

void WorkspaceRestoredSummary::announce() const {
  if (RuntimeSurfaces::suppressed()) return;
  platform::ui::postAccessibilityAnnouncement(title + "\n" + subtitle);
}

}  // namespace quillmere
