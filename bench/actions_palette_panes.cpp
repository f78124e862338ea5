// The Actions pane and the palette position editor (goals, each within one 120 Hz frame, 8.3 ms, with 500
// custom layouts and 50 cycles in the library): the Actions pane opened afresh (its sections built, the
// first screen of lazy cards laid out and drawn at scale 2); a filter change from the title bar (the grid
// narrowed, laid out and drawn again); one drag step of the position editor's preview (magnet, clamp and
// the canvas redrawn).
#include <benchmark/benchmark.h>

#include "sim_library_fixture.h"
#include "view_bench_support.h"

#include <string>

#include "kit/actions/ActionFilter.h"
#include "kit/actions/ActionLibrary.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/settings/ActionsTitlebarCommands.h"
#include "kit/settings/PalettePositionEditorView.h"
#include "kit/settings/ShortcutsSettingsView.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/ViewHost.h"

using namespace quillmere;
using namespace quillmere::platform;
using namespace quillmere::platform::ui;
using quillmere::bench::draw;
using quillmere::bench::hostOptions;
namespace ui = quillmere::platform::ui;

namespace {

struct Library : bench::SimLibrary {

  Library() : SimLibrary("quillmere-bench-actions-panes") {
    desktop.addDisplay({1440, 900});
    graph->bootstrap();
    for (int i = 0; i < 500; ++i) {
      LibraryServices::CustomLayoutSave save;
      save.name = "Layout " + std::to_string(i);
      save.gridRect = GridRect{i % 6, (i / 6) % 6, 1 + i % 5, 1 + (i / 5) % 5};
      LibraryServices::saveCustomLayout(save);
    }
    for (int i = 0; i < 50; ++i)
      LibraryServices::createCycle("Cycle " + std::to_string(i),
                                   {ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.rightHalf")});
    loop.runUntilIdle();
    ActionsPaneCommands::resetShared();
  }
  ~Library() { ActionsPaneCommands::resetShared(); }
};

}  // namespace

static void BM_ActionsPaneOpenAndDraw(benchmark::State& state) {
  Library library;
  const LibrarySnapshotStore* store = &library.graph->library().snapshotStore();
  for (auto _ : state) {
    ViewHost host(View(ShortcutsSettingsView{store}), hostOptions(library.loop));
    host.setProposal(Size{815, 576});
    Bitmap bitmap(host.size(), 2);
    draw(host, bitmap);
  }
}
BENCHMARK(BM_ActionsPaneOpenAndDraw)->Unit(benchmark::kMillisecond);

// The part of the opening that builds the library's sections (every action joined to its option and
// catalogue entry), alone.
static void BM_ActionsPaneSectionsBuild(benchmark::State& state) {
  Library library;
  for (auto _ : state) {
    ActionLibraryViewModel model;
    benchmark::DoNotOptimize(model.sections().data());
  }
}
BENCHMARK(BM_ActionsPaneSectionsBuild)->Unit(benchmark::kMillisecond);

static void BM_ActionsPaneFilterChange(benchmark::State& state) {
  Library library;
  const LibrarySnapshotStore* store = &library.graph->library().snapshotStore();
  ViewHost host(View(ShortcutsSettingsView{store}), hostOptions(library.loop));
  host.setProposal(Size{815, 576});
  Bitmap bitmap(host.size(), 2);
  draw(host, bitmap);
  // Between the custom layouts (500 cards) and the layouts group, as the title bar's menu sets them.
  const ActionFilter filters[] = {ActionFilter::customLayouts(), ActionFilter::group(ActionPresentationGroup::layouts)};
  int turn = 0;
  for (auto _ : state) {
    ActionsPaneCommands::shared().actionFilter().set(filters[turn++ % 2]);
    draw(host, bitmap);
  }
}
BENCHMARK(BM_ActionsPaneFilterChange)->Unit(benchmark::kMillisecond);

static void BM_PositionEditorDragStep(benchmark::State& state) {
  Library library;
  ViewHarness harness(library.loop, View(PalettePositionEditorView{}), HarnessOptions(Size{600, 477}, 2));
  const Rect preview = harness.find("palette.position.editor.preview").frame();
  const Point start = preview.center();
  harness.press(start);
  // Past the gesture's 10 points first; then steps that alternate between two places away from anchors.
  auto dragTo = [&](Point p) {
    ui::MouseEvent e;
    e.type = ui::MouseEvent::Type::dragged;
    e.location = p;
    harness.host().sendMouse(e);
  };
  dragTo(Point{start.x - 40, start.y - 30});
  Bitmap bitmap(harness.host().size(), 2);
  draw(harness.host(), bitmap);
  int turn = 0;
  for (auto _ : state) {
    const double dx = (turn++ % 2) ? -60 : -47;
    dragTo(Point{start.x + dx, start.y - 37});
    draw(harness.host(), bitmap);
  }
  harness.release(start);
}
BENCHMARK(BM_PositionEditorDragStep)->Unit(benchmark::kMillisecond);
