// Workspace apply reports: the condensed outcome, the success notes, the merge of a partial run, the
// status raw values, and the apply gate's order.
#include <gtest/gtest.h>

#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/vocabulary/WorkspaceApplyRequest.h"

namespace quillmere {
namespace {

using Status = WorkspaceApplyReport::Status;

// A result with a fresh random ID, so two slots never pass for the same one by accident; a test
// that wants a match copies the ID.
WorkspaceApplyReport::SlotResult slot(std::int64_t placed, std::int64_t target, Status status = Status::placed) {
  WorkspaceApplyReport::SlotResult s;
  s.slotID = UUID::random();
  s.appName = "App";
  s.placedWindowCount = placed;
  s.targetWindowCount = target;
  s.status = status;
  return s;
}

TEST(WorkspaceApplyReport, OutcomeCounts) {
  WorkspaceApplyReport empty;
  const auto o = empty.outcome();
  EXPECT_EQ(o.placedCount, 0);
  EXPECT_EQ(o.totalCount, 0);
  EXPECT_FALSE(o.isNoteworthy());

  WorkspaceApplyReport report;
  // A failed slot with 0 of 0 windows still counts as one in the total, and a slot that placed 3
  // where 2 were wanted counts as three, so the placed count cannot exceed the total.
  report.slots = {slot(0, 0, Status::failed), slot(3, 2)};
  auto failedWithReason = slot(0, 1, Status::failed);
  failedWithReason.reason = WorkspaceApplyOutcome::Reason(WorkspaceApplyOutcome::Reason::Kind::appNotRunning);
  report.slots.push_back(failedWithReason);
  const auto outcome = report.outcome();
  EXPECT_EQ(outcome.totalCount, 1 + 3 + 1);
  EXPECT_EQ(outcome.placedCount, 3);
  // Both failed slots appear in failedSlots(), but only the one with a reason becomes a failure of
  // the outcome, since the other has nothing to tell.
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0].reason, WorkspaceApplyOutcome::Reason(WorkspaceApplyOutcome::Reason::Kind::appNotRunning));
  EXPECT_TRUE(outcome.isNoteworthy());
  EXPECT_EQ(report.failedSlots().size(), 2u);
  EXPECT_EQ(report.placedSlots().size(), 1u);
}

// Notes add up over the slots: the mapped count comes from the slot that succeeded, and each moved
// slot adds its one window. A desktop is named only when the moved slots agree on it.
TEST(WorkspaceApplyReport, SuccessNotes) {
  WorkspaceApplyReport report;
  auto mapped = slot(2, 2, Status::placedWithNote);
  mapped.notes = {WorkspacePlacementNote::mapped};
  mapped.targetScreenName = "Studio";
  mapped.targetDisplayUUID = "D2";
  auto failedMapped = slot(0, 1, Status::failed);
  failedMapped.notes = {WorkspacePlacementNote::mapped};
  failedMapped.placedWindowCount = 5;  // a failed slot adds nothing to the mapped count
  auto moved2 = slot(1, 1);
  moved2.movedOffCurrentDesktopCount = 1;
  moved2.desktopOrdinal = 2;
  auto moved3 = moved2;
  moved3.desktopOrdinal = 3;
  report.slots = {mapped, failedMapped, moved2, moved3};
  auto notes = report.successNotes();
  EXPECT_EQ(notes.mappedWindowCount, 2);
  EXPECT_EQ(notes.mappedDisplayName, "Studio");
  EXPECT_EQ(notes.movedOffDesktopCount, 2);
  // The ordinals 2 and 3 disagree, so no single desktop can be named; the windows are still
  // counted.
  EXPECT_FALSE(notes.movedToDesktopOrdinal);
  EXPECT_EQ(report.noteDisplayUUID(), "D2");
  report.slots = {moved3, moved3};
  EXPECT_EQ(report.successNotes().movedToDesktopOrdinal, 3);
}

// The older report is the base. A newer result replaces the slot with the same ID at its old
// place, and one with an unknown ID goes to the end, so the order of slots survives a retry.
TEST(WorkspaceApplyReport, MergingAPartialRun) {
  WorkspaceApplyReport previous;
  previous.workspaceID = "workspace.place.A";
  previous.workspaceName = "Desk";
  previous.slots = {slot(1, 1), slot(0, 1, Status::failed)};
  previous.nonMembers = WorkspaceApplyReport::NonMemberSummary{WorkspaceNonMemberPolicy::hide, {"Mail"}, false};
  WorkspaceApplyReport newer;
  auto retried = slot(1, 1);
  // The shared ID is what makes this the retry of the failed slot rather than an addition.
  retried.slotID = previous.slots[1].slotID;
  auto added = slot(1, 1);
  newer.slots = {retried, added};
  // A partial run may have had nothing to do; that must not mark the whole workspace as empty in
  // the merged report.
  newer.isEmptyWorkspace = true;
  const auto merged = previous.merging(newer);
  ASSERT_EQ(merged.slots.size(), 3u);
  EXPECT_EQ(merged.slots[0], previous.slots[0]);
  EXPECT_EQ(merged.slots[1], retried);
  EXPECT_EQ(merged.slots[2], added);
  // The newer report never set a name or non-members, and the older values are kept.
  EXPECT_EQ(merged.workspaceName, "Desk");
  EXPECT_EQ(merged.nonMembers, previous.nonMembers);
  EXPECT_FALSE(merged.isEmptyWorkspace);
}

TEST(WorkspaceApplyReport, StatusRawValues) {
  EXPECT_EQ(WorkspaceApplyReport::statusFromRawValue("placedWithNote"), Status::placedWithNote);
  // The match is exact, including case, and an unknown value gives null.
  EXPECT_FALSE(WorkspaceApplyReport::statusFromRawValue("Placed"));
}

// The busy state is passed as true until the end, so each step shows that the earlier refusals win
// over it. The order is feature, switch, accessibility, busy.
TEST(WorkspaceApplyGate, RefusesInOrder) {
  bool available = false, enabled = false, trusted = false;
  // The lambdas capture by reference and are called on each refusal(), so one gate follows the
  // flags as the test flips them.
  WorkspaceApplyGate gate{[&] { return available; }, [&] { return enabled; }, [&] { return trusted; }};
  EXPECT_EQ(gate.refusal(true), WorkspaceApplyRefusal(WorkspaceApplyRefusal::featureUnavailable));
  available = true;
  EXPECT_EQ(gate.refusal(true), WorkspaceApplyRefusal(WorkspaceApplyRefusal::disabled));
  enabled = true;
  EXPECT_EQ(gate.refusal(true), WorkspaceApplyRefusal(WorkspaceApplyRefusal::noAccessibility));
  trusted = true;
  EXPECT_EQ(gate.refusal(true), WorkspaceApplyRefusal(WorkspaceApplyRefusal::busy));
  EXPECT_FALSE(gate.refusal(false));
}

}  // namespace
}  // namespace quillmere
