// The catalogue's recompute over a large library, and the road from a registered combination's key-up to
// the request reaching the executor (registrar, shortcut manager, dispatch service; the executor stubbed).
#include <benchmark/benchmark.h>

#include <string>

#include "kit/actions/ActionDispatchService.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/actions/ShortcutManager.h"
#include "large_runtime_snapshot.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

using namespace quillmere;

// Times only the rename of one layout and the update that follows; the snapshot of 500 layouts and
// 100 workspaces is built once, before the loop. The rename goes through begin(), so the layout
// count must stay above zero.
static void BM_CatalogRecompute500Layouts100Workspaces(benchmark::State& state) {
  LibraryRuntimeSnapshot snapshot = bench::largeRuntimeSnapshot(500, 100);
  // Kept across rounds, so each update meets the list left by the round before: flip 1 gives "A",
  // 2 gives "B", 3 "A" again.
  ActionCatalog catalog;
  int flip = 0;
  for (auto _ : state) {
    // A changed name each round, so that every update recomputes and accepts the list.
    snapshot.customLayouts.unshared().begin()->second.name = (++flip % 2) ? "A" : "B";
    benchmark::DoNotOptimize(catalog.update(snapshot));
  }
}
BENCHMARK(BM_CatalogRecompute500Layouts100Workspaces)->Unit(benchmark::kMicrosecond);

static void BM_KeyUpToExecutorRequest(benchmark::State& state) {
  platform::TemporaryDirectory home{"quillmere-bench"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop(loop);
  sim::SimPlatform::Options options;
  options.root = home.path();
  sim::SimPlatform simPlatform(loop, desktop, options);
  platform::Platform record = simPlatform.record();
  platform::ScopedPlatform installed(record);

  auto catalog = std::make_shared<ActionCatalog>();
  ActionRegistry registry(catalog);
  const ActionID id("layout.place.preset.leftHalf");
  // The loop below presses this same key and modifier pair; change both together.
  simPlatform.hotKeys().setShortcut(platform::HotKeyShortcut(123, 786432), id.rawValue());
  std::size_t requests = 0;
  ActionDispatchService dispatch(
      [&](const ActionID& requested) -> std::optional<Action> {
        if (const auto* entry = registry.find(requested)) return entry->action;
        return std::nullopt;
      },
      [&](ResolvedActionExecutionRequest) -> platform::Task<ActionResult> {
        ++requests;
        // The lambda captures nothing because its closure is destroyed when this statement ends,
        // while the coroutine may still be resumed later.
        return [](void) -> platform::Task<ActionResult> { co_return ActionResult::of(ActionResult::Outcome::success); }();
      },
      nullptr);
  auto providers = ShortcutManager::Providers::live();
  providers.isExecutionAvailable = [] { return true; };
  providers.isUserEnabled = [] { return true; };
  providers.isKeyboardTriggerEnabled = [] { return true; };
  providers.hasOwnKeyboardFocus = [] { return false; };
  // Hands out a pointer to the local registry, which is declared before the manager and so
  // outlives it.
  providers.registry = [&]() -> ActionRegistry* { return &registry; };
  ShortcutManager manager(providers, nullptr, nullptr, &dispatch);
  manager.start();
  Logger::shared().setLogLevel(LogLevel::error);
  for (auto _ : state) {
    simPlatform.hotKeys().press(123, 786432);
    // Drains the loop inside the timed round, so work queued by a press is counted with that
    // press.
    loop.runUntilIdle();
  }
  // A plain total, not a rate: 1,000 rounds with one request each read 1000, and 0 means no press
  // reached the executor.
  state.counters["requests"] = static_cast<double>(requests);
  manager.stop();
}
BENCHMARK(BM_KeyUpToExecutorRequest)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
