// Fuzzes what a fetch from iCloud writes: a few records of the library's tables, with fields of any name
// and kind and record names of any text, go through the sync engine's own apply (its record checks, one
// savepoint each, the set-aside list, the orphan sweep) into an in-memory library, which is then read back
// through the library's snapshot. A row the engine wrote that the snapshot drops (logged as undecodable,
// or missing from the workspaces, their slots or the palette's items) is a finding, as is a crash. Each
// input starts from a new library.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/services/Logger.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/LibraryDeletion.h"
#include "kit/library/icloud/CloudBackupAvailability.h"
#include "kit/library/icloud/LibraryRecordCheck.h"
#include "kit/library/icloud/LibrarySyncEngine.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SQLiteLibraryRepository.h"
#include "kit/vocabulary/UUID.h"
#include "platform/Platform.h"
#include "platform/cloud/SQLiteSyncEngine.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace {

using namespace quillmere;
using platform::CloudRecord;

std::vector<std::string> columnsOf(sqlite3* db, const std::string& table) {
  std::vector<std::string> names;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &s, nullptr);
  sqlite3_bind_text(s, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(s) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  return names;
}

// The simulated platform the engine needs (a cloud service it never calls here), made once.
struct Setting {
  platform::TemporaryDirectory root{"quillmere-fuzz-sync-record"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{root.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
};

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
  static Setting setting;
  static const std::vector<platform::SyncTable> tables = CloudLibrarySyncEngine::tables();
  auto library = DatabaseQueue::openInMemory();
  LibraryDatabase::migrator().migrate(*library);
  CloudLibrarySyncEngine engine(library, kICloudContainerIdentifier, nullptr);
  FuzzedDataProvider input(data, size);
  std::vector<CloudRecord> records;
  std::vector<std::string> ids;
  library->read([&](DatabaseConnection& connection) {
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
  engine.engine->applyFetchedRecords(records);

  Logger::Options options;
  options.debuggerAttached = true;  // keeps the history read below
  options.echoToStandardOutput = false;
  Logger logger(std::move(options));
  Logger::ScopedShared logging(logger);
  library->read([&](DatabaseConnection& connection) {
    sqlite3* db = connection.handle();
    const LibraryRuntimeSnapshot snapshot = SQLiteLibraryRepository::snapshot(connection);
    for (const auto& entry : logger.history())
      if (entry.level == LogLevel::error) std::abort();  // a row dropped, or a behaviour ignored, as undecodable
    std::size_t slots = 0;
    for (const auto& workspace : snapshot.workspaces) slots += workspace.content.slots.size();
    if (countOf(db, WorkspaceRecord::tableName) != static_cast<std::int64_t>(snapshot.workspaces.size())) std::abort();
    if (countOf(db, WorkspaceSlotRecord::tableName) != static_cast<std::int64_t>(slots)) std::abort();
    if (countOf(db, PaletteItemRecord::tableName) != static_cast<std::int64_t>(snapshot.paletteConfig.orderedActionIDs.size())) std::abort();
    // Every other table's rows come through the snapshot's row decoding, which logs what it drops.
    (void)LibraryContentRows::fetch(connection);
  });
  return 0;
}
