// The workspace settings core: the catalogue store's reload and the router's reconcile over 50 workspaces
// of 20 slots, and one canvas row of 20 slots on three displays (layout with its hidden counts, then the
// icon places of every frame).
#include <benchmark/benchmark.h>

#include <string>

#include "kit/actions/ActionCatalog.h"
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "workspace_content_fixture.h"

namespace quillmere {
namespace {

using platform::Rect;

WorkspaceContent content(int seed) { return bench::spreadWorkspace(bench::threeDisplays(), 20, seed); }

// Ids are drawn afresh on each call, while the contents depend only on the index w. Two snapshots
// therefore hold equal seeds but share no action id, which is what makes all 50 ids vanish when
// one replaces the other.
LibraryRuntimeSnapshot snapshot(const std::string& suffix) {
  LibraryRuntimeSnapshot s;
  for (int w = 0; w < 50; ++w) {
    LibraryRuntimeSnapshot::Workspace workspace;
    workspace.actionID = ActionID("workspace.place." + UUID::random().uppercaseText());
    workspace.name = "Workspace " + std::to_string(w) + suffix;
    workspace.content = content(w);
    s.workspaces.push_back(workspace);
  }
  return s;
}

void BM_CatalogStoreReload(benchmark::State& state) {
  ActionCatalog first([] { return 0.0; }), second([] { return 0.0; });
  first.update(snapshot(""));
  second.update(snapshot(" renamed"));
  bool flip = false;
  WorkspaceSettingsRouter router;
  // The lambda reads flip by reference at each call, so changing flip is enough to swap the
  // catalogue. Both catalogues, flip and the router are declared before the store and so outlive
  // it.
  WorkspaceCatalogStore store(router, [&]() -> const ActionCatalog* { return flip ? &second : &first; });
  store.stopFollowing();
  for (auto _ : state) {
    flip = !flip;  // every reload publishes a new list and reports 50 removed ids
    store.reloadWorkspaces();
    benchmark::DoNotOptimize(store.workspaces().size());
  }
}
BENCHMARK(BM_CatalogStoreReload)->Unit(benchmark::kMicrosecond);

void BM_RouterReconcile(benchmark::State& state) {
  ActionCatalog catalog([] { return 0.0; });
  catalog.update(snapshot(""));
  const auto workspaces = catalog.workspaceActions();
  WorkspaceSettingsRouter router;
  // Gives the router one open details entry per workspace, for its last slot, so that reconcile
  // has 50 entries to go through. The pointer from workspace() is used unchecked, which relies on
  // the catalogue holding nothing but workspace actions here.
  for (const auto& w : workspaces) router.openWindowDetails(w.content.workspace()->slots.back().id, w.id);
  router.select(workspaces[10].id);
  router.setHovered(workspaces[10].content.workspace()->slots[3].id, true);
  for (auto _ : state) {
    // The router is kept between passes and gets the same list each time, so nearly all passes
    // measure a reconcile in which nothing has changed.
    router.reconcile(workspaces, {});
    benchmark::DoNotOptimize(router.windowDetailsSlotIDs().size());
  }
}
BENCHMARK(BM_RouterReconcile)->Unit(benchmark::kMicrosecond);

void BM_CanvasRow(benchmark::State& state) {
  const WorkspaceContent c = content(3);
  // One failed slot; index 4 needs a content of at least five slots, and 20 are asked for.
  const std::set<UUID> failed{c.slots[4].id};
  for (auto _ : state) {
    const auto layout = WorkspaceCanvasGeometry::layout(c, failed, {}, {}, std::nullopt, {}, 640);
    std::size_t icons = 0;
    // Summing the sizes gives DoNotOptimize a value that depends on every frame's placements.
    for (const auto& frame : layout.frames) icons += WorkspaceCanvasGeometry::iconPlacements(frame).size();
    benchmark::DoNotOptimize(icons);
  }
}
BENCHMARK(BM_CanvasRow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere
