// The window details sheet of one slot of a 20-slot workspace on three displays, over a registry with the
// built-in layouts and 50 custom layouts, on the simulated platform: opening it (built from the catalogue
// entry, its draft made, laid out at its 600-point width and ideal height, and drawn at scale 2 with the
// real text engine). Goal: within one 120 Hz frame (8.3 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "kit/actions/ActionRegistry.h"
#include "kit/workspaces-ui/WorkspaceWindowDetailsSheet.h"
#include "large_runtime_snapshot.h"
#include "workspace_content_fixture.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"

using namespace quillmere;
namespace ui = platform::ui;
using platform::Rect;

namespace {

WorkspaceContent twentySlots() {
  WorkspaceContent c = bench::spreadWorkspace(bench::threeDisplays());
  for (std::size_t i = 0; i < c.slots.size(); ++i) {
    c.slots[i].windowSelector.titleSnapshot = "Document " + std::to_string(i % 4);
    if (i % 2) c.slots[i].placementLayoutID = ActionID("layout.place.custom.l" + std::to_string(i));
  }
  return c;
}

struct Library {
  Library() : sim(loop, desktop, options()), installed(sim.record()) {
    desktop.addDisplay(platform::Size{1440, 900});
    LibraryRuntimeSnapshot snapshot = bench::largeRuntimeSnapshot(50, 0);
    snapshot.workspaces.push_back(LibraryRuntimeSnapshot::Workspace{ActionID("workspace.place.bench"), "Desk", twentySlots(), 1, 1});
    catalog->update(snapshot);
    registry = std::make_unique<ActionRegistry>(catalog);
    ActionRegistry::setCurrentProvider([this] { return registry.get(); });
    for (const auto& a : catalog->workspaceActions()) entry = a;
  }
  ~Library() { ActionRegistry::setCurrentProvider({}); }
  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }

  platform::TemporaryDirectory home{"quillmere-bench"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  std::shared_ptr<ActionCatalog> catalog{std::make_shared<ActionCatalog>()};
  std::unique_ptr<ActionRegistry> registry;
  CatalogAction entry;
};

}  // namespace

// Argument: 0 built and laid out, 1 also drawn.
static void BM_WindowDetailsSheetOpen(benchmark::State& state) {
  Library library;
  const auto& slots = library.entry.content.workspace()->slots;
  std::size_t next = 0;
  for (auto _ : state) {
    // A slot with a custom layout and one with its saved position, in turn.
    const UUID slotID = slots[next++ % 2].id;
    auto sheet = WorkspaceWindowDetailsSheet::forSlot(library.entry, slotID, nullptr);
    ui::ViewHarness h(library.loop, ui::View(*sheet), ui::HarnessOptions(std::nullopt, 2, false));
    if (state.range(0) == 1) {
      auto picture = h.render();
      benchmark::DoNotOptimize(picture);
    }
  }
}
BENCHMARK(BM_WindowDetailsSheetOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
