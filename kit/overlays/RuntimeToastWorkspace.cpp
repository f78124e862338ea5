// The runtime toasts of a finished workspace restore: its summary, its failure lines, and the content for
// an outcome and for a whole report.
#include <algorithm>

#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastContent.h"

namespace quillmere {

using platform::LocalizedArgument;

// Takes the counts as they stand, so placing 3 of 5 windows gives "Restored 3 of 5 windows". The
// cancelled, missing-permission and general toasts below share this line.
std::string RuntimeToastContent::restoredSummary(const WorkspaceApplyOutcome& outcome) {
  return localizedFormat("workspace.apply.summary", "Restored %d of %d windows",
                         "Runtime toast: how many of a workspace's windows were restored",
                         {LocalizedArgument(outcome.placedCount), LocalizedArgument(outcome.totalCount)});
}

// Joins at most two different failure lines in the order of the failures, or answers nullopt when
// there are none. Texts A, A, B, C give A and B; C is dropped without a hint that more failed.
std::optional<std::string> RuntimeToastContent::failureDetails(const WorkspaceApplyOutcome& outcome) {
  std::vector<std::string> taken;
  for (const auto& failure : outcome.failures) {
    std::string text = failure.reason.localizedDescription(failure.appDisplayName);
    // Duplicates are judged by the finished text, so failures that would read the same to the user
    // take one place of the two.
    if (std::find(taken.begin(), taken.end(), text) != taken.end()) continue;
    taken.push_back(std::move(text));
    if (taken.size() == 2) break;
  }
  if (taken.empty()) return std::nullopt;
  std::string joined = taken.front();
  if (taken.size() == 2) joined += std::string(listSeparator) + taken[1];
  return joined;
}

// The checks run from the most specific to the most general, and nullopt means that no toast is
// due.
std::optional<RuntimeToastContent> RuntimeToastContent::workspaceApplyOutcome(const WorkspaceApplyOutcome& outcome) {
  if (outcome.windowWriteResult == WindowWriteResult::sessionUnavailable ||
      outcome.windowWriteResult == WindowWriteResult::failed) {
    return RuntimeToastContent(Kind::failed, windowFailedLine());
  }
  // Must come before the clean test: with 0 of 0 windows placed and no failures, an empty
  // workspace could pass as clean and show nothing.
  if (outcome.isEmptyWorkspace) return RuntimeToastContent(Kind::partial, outcome.emptyWorkspaceMessage());
  const bool clean = outcome.failures.empty() && outcome.placedCount == outcome.totalCount && !outcome.wasCancelled &&
                     outcome.windowWriteResult == WindowWriteResult::success;
  if (clean) {
    // A clean restore is silent unless it left notes. The first two notes become the two lines of
    // the toast and later ones are dropped.
    auto notes = outcome.notes.messages();
    if (notes.empty()) return std::nullopt;
    std::optional<std::string> second = notes.size() > 1 ? std::optional<std::string>(notes[1]) : std::nullopt;
    return RuntimeToastContent(Kind::done, notes.front(), std::move(second));
  }
  // Tested before the general case so that a cancelled restore with nothing placed shows as
  // partial, not as failed.
  if (outcome.wasCancelled) {
    std::string second = restoredSummary(outcome);
    if (auto note = launchedAppsStayOpenNote(outcome.launchedAppNames)) second += std::string(listSeparator) + *note;
    return RuntimeToastContent(Kind::partial,
                               localizedString("runtimeToast.workspace.cancelled", "Restore cancelled",
                                               "Runtime toast: the user cancelled a workspace restore"),
                               std::move(second));
  }
  // Also reached when every window was placed but the write result is not success, which then
  // shows as partial.
  return RuntimeToastContent(outcome.placedCount == 0 ? Kind::failed : Kind::partial, restoredSummary(outcome),
                             failureDetails(outcome));
}

std::optional<RuntimeToastContent> RuntimeToastContent::workspaceApplyReport(const WorkspaceApplyReport& report) {
  const WorkspaceApplyOutcome outcome = report.outcome();
  const WindowWriteResult write = report.windowWriteResult;
  // Handled here because workspaceApplyOutcome has no branch for a missing permission and would
  // show it as an ordinary partial or failed restore.
  if (write == WindowWriteResult::accessibilityNotPermitted || write == WindowWriteResult::automationNotPermitted) {
    // Only the second line, target and hint are borrowed from the permission toast; the first line
    // stays the restore count.
    const RuntimeToastContent permission =
        write == WindowWriteResult::accessibilityNotPermitted ? accessibilityOff() : automationOff();
    const Kind kind = report.slots.empty() || report.placedWindowCount() < 1 ? Kind::failed : Kind::partial;
    return RuntimeToastContent(kind, restoredSummary(outcome), permission.secondaryMessage, permission.openTarget,
                               permission.actionHint);
  }
  auto content = workspaceApplyOutcome(outcome);
  if (!content) return std::nullopt;
  // With a workspace id, a click opens the workspace at the first failed slot, or without a slot
  // when none failed. This replaces the target of whatever content was chosen above, notes of a
  // clean restore included.
  if (report.workspaceID) {
    const auto failed = report.failedSlots();
    std::optional<UUID> slot = failed.empty() ? std::nullopt : std::optional<UUID>(failed.front().slotID);
    content->openTarget = OpenTarget::workspace(*report.workspaceID, slot);
    content->actionHint = localizedString("runtimeToast.workspace.clickToView", "Click to view",
                                          "Runtime toast hint: a click opens the workspace");
  }
  return content;
}

}  // namespace quillmere
