// Launch on the simulated desktop: the application host's launch through the delegate (library opened
// from a file of 2,000 layout rows, seeded, published, shortcuts started) up to the end of the deferred
// start on the next main-loop turn, then the termination sequence. Goal: well under 150 ms a launch.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "kit/actions/ShortcutManager.h"
#include "kit/app/AppDelegate.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/SQLiteLibrary.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimApplicationHost.h"
#include "platform/sim/SimPlatform.h"

using namespace quillmere;

namespace {

const auto kNow = std::chrono::system_clock::from_time_t(1804237623);

void writeLayouts(const std::filesystem::path& folder) {
  auto result = LibraryDatabase::openOnDisk(folder, 3.0, kNow);
  result.database->write([](DatabaseConnection& db) {
    for (int i = 0; i < 2000; ++i) {
      std::string name = "Layout ";
      name += std::to_string(i);
      upsertRecord(db, LayoutRecord(UUID::random(), {.actionID = "layout.place.custom." + UUID::random().uppercaseText(),
                                                     .name = name,
                                                     .gridRectJSON = R"({"x":0,"y":0,"width":6,"height":12})",
                                                     .createdAt = 1.7e9,
                                                     .updatedAt = 1.7e9}));
    }
  });
}

void BM_LaunchToDeferredStart(benchmark::State& state) {
  platform::TemporaryDirectory home{"quillmere-bench-launch"};
  auto folder = home.path() / "Application Support" / "Quillmere";
  std::filesystem::create_directories(folder);
  writeLayouts(folder);
  for (auto _ : state) {
    platform::VirtualMainLoop loop;
    sim::Desktop desktop(loop);
    desktop.addDisplay({1440, 900});
    sim::SimPlatform sim(loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false});
    platform::ScopedPlatform installed(sim.record());
    sim::SimApplicationHost app(sim);
    auto result = LibraryDatabase::openOnDisk(folder, 3.0, kNow);
    SnapshotBox box;
    auto graph = LibraryGraph::make(result.database, result.issue, &box);
    LibraryGraph::ScopedOverride binding(*graph);
    AppDependencyContainer deps;
    deps.shortcutManager = std::make_shared<ShortcutManager>(ShortcutManager::Providers::live());
    deps.gestureManager = std::make_shared<InertGestureManager>();
    deps.makeLibrary = [&]() -> LibraryGraph& { return *graph; };
    auto env = AppDelegate::Environment::live(app.host());
    env.printLine = nullptr;
    env.startsLoginItems = false;
    env.recordsAnalytics = false;
    AppDelegate delegate(std::move(deps), std::move(env));
    app.launch(delegate);
    loop.runUntilIdle();
    if (!delegate.deferredLaunchHasRun()) state.SkipWithError("the deferred start did not run");
    app.terminate();
  }
}
BENCHMARK(BM_LaunchToDeferredStart)->Unit(benchmark::kMillisecond);

}  // namespace
