// Rebuilding and publishing the whole library after a commit, against a bare read of the same rows
// through the SQLite C API (every column of every row of the twelve tables, nothing decoded).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "library_store_fixture.h"
#include "kit/library/LibraryBindingRecords.h"
#include "kit/library/LibraryLayoutRecords.h"
#include "kit/library/LibrarySettingsRecords.h"
#include "kit/library/LibraryWorkspaceRecords.h"
#include "kit/library/store/SQLiteLibrary.h"

namespace quillmere::bench {
namespace {

StoreFixture& fixture() {
  static StoreFixture* f = new StoreFixture();
  return *f;
}

void BM_RebuildAndPublish(benchmark::State& state) {
  auto& f = fixture();
  SnapshotBox box;
  SQLiteLibrary library(f.database, std::nullopt, box, nullptr);
  for (auto _ : state) {
    // A fresh store each time, so that every publish really writes all nine fields.
    state.PauseTiming();
    library.snapshotStore().publish(LibraryRuntimeSnapshot::empty());
    state.ResumeTiming();
    benchmark::DoNotOptimize(library.rebuildAndPublish());
  }
  auto s = box.load();
  state.counters["layouts"] = static_cast<double>(s->customLayouts.size());
  state.counters["workspaces"] = static_cast<double>(s->workspaces.size());
  state.counters["bindings"] = static_cast<double>(s->shortcutBindings.size());
}
BENCHMARK(BM_RebuildAndPublish)->Unit(benchmark::kMillisecond);

// The two halves of a rebuild: the read (with the decode cache warm, as after any commit) and the
// publish of an already-read snapshot into a store that holds the defaults.
void BM_RebuildReadOnly(benchmark::State& state) {
  auto& f = fixture();
  SnapshotBox box;
  SQLiteLibrary library(f.database, std::nullopt, box, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(library.readSnapshot());
}
BENCHMARK(BM_RebuildReadOnly)->Unit(benchmark::kMillisecond);

void BM_PublishOnly(benchmark::State& state) {
  auto& f = fixture();
  SnapshotBox box;
  SQLiteLibrary library(f.database, std::nullopt, box, nullptr);
  auto snapshot = std::make_shared<const LibraryRuntimeSnapshot>(library.readSnapshot());
  for (auto _ : state) {
    state.PauseTiming();
    library.snapshotStore().publish(LibraryRuntimeSnapshot::empty());
    state.ResumeTiming();
    benchmark::DoNotOptimize(library.snapshotStore().publish(snapshot));
  }
}
BENCHMARK(BM_PublishOnly)->Unit(benchmark::kMillisecond);

void BM_SnapshotReadOnly(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state)
    benchmark::DoNotOptimize(f.database->read([](DatabaseConnection& db) { return SQLiteLibraryRepository::snapshot(db); }));
}
BENCHMARK(BM_SnapshotReadOnly)->Unit(benchmark::kMillisecond);

// Out of line, so that a profile tells the baseline's own cost apart.
template <typename R>
[[gnu::noinline]] std::size_t bareRead(sqlite3* db) {
  const std::string sql = selectAllSQL<R>();
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  std::size_t bytes = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: bytes += static_cast<std::size_t>(sqlite3_column_int64(stmt, i) & 1); break;
        case SQLITE_FLOAT: bytes += sqlite3_column_double(stmt, i) > 0; break;
        case SQLITE_TEXT: bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                               static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))).size(); break;
        default: break;
      }
    }
  }
  sqlite3_finalize(stmt);
  return bytes;
}

void BM_BareReadOfTheSameRows(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto bytes = f.database->read([](DatabaseConnection& c) {
      sqlite3* db = c.handle();
      return bareRead<TriggerSettingsRecord>(db) + bareRead<BehaviorRecord>(db) + bareRead<GestureLevelRecord>(db) +
             bareRead<GestureBindingRecord>(db) + bareRead<ShortcutBindingRecord>(db) + bareRead<PaletteItemRecord>(db) +
             bareRead<PaletteLayoutPrefRecord>(db) + bareRead<LayoutRecord>(db) + bareRead<CycleRecord>(db) +
             bareRead<CycleStepRecord>(db) + bareRead<WorkspaceRecord>(db) + bareRead<WorkspaceSlotRecord>(db);
    });
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_BareReadOfTheSameRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere::bench
