// A menu opened by a click and drawn: the press on a pull-down button of a settings-like window, the menu
// window's layout and placement, its drawing at the display's scale (as the desktop draws it), and Escape
// closing it. Twelve items with checkmarks, symbols, key equivalents, a section header and separators; the
// budget is one frame at 120 Hz (8.3 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "sim_desktop_scene.h"

#include "platform/ui/Controls.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "platform/sim/SimWindowBridge.h"

using namespace quillmere;
namespace ui = platform::ui;

namespace {

struct Scene : bench::SimDesktopScene {
  sim::SimWindowBridge bridge{desktop, &sim.notifications()};
  std::unique_ptr<ui::Window> window;
  platform::Point button;

  Scene() {
    desktop.addDisplay({1440, 900});
    const std::vector<std::string> titles{"Near the Pointer", "Top Left",    "Top Center",    "Top Right",
                                          "Center Left",      "Center",      "Center Right",  "Bottom Left",
                                          "Bottom Center",    "Bottom Right"};
    std::vector<ui::View> anchors;
    for (std::size_t i = 0; i < titles.size(); ++i) {
      if (i == 1) anchors.push_back(ui::Divider());
      ui::Binding<bool> on([i] { return i == 8; }, [](bool) {});
      anchors.push_back(ui::Toggle(titles[i], on));
    }
    std::vector<ui::View> items{ui::Section(anchors, ui::Text("Position"))};
    items.push_back(ui::Divider());
    items.push_back(ui::Button(ui::Label("Set Position…", "rectangle.dashed"), [] {}).keyboardShortcut(ui::KeyEquivalent{"p"}, ui::modifiers::command));
    ui::View content = ui::VStack({ui::Menu("Panel position", items).accessibilityIdentifier("position"), ui::Spacer()})
                           .padding(20)
                           .frame(600, 400, ui::Alignment::topLeading());
    window = std::make_unique<ui::Window>(platform::Rect{200, 200, 600, 400}, ui::kTitled, false, &bridge);
    window->setContentRootView(content);
    window->makeKeyAndOrderFront();
    loop.runUntilIdle();
    button = {80, 30};
  }

  void click() {
    ui::MouseEvent e;
    e.type = ui::MouseEvent::Type::down;
    e.location = button;
    window->sendMouse(e);
    e.type = ui::MouseEvent::Type::up;
    window->sendMouse(e);
  }
};

}  // namespace

static void BM_MenuOpensAndIsDrawn(benchmark::State& state) {
  Scene scene;
  scene.click();
  if (!ui::MenuWindow::tracking()) {
    state.SkipWithError("the click opened no menu");
    return;
  }
  scene.window->sendKey(ui::KeyEvent::named("escape"));
  scene.loop.runUntilIdle();
  for (auto _ : state) {
    scene.click();
    ui::MenuWindow* menu = ui::MenuWindow::tracking();
    const ui::Bitmap drawn = menu->render(menu->backingScaleFactor());
    benchmark::DoNotOptimize(drawn.pixelWidth());
    scene.window->sendKey(ui::KeyEvent::named("escape"));
    scene.loop.runUntilIdle();
  }
}
BENCHMARK(BM_MenuOpensAndIsDrawn)->Unit(benchmark::kMillisecond);
