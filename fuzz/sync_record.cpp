// Fuzzes what a fetch from iCloud writes: a few records of the library's tables, with fields of any name
// and kind and record names of any text, go through the sync engine's own apply (its record checks, one
// savepoint each, the set-aside list, the orphan sweep) and the normalizer a sync runs after it, into an
// in-memory library, which is then read back through the library's snapshot. Every row of every table is
// compared with what the snapshot holds: a row the engine wrote that the snapshot (or the action catalogue
// built from it) leaves out is a finding, as is a line the snapshot logs as an error, or a crash.
//
// Each input starts from the same library: migrated once with its engine's metadata beside it, both
// copied back over the connection before every input (building an engine and migrating a library for
// each input ran about fifteen inputs a second), and frees what it made.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/services/Logger.h"
#include "kit/library/LibraryBindingRecords.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/LibraryLayoutRecords.h"
#include "kit/library/LibraryNormalizer.h"
#include "kit/library/LibrarySettingsRecords.h"
#include "kit/library/LibraryWorkspaceRecords.h"
#include "kit/library/icloud/CloudBackupAvailability.h"
#include "kit/library/icloud/LibraryRecordCheck.h"
#include "kit/library/icloud/LibrarySyncEngine.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SQLiteLibraryRepository.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "kit/vocabulary/UUID.h"
#include "platform/Platform.h"
#include "platform/cloud/SQLiteSyncEngine.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace {

using namespace quillmere;
using platform::CloudRecord;

// Stops the run, naming what the snapshot left out: libFuzzer keeps the input that led here.
[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "sync_record: %s\n", what.c_str());
  std::abort();
}

std::vector<std::string> columnsOf(sqlite3* db, const std::string& table) {
  std::vector<std::string> names;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &s, nullptr);
  sqlite3_bind_text(s, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(s) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  return names;
}

// The rows `sql` answers, each column as text (NULL as an empty text).
std::vector<std::vector<std::string>> rowsOf(sqlite3* db, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) finding("the query failed: " + sql);
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
      row.emplace_back(text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string());
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(s);
  return rows;
}

std::int64_t countOf(sqlite3* db, const std::string& sql) {
  const auto rows = rowsOf(db, sql);
  return rows.empty() || rows[0].empty() ? -1 : std::strtoll(rows[0][0].c_str(), nullptr, 10);
}

// The simulated platform the engine needs (a cloud service it never calls here), made once.
struct Setting {
  platform::TemporaryDirectory root{"quillmere-fuzz-sync-record"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{root.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
};

// One migrated library with its engine, made once; restore() copies the library and the engine's metadata
// as they were made back over the connection (SQLite's backup, which the connection takes as another's
// change of the schema: the engine's capture triggers stay), so every input meets the same new library.
class PristineLibrary {
 public:
  PristineLibrary() {
    queue_ = DatabaseQueue::openInMemory();
    LibraryDatabase::migrator().migrate(*queue_);
    engine_ = std::make_unique<CloudLibrarySyncEngine>(queue_, kICloudContainerIdentifier, nullptr);
    queue_->writeWithoutTransaction([&](DatabaseConnection& connection) {
      for (const char* schema : {"main", platform::SQLiteSyncEngine::kMetadataSchema}) {
        sqlite3* copy = nullptr;
        if (sqlite3_open(":memory:", &copy) != SQLITE_OK) finding("no database for a copy");
        copies_.push_back({schema, std::unique_ptr<sqlite3, Close>(copy)});
        copyInto(copy, "main", connection.handle(), schema);
      }
    });
  }

  void restore() {
    queue_->writeWithoutTransaction([&](DatabaseConnection& connection) {
      for (const auto& copy : copies_) copyInto(connection.handle(), copy.schema.c_str(), copy.database.get(), "main");
    });
  }

  DatabaseQueue& queue() { return *queue_; }
  platform::SQLiteSyncEngine& engine() { return *engine_->engine; }

 private:
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
  };
  struct Copy {
    std::string schema;
    std::unique_ptr<sqlite3, Close> database;
  };
  static void copyInto(sqlite3* to, const char* toSchema, sqlite3* from, const char* fromSchema) {
    sqlite3_backup* backup = sqlite3_backup_init(to, toSchema, from, fromSchema);
    if (!backup) finding(std::string("the schema ") + toSchema + " could not be copied: " + sqlite3_errmsg(to));
    const int stepped = sqlite3_backup_step(backup, -1);
    if (sqlite3_backup_finish(backup) != SQLITE_OK || stepped != SQLITE_DONE)
      finding(std::string("the schema ") + toSchema + " could not be copied: " + sqlite3_errmsg(to));
  }

  std::shared_ptr<DatabaseQueue> queue_;
  std::unique_ptr<CloudLibrarySyncEngine> engine_;
  std::vector<Copy> copies_;
};

UUID idFrom(FuzzedDataProvider& input) {
  UUID::Bytes bytes{};
  for (auto& b : bytes) b = input.ConsumeIntegral<std::uint8_t>();
  return UUID(bytes);
}

std::string table(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Each keyed table's rows meet their entry in the snapshot, one row for one entry.
template <typename Held>
void requireKeyedRowsHeld(sqlite3* db, std::string_view name, const std::string& key, Held held) {
  const auto rows = rowsOf(db, "SELECT " + key + " FROM " + table(name));
  std::set<std::string> keys;
  for (const auto& row : rows) {
    if (!keys.insert(row[0]).second) finding(std::string(name) + " holds two rows for " + row[0] + ", of which the snapshot keeps one");
    if (!held(row[0])) finding(std::string(name) + " row " + row[0] + " is not in the snapshot");
  }
}

// Every row of every table is held by the snapshot, or waits for the row that gives it its place (a cycle's
// step for its cycle, a gesture binding for a level not yet made).
void requireEveryRowHeld(sqlite3* db, const LibraryRuntimeSnapshot& s) {
  // One row each: the snapshot reads the first.
  for (std::string_view single : {TriggerSettingsRecord::tableName, BehaviorRecord::tableName, PaletteLayoutPrefRecord::tableName})
    if (countOf(db, "SELECT count(*) FROM " + table(single)) > 1) finding(std::string(single) + " holds more than one row");

  const auto levelCount = static_cast<std::int64_t>(GestureLevels::maximumCount);
  if (countOf(db, "SELECT count(*) FROM " + table(GestureLevelRecord::tableName) + " WHERE levelIndex < 0 OR levelIndex >= " +
                      std::to_string(levelCount)) != 0)
    finding("a gesture level beyond the levels there can be");
  const auto bindings = rowsOf(db, "SELECT gesture, levelIndex, count(*) FROM " + table(GestureBindingRecord::tableName) + " GROUP BY 1, 2");
  for (const auto& row : bindings) {
    const std::int64_t level = std::strtoll(row[1].c_str(), nullptr, 10);
    if (level < 0 || level >= levelCount) finding("a gesture binding of a level there cannot be: " + row[1]);
    if (row[2] != "1") finding("two gesture bindings of " + row[0] + " at level " + row[1]);
    if (level >= static_cast<std::int64_t>(s.gestureLevels.levels.size())) continue;  // waits for its level
    auto it = s.gestureMappings.find(row[0]);
    if (it == s.gestureMappings.end() || !it->second.count(level)) finding("the gesture binding of " + row[0] + " is not in the snapshot");
  }

  requireKeyedRowsHeld(db, ShortcutBindingRecord::tableName, "actionID",
                       [&](const std::string& id) { return s.shortcutBindings.count(ActionID(id)) > 0; });
  if (countOf(db, "SELECT count(*) FROM " + table(PaletteItemRecord::tableName)) !=
      static_cast<std::int64_t>(s.paletteConfig.orderedActionIDs.size()))
    finding("a palette item is not in the snapshot");

  requireKeyedRowsHeld(db, LayoutRecord::tableName, "actionID",
                       [&](const std::string& id) { return s.customLayouts.count(ActionID(id)) > 0; });
  // The catalogue makes an action of each layout; one it must skip is as good as missing.
  for (const auto& [id, layout] : s.customLayouts) {
    const std::string& key = id.rawValue();
    const std::size_t prefix = ActionID::customLayoutPrefix.size();
    if (key.size() <= prefix || platform::UnicodeText::trimmingWhitespaceAndNewlines(std::string_view(key).substr(prefix)).empty())
      finding("the layout " + key + " has no custom id");
    if (!layout.gridRect.isWithinGrid()) finding("the layout " + key + " is not whole cells of the grid");
  }

  requireKeyedRowsHeld(db, CycleRecord::tableName, "actionID", [&](const std::string& id) { return s.cycles.count(ActionID(id)) > 0; });
  std::int64_t members = 0;
  for (const auto& [id, cycle] : s.cycles) members += static_cast<std::int64_t>(cycle.memberIDs.size());
  if (countOf(db, "SELECT count(*) FROM " + table(CycleStepRecord::tableName) + " WHERE cycleActionID IN (SELECT actionID FROM " +
                      table(CycleRecord::tableName) + ")") != members)
    finding("a step of a cycle is not in the snapshot");

  if (countOf(db, "SELECT count(*) FROM " + table(WorkspaceRecord::tableName)) != static_cast<std::int64_t>(s.workspaces.size()))
    finding("a workspace is not in the snapshot");
  std::int64_t topologies = 0, slots = 0;
  for (const auto& workspace : s.workspaces) {
    topologies += workspace.content.displayTopology ? 1 : 0;
    slots += static_cast<std::int64_t>(workspace.content.slots.size());
  }
  if (countOf(db, "SELECT count(*) FROM " + table(WorkspaceRecord::tableName) + " WHERE displayTopologyJSON IS NOT NULL") != topologies)
    finding("a workspace's display topology is not in the snapshot");
  if (countOf(db, "SELECT count(*) FROM " + table(WorkspaceSlotRecord::tableName)) != slots) finding("a slot is not in the snapshot");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setting setting;
  static const std::vector<platform::SyncTable> tables = CloudLibrarySyncEngine::tables();
  static PristineLibrary library;
  library.restore();
  FuzzedDataProvider input(data, size);
  std::vector<CloudRecord> records;
  std::vector<std::string> ids;
  library.queue().read([&](DatabaseConnection& connection) {
    sqlite3* db = connection.handle();
    const int count = input.ConsumeIntegralInRange(1, 8);
    for (int r = 0; r < count && input.remaining_bytes() > 0; ++r) {
      const std::string type = tables[input.ConsumeIntegralInRange<std::size_t>(0, tables.size() - 1)].name;
      const std::vector<std::string> columns = columnsOf(db, type);
      // Mostly ids, as the library writes them; sometimes any text, which the engine must take or refuse.
      ids.push_back(input.ConsumeBool() ? idFrom(input).lowercaseText() : input.ConsumeRandomLengthString(300));
      CloudRecord record(type, platform::CloudRecordID{ids.back(), CloudLibrarySyncEngine::kZoneName});
      const int fields = input.ConsumeIntegralInRange(0, 12);
      for (int f = 0; f < fields && input.remaining_bytes() > 0; ++f) {
        const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, columns.size() + 1);
        const std::string name = pick < columns.size() ? columns[pick] : pick == columns.size() ? "userModificationTime" : "extra";
        switch (input.ConsumeIntegralInRange(0, 6)) {
          case 0: record.set(name, input.ConsumeRandomLengthString(256)); break;
          case 1: record.set(name, input.ConsumeIntegral<std::int64_t>()); break;
          case 2: record.set(name, input.ConsumeIntegralInRange<std::int64_t>(-2, 2)); break;
          case 3: record.set(name, input.ConsumeFloatingPoint<double>()); break;
          case 4: record.set(name, platform::CloudDate(std::chrono::milliseconds(input.ConsumeIntegralInRange<std::int64_t>(-9000000000000, 9000000000000)))); break;
          case 5: record.set(name, input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 16))); break;
          default: record.set(name, ids[input.ConsumeIntegralInRange<std::size_t>(0, ids.size() - 1)]); break;
        }
      }
      records.push_back(std::move(record));
    }
  });
  library.engine().applyFetchedRecords(records);

  Logger::Options options;
  options.debuggerAttached = true;  // keeps the history read below
  options.echoToStandardOutput = false;
  Logger logger(std::move(options));
  Logger::ScopedShared logging(logger);
  // As a sync does after its fetch: duplicate gesture levels merged into their canonical rows.
  LibraryNormalizer::run(library.queue(), "Fuzz");
  library.queue().read([&](DatabaseConnection& connection) {
    const LibraryRuntimeSnapshot snapshot = SQLiteLibraryRepository::snapshot(connection);
    for (const auto& entry : logger.history())
      if (entry.level == LogLevel::error) finding("logged: " + entry.message);  // a row dropped, or a behaviour ignored
    requireEveryRowHeld(connection.handle(), snapshot);
  });
  // The engine's lines (what it set aside) go to the platform's log, which would keep them: an input that
  // leaves more allocated than it freed makes libFuzzer look for leaks after it, several times slower.
  setting.sim.systemLog().clear();
  return 0;
}
