// One drag step in the custom layout editor's grid: the pointer moves to another cell while a new
// rectangle is drawn (live preview), the sheet takes the new selection (automatic name, size readout, Save)
// and the whole sheet is drawn again at scale 2. The goal is one 120 Hz frame (8.3 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "kit/actions/CustomLayoutEditorViewController.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/GraphicsContext.h"

using namespace quillmere;
namespace ui = platform::ui;

static void BM_GridEditorDragStepRedrawnAtScale2(benchmark::State& state) {
  platform::TemporaryDirectory home{"quillmere-bench"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop(loop);
  sim::SimPlatform::Options options;
  options.root = home.path();
  sim::SimPlatform simPlatform(loop, desktop, options);
  platform::Platform record = simPlatform.record();
  platform::ScopedPlatform installed(record);

  CustomLayoutEditorViewController sheet(std::nullopt, true);
  ui::PlatformView& root = sheet.view();
  root.layoutSubtreeIfNeeded();
  GridEditorView& grid = sheet.gridEditorView();
  const platform::Rect canvas = grid.canvasRect();
  auto at = [&](int column, int row) {
    ui::MouseEvent e;
    e.location = grid.convertToWindow(platform::Point{canvas.minX() + (column + 0.5) * canvas.width() / 12,
                                                      canvas.maxY() - (row + 0.5) * canvas.height() / 12});
    return e;
  };
  ui::MouseEvent down = at(1, 1);
  down.type = ui::MouseEvent::Type::down;
  grid.mouseDown(down);
  ui::Bitmap bitmap(root.frame().size, 2);
  int step = 0;
  for (auto _ : state) {
    ui::MouseEvent drag = at(3 + step % 6, 4 + step % 5);
    drag.type = ui::MouseEvent::Type::dragged;
    ++step;
    grid.mouseDragged(drag);
    bitmap.fill(ui::RGBA{0, 0, 0, 0});
    ui::GraphicsContext ctx(bitmap);
    root.display(ctx);
    benchmark::DoNotOptimize(bitmap);
  }
  state.counters["selection_width"] = static_cast<double>(grid.selectedGridRect ? grid.selectedGridRect->width : 0);
}
BENCHMARK(BM_GridEditorDragStepRedrawnAtScale2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
