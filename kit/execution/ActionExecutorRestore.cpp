// The focus, restore and workspace handlers: directional focus through the navigator, undo and the return
// to the initial frame from the window history (with the neighbours a linked resize moved), and workspace
// restores through the workspace applier.
#include "core/services/FeatureGate.h"
#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "core/services/ScreenUtility.h"
#include "kit/execution/ActionExecutor.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "kit/execution/WindowScreen.h"

namespace quillmere {

// The window is passed on even when null, unlike in the restore handler, which throws.
platform::Task<ActionResult> ActionExecutor::performFocus(FocusAction action, WindowRef window) {
  auto focus = deps_.focusNavigator->focus(action, window);
  WindowWriteResult result = co_await std::move(focus);
  const bool cancelled = co_await platform::isCancelled();
  co_return ActionResult::fromWriteResult(result, cancelled);
}

// Picks the stored frame, then takes one of three routes: a plain write when no neighbours are
// involved, an Accessibility route, or a System Events route that does its own history keeping. An
// empty history is a noOp, not a failure.
platform::Task<ActionResult> ActionExecutor::performRestore(RestoreAction action, WindowRef window,
                                                            std::optional<platform::Screen> requestScreen,
                                                            Presentation presentation,
                                                            std::optional<platform::Rect> dragStartFrame) {
  if (!window) throw ActionError(ActionError::noTargetWindow);
  const std::optional<std::uint32_t> id = window->windowId();
  // The history is keyed by window number, so without one there is nothing to look up.
  if (!id) throw ActionError(ActionError::missingWindowIdentifier);
  if (dragStartFrame && !isUsable(*dragStartFrame)) co_return ActionResult::of(ActionResult::Outcome::failed);

  const platform::Rect current = dragStartFrame ? *dragStartFrame : window->frame();
  std::optional<platform::Screen> screen;
  // As in performScreenMove, where the window really is comes before the request's screen.
  if (dragStartFrame) screen = ScreenUtility::screen(*dragStartFrame);
  if (!screen) screen = WindowScreen::screen(window, std::nullopt);
  if (!screen) screen = requestScreen;
  if (!screen) screen = WindowScreen::mainScreen();
  if (!screen) throw ActionError(ActionError::noTargetScreen);

  WindowHistory& history = deps_.executor.history();
  // The initial frame depends on the number alone. Undo also takes the current frame and the
  // screen's safe area into account.
  const std::optional<platform::Rect> target = action == RestoreAction::initialFrame
                                                   ? history.restoreFrame(*id)
                                                   : history.restoreTarget(current, *id, safeFrame(*screen));
  if (!target) co_return ActionResult::of(ActionResult::Outcome::noOp);
  // A stored frame that is not finite never reaches the window.
  if (!isUsable(*target) || !isUsable(current)) co_return ActionResult::of(ActionResult::Outcome::failed);

  // The stored frame may lie on another display than the window does now, so the safe frame in the
  // plan comes from the target's screen. The current screen is used only when the target is on
  // none.
  const platform::Screen targetScreen = ScreenUtility::screen(*target).value_or(*screen);
  const FramePlanner::FramePlan plan{*target, current, safeFrame(targetScreen)};
  // Only undo brings neighbours back; a return to the initial frame moves this window alone.
  const std::vector<LinkedFrameChange> changes =
      action == RestoreAction::undo ? history.linkedChanges(*id, current) : std::vector<LinkedFrameChange>{};
  const Action restore(action);
  const bool hasStartFrame = dragStartFrame.has_value();

  if (changes.empty()) {
    auto write = deps_.executor.apply(plan, window, restore, targetScreen, presentation.animates, presentation.appliesLive,
                                      false, hasStartFrame);
    std::optional<FrameExecutor::ApplyOutcome> outcome = co_await std::move(write);
    const bool cancelled = co_await platform::isCancelled();
    co_return ActionResult::fromApplyOutcome(outcome, cancelled);
  }

  LinkedResizeCoordinator& coordinator = *deps_.linkedResize;
  if (window->isAccessibilityBacked()) {
    // A growing leader makes room first; a shrinking one goes first so the neighbours have room.
    const bool grows = AdjacentEdgeGeometry::exceedsBounds(*target, current);
    // A leader going from 0–800 to 0–1200 needs its neighbours out of 800–1200 first. Going from
    // 1200 back to 800, it has to free that space before they can take it.
    if (grows) (void)coordinator.restore(changes);
    // Animation is off here whatever the presentation says, as the neighbours are restored right
    // before or after this write.
    auto write = deps_.executor.apply(plan, window, restore, targetScreen, false, presentation.appliesLive, false,
                                      hasStartFrame);
    std::optional<FrameExecutor::ApplyOutcome> outcome = co_await std::move(write);
    if (!grows) (void)coordinator.restore(changes);
    const bool cancelled = co_await platform::isCancelled();
    co_return ActionResult::fromApplyOutcome(outcome, cancelled);
  }

  // System Events: the leader through the helper, then each neighbour; what is left is kept for undo.
  auto leaderWrite = coordinator.writeFrame(*target, window);
  LinkedResizeCoordinator::FrameResult leader = co_await std::move(leaderWrite);
  // If no frame was read back, the window is taken to be where it was.
  const platform::Rect finalFrame = leader.frame.value_or(current);
  // Two points of slack: a window asked for width 800 that settles at 801 has arrived, one that
  // stops at 805 has not.
  const bool reached = isApproximatelyEqual(finalFrame, *target, 2.0);
  const bool cancelled = co_await platform::isCancelled();
  // Reached even after a successful write if the window stopped short, the run was cancelled or
  // the feature is off. The neighbours are not touched, and all their changes go back into the
  // record so that a later undo can still use them.
  if (leader.result != WindowWriteResult::success || !reached || cancelled ||
      !FeatureGate::isAvailable(Feature::linkedResize)) {
    history.updateLatestRecord(*id, finalFrame, changes, plan.safeFrame);
    // A write that succeeded but got here did not complete the undo, so it must not be reported as
    // success.
    const WindowWriteResult written =
        leader.result == WindowWriteResult::success ? WindowWriteResult(WindowWriteResult::failed) : leader.result;
    ActionResult base = ActionResult::fromWriteResult(written, cancelled);
    if (!reached) {
      base.outcome = ActionResult::Outcome::partial;
      base.analyticsOutcome = "partial";
    }
    base.updatedFrame = finalFrame;
    co_return base;
  }

  auto neighbours = coordinator.restoreLinkedChanges(changes);
  LinkedResizeCoordinator::LinkedRestoreResult restored = co_await std::move(neighbours);
  if (restored.result == WindowWriteResult::success) {
    // An existing initial frame is kept; overwriting it would lose the place a later return should
    // go to.
    if (!history.restoreFrame(*id)) history.recordRestoreFrame(current, *id);
    // The neighbours are back, so this record carries no linked changes.
    history.record(restore, *id, finalFrame, current, plan.safeFrame, {});
    ActionResult done = ActionResult::of(ActionResult::Outcome::success);
    done.updatedFrame = finalFrame;
    co_return done;
  }
  // Only the neighbours still to be restored stay in the record, so a repeated undo does not
  // handle the finished ones again.
  history.updateLatestRecord(*id, finalFrame, restored.remaining, plan.safeFrame);
  const bool stillCancelled = co_await platform::isCancelled();
  ActionResult base = ActionResult::fromWriteResult(restored.result, stillCancelled);
  bool partway = !reached || !restored.restored.empty();
  // A neighbour can be left over and still have moved. If its change began with a frameAfter 600
  // wide and now has one 500 wide, something was written, and the outcome is partial rather than a
  // plain failure.
  for (const LinkedFrameChange& remaining : restored.remaining) {
    for (const LinkedFrameChange& original : changes) {
      if (original.windowID == remaining.windowID && !isApproximatelyEqual(original.frameAfter, remaining.frameAfter, 2.0)) {
        partway = true;
      }
    }
  }
  if (partway) {
    base.outcome = ActionResult::Outcome::partial;
    base.analyticsOutcome = "partial";
  }
  base.updatedFrame = finalFrame;
  co_return base;
}

// Order matters: an explicit restore first waits for automatic applying to give way, then asks
// whether it is refused, then applies. Automatic runs skip the waiting, the visible refusal and
// the closing hook.
platform::Task<ActionResult> ActionExecutor::handleWorkspace(WorkspaceAction action, TriggerSource source) {
  const WorkspaceActionApplier& applier = deps_.workspaceApplier;
  const bool automatic = source.isWorkspaceAutomatic();
  if (!automatic && applier.yieldAutomaticApply) {
    auto yield = applier.yieldAutomaticApply();
    co_await std::move(yield);
  }
  if (auto refusal = applier.refusal()) {
    Logger::info([&] { return WorkspaceActionApplier::refusalLogMessage(*refusal); });
    // Tells the caller whether the user has already seen the refusal, so it is set only when
    // showRefusal really ran. Automatic refusals are just logged.
    bool shown = false;
    if (!automatic && applier.showRefusal) {
      applier.showRefusal(*refusal);
      shown = true;
    }
    ActionResult refused = ActionResult::refused(ActionResult::Outcome::noOp, std::string(refusal->analyticsReason()));
    refused.toastAlreadyShown = shown;
    co_return refused;
  }

  WorkspaceApplyRequest request;
  // The applier knows workspaces by their full action ID, so the prefix goes back on before the
  // name is looked up.
  request.workspaceID = std::string(ActionID::workspacePrefix) + action.id;
  request.workspaceName = applier.workspaceName ? applier.workspaceName(request.workspaceID) : std::string();
  request.content = action.content;
  request.source = source;
  WorkspaceApplyReport report;
  if (applier.apply) {
    auto apply = applier.apply(std::move(request));
    report = co_await std::move(apply);
  }
  // Runs after any explicit apply whose report is not marked as an empty workspace; the rest of
  // the report is not consulted.
  if (!report.isEmptyWorkspace && !automatic && applier.explicitRestoreDidRun) applier.explicitRestoreDidRun();
  co_return ActionResult::fromWorkspaceReport(report);
}

}  // namespace quillmere
