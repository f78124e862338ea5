// The layout and display handlers: plan the target on the window's screen (or the next display), let
// linked resizing carry the neighbours along when it applies, and write through the frame executor.
#include "core/services/FeatureGate.h"
#include "core/services/Geometry.h"
#include "core/services/ScreenUtility.h"
#include "kit/execution/ActionExecutor.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "kit/execution/WindowScreen.h"

namespace quillmere {

namespace {

// Frames that come from other applications or stored layouts must be finite before anything is planned.
bool isPlannable(const platform::Rect& r) { return isUsable(r); }

}  // namespace

// Plans on one screen, then takes one of two write paths: the linked one, which moves neighbours
// too, or the plain frame executor. The checks between them only narrow `linked`, so failing any
// of them costs the neighbours' movement but not the action itself. A missing window or screen
// throws ActionError, while an unusable frame returns a failed result.
platform::Task<ActionResult> ActionExecutor::performLayout(LayoutAction action, WindowRef window,
                                                           ResolvedActionExecutionRequest request,
                                                           Presentation presentation, bool isCycle) {
  if (!window) throw ActionError(ActionError::noTargetWindow);
  // During a drag the window has already left its place, so the frame from the start of the drag
  // is the one to plan from.
  const platform::Rect current = request.dragStartFrame ? *request.dragStartFrame : window->frame();
  if (!isPlannable(current)) co_return ActionResult::of(ActionResult::Outcome::failed);

  // The screen named by the request wins, then the one holding the window, then the main one.
  // performScreenMove uses a different order.
  std::optional<platform::Screen> screen = request.screen;
  if (!screen) screen = WindowScreen::screen(window, current);
  if (!screen) screen = WindowScreen::mainScreen();
  if (!screen) throw ActionError(ActionError::noTargetScreen);

  const FramePlanner::FramePlan plan = deps_.planner.plan(action, window, *screen, current);
  if (!isPlannable(plan.targetFrame) || !isPlannable(plan.safeFrame)) {
    co_return ActionResult::of(ActionResult::Outcome::failed);
  }
  const Action applied(action);

  // The neighbours follow a placement or resize that keeps the window on its display.
  bool linked = FeatureGate::isAvailable(Feature::linkedResize) && deps_.isLinkedResizeEnabled &&
                deps_.isLinkedResizeEnabled();
  // The coordinator looks neighbours up by window number, so a window without one goes to the
  // plain write.
  std::optional<std::uint32_t> windowID;
  if (linked) {
    windowID = window->windowId();
    linked = windowID.has_value();
  }
  // Linking needs the starting frame and the planned screen to be on the same display. A window
  // that starts on display 1 with a plan for display 2 is written alone, and so is one whose
  // display ID cannot be read on either side.
  if (linked) {
    auto holder = ScreenUtility::screen(current);
    auto a = holder ? ScreenGeometry::displayID(*holder) : std::nullopt;
    auto b = ScreenGeometry::displayID(*screen);
    linked = a && b && *a == *b;
  }
  // Automatic workspace runs, unknown sources and actions with a `move()` part never link. A live
  // presentation links only for a cycle step: live and not a cycle gives false, live and a cycle
  // gives true.
  linked = linked && !request.source.isWorkspaceAutomatic() && request.source != TriggerSource::unknown &&
           !action.move() && (isCycle || !presentation.appliesLive);
  if (linked) {
    const LinkedResizeCoordinator::Screen linkScreen{ScreenGeometry::globalFrame(*screen), safeFrame(*screen)};
    using AdjacentEdgeGeometry::Edge;
    // All four edges are offered, since a layout can shift any of them.
    const AdjacentEdgeGeometry::EdgeSet edges{Edge::minX, Edge::maxX, Edge::minY, Edge::maxY};
    auto resolve = deps_.linkedResize->resolveLinking(*windowID, edges, current, plan.targetFrame, linkScreen, 0);
    LinkedResizeCoordinator::LinkingResult linking = co_await std::move(resolve);
    // A failed lookup ends the action here, before any frame has been written.
    if (linking.result != WindowWriteResult::success) {
      const bool cancelled = co_await platform::isCancelled();
      co_return ActionResult::fromWriteResult(linking.result, cancelled);
    }
    // No neighbours found is not an error; control drops to the plain write below.
    if (!linking.linking.empty()) {
      auto linkedApply = deps_.linkedResize->apply(window, linking.linking, current, plan.targetFrame, std::nullopt, true,
                                                   linkScreen, 0);
      std::optional<LinkedResizeCoordinator::Outcome> outcome = co_await std::move(linkedApply);
      // An empty outcome also falls through, so the window still gets its frame from the plain
      // write. A filled one must return here, or the frame would be written a second time.
      if (outcome) co_return deps_.executor.completeLinkedApply(*outcome, plan, applied, windowID, isCycle);
    }
  }

  auto write = deps_.executor.apply(plan, window, applied, *screen, presentation.animates, presentation.appliesLive,
                                    isCycle, request.dragStartFrame.has_value());
  std::optional<FrameExecutor::ApplyOutcome> outcome = co_await std::move(write);
  // Cancellation is read after the write has ended, so the result is built from both what was
  // written and whether the run was cancelled meanwhile.
  const bool cancelled = co_await platform::isCancelled();
  co_return ActionResult::fromApplyOutcome(outcome, cancelled);
}

// Moves the window to a neighbouring display: finds the display it is on now, lets the planner
// choose the next one and map the frame, then writes through the frame executor. Linked resizing
// takes no part.
platform::Task<ActionResult> ActionExecutor::performScreenMove(ScreenAction action, WindowRef window,
                                                               ResolvedActionExecutionRequest request,
                                                               Presentation presentation) {
  if (!window) throw ActionError(ActionError::noTargetWindow);
  if (request.dragStartFrame && !isPlannable(*request.dragStartFrame)) {
    co_return ActionResult::of(ActionResult::Outcome::failed);
  }
  // The starting display must be the one the window is really on, because "next" is counted from
  // it. The request's screen therefore comes third, after the drag's start frame and the window
  // itself, and the main screen is the last resort.
  std::optional<platform::Screen> screen;
  if (request.dragStartFrame) screen = ScreenUtility::screen(*request.dragStartFrame);
  if (!screen) screen = WindowScreen::screen(window, std::nullopt);
  if (!screen) screen = request.screen;
  if (!screen) screen = WindowScreen::mainScreen();
  if (!screen) throw ActionError(ActionError::noTargetScreen);

  const FramePlanner::DisplayMove move = deps_.planner.planMoveToAdjacentDisplay(action, window, *screen, request.dragStartFrame);
  // Without a display to move to, the action fails and the window stays where it is.
  if (!move.screen) co_return ActionResult::of(ActionResult::Outcome::failed);
  // The original frame is checked here because, outside a drag, the window's own frame has not
  // been checked before this point.
  if (!isPlannable(move.plan.originalFrame) || !isPlannable(move.plan.targetFrame)) {
    co_return ActionResult::of(ActionResult::Outcome::failed);
  }
  // The screen passed on is the destination, not the one the move started from.
  auto write = deps_.executor.apply(move.plan, window, Action(action), *move.screen, presentation.animates,
                                    presentation.appliesLive, false, request.dragStartFrame.has_value());
  std::optional<FrameExecutor::ApplyOutcome> outcome = co_await std::move(write);
  const bool cancelled = co_await platform::isCancelled();
  co_return ActionResult::fromApplyOutcome(outcome, cancelled);
}

}  // namespace quillmere
