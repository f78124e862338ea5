// Opening the window switcher over 100 and 200 windows on the simulated desktop, from the shortcut's key
// down to the panel laid out and drawn: the session built from the warm window cache in recent-use order,
// the geometry, the model, the panel given key focus, revealed, its view laid out and its window drawn at
// scale 2 with every application's icon. The reveal delay passes on the virtual clock (no wall time) and
// thumbnails are off (the default). The full flavour is active, as in the program: windows are numbered by
// the window server's lookup, and other desktops are read. Goal: within one 120 Hz frame (8.3 ms) with
// 200 windows. Arguments: the panel (0: no window made, 1: made and laid out, 2: laid out and drawn),
// then the number of windows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/services/AXAccess.h"
#include "fullkit/QuillmereFull.h"
#include "kit/switcher/SwitcherModel.h"
#include "kit/switcher/SwitcherPanel.h"
#include "kit/switcher/SwitcherService.h"
#include "kit/windows/WindowUtil.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeys.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/private/PrivateLoader.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Window.h"

using namespace quillmere;
using platform::HotKeyShortcut;
using platform::Rect;
using platform::Size;

namespace {

constexpr int kApplications = 10;

struct Desk {
  explicit Desk(int windows)
      : sim(loop, desktop, options()),
        installed(sim.record()),
        privateFunctions(sim.privateFunctions()),
        bridge(desktop, &sim.notifications()) {
    QuillmereFull::activate(QuillmereFull::Environment{});  // no defaults: the system switcher is left alone
    platform::ui::Window::setDefaultBridge(&bridge);
    desktop.addDisplay(Size{1440, 900});
    for (int a = 0; a < kApplications; ++a) {
      sim::AppSpec spec;
      spec.bundleIdentifier = "com.example.app" + std::to_string(a);
      for (int w = 0; w < windows / kApplications; ++w) {
        sim::WindowSpec window;
        window.title = "Document " + std::to_string(a) + "." + std::to_string(w);
        window.frame = Rect{40.0 + (w % 10) * 20, 40.0 + (w % 10) * 15, 700 + a * 5.0, 500};
        spec.windows.push_back(window);
      }
      desktop.launchApplication(spec);
    }
    loop.runUntilIdle();
    AXTimeoutPolicy::configureSystemWideDefault();
    WindowUtil::invalidateCache();
    platform::Platform::current().hotKeys->setShortcut(HotKeyShortcut(48, HotKeyShortcut::commandFlag),
                                                       SwitcherShortcut(SwitcherShortcut::allWindows).name());
  }
  ~Desk() {
    QuillmereFull::resetHooks();
    platform::ui::Window::setDefaultBridge(nullptr);
  }
  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  void advance(double seconds) {
    loop.advance(platform::seconds(seconds));
    loop.runUntilIdle();
  }

  platform::TemporaryDirectory home{"quillmere-bench"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  platform::ScopedPrivateLoader privateFunctions;
  sim::SimWindowBridge bridge;
};

// The timed part, on its own so that callgrind can collect it alone: the shortcut's key down to the panel
// laid out (and drawn when asked). `valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='*openSwitcher*' bench_switcher_open --benchmark_filter=...`
[[gnu::noipa]] void openSwitcher(Desk& desk, SwitcherService& service, bool draws) {
  desk.desktop.setModifierFlags(HotKeyShortcut::commandFlag);
  service.handleHotkey(SwitcherShortcut::allWindows, true);
  desk.loop.runUntilIdle();
  desk.advance(SwitcherService::kRevealDelay);
  SwitcherPanel* panel = service.panel().panel();
  if (panel && panel->hostingView()) panel->hostingView()->layout();
  if (panel && draws) benchmark::DoNotOptimize(panel->render(2));
}

}  // namespace

static void BM_OpenSwitcher(benchmark::State& state) {
  const int windows = static_cast<int>(state.range(1));
  Desk desk(windows);
  auto d = SwitcherService::Dependencies::live([] { return nullptr; }, [] { return nullptr; }, {}, [] { return true; });
  d.isRunAllowed = [] { return true; };
  d.rendersWindows = state.range(0) != 0;
  d.loop = &desk.loop;
  auto service = SwitcherService::make(std::move(d));
  service->start();
  desk.advance(2);  // the idle read fills the window cache
  for (auto _ : state) {
    openSwitcher(desk, *service, state.range(0) == 2);

    state.PauseTiming();
    const bool shown = service->panel().isRevealed() && service->session() &&
                       service->session()->items.size() == static_cast<std::size_t>(windows);
    service->handleHotkey(SwitcherShortcut::allWindows, false);
    service->close();
    desk.desktop.setModifierFlags(0);
    desk.advance(1);
    state.ResumeTiming();
    if (!shown) {
      state.SkipWithError("the switcher did not show every window");
      break;
    }
  }
  service->stop();
}
BENCHMARK(BM_OpenSwitcher)
    ->ArgNames({"panel", "windows"})
    ->Args({2, 100})
    ->Args({2, 200})
    ->Args({1, 100})
    ->Args({1, 200})
    ->Args({0, 100})
    ->Args({0, 200})
    ->Unit(benchmark::kMillisecond);
