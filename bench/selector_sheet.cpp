// The action selector sheet over a registry with 500 custom layouts, on the simulated platform (the cards'
// chips read the registrar): opening it (its sections loaded, the first screen of lazy cards laid out and
// drawn at scale 2 in 880 x 560), and a filter change with its redraw (all actions and custom layouts in
// turn). Goal for both: within one 120 Hz frame (8.3 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "kit/actions/ActionRegistry.h"
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/actions/SelectorGrid.h"
#include "large_runtime_snapshot.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"

using namespace quillmere;
namespace ui = platform::ui;

namespace {

struct Library {
  Library() : sim(loop, desktop, options()), installed(sim.record()) {
    desktop.addDisplay(platform::Size{1440, 900});
    catalog->update(bench::largeRuntimeSnapshot(500, 0));
    registry = std::make_unique<ActionRegistry>(catalog);
    ActionRegistry::setCurrentProvider([this] { return registry.get(); });
  }
  ~Library() { ActionRegistry::setCurrentProvider({}); }
  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  SelectorGridConfiguration configuration() const {
    SelectorGridConfiguration c;
    c.title = "Select Action";
    c.allowsCustomLayoutCreation = true;
    c.loadSections = [] { return loadSelectorGridSections({}, std::nullopt, TriggerSource::palette); };
    c.onSelect = [](const std::string&) {};
    return c;
  }

  platform::TemporaryDirectory home{"quillmere-bench"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  std::shared_ptr<ActionCatalog> catalog{std::make_shared<ActionCatalog>()};
  std::unique_ptr<ActionRegistry> registry;
};

}  // namespace

// Argument: 0 the sections loaded, 1 the sheet laid out too, 2 also drawn.
static void BM_SelectorSheetOpen500Layouts(benchmark::State& state) {
  Library library;
  for (auto _ : state) {
    auto model = ActionSelectorSheetModel::make(library.configuration());
    if (state.range(0) == 0) {
      benchmark::DoNotOptimize(model);
      continue;
    }
    ui::ViewHarness h(library.loop, ui::View(ActionSelectorSheet{library.configuration(), model}),
                      ui::HarnessOptions(platform::Size{880, 560}, 2, false));
    if (state.range(0) == 2) {
      auto picture = h.render();
      benchmark::DoNotOptimize(picture);
    }
  }
}
BENCHMARK(BM_SelectorSheetOpen500Layouts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

static void BM_SelectorSheetFilterChange500Layouts(benchmark::State& state) {
  Library library;
  auto model = ActionSelectorSheetModel::make(library.configuration());
  ui::ViewHarness h(library.loop, ui::View(ActionSelectorSheet{library.configuration(), model}),
                    ui::HarnessOptions(platform::Size{880, 560}, 2, false));
  h.render();
  bool custom = false;
  for (auto _ : state) {
    custom = !custom;
    model->actionFilter.set(custom ? ActionFilter::customLayouts() : ActionFilter::allActions());
    h.settle();
    if (state.range(0) == 1) {
      auto picture = h.render();
      benchmark::DoNotOptimize(picture);
    }
  }
}
// Argument: 0 laid out, 1 also drawn.
BENCHMARK(BM_SelectorSheetFilterChange500Layouts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
