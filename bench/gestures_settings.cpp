// The Gestures pane and the cycle editor (goals: the pane opened and drawn at scale 2 within one 120 Hz
// frame, 8.3 ms; one frame of the cycle preview's playback under 2 ms). The pane is opened afresh over a
// library with every gesture bound at two levels, laid out and drawn; the editor's frame is one advance
// of playback on a six-step cycle, then its layout and drawing (and, apart, the advance's update alone).
#include <benchmark/benchmark.h>

#include "sim_library_fixture.h"
#include "view_bench_support.h"

#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/settings/CycleMembersEditorView.h"
#include "kit/settings/GesturesSettingsView.h"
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

namespace {

struct Library : bench::SimLibrary {

  Library() : SimLibrary("quillmere-bench-gestures") {
    desktop.addDisplay({1440, 900});
    graph->bootstrap();
    loop.runUntilIdle();
  }
};

}  // namespace

static void BM_GesturesPaneOpenAndDraw(benchmark::State& state) {
  Library library;
  for (GestureType::Value g : GestureType::allCases)
    LibraryServices::setGestureBinding(std::string(GestureType(g).rawValue()),
                                       {{"0", ActionID("layout.place.preset.leftHalf")}, {"1", ActionID("layout.place.preset.fill")}});
  library.loop.runUntilIdle();
  const LibrarySnapshotStore* store = &library.graph->library().snapshotStore();
  for (auto _ : state) {
    ViewHost host(View(GesturesSettingsView{store}), hostOptions(library.loop));
    host.setProposal(Size{815, 576});
    Bitmap bitmap(host.size(), 2);
    draw(host, bitmap);
  }
}
BENCHMARK(BM_GesturesPaneOpenAndDraw)->Unit(benchmark::kMillisecond);

// The cycle editor of a six-step cycle, playing, over the benchmark's library.
struct PlayingEditor {
  Library library;
  ActionID cycle = LibraryServices::createCycle(
      "Bench", {ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.rightHalf"),
                ActionID("layout.place.preset.fill"), ActionID("layout.place.preset.center"),
                ActionID("layout.place.preset.topHalf"), ActionID("layout.place.preset.bottomHalf")});
  ViewHarness harness;
  Bitmap bitmap;

  static VirtualMainLoop& settled(Library& library) {
    library.loop.runUntilIdle();
    return library.loop;
  }

  explicit PlayingEditor(benchmark::State& state)
      : harness(settled(library), View(CycleMembersEditorView{cycle, CycleMembersEditorView::Mode::edit, {}}),
                HarnessOptions(Size{CycleMembersEditorView::width, CycleMembersEditorView::height}, 2)) {
    harness.click(harness.find("Play"));
    if (!harness.has("Pause")) state.SkipWithError("playback did not start");
    bitmap = Bitmap(harness.host().size(), 2);
  }

  // Untimed, up to just before the next step (the animations of the last one run out there), drawn.
  void settleBeforeNextStep(benchmark::State& state) {
    state.PauseTiming();
    library.loop.advance(seconds(CycleMembersEditorView::playbackInterval - 0.001));
    draw(harness.host(), bitmap);
    state.ResumeTiming();
  }
};

static void BM_CyclePreviewPlaybackFrame(benchmark::State& state) {
  PlayingEditor editor(state);
  auto& library = editor.library;
  auto& harness = editor.harness;
  auto& bitmap = editor.bitmap;
  for (auto _ : state) {
    // The step's advance and the frame it asks for.
    editor.settleBeforeNextStep(state);
    library.loop.advance(seconds(0.001));
    draw(harness.host(), bitmap);
  }
}
BENCHMARK(BM_CyclePreviewPlaybackFrame)->Unit(benchmark::kMillisecond);

// The same advance brought up to date without drawing: what a step's evaluation and layout cost.
static void BM_CyclePreviewPlaybackStepUpdate(benchmark::State& state) {
  PlayingEditor editor(state);
  auto& library = editor.library;
  auto& harness = editor.harness;
  auto& bitmap = editor.bitmap;
  for (auto _ : state) {
    editor.settleBeforeNextStep(state);
    library.loop.advance(seconds(0.001));
    harness.host().updateIfNeeded();
    state.PauseTiming();
    draw(harness.host(), bitmap);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CyclePreviewPlaybackStepUpdate)->Unit(benchmark::kMillisecond);

static void BM_CycleEditorDrawOnly(benchmark::State& state) {
  Library library;
  const ActionID cycle = LibraryServices::createCycle(
      "Bench", {ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.rightHalf")});
  library.loop.runUntilIdle();
  ViewHarness harness(library.loop, View(CycleMembersEditorView{cycle, CycleMembersEditorView::Mode::edit, {}}),
                      HarnessOptions(Size{CycleMembersEditorView::width, CycleMembersEditorView::height}, 2));
  Bitmap bitmap(harness.host().size(), 2);
  for (auto _ : state) draw(harness.host(), bitmap);
}
BENCHMARK(BM_CycleEditorDrawOnly)->Unit(benchmark::kMillisecond);
