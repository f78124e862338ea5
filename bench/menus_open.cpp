// A menu opened by a click and drawn: the press on a pull-down button of a settings-like window, the menu
// window's layout and placement, its drawing at the display's scale (as the desktop draws it), and Escape
// closing it. Twelve items with checkmarks, symbols, key equivalents, a section header and separators, and
// a status-menu-like one of forty workspaces with their key equivalents, taller than the screen below the
// button, so that it opens cut there, to scroll; the budget is one frame at 120 Hz (8.3 ms).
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

  // `workspaces` items stand after the twelve.
  explicit Scene(int workspaces = 0) {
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
    if (workspaces > 0) items.push_back(ui::Divider());
    for (int i = 1; i <= workspaces; ++i) {
      ui::View item = ui::Button("Workspace " + std::to_string(i), [] {});
      if (i <= 9)
        item = std::move(item).keyboardShortcut(ui::KeyEquivalent{std::to_string(i)},
                                                ui::modifiers::control | ui::modifiers::option | ui::modifiers::command);
      items.push_back(std::move(item));
    }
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

static void opensAndIsDrawn(benchmark::State& state, int workspaces) {
  Scene scene(workspaces);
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

static void BM_MenuOpensAndIsDrawn(benchmark::State& state) { opensAndIsDrawn(state, 0); }
BENCHMARK(BM_MenuOpensAndIsDrawn)->Unit(benchmark::kMillisecond);

static void BM_MenuOfFortyWorkspacesOpensAndIsDrawn(benchmark::State& state) { opensAndIsDrawn(state, 40); }
BENCHMARK(BM_MenuOfFortyWorkspacesOpensAndIsDrawn)->Unit(benchmark::kMillisecond);
