// The Workspaces pane and the status menu over 50 workspaces of 20 slots on two displays (goal for
// each: one 120 Hz frame, 8.3 ms). The pane opening: its first screen of cards, with their miniatures
// and icon rows, laid out and drawn at scale 2 in the settings window's detail column. The status menu:
// built afresh as on every click (its Workspaces section over the shared store, session and runner) and
// decomposed into its menu items.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "core/backends/WindowControlBackend.h"
#include "kit/app/LibraryGraph.h"
#include "kit/app/QuillmereApp.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SnapshotBox.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspacesSettingsView.h"
#include "kit/workspaces/CurrentDisplayTopology.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/MenuBarExtra.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"

using namespace quillmere;
using namespace quillmere::platform;
using namespace quillmere::platform::ui;

namespace {

// The settings window's detail column beside its 224-point sidebar.
constexpr Size kDetail{816, 640};

struct WorkspacesBench {
  explicit WorkspacesBench(int count = 50) {
    resetShared();
    desktop.addDisplay({1728, 1117});
    desktop.addDisplay({2560, 1440}, Point{1728, 0});
    loop.runUntilIdle();
    LibraryDatabase::migrator().migrate(*database);
    graph = LibraryGraph::make(database, std::nullopt, &box);
    binding.emplace(*graph);
    graph->bootstrap();
    loop.runUntilIdle();
    const DisplayTopology topology = currentDisplayTopology();
    for (int w = 0; w < count; ++w) {
      WorkspaceContent content;
      content.displayTopology = topology;
      for (int i = 0; i < 20; ++i) {
        WorkspaceSlot s;
        s.id = UUID::random();
        s.app.bundleID = "com.example.app" + std::to_string((i + w) % 7);
        s.app.fallbackName = "App " + std::to_string((i + w) % 7);
        s.displayIndex = i % 2;
        s.frameFraction = NormalizedRect(0.2 * (i % 5) + 0.01, 0.25 * ((i / 2) % 4) + 0.01, 0.18, 0.23);
        content.slots.push_back(s);
      }
      LibraryServices::createWorkspace("Workspace " + std::to_string(w + 1), content);
    }
    loop.runUntilIdle();
    WorkspaceCatalogStore::shared().followCatalog();
    WorkspaceCatalogStore::shared().reloadWorkspaces();
    WorkspaceSession::shared().setCurrentWorkspaceID(WorkspaceCatalogStore::shared().workspaces().at(count > 7 ? 7 : 0).id.rawValue());
    loop.runUntilIdle();
  }
  ~WorkspacesBench() {
    WorkspaceCatalogStore::shared().stopFollowing();
    resetShared();
    binding.reset();
    loop.runUntilIdle();
  }
  // Benchmark runs each case more than once: the shared workspace services start over with each
  // simulated platform.
  static void resetShared() {
    WorkspaceSession::resetShared();
    WorkspaceCommandRunner::resetShared();
    WorkspaceDisplayPickerController::resetShared();
  }

  TemporaryDirectory folder{"quillmere-bench-workspaces-pane"};
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{folder.path(), {"quillmere"}, std::nullopt, false}};
  ScopedPlatform installed{sim.record()};
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  std::shared_ptr<DatabaseQueue> database = DatabaseQueue::openInMemory();
  SnapshotBox box;
  std::unique_ptr<LibraryGraph> graph;
  std::optional<LibraryGraph::ScopedOverride> binding;
};

void BM_WorkspacesPaneOpens(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool cold = state.range(1) != 0;
  WorkspacesBench bench(count);
  if (WorkspaceCatalogStore::shared().workspaces().size() != static_cast<std::size_t>(count))
    state.SkipWithError("the catalogue holds another number of workspaces");
  Bitmap bitmap(kDetail, 2);
  ViewHostOptions options;
  options.loop = &bench.loop;
  options.environment = options.environment.setting(env::displayScale, 2.0);
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      KeptLayerCache::current().removeAll();
      state.ResumeTiming();
    }
    ViewHost pane(View(WorkspacesSettingsView{}), options);
    pane.setProposal(kDetail);
    pane.updateIfNeeded();
    bitmap.fill(RGBA{1, 1, 1, 1});
    GraphicsContext ctx(bitmap);
    pane.draw(ctx);
    benchmark::DoNotOptimize(bitmap.surface());
  }
  if (const char* picture = std::getenv("QUILLMERE_BENCH_PICTURE")) bitmap.writePNG(picture);
}
// 50 workspaces, the goal's case; 2, the cards of the first screen alone, for scale. The second argument
// 1 opens the pane with no drawing kept from an opening before (the first opening in a process).
BENCHMARK(BM_WorkspacesPaneOpens)->Args({50, 0})->Args({2, 0})->Args({50, 1})->Unit(benchmark::kMillisecond);

// The opening's layout alone (the pane built and laid out, nothing drawn), to tell the two apart.
void BM_WorkspacesPaneLaysOut(benchmark::State& state) {
  WorkspacesBench bench(static_cast<int>(state.range(0)));
  ViewHostOptions options;
  options.loop = &bench.loop;
  options.environment = options.environment.setting(env::displayScale, 2.0);
  for (auto _ : state) {
    ViewHost pane(View(WorkspacesSettingsView{}), options);
    pane.setProposal(kDetail);
    pane.updateIfNeeded();
    benchmark::DoNotOptimize(pane.size());
  }
}
BENCHMARK(BM_WorkspacesPaneLaysOut)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_StatusMenuBuild(benchmark::State& state) {
  WorkspacesBench bench;
  const StatusBarMenuView menu = QuillmereApp::statusMenu(&QuillmereApp::liveMenuInputs);
  MenuBarExtra extra("Quillmere", "rectangle.3.group", [&menu] { return menu.body(); });
  std::size_t shown = 0;
  for (auto _ : state) {
    const auto items = extra.menuItems();
    shown = items.size();
    benchmark::DoNotOptimize(items.data());
  }
  if (shown < 50) state.SkipWithError("the menu lists no 50 workspaces");
}
BENCHMARK(BM_StatusMenuBuild)->Unit(benchmark::kMillisecond);

}  // namespace
