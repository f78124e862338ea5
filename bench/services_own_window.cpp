// Own-window protection: a hit test inside a protected frame over 200 windows, with the window list
// already cached (a second test within 0.05 s of the first, as for one input event's several lookups).
#include <benchmark/benchmark.h>

#include "sim_desktop_scene.h"

#include "../tests/core/services/CountingWindowServer.h"
#include "core/services/OwnWindowProtection.h"
#include "platform/Platform.h"
#include "platform/sim/Desktop.h"

using namespace quillmere;

namespace {

struct Scene : bench::SimDesktopScene {
  CountingWindowServer counting{sim.windowServer()};

  explicit Scene(int windows) {
    platform::Platform counted = record;
    counted.windowServer = &counting;
    install(counted);
    desktop.addDisplay({2560, 1440});
    // The settings window goes in first, so that the 200 windows lie in front of it and a hit test walks
    // all of them before it reaches the program's own entry.
    sim::OwnWindow settings;
    settings.frame = platform::Rect{1200, 300, 700, 500};
    desktop.addOwnWindow(settings);
    for (int app = 0; app < 10; ++app) {
      sim::AppSpec spec;
      spec.bundleIdentifier = "com.example.app" + std::to_string(app);
      pid_t pid = desktop.launchApplication(spec);
      loop.runUntilIdle();
      for (int w = 0; w < windows / 10; ++w) {
        sim::WindowSpec window;
        window.frame = platform::Rect{double(20 * w + app), double(10 * w), 800, 600};
        desktop.openWindow(pid, window);
      }
    }
    loop.runUntilIdle();
  }
};

}  // namespace

static void BM_OwnWindowHitInsideCache(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  const platform::Point point{1500, 790};  // in the settings window, behind nothing
  OwnWindowProtection::hit(point);          // fills the window-list cache
  const int readsBefore = scene.counting.reads;
  for (auto _ : state) {
    auto hit = OwnWindowProtection::hit(point);
    benchmark::DoNotOptimize(hit);
  }
  state.counters["windowListReads"] = scene.counting.reads - readsBefore;
  if (scene.counting.reads != readsBefore) state.SkipWithError("the window list was read again");
}
BENCHMARK(BM_OwnWindowHitInsideCache)->Arg(200);

// The hit test proper: a new snapshot over a given geometry whose provider is the cached window list,
// walking every entry front to back.
static void BM_OwnWindowSnapshotHitInsideCache(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  const platform::Point point{1500, 790};
  const auto geometry = OwnWindowProtection::Geometry::current();
  auto windows = OwnWindowProtection::cachedOnScreenWindows();
  state.counters["entries"] = windows ? static_cast<double>(windows->size()) : 0;
  const int readsBefore = scene.counting.reads;
  for (auto _ : state) {
    OwnWindowProtection::PointerSnapshot snapshot(geometry, [] { return OwnWindowProtection::cachedOnScreenWindows(); });
    auto hit = snapshot.hit(point);
    benchmark::DoNotOptimize(hit);
  }
  if (scene.counting.reads != readsBefore) state.SkipWithError("the window list was read again");
}
BENCHMARK(BM_OwnWindowSnapshotHitInsideCache)->Arg(200);

// The program's side of a snapshot on the simulated platform (its own windows and the screens).
static void BM_OwnWindowGeometryCurrent(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto geometry = OwnWindowProtection::Geometry::current();
    benchmark::DoNotOptimize(geometry);
  }
}
BENCHMARK(BM_OwnWindowGeometryCurrent)->Arg(200);

static void BM_OwnWindowHitWithEventSnapshot(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  const platform::Point point{1500, 790};
  platform::Event event(platform::EventType::mouseMoved, point, 0, 1);
  OwnWindowProtection::resetEventSnapshotCache();
  for (auto _ : state) {
    auto hit = OwnWindowProtection::withSnapshot(&event, OwnWindowProtection::makeDefaultSnapshot,
                                                 [&] { return OwnWindowProtection::hit(point); });
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_OwnWindowHitWithEventSnapshot)->Arg(200);
