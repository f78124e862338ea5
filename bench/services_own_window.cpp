// Own-window protection: a hit test inside a protected frame over 200 windows, with the window list
// already cached (a second test within 0.05 s of the first, as for one input event's several lookups).
#include <benchmark/benchmark.h>

#include "../tests/core/services/CountingWindowServer.h"
#include "core/services/OwnWindowProtection.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

using namespace quillmere;

namespace {

struct Scene {
  platform::TemporaryDirectory home{"quillmere-bench"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, [this] {
                         sim::SimPlatform::Options o;
                         o.root = home.path();
                         return o;
                       }()};
  CountingWindowServer counting{sim.windowServer()};
  platform::Platform record;
  std::optional<platform::ScopedPlatform> installed;

  explicit Scene(int windows) {
    record = sim.record();
    record.windowServer = &counting;
    installed.emplace(record);
    desktop.addDisplay({2560, 1440});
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
    sim::OwnWindow settings;
    settings.frame = platform::Rect{1200, 300, 700, 500};
    desktop.addOwnWindow(settings);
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
