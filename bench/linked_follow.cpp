// One live follow step of a linked edge drag: extending the link (no edge starts moving), planning every
// neighbour's frame and deciding which to write. The writes themselves are left out: the link holds no
// windows, so every neighbour is planned and then skipped. The goal is under 20 microseconds with 10
// linked neighbours.
#include <benchmark/benchmark.h>

#include "kit/execution/AdjacentEdgeGeometry.h"
#include "kit/execution/LinkedResizeCoordinator.h"

using namespace quillmere;
namespace G = AdjacentEdgeGeometry;

namespace {

// A leader on the left half, with `count` neighbours stacked in a column against its right edge.
LinkedResizeCoordinator::DragLink makeLink(int count) {
  LinkedResizeCoordinator::DragLink link;
  link.leaderID = 1;
  link.leaderStart = platform::Rect{0, 24, 720, 812};
  link.draggableEdges = {G::Edge::maxX};
  link.searchedEdges = {G::Edge::maxX};
  link.screen = {platform::Rect{0, 0, 1440, 900}, platform::Rect{0, 24, 1440, 812}};
  const double height = 812.0 / count;
  std::vector<G::Candidate> column;
  for (int i = 0; i < count; ++i)
    column.push_back({static_cast<std::uint32_t>(i + 2), platform::Rect{720, 24 + i * height, 720, height}, platform::Size{300, 40}});
  link.linking.edges[G::Edge::maxX] = std::move(column);
  return link;
}

}  // namespace

static void BM_LiveFollowStep(benchmark::State& state) {
  LinkedResizeCoordinator coordinator(LinkedResizeEnvironment{}, [] { return true; });
  LinkedResizeCoordinator::DragLink link = makeLink(static_cast<int>(state.range(0)));
  double x = 720;
  for (auto _ : state) {
    x = x >= 1000 ? 730 : x + 1;
    const platform::Rect leader{0, 24, x, 812};
    coordinator.extendDragLink(link, leader);
    coordinator.followDragLink(link, leader);
    benchmark::DoNotOptimize(link);
  }
}
BENCHMARK(BM_LiveFollowStep)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

static void BM_PlanTenNeighbours(benchmark::State& state) {
  const LinkedResizeCoordinator::DragLink link = makeLink(10);
  G::Request request;
  request.leaderBefore = link.leaderStart;
  request.leaderTarget = platform::Rect{0, 24, 900, 812};
  request.neighbors = link.linking.edges;
  request.bounds = link.screen.safeFrame;
  request.clampLeader = state.range(0) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(G::plan(request));
}
BENCHMARK(BM_PlanTenNeighbours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
