#include "kit/library/LibraryDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/services/AppEnvironment.h"
#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/library/LibraryFiles.h"
#include "kit/library/sqlite/DatabaseError.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/foundation/FileClaim.h"

namespace quillmere {
namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A file whose header opens but whose pages are damaged fails only when those pages are read, so every
// read of the library would fail silently: SQLite's quick check reads every page once, at open, and a
// finding counts as corruption.
void requireIntactFile(DatabaseQueue& queue) {
  queue.read([](DatabaseConnection& db) {
    Statement check = db.prepare("PRAGMA quick_check(1)");
    if (!check.step()) throw DatabaseError(SQLITE_CORRUPT, "database disk image is malformed: the quick check answered nothing");
    std::string finding = check.text(0);
    if (finding != "ok") throw DatabaseError(SQLITE_CORRUPT, "database disk image is malformed: " + finding);
  });
}

// Two copies of the program opening one new library at once would each meet the other's half-made file:
// one could take it for a damaged file and set it aside, or find it busy while switching it to the
// write-ahead log, and run on a library in memory. The open, with its migration and its recovery, holds a
// claim on the library's folder, so that copies open one after the other. Past the wait the open goes on
// unclaimed, as it would on a folder that cannot be claimed.
std::optional<platform::FileClaim> claimLibraryFolder(const std::optional<std::filesystem::path>& appSupportDirectory) {
  constexpr std::chrono::seconds kWait{10};
  try {
    std::filesystem::path folder = LibraryDatabase::libraryFileURL(appSupportDirectory).parent_path();
    createDirectories(folder);
    auto claim = platform::FileClaim::claimWaiting(folder, kWait);
    if (!claim) Logger::error("Library open: the library folder could not be claimed; opening without the claim");
    return claim;
  } catch (...) {
    // The open itself reports what is wrong with the folder.
    return std::nullopt;
  }
}

}  // namespace

std::filesystem::path LibraryDatabase::libraryFileURL(const std::optional<std::filesystem::path>& appSupportDirectory) {
  auto folder = AppSupportDirectory::url(appSupportDirectory);
  if (!folder) throw FileOperationError(folder.error());
  return *folder / kFileName;
}

std::shared_ptr<DatabaseQueue> LibraryDatabase::open(const std::optional<std::filesystem::path>& appSupportDirectory,
                                                     double busyTimeout) {
  std::filesystem::path file = libraryFileURL(appSupportDirectory);
  createDirectories(file.parent_path());
  DatabaseConfiguration configuration;
  configuration.busyTimeout = busyTimeout;
  // Until the file has proved usable, closing it must not delete its "-wal": a damaged library keeps its
  // log beside it when it is moved aside.
  configuration.keepLogFilesOnClose = true;
  // The journal mode is part of the file: it is switched only once the file has proved to be a library.
  configuration.writeAheadLog = false;
  std::shared_ptr<DatabaseQueue> queue = DatabaseQueue::open(file, configuration);
  checkAndMigrate(*queue);
  queue->writeWithoutTransaction([](DatabaseConnection& db) {
    db.switchToWriteAheadLog();
    db.setPersistentWriteAheadLog(false);
  });
  return queue;
}

void LibraryDatabase::checkAndMigrate(DatabaseQueue& queue) {
  requireIntactFile(queue);
  migrator().migrate(queue);
}

LibraryOpenResult LibraryDatabase::openOnDisk(const std::optional<std::filesystem::path>& appSupportDirectory,
                                              double busyTimeout, std::chrono::system_clock::time_point now) {
  const std::optional<platform::FileClaim> claim = claimLibraryFolder(appSupportDirectory);
  std::exception_ptr failure;
  try {
    return LibraryOpenResult{open(appSupportDirectory, busyTimeout), std::nullopt};
  } catch (...) {
    failure = std::current_exception();
  }
  Logger::error("Library open failed: " + describeError(failure));

  std::optional<std::filesystem::path> file;
  try {
    file = libraryFileURL(appSupportDirectory);
  } catch (...) {
  }

  // Only the first failure is judged; the second attempt never starts another recovery.
  if (file && isDamagedDatabaseError(failure)) {
    std::exception_ptr recoveryFailure;
    try {
      std::filesystem::path kept = preserveDamagedLibrary(*file, now);
      Logger::error("Damaged library moved to " + kept.string() + "; starting a new library");
      return LibraryOpenResult{open(appSupportDirectory, busyTimeout), LibraryOpenIssue::replacedDamagedFile(kept)};
    } catch (...) {
      recoveryFailure = std::current_exception();
    }
    Logger::error("Library recovery failed: " + describeError(recoveryFailure));
  }

  std::shared_ptr<DatabaseQueue> memory;
  try {
    memory = DatabaseQueue::openInMemory();
    migrator().migrate(*memory);
  } catch (...) {
    // The schema itself is broken: nothing the program does can work.
    std::fprintf(stderr, "fatal: the in-memory library could not be made: %s\n", describeError(std::current_exception()).c_str());
    std::abort();
  }
  return LibraryOpenResult{memory, LibraryOpenIssue::unavailable(file)};
}

std::filesystem::path LibraryDatabase::preserveDamagedLibrary(const std::filesystem::path& file,
                                                              std::chrono::system_clock::time_point now) {
  const std::filesystem::path folder = file.parent_path();
  const std::string base = file.stem().string();
  std::string extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  const std::string keptBase = base + "-damaged-" + fileTimestamp(now);
  const std::filesystem::path kept = folder / (extension.empty() ? keptBase : keptBase + "." + extension);

  std::vector<std::filesystem::path> entries = directoryEntries(folder);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  const std::string metadataName = "." + base + ".metadata.sqlite";
  const std::string metadataPrefix = "." + base + ".metadata-";
  for (const auto& entry : entries) {
    std::string name = entry.filename().string();
    std::string stem = endsWith(name, "-wal") || endsWith(name, "-shm") ? name.substr(0, name.size() - 4) : name;
    bool isMetadata = stem == metadataName || (startsWith(stem, metadataPrefix) && endsWith(stem, ".sqlite"));
    if (!isMetadata) continue;
    moveItemWithoutReplacing(entry, folder / ("." + keptBase + name.substr(base.size() + 1)));
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path companion = file.string() + suffix;
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(companion, error)))
      moveItemWithoutReplacing(companion, kept.string() + suffix);
  }
  moveItemWithoutReplacing(file, kept);
  return kept;
}

bool LibraryDatabase::isDamagedDatabaseError(const std::exception& error) {
  const auto* database = dynamic_cast<const DatabaseError*>(&error);
  return database && (database->primaryCode() == 11 || database->primaryCode() == 26);
}

bool LibraryDatabase::isDamagedDatabaseError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return isDamagedDatabaseError(e);
  } catch (...) {
    return false;
  }
}

std::string LibraryDatabase::fileTimestamp(std::chrono::system_clock::time_point date) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::floor<std::chrono::seconds>(date));
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[64];
  // Numeric fields only, so the user's locale cannot change the text.
  std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d_%H-%M-%S", &local);
  return std::string(buffer, length);
}

std::optional<std::filesystem::path> LibraryDatabase::backupsDirectory(const DatabaseQueue& database) {
  const std::string& path = database.path();
  if (path.empty() || path.front() != '/') return std::nullopt;
  return std::filesystem::path(path).parent_path() / kBackupsFolderName;
}

}  // namespace quillmere
