// Opening the library: an existing version-19 library of 2,000 rows opened and read whole, and the
// migration ladder run from version 1 to 19 (on a new file, and on a version-1 file with rows).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "kit/library/LibraryDatabase.h"
#include "kit/library/LibraryDeletion.h"
#include "kit/library/SQLiteLibrary.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/foundation/TemporaryDirectory.h"

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

// Times LibraryDatabase::openOnDisk on three starting states of the same folder: a filled library,
// no file at all, and a version-1 file. Each benchmark owns a temporary home and prepares it
// outside the timed part, and each timed open is dropped at the end of its iteration, so letting
// go of the database is timed too. The filled library is written once and reopened, while the two
// ladder cases must restore their starting file before every open, since opening migrates it.
// Every open gets the same fixed time.
const auto kNow = std::chrono::system_clock::from_time_t(1804237623);

// prefix + n, built by appending (g++ 12 at -O3 misreads `"text" + std::to_string(n)` as an overlap).
std::string numbered(const char* prefix, int n) {
  std::string text = prefix;
  text += std::to_string(n);
  return text;
}

// 2,000 rows across the thirteen tables, written the way the repository writes them.
void fillLibrary(DatabaseQueue& queue) {
  // The counts add up to 2,000: 3 singletons, 1 palette, 12 items, 4 levels, 405 layouts, 100
  // workspaces, 600 slots, 300 shortcuts, 300 gestures, 50 cycles and 225 steps. Change one and
  // another must make up for it.
  queue.write([](DatabaseConnection& db) {
    upsertRecord(db, TriggerSettingsRecord(TriggerSettingsRecord::singletonID()));
    upsertRecord(db, BehaviorRecord(BehaviorRecord::singletonID()));
    upsertRecord(db, PaletteLayoutPrefRecord(PaletteLayoutPrefRecord::singletonID()));
    upsertRecord(db, PaletteRecord(PaletteRecord::defaultID(), {.name = "Default"}));
    for (int i = 0; i < 12; ++i)
      upsertRecord(db, PaletteItemRecord(UUID::random(), {.actionID = numbered("layout.place.preset.p", i), .positionIndex = i}));
    for (int i = 0; i < 4; ++i) upsertRecord(db, GestureLevelRecord(UUID::random(), {.levelIndex = i}));
    for (int i = 0; i < 405; ++i)
      upsertRecord(db, LayoutRecord(UUID::random(), {.actionID = "layout.place.custom." + UUID::random().uppercaseText(),
                                                     .name = numbered("Layout ", i),
                                                     .gridRectJSON = R"({"x":0,"y":0,"width":6,"height":12})",
                                                     .createdAt = 1.7e9,
                                                     .updatedAt = 1.7e9}));
    for (int w = 0; w < 100; ++w) {
      // Made once and kept, because the workspace's row, its action ID and its six slots must all
      // carry the same ID.
      UUID workspace = UUID::random();
      upsertRecord(db, WorkspaceRecord(workspace, {.actionID = "workspace.place." + workspace.uppercaseText(),
                                                   .name = numbered("Workspace ", w),
                                                   .behaviorJSON = R"({"triggers":[],"automaticName":false})"}));
      for (int s = 0; s < 6; ++s)
        upsertRecord(db, WorkspaceSlotRecord(UUID::random(), {.workspaceID = workspace,
                                                              .positionIndex = s,
                                                              .appJSON = R"({"bundleID":"com.example.app","fallbackName":"App"})",
                                                              .placementJSON = R"({"x":0,"y":0,"width":0.5,"height":1})"}));
    }
    for (int i = 0; i < 300; ++i)
      upsertRecord(db, ShortcutBindingRecord(UUID::random(), {.actionID = numbered("a", i), .keyCode = i, .modifierFlags = 0x100000}));
    // The remainder keeps levelIndex within 0 to 3, the four levels written above; i = 299 gives
    // 3.
    for (int i = 0; i < 300; ++i)
      upsertRecord(db, GestureBindingRecord(UUID::random(), {.gesture = numbered("g", i), .levelIndex = i % 4, .actionID = "a"}));
    for (int c = 0; c < 50; ++c) {
      // Steps refer to their cycle by this action ID, not by the random ID of the cycle's row.
      std::string action = "layout.cycle.user-" + UUID::random().lowercaseText();
      upsertRecord(db, CycleRecord(UUID::random(), {.actionID = action, .name = numbered("Cycle ", c), .sortOrder = c}));
      // Even cycles get 4 steps and odd ones 5, so 25 * 4 + 25 * 5 = 225.
      for (int s = 0; s < 4 + (c % 2); ++s)
        upsertRecord(db, CycleStepRecord(UUID::random(), {.cycleActionID = action, .positionIndex = s, .memberActionID = "layout.place.preset.fill"}));
    }
  });
}

void BM_OpenAndReadLibrary(benchmark::State& state) {
  platform::TemporaryDirectory home;
  {
    // The inner block lets go of this database before the timed loop opens the same file.
    auto result = LibraryDatabase::openOnDisk(home.path(), 3.0, kNow);
    fillLibrary(*result.database);
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    auto result = LibraryDatabase::openOnDisk(home.path(), 3.0, kNow);
    if (result.issue) state.SkipWithError("the library did not open");
    // Ten tables come through LibraryContentRows and the other three are fetched one by one;
    // adding up the sizes touches every result.
    rows = result.database->read([](DatabaseConnection& db) {
      LibraryContentRows content = LibraryContentRows::fetch(db);
      auto triggers = fetchAllRecords<TriggerSettingsRecord>(db);
      auto behavior = fetchAllRecords<BehaviorRecord>(db);
      auto pref = fetchAllRecords<PaletteLayoutPrefRecord>(db);
      return content.layouts.size() + content.workspaces.size() + content.workspaceSlots.size() +
             content.shortcutBindings.size() + content.palettes.size() + content.paletteItems.size() +
             content.gestureBindings.size() + content.gestureLevels.size() + content.cycles.size() +
             content.cycleSteps.size() + triggers.size() + behavior.size() + pref.size();
    });
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenAndReadLibrary)->Unit(benchmark::kMillisecond);

void BM_LadderOnANewFile(benchmark::State& state) {
  platform::TemporaryDirectory home;
  for (auto _ : state) {
    state.PauseTiming();
    // Takes the whole folder, so that nothing beside the database file outlives it. On the first
    // pass there is no folder, which remove_all accepts.
    fs::remove_all(home.path() / "Quillmere");
    state.ResumeTiming();
    auto result = LibraryDatabase::openOnDisk(home.path(), 3.0, kNow);
    benchmark::DoNotOptimize(result.database);
  }
}
BENCHMARK(BM_LadderOnANewFile)->Unit(benchmark::kMillisecond);

void BM_LadderFromVersion1(benchmark::State& state) {
  platform::TemporaryDirectory home;
  const fs::path folder = home.path() / "Quillmere";
  const fs::path templateFile = home.path() / "v1.sqlite";
  {
    DatabaseConfiguration plain;
    // With a write-ahead log, committed rows could still sit in a side file, and the loop below
    // copies only the main one.
    plain.writeAheadLog = false;
    auto queue = DatabaseQueue::open(templateFile, plain);
    // Stops the ladder at its first step, so the 401 rows below go into version-1 tables and every
    // later step has rows to carry over.
    LibraryDatabase::migrator().migrate(*queue, "v1");
    queue->write([](DatabaseConnection& db) {
      db.execute("INSERT INTO triggerSettingsRecord (id) VALUES (?)", {TriggerSettingsRecord::singletonID().lowercaseText()});
      for (int i = 0; i < 200; ++i) {
        db.execute("INSERT INTO layoutRecord (actionID, name) VALUES (?, ?)", {numbered("layout.place.custom.", i), "L"});
        db.execute("INSERT INTO shortcutBindingRecord (actionID, keyCode) VALUES (?, ?)", {numbered("a", i), i});
      }
    });
  }
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder);
    // copy_file neither creates the parent folder nor, by default, replaces an existing file,
    // hence the removal and this call before it.
    fs::create_directories(folder);
    fs::copy_file(templateFile, folder / "library.sqlite");
    state.ResumeTiming();
    auto result = LibraryDatabase::openOnDisk(home.path(), 3.0, kNow);
    if (result.issue) state.SkipWithError("the library did not open");
    benchmark::DoNotOptimize(result.database);
  }
}
BENCHMARK(BM_LadderFromVersion1)->Unit(benchmark::kMillisecond);

}  // namespace
