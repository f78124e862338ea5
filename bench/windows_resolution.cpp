// Resolving the window at a point over 200 windows of 20 applications on the simulated desktop: the
// Accessibility hit test, the window-list search (hit test failing) and the front-window fallback over an
// empty spot. The window list is served from its 1/30 s cache, as between two gesture events.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/backends/WindowControlBackend.h"
#include "core/services/AXAccess.h"
#include "kit/windows/Window.h"
#include "kit/windows/WindowUtil.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

using namespace quillmere;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

struct Desk {
  Desk() : sim(loop, desktop, options()), installed(sim.record()) {
    desktop.addDisplay(Size{2560, 1440});
    for (int app = 0; app < 20; ++app) {
      sim::AppSpec spec;
      spec.bundleIdentifier = "com.example.app" + std::to_string(app);
      for (int w = 0; w < 10; ++w) {
        sim::WindowSpec window;
        window.title = "Window " + std::to_string(w);
        const double x = 40 + (app * 97 + w * 53) % 1900, y = 40 + (app * 61 + w * 37) % 900;
        window.frame = Rect{x, y, 420 + w * 10.0, 300 + app * 5.0};
        spec.windows.push_back(window);
      }
      desktop.launchApplication(spec);
    }
    loop.runUntilIdle();
    AXTimeoutPolicy::configureSystemWideDefault();
    WindowUtil::invalidateCache();
  }
  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  // A point inside a window half way down the stacking order.
  Point middleWindowPoint() const {
    auto windows = desktop.windows();
    return windows[windows.size() / 2]->frame.center();
  }

  platform::TemporaryDirectory home{"quillmere-bench"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
};

void BM_ResolveWindowByHitTest(benchmark::State& state) {
  Desk desk;
  const Point front = desk.desktop.windows().front()->frame.center();
  const Point middle = desk.middleWindowPoint();
  const Point at = state.range(0) == 0 ? front : middle;
  for (auto _ : state) {
    WindowRef w = Window::resolveWindow(at, true);
    if (!w) state.SkipWithError("nothing resolved");
    benchmark::DoNotOptimize(w);
  }
  state.SetLabel(state.range(0) == 0 ? "front window" : "window under 100 others");
}
BENCHMARK(BM_ResolveWindowByHitTest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ResolveWindowFrontFallback(benchmark::State& state) {
  Desk desk;
  const Point empty{2500, 1400};
  for (auto _ : state) {
    WindowRef w = Window::resolveWindow(empty, true);
    if (!w) state.SkipWithError("nothing resolved");
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_ResolveWindowFrontFallback)->Unit(benchmark::kMicrosecond);

void BM_WindowListFromCache(benchmark::State& state) {
  Desk desk;
  for (auto _ : state) {
    auto list = WindowUtil::onScreenWindowInfos();
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_WindowListFromCache)->Unit(benchmark::kMicrosecond);

void BM_WindowListRead(benchmark::State& state) {
  Desk desk;
  for (auto _ : state) {
    WindowUtil::invalidateCache();
    auto list = WindowUtil::onScreenWindowInfos();
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_WindowListRead)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// What the simulated desktop itself costs per call, for reading the figures above.
void BM_SimDesktopWindowServerList(benchmark::State& state) {
  Desk desk;
  for (auto _ : state) {
    auto list = desk.desktop.windowServerList();
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_SimDesktopWindowServerList)->Unit(benchmark::kMicrosecond);
}  // namespace
