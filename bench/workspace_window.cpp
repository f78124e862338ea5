// The workspace window (goals: the window of a 20-slot workspace on two displays opened, laid out and
// drawn at scale 2 within one 120 Hz frame, 8.3 ms; the moved-window scan of those 20 slots over 30 live
// windows under 5 ms after its 0.1 s pause). The window's content is built afresh each time over a
// library holding the workspace: header, the two-column list of its windows and the restore section.
#include <benchmark/benchmark.h>

#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceMovedWindowsScan.h"
#include "kit/workspaces-ui/WorkspaceWindowContentView.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"
#include "tests/support/RunTask.h"

using namespace quillmere;
using namespace quillmere::platform;
using namespace quillmere::platform::ui;

namespace {

struct Library {
  TemporaryDirectory home{"quillmere-bench-workspace-window"};
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  ScopedPlatform installed{sim.record()};
  SnapshotBox box;
  std::shared_ptr<DatabaseQueue> database = [] {
    auto db = DatabaseQueue::openInMemory();
    LibraryDatabase::migrator().migrate(*db);
    return db;
  }();
  std::unique_ptr<LibraryGraph> graph = LibraryGraph::make(database, std::nullopt, &box);
  LibraryGraph::ScopedOverride binding{*graph};
  ActionID workspaceID;

  Library() {
    desktop.addDisplay({1440, 900});
    desktop.addDisplay({1920, 1080});
    graph->bootstrap();
    loop.runUntilIdle();
    WorkspaceContent c;
    DisplayTopology topology;
    const Rect frames[] = {{0, 0, 1440, 900}, {1440, 0, 1920, 1080}};
    for (int d = 0; d < 2; ++d) {
      DisplayTopology::DisplayInfo info;
      info.frame = frames[d];
      info.isPrimary = d == 0;
      info.uuid = "00000000-0000-4000-8000-00000000000" + std::to_string(d);
      info.name = d == 0 ? "Built-in" : "Studio";
      topology.displays.push_back(info);
    }
    c.displayTopology = topology;
    for (int i = 0; i < 20; ++i) {
      WorkspaceSlot s;
      s.id = UUID::random();
      s.app.bundleID = "com.example.app" + std::to_string(i % 7);
      s.app.fallbackName = "App " + std::to_string(i % 7);
      s.windowSelector.titleSnapshot = "Window " + std::to_string(i);
      s.displayIndex = i % 2;
      s.frameFraction = NormalizedRect(0.05 * (i % 5), 0.04 * (i % 7), 0.5, 0.6);
      c.slots.push_back(s);
    }
    workspaceID = LibraryServices::createWorkspace("Studio Work", c);
    loop.runUntilIdle();
    WorkspaceCatalogStore::shared().reloadWorkspaces();
  }
};

ViewHostOptions hostOptions(VirtualMainLoop& loop) {
  ViewHostOptions options;
  options.loop = &loop;
  options.environment = options.environment.setting(env::displayScale, 2.0);
  return options;
}

}  // namespace

static void BM_WorkspaceWindowOpenAndDraw(benchmark::State& state) {
  Library library;
  for (auto _ : state) {
    ViewHost host(View(WorkspaceWindowContentView{library.workspaceID}), hostOptions(library.loop));
    host.setProposal(Size{1040, 640});
    host.updateIfNeeded();
    Bitmap bitmap(host.size(), 2);
    bitmap.fill(RGBA{1, 1, 1, 1});
    GraphicsContext ctx(bitmap);
    host.draw(ctx);
    benchmark::DoNotOptimize(bitmap.surface());
  }
}
BENCHMARK(BM_WorkspaceWindowOpenAndDraw)->Unit(benchmark::kMillisecond);

static void BM_MovedWindowScan(benchmark::State& state) {
  Library library;
  library.desktop.setAccessibilityTrusted(true);
  std::vector<pid_t> apps;
  for (int a = 0; a < 7; ++a) {
    sim::AppSpec spec;
    spec.bundleIdentifier = "com.example.app" + std::to_string(a);
    spec.name = "App " + std::to_string(a);
    apps.push_back(library.desktop.launchApplication(spec));
  }
  library.loop.runUntilIdle();
  for (int i = 0; i < 30; ++i) {
    sim::WindowSpec window;
    window.title = "Window " + std::to_string(i);
    window.frame = Rect{40.0 + 10 * i, 60.0 + 8 * i, 700, 500};
    library.desktop.openWindow(apps[i % 7], window);
  }
  library.loop.runUntilIdle();
  const WorkspaceContent content = *WorkspaceCatalogStore::shared().workspaces().front().content.workspace();
  for (auto _ : state) {
    auto environment = std::make_shared<LiveWorkspaceWindowEnvironment>();
    auto answer = testing::runTask(library.loop, WorkspaceMovedWindowsScan::scan(content, environment, {}, std::nullopt));
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_MovedWindowScan)->Unit(benchmark::kMillisecond);
