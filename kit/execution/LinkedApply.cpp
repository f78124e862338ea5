// The linked apply: a leader's change carried over to its neighbours, written in an order that keeps the
// windows from overlapping (whoever gives room moves first), verified, corrected once.
#include <utility>

#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "kit/execution/LinkedResizeCoordinator.h"

namespace quillmere {

namespace G = AdjacentEdgeGeometry;
using platform::Rect;

namespace {

using Coordinator = LinkedResizeCoordinator;

// Shared tolerance test for this file: frames this close count as the same frame, so they cause no
// write, no reported change and no failed landing.
bool within(const Rect& a, const Rect& b) { return isApproximatelyEqual(a, b, Coordinator::frameTolerance); }

// The neighbours of the plan that really moved, against the frames known for them.
std::vector<LinkedFrameChange> changesOf(const G::Plan& plan, const Coordinator::FrameMap& frames) {
  std::vector<LinkedFrameChange> changes;
  for (const G::NeighborTarget& t : plan.neighbors) {
    auto it = frames.find(t.id);
    // A neighbour with no known frame is left out, because there is nothing to report as its new
    // position.
    if (it != frames.end() && !within(it->second, t.before)) changes.push_back({t.id, t.before, it->second});
  }
  return changes;
}

std::vector<std::uint32_t> idsOf(const std::vector<LinkedFrameChange>& changes) {
  std::vector<std::uint32_t> ids;
  for (const auto& c : changes) ids.push_back(c.windowID);
  return ids;
}

// Shared by both paths: the plan with the leader's minimum size and the neighbours found, the leader
// clamped so that every neighbour keeps its room.
G::Plan planFor(const LinkedResizeWindow& leader, const Coordinator::Linking& linking, const Rect& leaderBefore,
                const Rect& leaderTarget, const Coordinator::Screen& screen, double gap) {
  // The returned leader frame can differ from leaderTarget because clampLeader lets the plan hold
  // the leader back, so callers compare the two before they write anything.
  G::Request request;
  request.leaderBefore = leaderBefore;
  request.leaderTarget = leaderTarget;
  request.leaderMinSize = Coordinator::minimumSize(leader);
  request.neighbors = linking.edges;
  request.gap = gap;
  request.bounds = screen.safeFrame;
  request.clampLeader = true;
  return G::plan(request);
}

}  // namespace

// Each neighbour is compared with its observed frame, or with the plan's `before` when none was
// observed, and is written only if its target differs by more than the tolerance. Neighbours
// without a window are passed over. Nothing is returned, so the caller learns the real positions
// from observeNeighborFrames.
void LinkedResizeCoordinator::writeNeighbors(const Plan& plan, const FrameMap& observed,
                                             const std::map<WindowID, LinkedResizeWindow>& windows, double tolerance) {
  for (const G::NeighborTarget& t : plan.neighbors) {
    auto known = observed.find(t.id);
    const Rect& frame = known != observed.end() ? known->second : t.before;
    auto window = windows.find(t.id);
    if (window == windows.end() || !window->second) continue;
    if (isApproximatelyEqual(t.target, frame, tolerance)) continue;
    writeAccessibilityFrame(*window->second, t.target);
  }
}

LinkedResizeCoordinator::FrameMap LinkedResizeCoordinator::observeNeighborFrames(
    const Plan& plan, const std::map<WindowID, LinkedResizeWindow>& windows) const {
  FrameMap observed;
  for (const G::NeighborTarget& t : plan.neighbors) {
    auto window = windows.find(t.id);
    if (window == windows.end() || !window->second) continue;
    const Rect frame = window->second->frame();
    // An empty rect counts as no reading. Storing it would make the neighbour look as if it had
    // moved to the origin, both to replan and to changesOf.
    if (frame != Rect{}) observed[t.id] = frame;
  }
  return observed;
}

// Runs plan, first pass, read-back, at most one corrected pass, then the report. Each nullopt
// return comes before the first write, so the caller can still apply the leader alone with no
// neighbour to put back.
std::optional<LinkedResizeCoordinator::Outcome> LinkedResizeCoordinator::applySynchronously(
    const LinkedResizeWindow& leader, const Linking& linking, const Rect& leaderBefore, const Rect& leaderTarget,
    const std::optional<Rect>& leaderCurrent, bool keepsLeaderTarget, const Screen& screen, double gap) {
  if (!leader) return std::nullopt;
  const G::Plan plan = planFor(leader, linking, leaderBefore, leaderTarget, screen, gap);
  if (plan.neighbors.empty()) return std::nullopt;
  // With keepsLeaderTarget the leader gets its exact target or no linking at all. If 900 points of
  // width were asked for and the clamp allowed 850, this gives up, while without the flag the
  // leader would be written at 850.
  if (keepsLeaderTarget && !within(plan.leader, leaderTarget)) {
    Logger::debug([&] { return "[LinkedResize] neighbors cannot follow " + describeRect(leaderTarget) + "; applying unlinked"; });
    return std::nullopt;
  }

  // Whoever gives room moves first: a growing leader waits for its neighbours to shrink, a shrinking one
  // goes first so that they can grow into the space.
  auto pass = [&](const G::Plan& p, const Rect& leaderNow, const FrameMap& known) -> Rect {
    // Example: a leader widening from 800 to 1000 points has a neighbour starting at x = 800. The
    // neighbour has to move to 1000 first, or the leader would cover 200 points of it in between.
    const bool grows = G::exceedsBounds(p.leader, leaderNow);
    const bool writesLeader = !within(p.leader, leaderNow);
    // When the leader needs no write, the pass returns leaderNow unchanged, so the result still
    // says where the leader stands.
    Rect after = leaderNow;
    if (grows) writeNeighbors(p, known, linking.windows, frameTolerance);
    if (writesLeader) after = writeAccessibilityFrame(*leader, p.leader);
    if (!grows) writeNeighbors(p, known, linking.windows, frameTolerance);
    return after;
  };

  // Starts from where the leader stands now, which may already differ from the leaderBefore the
  // plan was made with. The empty map makes writeNeighbors compare against each neighbour's
  // `before`.
  Rect leaderAfter = pass(plan, leaderCurrent.value_or(leaderBefore), {});
  FrameMap observed = observeNeighborFrames(plan, linking.windows);
  // An empty frame from the leader's write is handed to replan as no value, not as a real
  // zero-sized leader.
  const std::optional<Rect> actualLeader = leaderAfter == Rect{} ? std::nullopt : std::optional<Rect>(leaderAfter);
  // Windows may settle at other frames than asked, for instance because of their own size limits.
  // The correction works from the frames they really took and runs once, so a window that keeps
  // refusing its target cannot cause an endless exchange.
  std::optional<G::Plan> settle = G::replan(plan, actualLeader, observed, frameTolerance);
  if (settle && !settle->neighbors.empty()) {
    Logger::debug([&] {
      return "[LinkedResize] settle: leader " + describeRect(plan.leader) + " -> " + describeRect(settle->leader);
    });
    leaderAfter = pass(*settle, leaderAfter, observed);
    // Reads the neighbours of the first plan, not of the correction. The changes below are then
    // measured from the frames before the whole operation and include neighbours the correction
    // left alone.
    observed = observeNeighborFrames(plan, linking.windows);
  }
  std::vector<LinkedFrameChange> changes = changesOf(plan, observed);
  Logger::info("[LinkedResize] leader " + describeRect(leaderBefore) + " -> " + describeRect(leaderAfter) +
               ", linked " + describeIDs(idsOf(changes)));
  return Outcome{plan.leader, leaderAfter, std::move(changes), WindowWriteResult::success};
}

// Writes the leader, then the neighbours in plan order, and stops at the first write that does not
// succeed. `frames` is updated as it goes and must outlive the task. apply keeps it in its own
// coroutine and awaits this task there. The other arguments are taken by value, so they stay valid
// across suspensions.
platform::Task<WindowWriteResult> LinkedResizeCoordinator::writeNeighborsConfirmed(
    Plan plan, LinkedResizeWindow leader, HelperFrames& frames, std::map<WindowID, LinkedResizeWindow> windows) {
  const bool cancelled = co_await platform::isCancelled();
  if (!mayContinue(cancelled)) co_return WindowWriteResult::superseded;
  if (!within(plan.leader, frames.leaderFrame)) {
    auto write = writeFrame(plan.leader, leader);  // made first: see the g++ note in Task.h
    FrameResult written = co_await std::move(write);
    // The frame is stored before the result is checked, so even a failed write leaves the caller
    // with the last reported position.
    if (written.frame) frames.leaderFrame = *written.frame;
    if (written.result != WindowWriteResult::success) co_return written.result;
    if (!written.frame) co_return WindowWriteResult::failed;
  }
  for (const G::NeighborTarget& t : plan.neighbors) {
    // Asked again before each neighbour because the request can be superseded while an earlier
    // write is suspended; no further window is touched after that.
    const bool cancelled = co_await platform::isCancelled();
    if (!mayContinue(cancelled)) co_return WindowWriteResult::superseded;
    auto window = windows.find(t.id);
    if (window == windows.end() || !window->second) co_return WindowWriteResult::failed;
    if (auto known = frames.known.find(t.id); known != frames.known.end() && within(known->second, t.target)) continue;
    auto write = writeFrame(t.target, window->second);
    FrameResult written = co_await std::move(write);
    // A success without a frame keeps the old entry, which is not at the target. Unless a later
    // write reports a better one, the landing check in apply turns that into a failure.
    if (written.frame) frames.known[t.id] = *written.frame;
    if (written.result != WindowWriteResult::success) co_return written.result;
  }
  const bool cancelledAfterWrites = co_await platform::isCancelled();
  if (!mayContinue(cancelledAfterWrites)) co_return WindowWriteResult::superseded;
  co_return WindowWriteResult::success;
}

// An accessibility-backed leader takes the synchronous path; others go through awaited reads and
// writes. No value means that no linked change was attempted, while an Outcome carries the result
// even when it was superseded or failed.
platform::Task<std::optional<LinkedResizeCoordinator::Outcome>> LinkedResizeCoordinator::apply(
    LinkedResizeWindow leader, Linking linking, Rect leaderBefore, Rect leaderTarget, std::optional<Rect> leaderCurrent,
    bool keepsLeaderTarget, Screen screen, double gap) {
  if (!leader) co_return std::nullopt;
  if (leader->isAccessibilityBacked()) {
    co_return applySynchronously(leader, linking, leaderBefore, leaderTarget, leaderCurrent, keepsLeaderTarget, screen,
                                 gap);
  }
  const G::Plan plan = planFor(leader, linking, leaderBefore, leaderTarget, screen, gap);
  if (plan.neighbors.empty()) co_return std::nullopt;
  if (keepsLeaderTarget && !within(plan.leader, leaderTarget)) co_return std::nullopt;

  // Reported as the leader's frame when the task stops before a reading is available.
  const Rect fallback = leaderCurrent.value_or(leaderBefore);
  const bool cancelled = co_await platform::isCancelled();
  if (!mayContinue(cancelled))
    co_return Outcome{plan.leader, fallback, {}, WindowWriteResult::superseded};
  auto reading = readFrame(leader);
  FrameResult read = co_await std::move(reading);
  if (read.result != WindowWriteResult::success || !read.frame) {
    // A successful read without a frame becomes failed, so this early return never reports
    // success.
    const WindowWriteResult result =
        read.result != WindowWriteResult::success ? read.result : WindowWriteResult(WindowWriteResult::failed);
    co_return Outcome{plan.leader, read.frame.value_or(fallback), {}, result};
  }

  HelperFrames frames{*read.frame, {}};
  // Seeding with `before` lets a neighbour already at its target be skipped, and one that was
  // never written show no change.
  for (const G::NeighborTarget& t : plan.neighbors) frames.known[t.id] = t.before;
  G::Plan applied = plan;
  auto first = writeNeighborsConfirmed(plan, leader, frames, linking.windows);
  WindowWriteResult result = co_await std::move(first);
  if (result == WindowWriteResult::success) {
    // Only a fully successful first round is corrected. After a failure or a superseded request,
    // the frames gathered so far go straight into the outcome.
    std::optional<G::Plan> settle = G::replan(plan, frames.leaderFrame, frames.known, frameTolerance);
    if (settle && !settle->neighbors.empty()) {
      applied = *settle;
      auto second = writeNeighborsConfirmed(applied, leader, frames, linking.windows);
      result = co_await std::move(second);
    }
  }
  if (result == WindowWriteResult::success) {
    // Successful writes are not enough: the leader and each neighbour must also stand within
    // tolerance of the plan applied last, so after a correction the corrected targets count.
    bool landed = within(frames.leaderFrame, applied.leader);
    for (const G::NeighborTarget& t : applied.neighbors) {
      auto known = frames.known.find(t.id);
      landed = landed && known != frames.known.end() && within(known->second, t.target);
    }
    if (!landed) result = WindowWriteResult::failed;
  }
  // The changes are reported with a failed or superseded result too, since some windows may
  // already have moved.
  co_return Outcome{applied.leader, frames.leaderFrame, changesOf(applied, frames.known), result};
}

}  // namespace quillmere
