// Opening the window switcher over 100 windows on the simulated desktop, from the shortcut's key down to
// the panel laid out: the session built from the warm window cache in recent-use order, the geometry, the
// model, the panel given key focus, revealed and its view laid out. The reveal delay passes on the
// virtual clock (no wall time) and thumbnails are off (the default). The full flavour is active, as in the
// program: windows are numbered by the window server's lookup, and other desktops are read. Goal: under 8 ms.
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
#include "platform/ui/PlatformView.h"
#include "platform/ui/Window.h"

using namespace quillmere;
using platform::HotKeyShortcut;
using platform::Rect;
using platform::Size;

namespace {

constexpr int kApplications = 10;
constexpr int kWindowsEach = 10;

struct Desk {
  Desk()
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
      for (int w = 0; w < kWindowsEach; ++w) {
        sim::WindowSpec window;
        window.title = "Document " + std::to_string(a) + "." + std::to_string(w);
        window.frame = Rect{40.0 + w * 20, 40.0 + w * 15, 700 + a * 5.0, 500};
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
  platform::ui::SimWindowBridge bridge;
};

}  // namespace

static void BM_OpenSwitcherOverHundredWindows(benchmark::State& state) {
  Desk desk;
  auto d = SwitcherService::Dependencies::live([] { return nullptr; }, [] { return nullptr; }, {}, [] { return true; });
  d.isRunAllowed = [] { return true; };
  d.rendersWindows = state.range(0) != 0;
  d.loop = &desk.loop;
  auto service = SwitcherService::make(std::move(d));
  service->start();
  desk.advance(2);  // the idle read fills the window cache
  for (auto _ : state) {
    desk.desktop.setModifierFlags(HotKeyShortcut::commandFlag);
    service->handleHotkey(SwitcherShortcut::allWindows, true);
    desk.loop.runUntilIdle();
    desk.advance(SwitcherService::kRevealDelay);
    SwitcherPanel* panel = service->panel().panel();
    if (panel && panel->hostingView()) panel->hostingView()->layout();

    state.PauseTiming();
    const bool shown = service->panel().isRevealed() && service->session() && service->session()->items.size() == 100;
    service->handleHotkey(SwitcherShortcut::allWindows, false);
    service->close();
    desk.desktop.setModifierFlags(0);
    desk.advance(1);
    state.ResumeTiming();
    if (!shown) {
      state.SkipWithError("the switcher did not show the 100 windows");
      break;
    }
  }
  service->stop();
}
BENCHMARK(BM_OpenSwitcherOverHundredWindows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
