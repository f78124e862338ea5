// One save through the program's library graph, as the main loop pays for it: the domain operation's
// write, the snapshot's rebuild and publication, the catalogue, registry, palette and shortcut projection
// that follow it, the product analytics' report of the change, and the tasks and notifications the
// commit leaves on the main loop. Goal: a save in a library of 1,000 workspaces costs at most twice one in
// an empty library.
//
// The first argument is the number of workspaces the library holds besides the one saved, the second the
// number of custom layouts (each bound to a shortcut, as a settings user binds them).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sim_library_fixture.h"
#include "workspace_content_fixture.h"

#include "kit/analytics/ProductAnalytics.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SQLiteLibraryRepository.h"

using namespace quillmere;

namespace {

constexpr int kSlotsPerWorkspace = 8;

DisplayTopology twoDisplays() {
  return bench::displayTopology({{{0, 0, 1728, 1117}, "Built-in", "00000000-0000-4000-8000-000000000000"},
                                 {{1728, 0, 2560, 1440}, "Studio", "00000000-0000-4000-8000-000000000001"}});
}

WorkspaceContent benchContent(int seed) {
  WorkspaceContent c = bench::spreadWorkspace(twoDisplays(), kSlotsPerWorkspace, seed);
  for (std::size_t i = 0; i < c.slots.size(); ++i) {
    c.slots[i].windowSelector.titleSnapshot = "Document " + std::to_string(seed) + "-" + std::to_string(i);
    c.slots[i].recordedFrame = platform::Rect(40.0 * static_cast<double>(i), 25, 900, 700);
  }
  c.triggers = std::set<WorkspaceTrigger>{WorkspaceTrigger::login};
  return c;
}

// A started graph over a library of `workspaces` workspaces and `layouts` bound custom layouts, filled in
// a few writes (one rebuild each) rather than one save per row.
struct SaveLibrary : bench::SimLibrary {
  std::vector<ActionID> layoutIDs;

  SaveLibrary(int workspaces, int layouts) : SimLibrary("quillmere-bench-library-save") {
    desktop.addDisplay({1728, 1117});
    graph->bootstrap();
    loop.runUntilIdle();
    auto& repository = graph->library().repository();
    database->write([&](DatabaseConnection& db) {
      for (int i = 0; i < layouts; ++i) {
        layoutIDs.push_back(SQLiteLibraryRepository::saveCustomLayout(db, std::nullopt, "Layout " + std::to_string(i),
                                                                       GridRect(i % 6, i % 4, 6, 8)));
        SQLiteLibraryRepository::bindShortcut(db, layoutIDs.back(), static_cast<std::uint16_t>(i % 128),
                                              0x100000 | (static_cast<std::uint64_t>(i / 128) << 17));
      }
    });
    std::vector<SQLiteLibraryRepository::WorkspaceSave> saves;
    for (int w = 0; w < workspaces; ++w)
      saves.push_back({ActionID(std::string(ActionID::workspacePrefix) + UUID::random().uppercaseText()),
                       "Workspace " + std::to_string(w), benchContent(w)});
    if (!saves.empty()) repository.saveWorkspaces(saves);
    graph->library().rebuildAndPublish();
    loop.runUntilIdle();
  }
};

void addCounters(benchmark::State& state, SaveLibrary& library) {
  auto s = library.box.load();
  state.counters["workspaces"] = static_cast<double>(s->workspaces.size());
  state.counters["layouts"] = static_cast<double>(s->customLayouts.size());
}

// The analytics sink the program's change frames report to (the program installs it for its own
// library; a benchmark's library graph is bound explicitly).
struct ReportedChanges {
  LibraryServices::ScopedAnalytics scope{ProductAnalytics::shared()};
};

// The timed parts, each on its own so that callgrind can collect it alone: `valgrind --tool=callgrind
// --collect-atstart=no --toggle-collect='*timedSave*' bench_library_save --benchmark_filter=...`
[[gnu::noipa]] ActionID timedSaveNewWorkspace(SaveLibrary& library, const WorkspaceContent& content) {
  ActionID id = LibraryServices::createWorkspace("Captured", content);
  library.loop.runUntilIdle();
  return id;
}

[[gnu::noipa]] void timedSaveCustomLayout(SaveLibrary& library, const LibraryServices::CustomLayoutSave& save) {
  LibraryServices::saveCustomLayout(save);
  library.loop.runUntilIdle();
}

// Capturing a new workspace (the status menu's Save): the new workspace is removed again untimed. One
// save and removal go before the timed ones, so that each timed save (and a profile of one alone) is the
// steady one: the first of a library prepares its statements and the analytics' first count.
void BM_SaveNewWorkspace(benchmark::State& state) {
  SaveLibrary library(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ReportedChanges reported;
  const WorkspaceContent content = benchContent(7);
  LibraryServices::deleteAction(LibraryServices::createWorkspace("Captured", content));
  library.loop.runUntilIdle();
  for (auto _ : state) {
    ActionID id = timedSaveNewWorkspace(library, content);
    state.PauseTiming();
    LibraryServices::deleteAction(id);
    library.loop.runUntilIdle();
    state.ResumeTiming();
  }
  addCounters(state, library);
}
BENCHMARK(BM_SaveNewWorkspace)->Args({0, 0})->Args({20, 0})->Args({200, 0})->Args({1000, 0})->Args({200, 2000})
    ->Unit(benchmark::kMillisecond);

// Updating a saved workspace with what is on screen (Update Workspace): every slot's frame changes.
void BM_UpdateWorkspace(benchmark::State& state) {
  SaveLibrary library(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ReportedChanges reported;
  WorkspaceContent content = benchContent(3);
  const ActionID id = LibraryServices::createWorkspace("Updated", content);
  library.loop.runUntilIdle();
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (auto& slot : content.slots) slot.frameFraction.x = 0.001 * (round % 100);
    LibraryServices::updateWorkspace(id, std::nullopt, content);
    library.loop.runUntilIdle();
  }
  addCounters(state, library);
}
BENCHMARK(BM_UpdateWorkspace)->Args({0, 0})->Args({20, 0})->Args({200, 0})->Args({1000, 0})->Args({200, 2000})
    ->Unit(benchmark::kMillisecond);

// The custom layout editor's save of a changed rectangle for a layout that keeps its shortcut.
void BM_SaveCustomLayout(benchmark::State& state) {
  SaveLibrary library(static_cast<int>(state.range(0)), std::max<int>(1, static_cast<int>(state.range(1))));
  ReportedChanges reported;
  const std::string customID = library.layoutIDs.front().rawValue().substr(ActionID::customLayoutPrefix.size());
  int round = 0;
  for (auto _ : state) {
    ++round;
    LibraryServices::CustomLayoutSave save;
    save.name = "Layout 0";
    save.gridRect = GridRect(round % 2, 0, 6, 8);
    save.customLayoutID = customID;
    timedSaveCustomLayout(library, save);
  }
  addCounters(state, library);
}
BENCHMARK(BM_SaveCustomLayout)->Args({0, 1})->Args({20, 1})->Args({200, 1})->Args({1000, 1})->Args({200, 2000})
    ->Unit(benchmark::kMillisecond);

// The palette pane's reorder: the first two items change places.
void BM_ReorderPalette(benchmark::State& state) {
  SaveLibrary library(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ReportedChanges reported;
  auto items = library.box.load()->paletteConfig.orderedActionIDs;
  for (auto _ : state) {
    if (items.size() > 1) std::swap(items[0], items[1]);
    LibraryServices::updatePaletteActions(items);
    library.loop.runUntilIdle();
  }
  addCounters(state, library);
}
BENCHMARK(BM_ReorderPalette)->Args({0, 0})->Args({20, 0})->Args({200, 0})->Args({1000, 0})->Args({200, 2000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
