// A modal alert shown as a sheet on a window of the simulated desktop, as the settings window's panes ask
// (Reset Shortcuts): the request through ModalAlert's live runner, its window made, laid out, attached
// and made key, and its first frame drawn at scale 2. Each opening after the first; the answer by Escape
// and the sheet's release are not counted. Goal: within one 120 Hz frame (8.3 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "kit/ui/ModalAlert.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

using namespace quillmere;
namespace ui = platform::ui;

namespace {

struct Desk {
  Desk() : sim(loop, withDisplay(desktop), options()), installed(sim.record()), bridge(desktop, &sim.notifications()) {
    ui::Window::setDefaultBridge(&bridge);
    sim.ownApplication().activate(true);
    window = std::make_unique<ui::Window>(platform::Rect{0, 0, 1040, 640}, ui::kTitled, false, &bridge);
    window->setGlobalFrame(platform::Rect{200, 82, 1040, 640});
    window->setContentRootView(ui::Text("Shortcuts").frame(1040, 640));
    window->makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  ~Desk() {
    window.reset();
    ui::Window::setDefaultBridge(nullptr);
  }
  static sim::Desktop& withDisplay(sim::Desktop& d) {
    d.addDisplay(platform::Size{1440, 900});
    return d;
  }
  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  ModalAlert::Request request() const {
    ModalAlert::Request r;
    r.messageText = "Reset Shortcuts";
    r.informativeText = "Built-in actions get their default shortcuts back\nShortcuts of your custom layouts, workspaces and cycles are kept";
    r.buttons = {"Cancel", "Reset"};
    r.cancelButton = 0;
    r.destructiveButton = 1;
    r.sheetOn = window->windowNumber();
    return r;
  }
  // Shows the alert and draws its sheet; answers the sheet.
  ui::Window& open() {
    auto answer = ModalAlert::run(request());
    benchmark::DoNotOptimize(answer);
    ui::Window& sheet = *window->attachedSheet();
    auto picture = sheet.render(2);
    benchmark::DoNotOptimize(picture);
    return sheet;
  }
  void answer(ui::Window& sheet) {
    sheet.sendKey(ui::KeyEvent::named("escape"));
    loop.runUntilIdle();
  }

  platform::TemporaryDirectory home{"quillmere-bench"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  sim::SimWindowBridge bridge;
  std::unique_ptr<ui::Window> window;
};

}  // namespace

static void BM_AlertSheetAppears(benchmark::State& state) {
  Desk desk;
  desk.answer(desk.open());  // the first opening, not counted
  for (auto _ : state) {
    ui::Window& sheet = desk.open();
    state.PauseTiming();
    desk.answer(sheet);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AlertSheetAppears)->Unit(benchmark::kMillisecond);
