// The detail pane's arrangement canvas and floating card, over a workspace of 20 slots on three displays
// and three desktop rows: the canvas laid out and drawn at scale 2 as the pane opens (goal: one 120 Hz
// frame, 8.3 ms) and a frame of the selection's fade when another slot is singled out; and the floating
// card following the pointer from one window row to the next (its model, layout and drawing; goal: within
// a frame). The fade's frames are measured twice: with another slot singled out at every 120 Hz frame (so
// that the tiles fade at once, the worst case), and as whole fades at 120 Hz on the virtual clock; a
// frame of the canvas at rest, drawn again with every tile kept, is the part of a fade's frame that the
// tiles not fading take; the whole fades report their slowest frame, that of the canvas's first fade
// (`first_fade_slowest_ms`, where the pieces a fade composes are drawn and kept for the first time) and
// that of the fades after it (`slowest_frame_ms`). Each frame benchmark draws a set count of frames, so
// that two runs draw the same frames and compare. With QUILLMERE_BENCH_PICTURES=DIR, the first frames of each fading benchmark (their
// premultiplied words, as drawn) go to DIR/<benchmark>-<frame>.argb, for comparing the pictures of two
// builds byte for byte.
#include <benchmark/benchmark.h>

#include "view_bench_support.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "kit/workspaces-ui/WorkspaceArrangementCanvas.h"
#include "kit/workspaces-ui/WorkspaceCurrentScreens.h"
#include "kit/workspaces-ui/WorkspaceFloatingArrangement.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/ViewHost.h"

using namespace quillmere;
using namespace quillmere::platform;
using namespace quillmere::platform::ui;
using quillmere::bench::drawFrame;
using quillmere::bench::hostOptions;

namespace {

// The allocator set up as the program's start sets it (its thresholds): where the memory of a first
// drawing comes from, fresh pages or pages already in, depends on it.
const bool allocatorAsAtStart = [] {
  PixelMemoryPool::tuneAllocator();
  return true;
}();

struct Desk {
  TemporaryDirectory home{"quillmere-bench-detail-canvas"};
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  ScopedPlatform installed{sim.record()};
  WorkspaceContent content;

  Desk() {
    desktop.addDisplay({1728, 1117}, std::nullopt, 2.0, false, std::string("00000000-0000-4000-8000-000000000010"));
    desktop.addDisplay({2560, 1440}, std::nullopt, 2.0, false, std::string("00000000-0000-4000-8000-000000000011"));
    desktop.addDisplay({1920, 1080}, std::nullopt, 2.0, false, std::string("00000000-0000-4000-8000-000000000012"));
    loop.runUntilIdle();
    WorkspaceCurrentScreens::resetShared();
    content.displayTopology = displayTopologyOf(WorkspaceScreenSnapshot::currentScreens());
    for (int i = 0; i < 20; ++i) {
      WorkspaceSlot s;
      s.id = UUID::random();
      s.app.bundleID = "com.example.app" + std::to_string(i % 7);
      s.app.fallbackName = "App " + std::to_string(i % 7);
      s.displayIndex = i % 3;
      const std::int64_t desk = 1 + (i / 3) % 3;
      s.desktop = WorkspaceDesktop{"desk-" + std::to_string(desk), desk};
      s.frameFraction = NormalizedRect(0.05 * (i % 5), 0.04 * (i % 7), 0.5, 0.6);
      content.slots.push_back(s);
    }
  }
  ~Desk() { WorkspaceCurrentScreens::resetShared(); }
};

// One opening's layout and draw, and one frame of the fade: functions of their own, whose instructions
// callgrind counts per call.
[[gnu::noipa]] void openAndDraw(Desk& desk, const WorkspaceArrangementCanvas& canvas, std::unique_ptr<ViewHost>& host) {
  // Appearing: rows with width 0, then again for the measured width, as the pane opens.
  host = std::make_unique<ViewHost>(View(canvas), hostOptions(desk.loop));
  host->setProposal(Size{960, 1400});
  bench::drawFirstFrame(*host);
}

[[gnu::noipa]] void fadeFrame(WorkspaceArrangementCanvas& canvas, ViewHost& host, Bitmap& bitmap, const UUID& raised) {
  canvas.raisedSlotID = raised;
  host.setRootView(View(canvas));
  // Each frame starts from the window's background, as a window's frame does: drawn over the last frame,
  // the translucent parts would pile up from frame to frame.
  drawFrame(host, bitmap);
}

}  // namespace

static void BM_ArrangementCanvasLayoutAndDraw(benchmark::State& state) {
  Desk desk;
  WorkspaceArrangementCanvas canvas;
  canvas.content = desk.content;
  canvas.failedSlotIDs = {desk.content.slots[4].id};
  canvas.movedSlotIDs = {desk.content.slots[7].id};
  canvas.raisedSlotID = desk.content.slots[2].id;
  canvas.viewportHeight = 600;
  canvas.onTrackedBlockVisibilityChange = [](bool) {};
  canvas.onRemoveDesktop = [](std::int64_t) {};
  canvas.onEdit = [] {};
  canvas.onShowDetails = [](const UUID&) {};
  for (auto _ : state) {
    std::unique_ptr<ViewHost> host;
    openAndDraw(desk, canvas, host);
    // Closing the pane is not part of opening it.
    state.PauseTiming();
    host.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ArrangementCanvasLayoutAndDraw)->Unit(benchmark::kMillisecond);

// The canvas open and laid out, with a bitmap to draw its fade's frames into.
struct FadingCanvas {
  Desk desk;
  WorkspaceArrangementCanvas canvas;
  ViewHost host;
  Bitmap bitmap;
  std::string name;
  int frames{0};

  explicit FadingCanvas(std::string benchmark)
      : canvas(withContent(desk.content)), host(View(canvas), hostOptions(desk.loop)), bitmap(opened(host), 2), name(std::move(benchmark)) {}
  void frame(std::size_t slot) {
    fadeFrame(canvas, host, bitmap, desk.content.slots[slot % desk.content.slots.size()].id);
    writePicture();
  }

 private:
  // Enough frames for a fade to run out and the next to begin.
  static constexpr int kPictures = 40;
  void writePicture() {
    const char* dir = std::getenv("QUILLMERE_BENCH_PICTURES");
    if (!dir || frames >= kPictures) return;
    cairo_surface_t* surface = bitmap.surface();
    cairo_surface_flush(surface);
    std::ofstream out(std::string(dir) + "/" + name + "-" + std::to_string(frames++) + ".argb", std::ios::binary);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    out << width << "x" << height << "\n";
    out.write(reinterpret_cast<const char*>(cairo_image_surface_get_data(surface)),
              static_cast<std::streamsize>(cairo_image_surface_get_stride(surface)) * height);
  }
  static WorkspaceArrangementCanvas withContent(const WorkspaceContent& content) {
    WorkspaceArrangementCanvas c;
    c.content = content;
    return c;
  }
  static Size opened(ViewHost& host) {
    host.setProposal(Size{960, 1400});
    host.updateIfNeeded();
    return host.size();
  }
};

static void BM_ArrangementCanvasSelectionFadeFrame(benchmark::State& state) {
  FadingCanvas fading("SelectionFadeFrame");
  drawFrame(fading.host, fading.bitmap);
  // The pane shown, a user singles out a slot a moment later.
  fading.desk.loop.advance(seconds(1));
  std::size_t next = 0;
  // A frame while the selection fades: the host animates, so every tile is drawn afresh. The frames come at
  // 120 Hz: on a clock that stood still no fade would end, and the blocks fading out would gather in every
  // tile without bound, each frame dearer than the one before.
  for (auto _ : state) {
    fading.desk.loop.advance(seconds(1.0 / 120));
    fading.frame(++next);
  }
}
BENCHMARK(BM_ArrangementCanvasSelectionFadeFrame)->Iterations(40)->Unit(benchmark::kMillisecond);

// The first frame of a fade, where a tile leaves its still stand-in for its parts: a function of its own, so
// that callgrind counts those frames apart (toggled on it alone).
[[gnu::noipa]] static void firstFadeFrame(FadingCanvas& fading, std::size_t slot) { fading.frame(slot); }

// The frames of whole fades at 120 Hz: another slot is singled out, and the 0.15 s fade runs its frames
// on the virtual clock before the next one; each iteration is one frame.
static void BM_ArrangementCanvasSelectionFadeAt120Hz(benchmark::State& state) {
  FadingCanvas fading("SelectionFadeAt120Hz");
  drawFrame(fading.host, fading.bitmap);
  // The pane shown, a user singles out a slot a moment later.
  fading.desk.loop.advance(seconds(1));
  constexpr int kFramesPerFade = 18;
  std::size_t next = 0;
  int frame = 0;
  double firstFade = 0, later = 0;
  for (auto _ : state) {
    const bool inFirstFade = frame < kFramesPerFade;
    const bool begins = frame++ % kFramesPerFade == 0;
    if (begins)
      next += 7;
    else
      fading.desk.loop.advance(seconds(1.0 / 120));
    const auto at = std::chrono::steady_clock::now();
    if (begins)
      firstFadeFrame(fading, next);
    else
      fading.frame(next);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - at).count();
    double& slowest = inFirstFade ? firstFade : later;
    slowest = std::max(slowest, ms);
  }
  state.counters["first_fade_slowest_ms"] = firstFade;
  state.counters["slowest_frame_ms"] = later;
}
BENCHMARK(BM_ArrangementCanvasSelectionFadeAt120Hz)->Iterations(72)->Unit(benchmark::kMillisecond);

// A frame of the canvas at rest: nothing fades, every tile is composed again from its kept layer.
static void BM_ArrangementCanvasStillFrame(benchmark::State& state) {
  FadingCanvas fading("StillFrame");
  fading.frame(0);
  fading.desk.loop.advance(seconds(1));
  fading.frame(0);
  for (auto _ : state) fading.frame(0);
}
BENCHMARK(BM_ArrangementCanvasStillFrame)->Iterations(40)->Unit(benchmark::kMillisecond);

static void BM_FloatingCardFollowsHoveredRow(benchmark::State& state) {
  Desk desk;
  CatalogAction workspace;
  workspace.id = ActionID("workspace.place.00000000-0000-4000-8000-000000000002");
  workspace.name = "Studio Work";
  workspace.content = desk.content;
  WorkspaceSettingsRouter router;
  WorkspaceSession session;
  WorkspaceFloatingArrangementState floating(&desk.loop);
  floating.setIsHoveredBlockFullyVisible(false);
  floating.setAvailableWidth(960);
  ViewHost host(View(WorkspaceFloatingArrangementOverlay{workspace, &floating, &router, &session}), hostOptions(desk.loop));
  host.setProposal(Size{1040, 640});
  host.updateIfNeeded();
  Bitmap bitmap(host.size(), 2);
  std::size_t next = 0;
  for (auto _ : state) {
    // The pointer moves to the next window row: the card changes in place.
    next = (next + 1) % desk.content.slots.size();
    router.setHoveredSlotID(desk.content.slots[next].id);
    host.updateIfNeeded();
    GraphicsContext ctx(bitmap);
    host.draw(ctx);
    benchmark::DoNotOptimize(bitmap.surface());
  }
}
BENCHMARK(BM_FloatingCardFollowsHoveredRow)->Unit(benchmark::kMillisecond);

