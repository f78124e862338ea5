// Fuzzes the field checks of records fetched from iCloud: a few records of the library's tables, with
// fields of any name and kind, go through LibraryRecordCheck; each one it accepts is written into an
// in-memory library the way the sync engine applies a record (an upsert of the table's columns). Every
// row written must then read back through the library's own row decoding: an accepted record whose row
// the library drops as undecodable is a finding, as is a crash. The write is rolled back after each input.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/library/LibraryDatabase.h"
#include "kit/library/LibraryDeletion.h"
#include "kit/library/icloud/LibraryRecordCheck.h"
#include "kit/library/icloud/LibrarySyncEngine.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/vocabulary/UUID.h"

namespace {

using namespace quillmere;
using platform::CloudRecord;

struct RolledBack {};

std::vector<std::string> columnsOf(sqlite3* db, const std::string& table) {
  std::vector<std::string> names;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &s, nullptr);
  sqlite3_bind_text(s, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(s) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  return names;
}

void bindValue(sqlite3_stmt* s, int index, const platform::CloudValue* value) {
  if (!value) {
    sqlite3_bind_null(s, index);
  } else if (const auto* text = std::get_if<std::string>(value)) {
    sqlite3_bind_text(s, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  } else if (const auto* number = std::get_if<std::int64_t>(value)) {
    sqlite3_bind_int64(s, index, *number);
  } else if (const auto* real = std::get_if<double>(value)) {
    sqlite3_bind_double(s, index, *real);
  } else if (const auto* date = std::get_if<platform::CloudDate>(value)) {
    sqlite3_bind_int64(s, index, std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count());
  } else if (const auto* bytes = std::get_if<platform::CloudBytes>(value)) {
    sqlite3_bind_blob(s, index, bytes->data(), static_cast<int>(bytes->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(s, index);
  }
}

// As the engine applies a record: every column of the table, the record name as the key, an upsert.
bool apply(sqlite3* db, const CloudRecord& record) {
  const std::vector<std::string> columns = columnsOf(db, record.recordType());
  std::string names, places, updates;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    names += (i ? ", \"" : "\"") + columns[i] + "\"";
    places += i ? ", ?" : "?";
    if (columns[i] != "id") updates += (updates.empty() ? "\"" : ", \"") + columns[i] + "\" = excluded.\"" + columns[i] + "\"";
  }
  const std::string sql = "INSERT INTO \"" + record.recordType() + "\" (" + names + ") VALUES (" + places + ") ON CONFLICT(id) DO UPDATE SET " + updates;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) std::abort();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    if (columns[i] == "id") sqlite3_bind_text(s, index, record.recordID().recordName.c_str(), -1, SQLITE_TRANSIENT);
    else bindValue(s, index, record.field(columns[i]));
  }
  const int rc = sqlite3_step(s);
  sqlite3_finalize(s);
  // A constraint (a missing required column, a missing parent) refuses the row: the engine sets it aside.
  return rc == SQLITE_DONE;
}

std::int64_t countOf(sqlite3* db, std::string_view table) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + std::string(table) + "\"").c_str(), -1, &s, nullptr);
  std::int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  return n;
}

UUID idFrom(FuzzedDataProvider& input) {
  UUID::Bytes bytes{};
  for (auto& b : bytes) b = input.ConsumeIntegral<std::uint8_t>();
  return UUID(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::shared_ptr<DatabaseQueue> library = [] {
    auto queue = DatabaseQueue::openInMemory();
    LibraryDatabase::migrator().migrate(*queue);
    return queue;
  }();
  static const std::vector<platform::SyncTable> tables = CloudLibrarySyncEngine::tables();
  FuzzedDataProvider input(data, size);
  try {
    library->write([&](DatabaseConnection& connection) {
      sqlite3* db = connection.handle();
      std::vector<std::string> ids;
      const int count = input.ConsumeIntegralInRange(1, 8);
      for (int r = 0; r < count && input.remaining_bytes() > 0; ++r) {
        const std::string type = tables[input.ConsumeIntegralInRange<std::size_t>(0, tables.size() - 1)].name;
        const std::vector<std::string> columns = columnsOf(db, type);
        ids.push_back(idFrom(input).lowercaseText());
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
        if (LibraryRecordCheck::refusal(record, db)) continue;
        apply(db, record);
      }
      // Every row the checks let in reads back as a record.
      LibraryContentRows rows = LibraryContentRows::fetch(connection);
      auto same = [&](std::string_view table, std::size_t decoded) {
        if (countOf(db, table) != static_cast<std::int64_t>(decoded)) std::abort();
      };
      same(LayoutRecord::tableName, rows.layouts.size());
      same(WorkspaceRecord::tableName, rows.workspaces.size());
      same(WorkspaceSlotRecord::tableName, rows.workspaceSlots.size());
      same(ShortcutBindingRecord::tableName, rows.shortcutBindings.size());
      same(PaletteRecord::tableName, rows.palettes.size());
      same(PaletteItemRecord::tableName, rows.paletteItems.size());
      same(GestureBindingRecord::tableName, rows.gestureBindings.size());
      same(GestureLevelRecord::tableName, rows.gestureLevels.size());
      same(CycleRecord::tableName, rows.cycles.size());
      same(CycleStepRecord::tableName, rows.cycleSteps.size());
      throw RolledBack{};
    });
  } catch (const RolledBack&) {
  }
  return 0;
}
