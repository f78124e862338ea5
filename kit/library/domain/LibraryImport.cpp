// Importing a backup file: decode, prune, validate, write the safety copy, then replace the library's
// contents in one write inside the change frame. The safety copy is encoded on a thread of its own while
// the file is decoded and checked, and written once the file passed.
#include <future>
#include <string>

#include "core/services/Logger.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/LibraryFiles.h"
#include "kit/library/backup/LibraryBackupImporter.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/icloud/LibrarySync.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/SwitcherShortcut.h"
#include "platform/foundation/AtomicFile.h"

namespace quillmere {

std::unordered_set<std::string> LibraryServices::knownActionIDs() {
  std::unordered_set<std::string> known;
  for (const auto& id : LibraryEnvironment::current().registry().registeredActionIDs()) known.insert(id.rawValue());
  for (const auto& c : BuiltinCycle::all()) known.insert(c.actionID().rawValue());
  known.insert(std::string(ActionID::gestureDisabledSentinel));
  for (auto s : SwitcherShortcut::allCases) known.insert(SwitcherShortcut(s).name());
  return known;
}

std::optional<std::filesystem::path> LibraryServices::importSafetyCopyURL() {
  auto folder = LibraryDatabase::backupsDirectory(LibraryEnvironment::current().library().repository().database());
  if (!folder) return std::nullopt;
  return *folder / "Library-before-import.quillmere-library.json";
}

LibraryImportOutcome LibraryServices::importLibrary(std::string_view bytes) {
  SQLiteLibrary& library = LibraryEnvironment::current().library();
  const auto copyURL = importSafetyCopyURL();
  // The library as it is now, encoded from its published snapshot (immutable, so another thread may read
  // it) while this one decodes and checks the file: the encoding no longer holds the import behind it.
  // A snapshot that was never read from the file (or whose last read failed) would make an empty copy
  // that passes for the library.
  struct Encoded {
    std::string bytes;
    std::string error;
  };
  std::future<Encoded> encoding;
  const bool readable = !copyURL || library.snapshotReflectsDatabase();
  if (copyURL && readable) {
    encoding = std::async(std::launch::async, [snapshot = library.snapshotStore().sharedSnapshot()] {
      Encoded out;
      try {
        out.bytes = LibraryBackup(*snapshot).encoded();
      } catch (const std::exception& error) {
        out.error = error.what();
      }
      return out;
    });
  }

  const auto known = knownActionIDs();
  const LibraryBackup decoded = LibraryBackupImporter::decode(bytes);
  auto pruned = LibraryBackupImporter::pruneReferences(decoded, known);
  if (!pruned.skippedReferences.empty()) {
    std::string list = "[";
    for (std::size_t i = 0; i < pruned.skippedReferences.size(); ++i)
      list += (i ? ", \"" : "\"") + pruned.skippedReferences[i] + "\"";
    Logger::info("Library import skipped references to unknown actions: " + list + "]");
  }
  LibraryBackupImporter::cleanNames(pruned.backup);
  LibraryBackupImporter::validate(pruned, &known);

  if (copyURL) {
    try {
      if (!readable) throw std::runtime_error("the library could not be read");
      Encoded copy = encoding.get();
      if (!copy.error.empty()) throw std::runtime_error(copy.error);
      createDirectories(copyURL->parent_path());
      auto written = platform::writeFileAtomically(*copyURL, copy.bytes);
      if (!written) throw std::runtime_error(written.error().description());
    } catch (const std::exception& error) {
      Logger::error(std::string("Library backup before import failed: ") + error.what());
      throw LibraryImportError(error.what());
    }
  }

  auto finish = beginCustomizationChange("import");
  LibraryImportOutcome outcome;
  try {
    const double now = repository_detail::wallClockNow();
    library.repository().database().write(
        [&](DatabaseConnection& db) { SQLiteLibraryRepository::replaceContents(db, pruned.backup, now); });
    outcome.backupURL = copyURL;
    outcome.skippedReferenceCount = static_cast<std::int64_t>(pruned.skippedReferences.size());
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return outcome;
}

platform::Task<LibraryImportOutcome> LibraryServices::importLibraryFile(std::string bytes) {
  co_return co_await LibraryEnvironment::current().importReplacingLibrary(std::move(bytes));
}

platform::Task<LibraryImportOutcome> LibraryEnvironment::importReplacingLibrary(std::string bytes) {
  LibrarySync* running = sync();
  if (!running) co_return LibraryServices::importLibrary(bytes);
  // The sync outlives this import even if its owner lets it go meanwhile.
  std::shared_ptr<LibrarySync> keep = running->shared_from_this();
  co_return co_await keep->importReplacingLibrary(std::move(bytes));
}

}  // namespace quillmere
