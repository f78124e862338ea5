// The action engine's planning: FramePlanner.plan for every preset (pure, and through a window and a
// screen of the simulated desktop), the fill search among 50 other windows, and one keyboard layout
// action through the executor on the simulated desktop, instant (no animation).
#include <benchmark/benchmark.h>

#include "sim_desktop_scene.h"

#include <optional>
#include <vector>

#include "kit/execution/ActionExecutor.h"
#include "kit/execution/ActionWindowHistory.h"
#include "kit/execution/FramePlanner.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/library/store/SnapshotBox.h"
#include "kit/windows/WindowUtil.h"
#include "platform/Platform.h"
#include "platform/runloop/Promise.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimAccessibility.h"

using namespace quillmere;
using platform::Rect;

namespace {

constexpr Rect kSafe{0, 24, 1440, 812};

struct Scene : bench::SimDesktopScene {
  SnapshotBox box;
  std::optional<SnapshotBox::ScopedBinding> binding;
  std::uint32_t window{0};

  explicit Scene(int others) {
    LibraryRuntimeSnapshot snapshot = LibraryRuntimeSnapshot::empty();
    snapshot.triggerSettings.keyboardPresentation = TriggerPresentation::instant;
    box.store(std::make_shared<const LibraryRuntimeSnapshot>(snapshot));
    binding.emplace(box);
    desktop.addDisplay({1440, 900});
    sim::AppSpec spec;
    spec.bundleIdentifier = "com.example.others";
    pid_t pid = desktop.launchApplication(spec);
    loop.runUntilIdle();
    for (int i = 0; i < others; ++i) {
      sim::WindowSpec w;
      w.frame = Rect{double(30 * (i % 10)), double(24 + 60 * (i / 10)), 200, 150};
      desktop.openWindow(pid, w);
    }
    sim::AppSpec target;
    target.bundleIdentifier = "com.example.editor";
    pid_t editor = desktop.launchApplication(target);
    loop.runUntilIdle();
    sim::WindowSpec w;
    w.frame = Rect{700, 400, 400, 300};
    window = desktop.openWindow(editor, w);
    loop.runUntilIdle();
    WindowUtil::invalidateCache();
    WindowHistory::shared().removeAll();
  }
  ~Scene() { WindowHistory::shared().removeAll(); }
};

std::vector<WindowInfo> obstacles(int count) {
  std::vector<WindowInfo> out;
  for (int i = 0; i < count; ++i) {
    WindowInfo info;
    info.id = static_cast<std::uint32_t>(100 + i);
    info.pid = 7;
    // Around the window, some overlapping it, some beyond each of its sides.
    info.frame = Rect{double(37 * i % 1300), double(24 + 53 * i % 700), 120, 90};
    out.push_back(info);
  }
  return out;
}

}  // namespace

// The pure planning of every preset: one iteration plans all 64 (the fill search over no windows).
static void BM_PlanEveryPresetPure(benchmark::State& state) {
  const Rect current{100, 100, 800, 600};
  const auto none = [&](const Rect& f, const Rect& s) {
    return FramePlanner::fillAvailableSpace(std::nullopt, f, s, {});
  };
  for (auto _ : state) {
    for (PresetLayout p : PresetLayout::allCases()) {
      benchmark::DoNotOptimize(FramePlanner::plan(LayoutAction(p), current, kSafe, 0, none));
    }
  }
  state.SetItemsProcessed(state.iterations() * PresetLayout::caseCount);
}
BENCHMARK(BM_PlanEveryPresetPure);

// Through a window and a screen as the executor calls it (the start frame given, so the window is not
// read; the screen's safe frame is read for every plan). fillAvailableSpace reads the cached window list.
static void BM_PlanEveryPresetOnScreen(benchmark::State& state) {
  Scene scene(0);
  FramePlanner planner;
  WindowRef window = Window::make(AXUIElement(sim::SimAccessibility::windowElement(*scene.desktop.window(scene.window))));
  const platform::Screen screen = platform::Platform::current().screens->screens().front();
  const Rect start{700, 400, 400, 300};
  for (auto _ : state) {
    for (PresetLayout p : PresetLayout::allCases()) {
      benchmark::DoNotOptimize(planner.plan(LayoutAction(p), window, screen, start));
    }
  }
  state.SetItemsProcessed(state.iterations() * PresetLayout::caseCount);
}
BENCHMARK(BM_PlanEveryPresetOnScreen);

// The slowest preset through a window: fillAvailableSpace searches among the other on-screen windows
// (the window list comes from its cache, as between two reads within 1/30 s).
static void BM_PlanFillOnScreen(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  FramePlanner planner;
  WindowRef window = Window::make(AXUIElement(sim::SimAccessibility::windowElement(*scene.desktop.window(scene.window))));
  const platform::Screen screen = platform::Platform::current().screens->screens().front();
  const Rect start{700, 400, 400, 300};
  const LayoutAction fill(PresetLayout::fillAvailableSpace);
  for (auto _ : state) benchmark::DoNotOptimize(planner.plan(fill, window, screen, start));
}
BENCHMARK(BM_PlanFillOnScreen)->Arg(0)->Arg(50);

static void BM_FillAvailableSpace(benchmark::State& state) {
  const auto others = obstacles(static_cast<int>(state.range(0)));
  const Rect current{600, 350, 300, 200};
  for (auto _ : state) {
    benchmark::DoNotOptimize(FramePlanner::fillAvailableSpace(1, current, kSafe, others));
  }
}
BENCHMARK(BM_FillAvailableSpace)->Arg(50);

// One keyboard action on a named window, planning to readback, between two frames so that every
// iteration writes. Window lookup, raise and history included; no animation.
static void BM_ExecutorLayoutAction(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  ActionExecutor executor(ActionExecutor::defaultDependencies());
  WindowRef window = Window::make(AXUIElement(sim::SimAccessibility::windowElement(*scene.desktop.window(scene.window))));
  const Action actions[] = {Action(PresetLayout::leftHalf), Action(PresetLayout::rightHalf)};
  std::size_t i = 0;
  for (auto _ : state) {
    const Action& action = actions[i++ % 2];
    ResolvedActionExecutionRequest request{action.actionID(), action, TriggerSource::keyboard, window,
                                           std::nullopt,      std::nullopt, std::nullopt};
    platform::Promise<ActionResult> promise;
    auto future = promise.future();
    platform::spawn(scene.loop, executor.execute(std::move(request)), promise);
    scene.loop.runUntilIdle();
    if (!future.ready() || future.get().outcome != ActionResult::Outcome::success) {
      state.SkipWithError("the action did not succeed");
      break;
    }
  }
}
BENCHMARK(BM_ExecutorLayoutAction)->Arg(0)->Arg(50);
