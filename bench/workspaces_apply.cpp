// A workspace restore of 50 windows of 10 applications on the simulated desktop: the engine reads the
// windows, plans the slots and places every window, on the virtual clock, so the waits cost nothing and
// what is measured is the work of the read and the placement pass.
#include <benchmark/benchmark.h>

#include "sim_desktop_scene.h"

#include <string>

#include "core/backends/WindowControlBackend.h"
#include "kit/windows/WindowUtil.h"
#include "kit/workspaces/WorkspaceApplyEngine.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "tests/support/RunTask.h"

namespace quillmere {
namespace {

using platform::Rect;

// The display, the 50 windows and the request are set up once, and each measured pass only
// scatters the windows again. `windows` holds the ids in opening order, so windows[n] is the
// window titled "Document n". The engine keeps a pointer to `session`, which is declared before it
// and so is destroyed after it.
struct Scene : bench::SimDesktopScene {
  WorkspaceSession session;
  std::unique_ptr<WorkspaceApplyEngine> engine;
  WorkspaceApplyRequest request;
  std::vector<std::uint32_t> windows;

  Scene() {
    desktop.addDisplay({1728, 1117});
    for (int app = 0; app < 10; ++app) {
      sim::AppSpec spec;
      spec.bundleIdentifier = "com.example.app" + std::to_string(app);
      spec.name = "App " + std::to_string(app);
      const pid_t pid = desktop.launchApplication(spec);
      loop.runUntilIdle();
      for (int i = 0; i < 5; ++i) {
        sim::WindowSpec w;
        w.title = "Document " + std::to_string(app * 5 + i);
        w.frame = Rect(40.0 * i, 30.0 + 20 * app, 500, 400);
        windows.push_back(desktop.openWindow(pid, w));
      }
    }
    loop.runUntilIdle();
    request.workspaceID = "workspace.place.bench";
    request.workspaceName = "Bench";
    request.source = TriggerSource::settingsPane;
    // Slot i asks for the application and title that window i was given above: slot 17 names app
    // 17 / 5 = 3 and "Document 17", which app 3 opened as its window 2 (3 * 5 + 2).
    for (int i = 0; i < 50; ++i) {
      WorkspaceSlot s;
      s.id = UUID::random();
      s.app = AppIdentifier{"com.example.app" + std::to_string(i / 5), "App " + std::to_string(i / 5)};
      // The largest offsets are 0.4 and 0.6, so a slot reaches at most 0.8 across and 0.9 down and
      // stays inside the display.
      s.frameFraction = NormalizedRect(0.1 * (i % 5), 0.1 * (i % 7), 0.4, 0.3);
      s.windowSelector.titleSnapshot = "Document " + std::to_string(i);
      request.content.slots.push_back(std::move(s));
    }
    // The engine gets this scene's own session in place of the live one, with no analytics and no
    // notification. The changes come before the move, which hands `d` over.
    auto d = WorkspaceApplyEngine::liveDependencies();
    d.session = &session;
    d.productAnalytics = nullptr;
    d.postsNotification = false;
    engine = std::make_unique<WorkspaceApplyEngine>(std::move(d));
  }

  // Gives every window a frame of its own, so that a restore does not start from the result of the
  // one before: window 4 goes to (52, 68) at 490 x 380. The frames change directly on the desktop,
  // so the cached window list is dropped afterwards.
  void scatter() {
    for (std::size_t i = 0; i < windows.size(); ++i) {
      desktop.setWindowFrame(windows[i], Rect(13.0 * i, 40.0 + 7 * i, 480 + (i % 3) * 10, 380));
    }
    WindowUtil::invalidateCache();
  }
};

void BM_Restore50WindowsOf10Apps(benchmark::State& state) {
  Scene scene;
  std::int64_t placed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene.scatter();
    state.ResumeTiming();
    auto result = testing::runTask(scene.loop, scene.engine->apply(scene.request), platform::seconds(60));
    // A run without a result leaves the count of an earlier pass standing. The counter is the last
    // count read, not a sum over the passes.
    if (result) placed = result->report.placedWindowCount();
  }
  state.counters["placed"] = static_cast<double>(placed);
}
BENCHMARK(BM_Restore50WindowsOf10Apps)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere
