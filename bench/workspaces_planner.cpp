// The workspace planner over 100 slots of 10 applications against 100 windows, and the capture of 200
// windows into a content.
#include <benchmark/benchmark.h>

#include <string>

#include "kit/workspaces/WorkspaceCapture.h"
#include "kit/workspaces/WorkspacePlanner.h"

namespace quillmere {
namespace {

using platform::Rect;

// The second rectangle is the frame less a 25-point strip at its low-y edge: (0, 0, 1728, 1117)
// becomes (0, 25, 1728, 1092), so the far edge stays where it was.
WorkspaceScreenSnapshot screen(Rect frame, bool primary, std::string uuid) {
  return WorkspaceScreenSnapshot{std::move(uuid), std::nullopt, frame, Rect(frame.x(), frame.y() + 25, frame.width(), frame.height() - 25), primary};
}

// Bundle id, name and pid all come from i % 10, so they agree for each window: window 37 belongs
// to app7 with pid 107. plannerInput() repeats the same scheme for its running applications, and
// the two must change together.
std::vector<WorkspaceWindowSnapshot> windows(int count) {
  std::vector<WorkspaceWindowSnapshot> out;
  for (int i = 0; i < count; ++i) {
    WorkspaceWindowSnapshot w;
    w.snapshotID = i;
    w.bundleID = "com.example.app" + std::to_string(i % 10);
    w.appName = "App " + std::to_string(i % 10);
    w.pid = 100 + i % 10;
    w.title = "Document number " + std::to_string(i) + " \u2014 App " + std::to_string(i % 10);
    // Arithmetic instead of random numbers spreads the windows, so that every run measures the
    // same layout. Window 50 lands at x = 1850 % 1500 = 350 and y = 25 + 2650 % 700 = 575.
    w.frame = Rect((i * 37) % 1500, 25 + (i * 53) % 700, 600, 400);
    w.zIndex = i;
    out.push_back(std::move(w));
  }
  return out;
}

WorkspacePlannerInput plannerInput() {
  WorkspacePlannerInput input;
  input.screens = {screen(Rect(0, 0, 1728, 1117), true, "A"), screen(Rect(1728, 0, 2560, 1440), false, "B")};
  input.windows = windows(100);
  for (int app = 0; app < 10; ++app) input.runningApps.push_back({100 + app, "com.example.app" + std::to_string(app), "App " + std::to_string(app), false});
  // Derived from the screens, so they must be filled in first.
  input.content.displayTopology = displayTopologyOf(input.screens);
  for (int i = 0; i < 100; ++i) {
    WorkspaceSlot s;
    s.id = UUID::random();
    s.app = AppIdentifier{"com.example.app" + std::to_string(i % 10), "App " + std::to_string(i % 10)};
    s.frameFraction = NormalizedRect(0.1 * (i % 5), 0.1 * (i % 7), 0.4, 0.5);
    s.displayIndex = i % 2;
    // Since 7 and 100 share no factor, each of the 100 numbers is asked for once. Title and
    // application agree only where i is a multiple of 5: slot 3 wants app3 but names document 21,
    // a window of app1. The text is also just the start of a window's title, which goes on with
    // the application name.
    s.windowSelector.titleSnapshot = "Document number " + std::to_string((i * 7) % 100);
    input.content.slots.push_back(std::move(s));
  }
  return input;
}

void BM_Plan100SlotsOf10Apps(benchmark::State& state) {
  // Built outside the loop, so that only planning is timed.
  const auto input = plannerInput();
  for (auto _ : state) benchmark::DoNotOptimize(WorkspacePlanner::plan(input));
}
BENCHMARK(BM_Plan100SlotsOf10Apps)->Unit(benchmark::kMillisecond);

void BM_Capture200Windows(benchmark::State& state) {
  WorkspaceWindowInventory inventory;
  inventory.screens = {screen(Rect(0, 0, 1728, 1117), true, "A"), screen(Rect(1728, 0, 2560, 1440), false, "B")};
  inventory.windows = windows(200);
  for (auto _ : state) benchmark::DoNotOptimize(WorkspaceCapture(inventory, WorkspaceCaptureScope::allApps()));
}
BENCHMARK(BM_Capture200Windows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere
