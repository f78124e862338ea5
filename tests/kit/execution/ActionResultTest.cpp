// Action results: what each lower-level outcome becomes, the analytics words, equality, and the sums of
// a workspace report that cannot overflow.
#include <gtest/gtest.h>

#include <limits>

#include "kit/execution/ActionResult.h"

namespace quillmere {
namespace {

using Outcome = ActionResult::Outcome;

// The analytics word cannot be worked out from the outcome alone: noOp reads "refused" for a
// missing permission but "cancelled" for superseded, and sessionUnavailable is failed yet reads
// "refused". The second argument of fromWriteResult is the cancelled flag.
TEST(ActionResult, FromEveryWriteResult) {
  struct Row {
    WindowWriteResult result;
    Outcome outcome;
    const char* word;
    std::optional<std::string> reason;
    bool toastShown, automation, accessibility;
  };
  const Row rows[] = {
      {WindowWriteResult::success, Outcome::success, "success", std::nullopt, false, false, false},
      {WindowWriteResult::automationNotPermitted, Outcome::noOp, "refused", "automation_not_permitted", false, true, false},
      {WindowWriteResult::sessionUnavailable, Outcome::failed, "refused", "session_unavailable", false, false, false},
      {WindowWriteResult::accessibilityNotPermitted, Outcome::noOp, "refused", "accessibility_not_permitted", false, false, true},
      {WindowWriteResult::scriptMissing, Outcome::noOp, "refused", "script_missing", true, false, false},
      {WindowWriteResult::failed, Outcome::failed, "failed", std::nullopt, false, false, false},
      {WindowWriteResult::superseded, Outcome::noOp, "cancelled", std::nullopt, false, false, false},
  };
  for (const Row& row : rows) {
    // Adds the row's name to failure messages, which would otherwise point at the same line for
    // each row.
    SCOPED_TRACE(std::string(row.result.name()));
    const ActionResult r = ActionResult::fromWriteResult(row.result, false);
    EXPECT_EQ(r.outcome, row.outcome);
    EXPECT_EQ(analyticsOutcomeWord(r), row.word);
    EXPECT_EQ(analyticsRefusalReasonWord(r), row.reason);
    EXPECT_EQ(r.toastAlreadyShown, row.toastShown);
    EXPECT_EQ(r.automationNotPermitted, row.automation);
    EXPECT_EQ(r.accessibilityNotPermitted, row.accessibility);
    EXPECT_FALSE(r.updatedFrame);
    // A cancelled task wins over any result.
    const ActionResult cancelled = ActionResult::fromWriteResult(row.result, true);
    EXPECT_EQ(cancelled.outcome, Outcome::noOp);
    EXPECT_EQ(analyticsOutcomeWord(cancelled), "cancelled");
    // The refusal reason must go too: a cancelled automationNotPermitted row would otherwise
    // report a reason beside the word "cancelled".
    EXPECT_FALSE(analyticsRefusalReasonWord(cancelled));
  }
}

// The same failure is handed to all three classifications, so any difference comes from the
// classification. An absent outcome reads as cancelled even when the flag is false.
TEST(ActionResult, FromApplyOutcomes) {
  using C = FrameExecutor::Classification;
  const platform::Rect frame{0, 24, 720, 812};
  const WindowFailure failure{WindowFailureReason::sizeLimit, std::string("Editor")};
  EXPECT_EQ(analyticsOutcomeWord(ActionResult::fromApplyOutcome(std::nullopt, false)), "cancelled");

  ActionResult matched = ActionResult::fromApplyOutcome(FrameExecutor::ApplyOutcome{frame, C::matched, failure}, false);
  EXPECT_EQ(matched.outcome, Outcome::success);
  EXPECT_EQ(matched.updatedFrame, frame);
  // A match discards the failure it was given; the partial case below keeps it.
  EXPECT_FALSE(matched.failure);

  ActionResult partial = ActionResult::fromApplyOutcome(FrameExecutor::ApplyOutcome{frame, C::partial, failure}, false);
  EXPECT_EQ(partial.outcome, Outcome::partial);
  EXPECT_EQ(partial.failure, failure);
  ActionResult unchanged = ActionResult::fromApplyOutcome(FrameExecutor::ApplyOutcome{frame, C::unchanged, failure}, false);
  EXPECT_EQ(unchanged.outcome, Outcome::failed);
  // An unchanged window counts as failed but still reports its frame.
  EXPECT_EQ(unchanged.updatedFrame, frame);

  // A refused write drops its frame.
  ActionResult refused = ActionResult::fromApplyOutcome(
      FrameExecutor::ApplyOutcome{frame, C::unchanged, std::nullopt, WindowWriteResult::automationNotPermitted}, false);
  // The fourth field, left out in the cases above, is the write result. It overrides the
  // classification: the same frame with C::unchanged was kept above and is dropped here.
  EXPECT_FALSE(refused.updatedFrame);
  EXPECT_TRUE(refused.automationNotPermitted);
}

// A placed count of 0 forces the failed status, whatever status is passed, so a slot cannot claim
// to be placed with no windows.
WorkspaceApplyReport::SlotResult slot(std::int64_t placed, std::int64_t target,
                                      WorkspaceApplyReport::Status status = WorkspaceApplyReport::Status::placed) {
  WorkspaceApplyReport::SlotResult s;
  s.slotID = UUID::random();
  s.appName = "App";
  s.placedWindowCount = placed;
  s.targetWindowCount = target;
  s.status = placed == 0 ? WorkspaceApplyReport::Status::failed : status;
  return s;
}

TEST(ActionResult, FromWorkspaceReports) {
  WorkspaceApplyReport empty;
  empty.isEmptyWorkspace = true;
  ActionResult r = ActionResult::fromWorkspaceReport(empty);
  EXPECT_EQ(r.outcome, Outcome::noOp);
  EXPECT_TRUE(r.toastAlreadyShown);
  // The analytics word stays unset here; it is filled in for the refused report further down.
  EXPECT_FALSE(r.analyticsOutcome);

  WorkspaceApplyReport clean;
  clean.slots = {slot(1, 1), slot(2, 2)};
  // Compares the whole result, so a toast flag set by mistake would fail here as well as a wrong
  // outcome.
  EXPECT_EQ(ActionResult::fromWorkspaceReport(clean), ActionResult::of(Outcome::success));

  WorkspaceApplyReport none;
  // No slot placed out of three is failed; one out of three, as in the next report, is already
  // partial.
  none.slots = {slot(0, 1), slot(0, 1), slot(0, 1)};
  EXPECT_EQ(ActionResult::fromWorkspaceReport(none).outcome, Outcome::failed);
  EXPECT_TRUE(ActionResult::fromWorkspaceReport(none).toastAlreadyShown);
  WorkspaceApplyReport some;
  some.slots = {slot(1, 1), slot(0, 1), slot(0, 1)};
  EXPECT_EQ(ActionResult::fromWorkspaceReport(some).outcome, Outcome::partial);

  WorkspaceApplyReport refused;
  // Two of three slots were placed before the refusal counts, so the outcome stays partial while
  // the reason and the permission flag travel with it.
  refused.slots = {slot(1, 1), slot(1, 1), slot(0, 1)};
  refused.windowWriteResult = WindowWriteResult::automationNotPermitted;
  r = ActionResult::fromWorkspaceReport(refused);
  EXPECT_EQ(r.outcome, Outcome::partial);
  EXPECT_EQ(r.analyticsOutcome, "partial");
  EXPECT_EQ(r.analyticsRefusalReason, "automation_not_permitted");
  EXPECT_TRUE(r.automationNotPermitted);
  EXPECT_TRUE(r.toastAlreadyShown);
  // Only this flag changes in the report, so cancellation outranks both the partial placement and
  // the refusal.
  refused.wasCancelled = true;
  EXPECT_EQ(ActionResult::fromWorkspaceReport(refused).analyticsOutcome, "cancelled");
}

// Adding max to max overflows a signed 64-bit integer, which is undefined behaviour in C++, so the
// sums must stop at max.
TEST(ActionResult, WorkspaceSumsSaturateInsteadOfOverflowing) {
  WorkspaceApplyReport huge;
  const auto max = std::numeric_limits<std::int64_t>::max();
  huge.slots = {slot(max, 1), slot(max, 1)};
  huge.windowWriteResult = WindowWriteResult::accessibilityNotPermitted;
  EXPECT_EQ(huge.placedWindowCount(), max);
  EXPECT_EQ(ActionResult::fromWorkspaceReport(huge).outcome, Outcome::partial);
  // The same slots are summed again without a refusal, which covers the report's own outcome as
  // well.
  huge.windowWriteResult = WindowWriteResult::success;
  EXPECT_EQ(huge.outcome().placedCount, max);
  // The targets alone add up to 2, so the total also takes the placed counts into account.
  EXPECT_EQ(huge.totalWindowCount(), max);
}

// The application name travels into the failure, so a message can say which one has several
// instances.
TEST(ActionResult, FromQuitOutcomes) {
  ActionResult several = ActionResult::fromQuitOutcome(QuitAppTarget::Outcome::severalInstances("Editor"), false);
  EXPECT_EQ(several.outcome, Outcome::failed);
  EXPECT_EQ(several.failure, (WindowFailure{WindowFailureReason::severalInstances, std::string("Editor")}));
  // A quit that was not sent although the write reports success is a contradictory pair. It
  // becomes a plain failure, while a real write error, as in the next check, keeps its reason.
  EXPECT_EQ(ActionResult::fromQuitOutcome(QuitAppTarget::Outcome::notSent(WindowWriteResult::success), false),
            ActionResult::of(Outcome::failed));
  EXPECT_EQ(analyticsRefusalReasonWord(ActionResult::fromQuitOutcome(
                QuitAppTarget::Outcome::notSent(WindowWriteResult::sessionUnavailable), false)),
            "session_unavailable");
  // A request that was sent counts as success just like a confirmed exit. An application that is
  // still running is noOp, with the toast marked as shown.
  EXPECT_EQ(ActionResult::fromQuitOutcome(QuitAppTarget::Outcome::requested(), false).outcome, Outcome::success);
  EXPECT_EQ(ActionResult::fromQuitOutcome(QuitAppTarget::Outcome::exited(), false).outcome, Outcome::success);
  ActionResult running = ActionResult::fromQuitOutcome(QuitAppTarget::Outcome::stillRunning(), false);
  EXPECT_EQ(running.outcome, Outcome::noOp);
  EXPECT_TRUE(running.toastAlreadyShown);
}

TEST(ActionResult, WordsAndEquality) {
  ActionResult own = ActionResult::of(Outcome::refusedOwnWindow);
  EXPECT_EQ(analyticsOutcomeWord(own), "refused");
  EXPECT_EQ(analyticsRefusalReasonWord(own), "own_window");
  // A reason with another outcome word is never recorded.
  ActionResult failed = ActionResult::of(Outcome::failed);
  failed.analyticsRefusalReason = "feature_unavailable";
  // The stored reason is still in the field; the word function hides it because this result reads
  // "failed" and not "refused".
  EXPECT_FALSE(analyticsRefusalReasonWord(failed));
  EXPECT_EQ(analyticsOutcomeWord(ActionResult::of(Outcome::noOp)), "no_op");

  // One side carries a refusal reason and the other an analytics context, yet they are equal, so
  // equality ignores both. The toast flag does count. Tests that compare whole results therefore
  // need separate checks for the reason.
  ActionResult a = ActionResult::refused(Outcome::noOp, "feature_unavailable");
  ActionResult b = ActionResult::of(Outcome::noOp);
  b.analyticsContext = AnalyticsExecutionContext{};
  EXPECT_EQ(a, b);
  b.toastAlreadyShown = true;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quillmere
