// The frame executor's completion of a linked apply: the leader was written together with its neighbours.
#include "core/services/Geometry.h"
#include "kit/execution/ActionResult.h"
#include "kit/execution/FrameExecutor.h"

namespace quillmere {

ActionResult FrameExecutor::completeLinkedApply(const LinkedResizeCoordinator::Outcome& linked,
                                                const FramePlanner::FramePlan& plan, const Action& action,
                                                std::optional<std::uint32_t> windowID, bool isCycle) const {
  const double t = frameComparisonTolerance_;
  const platform::Rect& O = plan.originalFrame;
  const platform::Rect& P = linked.plannedLeaderFrame;
  const platform::Rect& A = linked.leaderFrame;
  // A leader frame that is not finite (read from the application) is neither classified nor recorded.
  if (!isUsable(A) || !isUsable(P)) return ActionResult::of(ActionResult::Outcome::failed);
  const bool changed = !linked.linkedChanges.empty() || !isApproximatelyEqual(A, O, 2.0);
  if (linked.writeResult != WindowWriteResult::success && !changed) {
    return ActionResult::fromWriteResult(linked.writeResult, false);
  }

  // Against the planned leader frame; neither the repeat nor the minimum-size rule applies here.
  const Classification classification = meetsTarget(A, P, t)                ? Classification::matched
                                         : isApproximatelyEqual(A, O, t) ? Classification::unchanged
                                                                          : Classification::partial;
  logFrameResolution("linked", action, P, A, classification, plan.safeFrame);

  if (windowID) {
    if (classification != Classification::unchanged || isCycle) {
      recordApplied(action, *windowID, A, history_->inFlightTarget(*windowID, O), plan.safeFrame, linked.linkedChanges);
    } else if (!linked.linkedChanges.empty()) {
      // Only the neighbours moved: keep them in the history so that undo can put them back.
      recordApplied(action, *windowID, A, O, plan.safeFrame, linked.linkedChanges);
    }
  }

  if (linked.writeResult != WindowWriteResult::success) {
    ActionResult result = ActionResult::fromWriteResult(linked.writeResult, false);
    result.outcome = ActionResult::Outcome::partial;
    result.analyticsOutcome = "partial";
    return result;
  }
  ActionResult result;
  result.updatedFrame = A;
  result.outcome = classification == Classification::matched  ? ActionResult::Outcome::success
                   : classification == Classification::partial ? ActionResult::Outcome::partial
                                                               : ActionResult::Outcome::failed;
  return result;
}

}  // namespace quillmere
