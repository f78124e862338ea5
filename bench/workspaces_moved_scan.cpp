// The moved-window refresh of a workspace window: 20 slots on two displays over 30 live windows of 10
// applications on the simulated desktop. The refresh's 0.1 s pause passes on the virtual clock, so what
// is measured is the read of the workspace's applications, the inventory, the plan and the moved rule.
#include <benchmark/benchmark.h>

#include "sim_desktop_scene.h"

#include <string>

#include "core/backends/WindowControlBackend.h"
#include "kit/windows/WindowUtil.h"
#include "kit/workspaces-ui/WorkspaceMovedWindowsScan.h"
#include "kit/workspaces/CurrentDisplayTopology.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Node.h"
#include "tests/support/RunTask.h"

namespace quillmere {
namespace {

using platform::Rect;
using Result = WorkspaceMovedWindowsScan::Result;

// A desktop and the content saved for it, built once. The benchmark moves no window between
// passes, so each refresh reads the same arrangement.
struct Scene : bench::SimDesktopScene {
  WorkspaceContent content;

  Scene() {
    desktop.addDisplay({1728, 1117});
    const std::uint32_t second = desktop.addDisplay({2560, 1440});
    // Puts the second display directly right of the first. The windows of odd-numbered
    // applications open from x = 1728 and so lie on it.
    desktop.moveDisplay(second, {1728, 0});
    for (int app = 0; app < 10; ++app) {
      sim::AppSpec spec;
      spec.bundleIdentifier = "com.example.app" + std::to_string(app);
      spec.name = "App " + std::to_string(app);
      const pid_t pid = desktop.launchApplication(spec);
      loop.runUntilIdle();
      for (int i = 0; i < 3; ++i) {
        sim::WindowSpec w;
        w.title = "Document " + std::to_string(app * 3 + i);
        w.frame = Rect((app % 2 ? 1728.0 : 0.0) + 40.0 * i, 60.0 + 20 * app, 600, 400);
        desktop.openWindow(pid, w);
      }
    }
    loop.runUntilIdle();
    WindowUtil::invalidateCache();
    // Read only after both displays are in place, because the slots' display indexes count into
    // this topology.
    content.displayTopology = currentDisplayTopology();
    for (int i = 0; i < 20; ++i) {
      WorkspaceSlot s;
      s.id = UUID::random();
      s.app = AppIdentifier{"com.example.app" + std::to_string(i / 2), "App " + std::to_string(i / 2)};
      // Two slots for each application, on the display where its windows opened. Slot 7 is app 3,
      // display 1.
      s.displayIndex = (i / 2) % 2;
      // These fractions are not taken from the windows' frames. Slot 7 starts 0.2 across its
      // display, 512 of 2560 points, while its window stands 40 points from the left edge.
      s.frameFraction = NormalizedRect(0.1 * (i % 5), 0.1 * (i % 7), 0.4, 0.3);
      // Names the first two of an application's three windows: slot 7 gives 3 * 3 + 1, "Document
      // 10". The third window's title is in no slot, so 10 of the 30 windows are extra ones the
      // plan has to tell apart.
      s.windowSelector.titleSnapshot = "Document " + std::to_string((i / 2) * 3 + i % 2);
      content.slots.push_back(std::move(s));
    }
  }
};

void BM_MovedRefresh20SlotsOver30Windows(benchmark::State& state) {
  Scene scene;
  std::size_t moved = 0, open = 0;
  for (auto _ : state) {
    auto answer = testing::runTask(scene.loop, WorkspaceMovedWindowsScan::refresh(scene.content, {}, std::nullopt), platform::seconds(5));
    // There are two levels to check: whether the task finished with an answer, and whether that
    // answer holds a result.
    if (answer && *answer) {
      moved = (*answer)->moved.size();
      // The list of open windows may itself be absent and then counts as 0, so a counter of 0 does
      // not tell an absent list from an empty one.
      open = (*answer)->open ? (*answer)->open->size() : 0;
    }
  }
  state.counters["moved"] = static_cast<double>(moved);
  state.counters["open"] = static_cast<double>(open);
}
BENCHMARK(BM_MovedRefresh20SlotsOver30Windows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere
