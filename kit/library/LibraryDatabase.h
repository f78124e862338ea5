// LibraryDatabase: opening the library file, and recovering when it cannot be used. openOnDisk never
// fails: it answers a migrated database queue and, when something was wrong with the file, an issue.
//   - A file that opens and migrates is used directly.
//   - A file SQLite reports as corrupt or not a database is moved aside (with its companions) under a
//     "-damaged-<stamp>" name, and a new empty library takes its place.
//   - Any other failure (a locked file, an unreadable folder, a newer program's database) leaves the
//     file untouched; the program then runs on an empty in-memory library that is not saved.
// The library lives at <application support>/Quillmere/library.sqlite, with "-wal" and "-shm" beside it.
#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quillmere {

class DatabaseMigrator;
class DatabaseQueue;

struct LibraryOpenIssue {
  enum class Kind {
    replacedDamagedFile,  // url: the kept copy of the damaged file; the database is a new, empty file
    unavailable,          // url: the library file (none when its folder is unknown); the database is in memory
  };

  static LibraryOpenIssue replacedDamagedFile(std::filesystem::path preservedCopy) {
    return {Kind::replacedDamagedFile, std::move(preservedCopy)};
  }
  static LibraryOpenIssue unavailable(std::optional<std::filesystem::path> file) { return {Kind::unavailable, std::move(file)}; }

  Kind kind{Kind::unavailable};
  std::optional<std::filesystem::path> url;

  // Whether the library is held in memory: what is saved now is kept only until the program quits, and a
  // copy of it is not the user's library.
  bool isInMemory() const { return kind == Kind::unavailable; }

  friend bool operator==(const LibraryOpenIssue&, const LibraryOpenIssue&) = default;
};

struct LibraryOpenResult {
  // Always open and migrated to the last step; every later library access goes through it.
  std::shared_ptr<DatabaseQueue> database;
  std::optional<LibraryOpenIssue> issue;  // none when the file opened normally
};

struct LibraryDatabase {
  LibraryDatabase() = delete;

  static constexpr const char* kFileName = "library.sqlite";
  static constexpr const char* kBackupsFolderName = "Backups";

  // Opens, recovers or falls back, as above; logs what went wrong. Runs on the calling thread and blocks
  // it (the busy time-out included). `appSupportDirectory` replaces the user's Application Support folder.
  static LibraryOpenResult openOnDisk(const std::optional<std::filesystem::path>& appSupportDirectory,
                                      double busyTimeout, std::chrono::system_clock::time_point now);
  // One attempt to open and migrate; throws the first failure unchanged.
  static std::shared_ptr<DatabaseQueue> open(const std::optional<std::filesystem::path>& appSupportDirectory,
                                             double busyTimeout);
  // What an attempt asks of a file SQLite has opened: every page readable (SQLite's quick check, whose
  // finding counts as SQLITE_CORRUPT), then migrated to the last step. Throws the first failure unchanged.
  static void checkAndMigrate(DatabaseQueue& queue);
  // <folder>/library.sqlite, the folder from AppSupportDirectory (which may create Application Support).
  static std::filesystem::path libraryFileURL(const std::optional<std::filesystem::path>& appSupportDirectory);
  // Moves the file, its "-wal"/"-shm" and the sync engine's metadata files aside; answers the kept copy.
  // Moves never replace: the first that fails throws, and the ones before it stay done.
  static std::filesystem::path preserveDamagedLibrary(const std::filesystem::path& file,
                                                      std::chrono::system_clock::time_point now);
  // A database error whose primary code is SQLITE_CORRUPT (11) or SQLITE_NOTADB (26).
  static bool isDamagedDatabaseError(const std::exception& error);
  static bool isDamagedDatabaseError(const std::exception_ptr& error);
  // "yyyy-MM-dd_HH-mm-ss" in the process's local time zone, whatever the locale.
  static std::string fileTimestamp(std::chrono::system_clock::time_point date);
  // "Backups" beside the database's file; none for a database that is not a file.
  static std::optional<std::filesystem::path> backupsDirectory(const DatabaseQueue& database);

  // The nineteen schema steps "v1" to "v19".
  static const DatabaseMigrator& migrator();
};

}  // namespace quillmere
