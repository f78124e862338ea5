// The toasts of a finished workspace restore: a clean restore with and without notes, an empty workspace,
// a cancelled run, failures, and the permission toasts of a refused restore.
#include <gtest/gtest.h>

#include "kit/overlays/RuntimeToastContent.h"

namespace quillmere {
namespace {

using Kind = RuntimeToastContent::Kind;
using Target = RuntimeToastContent::OpenTarget;
using Reason = WorkspaceApplyOutcome::Reason;
using Status = WorkspaceApplyReport::Status;

// Sets only the two counts and the name. Each case then adds what it is about, so equal counts
// with nothing added are the clean restore.
WorkspaceApplyOutcome outcome(std::int64_t placed, std::int64_t total) {
  WorkspaceApplyOutcome o;
  o.placedCount = placed;
  o.totalCount = total;
  o.workspaceName = "Desk";
  return o;
}

TEST(RuntimeToastWorkspace, OutcomeContentInItsOrder) {
  EXPECT_EQ(RuntimeToastContent::restoredSummary(outcome(3, 4)), "Restored 3 of 4 windows");
  EXPECT_EQ(RuntimeToastContent::workspaceApplyOutcome(outcome(2, 2)), std::nullopt) << "a clean restore shows nothing";

  // Every window was placed, so the note alone calls for the toast. It becomes the first line, and
  // no "Restored 2 of 2" is put before it.
  auto noted = outcome(2, 2);
  noted.notes.movedOffDesktopCount = 2;
  noted.notes.movedToDesktopOrdinal = 3;
  EXPECT_EQ(RuntimeToastContent::workspaceApplyOutcome(noted),
            RuntimeToastContent(Kind::done, "2 windows were moved to Desktop 3"));

  auto sessionDown = outcome(0, 2);
  sessionDown.windowWriteResult = WindowWriteResult::sessionUnavailable;
  // Both conditions hold on purpose: the refused write has to be reported ahead of the empty
  // workspace.
  sessionDown.isEmptyWorkspace = true;
  EXPECT_EQ(RuntimeToastContent::workspaceApplyOutcome(sessionDown),
            RuntimeToastContent(Kind::failed, "Action couldn\u2019t be completed"));

  auto empty = outcome(0, 0);
  empty.isEmptyWorkspace = true;
  EXPECT_EQ(RuntimeToastContent::workspaceApplyOutcome(empty),
            RuntimeToastContent(Kind::partial, "\u201cDesk\u201d has no windows; add some in Settings"));

  // A cancelled run has a first line of its own, which moves the summary to the second line, ahead
  // of the note on opened apps.
  auto cancelled = outcome(1, 3);
  cancelled.wasCancelled = true;
  cancelled.launchedAppNames = {"Mail"};
  EXPECT_EQ(RuntimeToastContent::workspaceApplyOutcome(cancelled),
            RuntimeToastContent(Kind::partial, "Restore cancelled",
                                "Restored 1 of 3 windows \u00B7 Apps opened by this restore stay open: Mail"));

  auto failing = outcome(0, 3);
  // Four failures make three different lines. The two for Mail fall together, Notes comes second,
  // and the missing display of Web no longer fits.
  failing.failures = {{"Mail", Reason::Kind::appNotInstalled},
                      {"Mail", Reason::Kind::appNotInstalled},
                      {"Notes", Reason::Kind::noMatchingWindow},
                      {"Web", Reason::Kind::displayMissing}};
  EXPECT_EQ(RuntimeToastContent::workspaceApplyOutcome(failing),
            RuntimeToastContent(Kind::failed, "Restored 0 of 3 windows",
                                "Mail isn\u2019t installed \u00B7 Notes window not found"))
      << "repeated lines count once; two lines at most";
  // The kind depends on whether anything was placed: with the same failures, 0 of 3 is failed and
  // 1 of 3 is partial.
  failing.placedCount = 1;
  EXPECT_EQ(RuntimeToastContent::workspaceApplyOutcome(failing)->kind, Kind::partial);
  // Without failures there are no details at all, not an empty string that would show as a blank
  // second line.
  EXPECT_EQ(RuntimeToastContent::failureDetails(outcome(1, 1)), std::nullopt);
}

TEST(RuntimeToastWorkspace, ReportContentOpensTheWorkspaceOrThePermission) {
  WorkspaceApplyReport report;
  report.workspaceID = "workspace.place.W";
  report.workspaceName = "Desk";
  WorkspaceApplyReport::SlotResult placed;
  placed.slotID = UUID::random();
  placed.status = Status::placed;
  placed.placedWindowCount = 1;
  placed.targetWindowCount = 1;
  WorkspaceApplyReport::SlotResult failed;
  // The slot's id has to come back in the open target, so that a click leads to the slot that went
  // wrong.
  failed.slotID = UUID::random();
  failed.appName = "Mail";
  failed.status = Status::failed;
  failed.reason = Reason(Reason::Kind::appNotRunning);
  // The placed slot stands first, so a target that simply took the first slot would be noticed.
  // The failed one has no window counts set and still adds one to the total, hence 1 of 2.
  report.slots = {placed, failed};

  auto content = RuntimeToastContent::workspaceApplyReport(report);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->primaryMessage, "Restored 1 of 2 windows");
  EXPECT_EQ(content->openTarget, Target::workspace("workspace.place.W", failed.slotID));
  EXPECT_EQ(content->actionHint, "Click to view");

  // A missing permission outranks the failed slot: it takes the second line, and a click opens the
  // settings instead of the workspace. The kind stays partial because one window was placed.
  report.windowWriteResult = WindowWriteResult::automationNotPermitted;
  content = RuntimeToastContent::workspaceApplyReport(report);
  EXPECT_EQ(content->kind, Kind::partial);
  EXPECT_EQ(content->secondaryMessage, "Automation permission is off");
  EXPECT_EQ(content->openTarget, Target::automationSettings());

  report.windowWriteResult = WindowWriteResult::accessibilityNotPermitted;
  // With the placed slot gone nothing was restored, so the same sort of refusal is now failed and
  // not partial.
  report.slots = {failed};
  content = RuntimeToastContent::workspaceApplyReport(report);
  EXPECT_EQ(content->kind, Kind::failed);
  EXPECT_EQ(content->openTarget, Target::accessibilitySettings());

  // Needs neither an id nor a name, as a clean report gives no content that could use them.
  WorkspaceApplyReport clean;
  clean.slots = {placed};
  EXPECT_EQ(RuntimeToastContent::workspaceApplyReport(clean), std::nullopt);
}

}  // namespace
}  // namespace quillmere
