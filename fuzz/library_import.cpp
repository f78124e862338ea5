// Fuzzes the library importer: any bytes are either refused with the importer's error, or decode, prune
// and validate into a backup that the replace writes into a library; that library then reads back and
// exports to a file that imports again to the same bytes. A crash, another exception or a changed
// re-export is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/library/LibraryDatabase.h"
#include "kit/library/backup/LibraryBackupImporter.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SQLiteLibraryRepository.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmere;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const LibraryBackupImporter::KnownActionIDs known{"layout.place.preset.fill", "layout.place.preset.leftHalf",
                                                           "layout.cycle.maximize", "__gesture_disabled__",
                                                           "switcher.allWindows", "switcher.appWindows"};
  LibraryBackupImporter::PrunedBackup pruned;
  try {
    pruned = LibraryBackupImporter::pruneReferences(LibraryBackupImporter::decode(bytes), known);
    LibraryBackupImporter::validate(pruned, &known);
  } catch (const LibraryBackupError&) {
    return 0;
  }
  auto database = DatabaseQueue::openInMemory();
  LibraryDatabase::migrator().migrate(*database);
  std::string exported;
  try {
    database->write([&](DatabaseConnection& db) { SQLiteLibraryRepository::replaceContents(db, pruned.backup, 1000); });
    auto snapshot = database->read([](DatabaseConnection& db) { return SQLiteLibraryRepository::snapshot(db); });
    exported = LibraryBackup(snapshot).encoded();
  } catch (const LibraryBackupEncodingError&) {
    return 0;
  }
  const LibraryBackup again = LibraryBackupImporter::decode(exported);
  if (again.encoded() != exported) std::abort();
  return 0;
}
