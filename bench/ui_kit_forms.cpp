// The shared kit's settings forms and badges (goal: within one 120 Hz frame, 8.3 ms): a pane of the
// wide grouped form with 8 sections of 8 rows (switches, pop-ups, help badges) laid out afresh and
// drawn at scale 2 with pango text, and a help badge's click in a window until its popover's window is drawn.
#include <benchmark/benchmark.h>

#include "sim_desktop_scene.h"
#include "view_bench_support.h"

#include "kit/ui/HelpBadge.h"
#include "kit/ui/SettingsFormPopup.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Window.h"

using namespace quillmere;
using namespace quillmere::platform;
using namespace quillmere::platform::ui;
namespace ui = quillmere::platform::ui;
using quillmere::bench::draw;
using quillmere::bench::hostOptions;

namespace {

View pane(State<bool> on, State<int> choice) {
  const std::vector<SettingsFormPopupOption<int>> options{{1, "Left", true}, {2, "Centre", true}, {3, "Right", true}};
  std::vector<View> sections;
  for (int s = 0; s < 8; ++s) {
    std::vector<View> rows;
    for (int r = 0; r < 8; ++r) {
      const std::string name = "Setting " + std::to_string(s * 8 + r);
      switch (r % 3) {
        case 0: rows.push_back(Toggle(name, on.binding())); break;
        case 1: rows.push_back(LabeledContent(name, View(SettingsFormPopup<int>(name, choice.binding(), options)))); break;
        default:
          rows.push_back(LabeledContent(HStack({Text(name), HelpBadge{"What " + name + " changes", BadgeSize::rowLabel}}, 6),
                                        Toggle(name, on.binding()).labelsHidden()));
      }
    }
    sections.push_back(Section(std::move(rows), Text("Section " + std::to_string(s))));
  }
  return settingsFormStyle(Form(std::move(sections)), WideGroupedFormMetrics::paneInsets);
}

}  // namespace

static void BM_WideGroupedFormPaneLayoutAndDraw(benchmark::State& state) {
  VirtualMainLoop loop;
  State<bool> on(true);
  State<int> choice(2);
  ViewHost host(pane(on, choice), hostOptions(loop));
  host.setProposal(Size{560, 700});
  Bitmap bitmap(host.size(), 2);
  bool flip = false;
  for (auto _ : state) {
    // A new width makes every size stale: the whole pane is laid out again, then drawn.
    flip = !flip;
    host.setProposal(Size{flip ? 561.0 : 560.0, 700});
    host.updateIfNeeded();
    bitmap.fill(RGBA{1, 1, 1, 1});
    GraphicsContext ctx(bitmap);
    host.draw(ctx);
    benchmark::DoNotOptimize(bitmap.surface());
  }
}
BENCHMARK(BM_WideGroupedFormPaneLayoutAndDraw)->Unit(benchmark::kMillisecond);

static void BM_HelpBadgeClickToPopoverDrawn(benchmark::State& state) {
  // The badge in a window on the simulated desktop: its popover is a child window of its own, drawn at
  // the window's scale as the desktop draws it.
  bench::SimDesktopScene scene;
  scene.desktop.addDisplay({1440, 900});
  sim::SimWindowBridge bridge{scene.desktop, &scene.sim.notifications()};
  Window window(Rect{200, 200, 360, 200}, kTitled, false, &bridge);
  window.setContentRootView(
      VStack({HelpBadge{"Dragging a window shows the palette\nDrop the window on a layout to apply it", BadgeSize::title}, Spacer()})
          .frame(360, 200));
  window.makeKeyAndOrderFront();
  scene.loop.runUntilIdle();
  ViewHost& host = window.hostingView()->host();
  const Point badge{180, 10.5};
  for (auto _ : state) {
    window.sendMouse({MouseEvent::Type::down, ui::MouseButton::left, badge, 0, 1});
    window.sendMouse({MouseEvent::Type::up, ui::MouseButton::left, badge, 0, 1});
    host.updateIfNeeded();
    Window* popover = host.presentations().empty() ? nullptr : host.presentations().back()->window();
    if (!popover) {
      state.SkipWithError("the popover did not open");
      return;
    }
    const Bitmap drawn = popover->render(popover->backingScaleFactor());
    benchmark::DoNotOptimize(drawn.pixelWidth());
    state.PauseTiming();
    // Closed again, and past the reopen guard, for the next click.
    window.sendKey(KeyEvent::named("escape"));
    scene.loop.advance(seconds(0.5));
    scene.loop.runUntilIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HelpBadgeClickToPopoverDrawn)->Unit(benchmark::kMillisecond);
