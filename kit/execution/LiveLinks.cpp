// The gesture path of linked resizing: after a gesture applied layouts to a window live, its neighbours
// are linked once, from where the window started to where it ended.
#include "core/services/Logger.h"
#include "kit/execution/LinkedResizeCoordinator.h"

namespace quillmere {

namespace G = AdjacentEdgeGeometry;
using platform::Rect;

platform::Task<std::optional<LinkedResizeCoordinator::Outcome>> LinkedResizeCoordinator::applyLive(
    LinkedResizeWindow leader, Rect leaderBefore, Rect leaderCurrent, Screen screen, WindowHistory& history,
    std::optional<platform::WallTime> startedAt) {
  // Live apply only exists with Accessibility: a System Events window never gets here from a gesture.
  if (!leader || !leader->isAccessibilityBacked()) co_return std::nullopt;
  const std::optional<WindowID> id = leader->windowId();
  if (!id) co_return std::nullopt;
  const EdgeSet edges = G::draggableEdges(leaderBefore, leaderCurrent, frameTolerance);
  Linking linking = edges.empty() ? Linking{} : findLinking(*id, edges, screen, leaderBefore, 0);
  if (linking.empty()) {
    // No neighbour follows, but the window's newest record still takes the frame the gesture left it at.
    history.updateLatestRecord(*id, leaderCurrent, {}, screen.safeFrame);
    co_return std::nullopt;
  }
  Logger::debug([&] {
    return "[LinkedResize] live: leader " + std::to_string(*id) + " links " + describeIDs(linking.windowIDs());
  });
  // As at the end of a drag: the window is already where the gesture put it, and the plan may hold it
  // back where a neighbour cannot give way.
  auto applying = apply(leader, std::move(linking), leaderBefore, leaderCurrent, leaderCurrent, false, screen, 0);
  std::optional<Outcome> outcome = co_await std::move(applying);
  if (!outcome) co_return std::nullopt;
  const Rect after = outcome->leaderFrame == Rect{} ? outcome->plannedLeaderFrame : outcome->leaderFrame;
  if (startedAt && !outcome->linkedChanges.empty()) {
    // Everything the gesture recorded for the window since it began folds into one undoable step.
    history.recordLiveResize(*startedAt, *id, after, leaderBefore, outcome->linkedChanges, screen.safeFrame);
  } else {
    history.updateLatestRecord(*id, after, outcome->linkedChanges, screen.safeFrame);
  }
  co_return outcome;
}

}  // namespace quillmere
