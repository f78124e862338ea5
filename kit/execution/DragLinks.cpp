// Drag links: the neighbours of a border the user drags follow it live and are settled at the release.
#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "kit/execution/LinkedResizeCoordinator.h"

namespace quillmere {

namespace G = AdjacentEdgeGeometry;
using platform::Rect;

namespace {

std::string linkedIDs(const LinkedResizeCoordinator::Linking& linking) { return describeIDs(linking.windowIDs()); }

}  // namespace

std::optional<LinkedResizeCoordinator::DragLink> LinkedResizeCoordinator::beginDragLink(
    WindowID leaderID, const Rect& leaderStart, const Rect& leaderCurrent, EdgeSet draggableEdges,
    const Screen& screen, double gap) {
  const EdgeSet edges = G::draggableEdges(leaderStart, leaderCurrent, frameTolerance).intersecting(draggableEdges);
  Linking linking = findLinking(leaderID, edges, screen, leaderStart, gap);
  if (linking.empty()) return std::nullopt;
  LinkedResizeWindow leader = linkableWindow(leaderID);
  if (!leader) return std::nullopt;
  Logger::debug([&] { return "[LinkedResize] drag: leader " + std::to_string(leaderID) + " links " + linkedIDs(linking); });
  DragLink link;
  link.leaderID = leaderID;
  link.leader = std::move(leader);
  link.leaderStart = leaderStart;
  link.linking = std::move(linking);
  link.draggableEdges = draggableEdges;
  link.searchedEdges = edges;
  link.screen = screen;
  link.gap = gap;
  return link;
}

void LinkedResizeCoordinator::extendDragLink(DragLink& link, const Rect& leaderFrame) {
  const EdgeSet newEdges = link.draggableEdges
                               .intersecting(G::draggableEdges(link.leaderStart, leaderFrame, frameTolerance))
                               .subtracting(link.searchedEdges);
  if (newEdges.empty()) return;
  // Searched once per drag, whatever the search finds.
  link.searchedEdges = link.searchedEdges.joining(newEdges);
  Linking found = findLinking(link.leaderID, newEdges, link.screen, link.leaderStart, link.gap);
  if (found.empty()) return;
  for (auto& [edge, candidates] : found.edges) link.linking.edges.emplace(edge, std::move(candidates));
  for (auto& [id, window] : found.windows) link.linking.windows.emplace(id, std::move(window));
  Logger::debug([&] {
    return "[LinkedResize] drag: leader " + std::to_string(link.leaderID) + " also links " + linkedIDs(found);
  });
}

void LinkedResizeCoordinator::followDragLink(DragLink& link, const Rect& leaderFrame) {
  G::Request request;
  request.leaderBefore = link.leaderStart;
  request.leaderTarget = leaderFrame;
  request.neighbors = link.linking.edges;
  request.gap = link.gap;
  request.bounds = link.screen.safeFrame;
  request.clampLeader = false;
  const G::Plan plan = G::plan(request);
  for (const G::NeighborTarget& t : plan.neighbors) {
    auto live = link.liveFrames.find(t.id);
    const Rect known = live != link.liveFrames.end() ? live->second : t.before;
    auto window = link.linking.windows.find(t.id);
    if (window == link.linking.windows.end() || !window->second) continue;
    if (isApproximatelyEqual(t.target, known, 1.0)) continue;
    const bool shrinks = known.width() > t.target.width() || known.height() > t.target.height();
    const bool samePlace = isApproximatelyEqual(t.target.origin, known.origin, 1.0);
    // A neighbour that shrinks while its origin moves is sized first, so that it never reaches over the
    // leader; one whose origin stays keeps its position.
    window->second->setFrame(t.target, shrinks && !samePlace, samePlace, std::nullopt);
    link.liveFrames[t.id] = t.target;
  }
}

std::optional<LinkedResizeCoordinator::Outcome> LinkedResizeCoordinator::settleDragLink(const DragLink& link,
                                                                                        const Rect& leaderFrame,
                                                                                        WindowHistory& history) {
  DragLink copy = link;
  extendDragLink(copy, leaderFrame);
  std::optional<Outcome> outcome = applySynchronously(copy.leader, copy.linking, copy.leaderStart, leaderFrame,
                                                      leaderFrame, false, copy.screen, copy.gap);
  if (!outcome) return std::nullopt;
  if (!outcome->linkedChanges.empty()) {
    const Rect after = outcome->leaderFrame == Rect{} ? outcome->plannedLeaderFrame : outcome->leaderFrame;
    history.recordUserResize(copy.leaderID, after, copy.leaderStart, outcome->linkedChanges);
  }
  return outcome;
}

}  // namespace quillmere
