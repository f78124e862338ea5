// quillmere-sim and the library's store: the run's library graph (SimLibrary), seeded and published as at
// start-up, with its shortcuts projected into the simulated hot-key registrar.
//
//   library export FILE    writes the library's backup file; prints nothing on success
//   library import FILE    replaces the library with a backup file's; prints the outcome
//   library summary        one line per record table, "TABLE COUNT"
#include <memory>
#include <ostream>

#include "app/sim/ScriptHost.h"
#include "app/sim/SimLibrary.h"
#include "kit/library/backup/LibraryBackup.h"
#include "kit/library/backup/LibraryBackupImporter.h"
#include "kit/library/backup/LibraryExport.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/foundation/AtomicFile.h"

namespace quillmere::simhost {
namespace {

// The thirteen record tables, in the order the schema lists them.
constexpr const char* kTables[] = {"triggerSettingsRecord", "behaviorRecord", "paletteLayoutPrefRecord", "layoutRecord",
                                   "cycleRecord",           "cycleStepRecord", "workspaceRecord",         "workspaceSlotRecord",
                                   "shortcutBindingRecord", "gestureBindingRecord", "gestureLevelRecord", "paletteRecord",
                                   "paletteItemRecord"};

// The run's one library graph: the published library, and the environment the import runs in.
LibraryGraph& runLibrary(ScriptHost& host) {
  auto library = SimLibrary::of(host);
  if (!library) throw ScriptError("the library is not available");
  return library->graph();
}

std::string oneFileArgument(const Args& a) {
  if (a.size() != 1) throw ScriptError("expected one file name");
  return a[0].text;
}

std::string describe(const LibraryBackupError& e) {
  switch (e.kind()) {
    case LibraryBackupError::Kind::unsupportedVersion:
      return "unsupported version " + std::to_string(e.found()) + " (expected " + std::to_string(e.expected()) + ")";
    case LibraryBackupError::Kind::danglingReference: return "reference to an undefined action " + e.text();
    case LibraryBackupError::Kind::duplicate: return "duplicate identifier " + e.text();
    case LibraryBackupError::Kind::malformed: return "not a library backup";
    case LibraryBackupError::Kind::emptyIdentifier: return "empty identifier " + e.text();
    case LibraryBackupError::Kind::layoutOutsideGrid: return "layout " + e.text() + " lies outside the 12 x 12 grid";
    case LibraryBackupError::Kind::workspaceTooLarge: {
      const auto space = e.text().rfind(' ');
      return "workspace " + e.text().substr(0, space) + " has " + std::to_string(e.found()) + e.text().substr(space) + " (at most " +
             std::to_string(e.expected()) + ")";
    }
    case LibraryBackupError::Kind::textTooLong: return e.what();
  }
  return "not a library backup";
}

}  // namespace

void addLibraryStoreCommands(ScriptHost& host) {
  host.addCommand("library export", "library export FILE", [h = &host](const Args& a) {
    const std::string file = oneFileArgument(a);
    LibraryGraph& graph = runLibrary(*h);
    std::string bytes;
    try {
      bytes = LibraryExport::encoded(graph.library());
    } catch (const LibraryExportRefusal& e) {
      throw ScriptError(e.kind() == LibraryExportRefusal::Kind::libraryNotOpened
                            ? "library export: the library file could not be opened at start; nothing was written"
                            : "library export: the library could not be read; nothing was written");
    } catch (const LibraryBackupEncodingError& e) {
      throw ScriptError(std::string("library export: ") + e.what());
    }
    auto written = platform::writeFileAtomically(file, bytes);
    if (!written) throw ScriptError("library export: " + file + ": " + written.error().description());
  });

  host.addCommand("library import", "library import FILE", [h = &host](const Args& a) {
    const std::string file = oneFileArgument(a);
    runLibrary(*h);
    // A device or a FIFO in place of the file would never end or never answer: only a regular file is read,
    // and no more of it than the importer accepts.
    constexpr std::size_t cap = LibraryBackupImporter::maximumFileSize;
    auto bytes = platform::readRegularFile(file, cap);
    if (!bytes && platform::isNotARegularFile(bytes.error().code))
      throw ScriptError("library import: " + file + ": not a regular file; the library is unchanged");
    if (!bytes) throw ScriptError("library import: " + file + ": " + bytes.error().description());
    if (bytes->size() > cap)
      throw ScriptError("library import: " + file + ": larger than " + std::to_string(cap / (1024 * 1024)) +
                        " MiB; the library is unchanged");
    try {
      // Through the replacing import, which pauses the iCloud sync around it.
      platform::Promise<LibraryImportOutcome> done;
      platform::Future<LibraryImportOutcome> future = done.future();
      platform::spawn(h->loop(), LibraryServices::importLibraryFile(std::move(bytes.value())), done);
      h->loop().advanceUntil([&] { return future.ready(); }, platform::seconds(60));
      if (!future.ready()) throw std::runtime_error("the import did not finish");
      const auto outcome = future.get();
      h->out() << "library imported, " << outcome.skippedReferenceCount << " skipped "
               << (outcome.skippedReferenceCount == 1 ? "reference" : "references") << ", safety copy "
               << (outcome.backupURL ? outcome.backupURL->string() : std::string("none")) << '\n';
    } catch (const LibraryBackupError& e) {
      throw ScriptError("library import: " + file + ": " + describe(e));
    } catch (const LibraryImportError&) {
      throw ScriptError("library import: the safety copy could not be written; the library is unchanged");
    } catch (const std::exception& e) {
      throw ScriptError(std::string("library import: ") + e.what() + "; the library is unchanged");
    }
  });

  host.addCommand("library summary", "library summary", [h = &host](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    auto& database = runLibrary(*h).library().repository().database();
    database.read([&](DatabaseConnection& db) {
      for (const char* table : kTables)
        h->out() << table << ' ' << db.fetchInt64(std::string("SELECT count(*) FROM ") + quoteSQLIdentifier(table)) << '\n';
    });
  });
}

}  // namespace quillmere::simhost
