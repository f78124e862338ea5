// The selector sections over a registry with 500 custom layouts and 100 workspaces (the workspaces are
// filtered out, the layouts ordered into their section).
#include <benchmark/benchmark.h>

#include <string>

#include "kit/actions/ActionRegistry.h"
#include "kit/actions/SelectorGrid.h"
#include "large_runtime_snapshot.h"

using namespace quillmere;

static void BM_SelectorSections500Layouts100Workspaces(benchmark::State& state) {
  LibraryRuntimeSnapshot snapshot = bench::largeRuntimeSnapshot(500, 100);
  auto catalog = std::make_shared<ActionCatalog>();
  catalog->update(snapshot);
  ActionRegistry registry(catalog);
  const std::unordered_set<ActionID> prioritized{ActionID("layout.place.custom.l7"), ActionID("layout.place.preset.rightHalf")};
  for (auto _ : state) {
    auto sections = buildSelectorGridSections(registry.cachedAllActions(), prioritized, std::nullopt,
                                              [](Feature) { return true; });
    benchmark::DoNotOptimize(sections);
  }
  state.counters["actions"] = static_cast<double>(registry.cachedAllActions().size());
}
BENCHMARK(BM_SelectorSections500Layouts100Workspaces)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
