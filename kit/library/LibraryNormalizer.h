// LibraryNormalizer: the library's repairs, run after every open and every sync pass. A run merges the
// gesture-level rows that share a level index into the one row per level under its canonical id
// (copying the database aside first when the merge drops an `aux` value), folds the retired trigger
// switches into the presentations, and logs the canonical-id report. Each step has its own database
// access; a failing step is logged, leaves the library as it was, and the next step still runs.
//
// Pre-merge copies go to "Backups/Before Duplicate Merge" beside the library file: "library-first.sqlite"
// (kept forever) and the two newest "library-<stamp>.sqlite".
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quillmere {

class DatabaseConnection;
class DatabaseQueue;

struct LibraryNormalizer {
  LibraryNormalizer() = delete;

  static constexpr const char* kBackupFolderName = "Before Duplicate Merge";
  static constexpr const char* kFirstBackupName = "library-first.sqlite";

  struct Outcome {
    std::int64_t mergedRowCount{0};  // loser rows removed
    std::optional<std::filesystem::path> backup{};
    friend bool operator==(const Outcome&, const Outcome&) = default;
  };

  // The whole run on `database`; `context` ("Library open", "Library sync") begins its log lines.
  // Answers whether the merge removed a row or the fold changed the trigger settings. Never throws;
  // blocks the caller for its three accesses.
  static bool run(DatabaseQueue& database, const std::string& context);
  static bool run(DatabaseQueue& database, const std::string& context, std::chrono::system_clock::time_point now);

  // The merge, on a connection inside a deferred write transaction that has not written yet (the copy
  // is taken before the first change, and SQLite's online backup refuses a source that has written).
  // Throws the first failure; the caller's transaction then undoes the whole merge.
  static Outcome mergeGestureLevels(DatabaseConnection& db, const std::optional<std::filesystem::path>& backupDirectory,
                                    std::chrono::system_clock::time_point now);
  // Copies the main database of `db` into `folder` (created when missing) and rotates the copies.
  static std::filesystem::path backUp(DatabaseConnection& db, const std::filesystem::path& folder,
                                      std::chrono::system_clock::time_point now);
  // Carries the four retired trigger switches into the three presentation columns and puts them back
  // at rest; answers whether any row changed. Runs inside its caller's write.
  static bool foldRetiredSwitches(DatabaseConnection& db);
  // Deletes all but the two newest timestamped copies (never "library-first.sqlite").
  static void rotateBackups(const std::filesystem::path& folder);
};

}  // namespace quillmere
