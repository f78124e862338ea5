// The workspace window (goal: the window of a 20-slot workspace on two displays opened, laid out and drawn
// at scale 2 within one 120 Hz frame, 8.3 ms). The window's content is built afresh each time over a
// library holding the workspace: header, the two-column list of its windows and the restore section.
// The same goal holds for a workspace whose display name an older library holds at megabytes.
#include <benchmark/benchmark.h>

#include <optional>

#include "sim_library_fixture.h"
#include "view_bench_support.h"
#include "workspace_content_fixture.h"

#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseConnection.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceWindowContentView.h"
#include "kit/workspaces-ui/WorkspaceWindowHeader.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"

using namespace quillmere;
using namespace quillmere::platform;
using namespace quillmere::platform::ui;
using quillmere::bench::draw;
using quillmere::bench::hostOptions;

namespace {

DisplayTopology displays() {
  return bench::displayTopology({{{0, 0, 1440, 900}, "Built-in", "00000000-0000-4000-8000-000000000000"},
                                 {{1440, 0, 1920, 1080}, "Studio", "00000000-0000-4000-8000-000000000001"}});
}

struct Library : bench::SimLibrary {
  ActionID workspaceID;

  Library() : SimLibrary("quillmere-bench-workspace-window") {
    desktop.addDisplay({1440, 900});
    desktop.addDisplay({1920, 1080});
    graph->bootstrap();
    loop.runUntilIdle();
    WorkspaceContent c = bench::spreadWorkspace(displays());
    for (std::size_t i = 0; i < c.slots.size(); ++i) c.slots[i].windowSelector.titleSnapshot = "Window " + std::to_string(i);
    workspaceID = LibraryServices::createWorkspace("Studio Work", c);
    loop.runUntilIdle();
    WorkspaceCatalogStore::shared().reloadWorkspaces();
  }
};

// The workspace above, its second display's name then written straight into its row at `bytes`, as a
// library of an older version (or a file it imported) may hold it.
struct LibraryWithHugeDisplayName : Library {
  explicit LibraryWithHugeDisplayName(std::size_t bytes) {
    const ActionID id = workspaceID;
    DisplayTopology topology = displays();
    topology.displays[1].name = std::string(bytes, 'n');
    const std::string json = topology.encode().dump();
    database->write([&](DatabaseConnection& db) {
      db.execute("UPDATE workspaceRecord SET displayTopologyJSON = ? WHERE actionID = ?", {json, id.rawValue()});
    });
    graph->library().rebuildAndPublish();
    loop.runUntilIdle();
    WorkspaceCatalogStore::shared().reloadWorkspaces();
  }
};

}  // namespace

// Opens the window's content laid out at its size. The window opened before closes untimed: closing is
// not part of the goal.
static void openWindow(benchmark::State& state, Library& library, std::optional<ViewHost>& host) {
  state.PauseTiming();
  host.reset();
  state.ResumeTiming();
  host.emplace(View(WorkspaceWindowContentView{library.workspaceID}), hostOptions(library.loop));
  host->setProposal(Size{1040, 640});
  host->updateIfNeeded();
}

// The first opening, untimed: what the engines keep from it (laid-out texts, drawn symbols) is what an
// opening after it finds.
static void openWindowOnce(Library& library, std::optional<ViewHost>& host) {
  host.emplace(View(WorkspaceWindowContentView{library.workspaceID}), hostOptions(library.loop));
  host->setProposal(Size{1040, 640});
  host->updateIfNeeded();
  bench::drawFirstFrame(*host);
}

static void BM_WorkspaceWindowOpenAndDraw(benchmark::State& state) {
  Library library;
  std::optional<ViewHost> host;
  for (auto _ : state) {
    openWindow(state, library, host);
    bench::drawFirstFrame(*host);
  }
}
BENCHMARK(BM_WorkspaceWindowOpenAndDraw)->Unit(benchmark::kMillisecond);

// Each opening after the first, of the workspace whose display name is state.range(0) MiB.
static void BM_WorkspaceWindowOpenAndDrawWithHugeDisplayName(benchmark::State& state) {
  LibraryWithHugeDisplayName library(static_cast<std::size_t>(state.range(0)) << 20);
  std::optional<ViewHost> host;
  openWindowOnce(library, host);
  for (auto _ : state) {
    openWindow(state, library, host);
    bench::drawFirstFrame(*host);
  }
}
BENCHMARK(BM_WorkspaceWindowOpenAndDrawWithHugeDisplayName)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// The two halves of an opening: building and laying out the content, and drawing a laid-out window.
static void BM_WorkspaceWindowLayoutOnly(benchmark::State& state) {
  Library library;
  std::optional<ViewHost> host;
  for (auto _ : state) {
    openWindow(state, library, host);
    benchmark::DoNotOptimize(host->size());
  }
}
BENCHMARK(BM_WorkspaceWindowLayoutOnly)->Unit(benchmark::kMillisecond);

static void BM_WorkspaceWindowDrawOnly(benchmark::State& state) {
  Library library;
  ViewHost host(View(WorkspaceWindowContentView{library.workspaceID}), hostOptions(library.loop));
  host.setProposal(Size{1040, 640});
  host.updateIfNeeded();
  Bitmap bitmap(host.size(), 2);
  for (auto _ : state) draw(host, bitmap);
}
BENCHMARK(BM_WorkspaceWindowDrawOnly)->Unit(benchmark::kMillisecond);

// The header alone, to see where the layout's time goes.
static void BM_WorkspaceWindowHeaderLayout(benchmark::State& state) {
  Library library;
  const CatalogAction entry = WorkspaceCatalogStore::shared().workspaces().front();
  for (auto _ : state) {
    ViewHost host(View(WorkspaceWindowHeader{library.workspaceID, entry, &WorkspaceSettingsRouter::shared(), &WorkspaceSession::shared(),
                                             &WorkspaceCatalogStore::shared()}),
                  hostOptions(library.loop));
    host.setProposal(Size{1040, 52});
    host.updateIfNeeded();
    benchmark::DoNotOptimize(host.size());
  }
}
BENCHMARK(BM_WorkspaceWindowHeaderLayout)->Unit(benchmark::kMillisecond);

