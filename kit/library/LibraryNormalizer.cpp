/*
 * Brings the stored rows of a library into the one form the program expects. run goes through
 * three stages in order: it merges gesture level rows so that each level has one row under its
 * canonical id, folds the retired timing and outline switches into the presentation columns, and
 * has the invariants checked on the result. Each stage catches and logs its own failure, so the
 * next still runs. The merge plans everything from a single read, then copies the library if a
 * value would be lost, and only then deletes and writes. Both changing stages find nothing left to
 * do on a second pass.
 */
#include "kit/library/LibraryNormalizer.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/library/LibraryBindingRecords.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/LibraryFiles.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/LibrarySyncMetadata.h"
#include "kit/library/sqlite/DatabaseQueue.h"

namespace quillmere {
namespace {

// One gestureLevelRecord row as the merge sees it.
struct LevelRow {
  std::string storedID;  // exactly as stored
  std::int64_t levelIndex{0};
  std::optional<std::string> aux;
  std::optional<std::int64_t> modifiedAt;  // the user's last change as the sync engine recorded it
};

// The plan for one level index.
struct Merge {
  std::int64_t levelIndex{0};
  LevelRow winner;                   // the row whose aux survives
  std::optional<LevelRow> canonical;  // the row already under the canonical id
  std::vector<LevelRow> losers;       // every row not under the canonical id, in read order
  bool losesValue{false};            // the rows hold more than one distinct aux (absent counts)
};

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string lowercased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The id follows from the level number alone, through a name such as "gestureLevel:3".
// mergeGestureLevels builds the same name when it inserts a row; if the two differed, each run
// would find that row misplaced again.
std::string canonicalText(std::int64_t levelIndex) {
  return LibraryInvariants::canonicalID("gestureLevel:" + std::to_string(levelIndex)).lowercaseText();
}

std::string auxText(const std::optional<std::string>& aux) { return aux ? *aux : "nil"; }

std::vector<LevelRow> levelRows(DatabaseConnection& db) {
  // The sync metadata is a separate database that may not be attached to this connection. Naming
  // its table while it is absent would make the query fail, so this is asked first.
  bool attached = db.fetchBool("SELECT EXISTS (SELECT 1 FROM pragma_database_list WHERE name = ?)",
                               {std::string(LibrarySyncMetadata::kSchema)});
  std::string sql;
  if (attached) {
    std::string m = std::string(LibrarySyncMetadata::kSchema) + "." + LibrarySyncMetadata::kRecordTable;
    // The LEFT JOIN keeps level rows the sync engine has no record of; their time comes back NULL.
    // An inner join would hide them from the merge.
    sql = std::string("SELECT g.id, g.levelIndex, g.aux, m.") + LibrarySyncMetadata::kUserModificationTimeColumn +
          " FROM main.gestureLevelRecord AS g LEFT JOIN " + m + " AS m ON m." +
          LibrarySyncMetadata::kRecordPrimaryKeyColumn + " = g.id AND m." + LibrarySyncMetadata::kRecordTypeColumn +
          " = 'gestureLevelRecord'";
  } else {
    // The constant NULL keeps the result at four columns, so the loop below reads both queries
    // alike and leaves modifiedAt empty.
    sql = "SELECT id, levelIndex, aux, NULL FROM main.gestureLevelRecord";
  }
  Statement select = db.prepare(sql);
  std::vector<LevelRow> rows;
  while (select.step()) {
    LevelRow row;
    row.storedID = select.text(0);
    row.levelIndex = select.int64(1);
    row.aux = select.optionalText(2);
    if (!select.isNull(3)) row.modifiedAt = select.int64(3);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Expects all rows of one level. Returns nothing when every row is already under the canonical id.
// A single row under another id still gets a plan, which moves it to the canonical id without
// losing a value.
std::optional<Merge> plan(std::int64_t levelIndex, const std::vector<LevelRow>& rows) {
  std::string canonical = canonicalText(levelIndex);
  Merge merge;
  merge.levelIndex = levelIndex;
  // The comparison is exact, so the canonical id stored in upper case counts as a loser and is
  // written again in lower case.
  for (const auto& row : rows)
    if (row.storedID != canonical) merge.losers.push_back(row);
  if (merge.losers.empty()) return std::nullopt;

  // The most recently changed row wins; a row the sync engine never recorded loses to one it did; a tie
  // goes to the lowest id.
  const LevelRow* candidate = &rows.front();
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const LevelRow& row = rows[i];
    // Stays false when only the candidate has a time. For "b" at 100, "A" at 100 and "c" without a
    // time: "b" starts, "A" replaces it because the times tie and "a" sorts before "b", and "c"
    // changes nothing. The canonical row gets no preference.
    bool replaces = false;
    if (row.modifiedAt && !candidate->modifiedAt) {
      replaces = true;
    } else if (row.modifiedAt && candidate->modifiedAt && *row.modifiedAt != *candidate->modifiedAt) {
      replaces = *row.modifiedAt > *candidate->modifiedAt;
    } else if (row.modifiedAt.has_value() == candidate->modifiedAt.has_value()) {
      replaces = lowercased(row.storedID) < lowercased(candidate->storedID);
    }
    if (replaces) candidate = &row;
  }
  merge.winner = *candidate;
  for (const auto& row : rows) {
    if (row.storedID == canonical) {
      merge.canonical = row;
      break;
    }
  }
  // An absent aux and an empty one are two different values here. Rows that all hold the same aux
  // give a set of one, so merging them loses nothing and needs no copy.
  std::set<std::optional<std::string>> values;
  for (const auto& row : rows) values.insert(row.aux);
  merge.losesValue = values.size() >= 2;
  return merge;
}

}  // namespace

// Has to run inside a write transaction in which nothing has been written yet: the copy is read
// through a second connection, which would not see earlier changes, and a failure halfway must
// undo the deletes.
LibraryNormalizer::Outcome LibraryNormalizer::mergeGestureLevels(DatabaseConnection& db,
                                                                 const std::optional<std::filesystem::path>& backupDirectory,
                                                                 std::chrono::system_clock::time_point now) {
  std::map<std::int64_t, std::vector<LevelRow>> groups;  // ascending level index, rows in read order
  for (auto& row : levelRows(db)) groups[row.levelIndex].push_back(std::move(row));

  std::vector<Merge> plans;
  for (const auto& [levelIndex, rows] : groups)
    if (auto merge = plan(levelIndex, rows)) plans.push_back(std::move(*merge));
  if (plans.empty()) return Outcome{};

  bool anyLosesValue = false;
  for (const auto& merge : plans) {
    if (!merge.losesValue) continue;
    anyLosesValue = true;
    Logger::warning([&] {
      std::string dropped;
      for (const auto& loser : merge.losers) {
        if (loser.aux == merge.winner.aux) continue;
        dropped += (dropped.empty() ? "" : ", ") + ("\"" + loser.storedID + "\" aux=" + auxText(loser.aux));
      }
      return "Gesture level " + std::to_string(merge.levelIndex) + ": keeping aux=" + auxText(merge.winner.aux) +
             " from " + merge.winner.storedID + "; dropping [" + dropped + "]";
    });
  }

  Outcome outcome;
  // Must stay ahead of the deletes. If the copy fails, the exception leaves before any row is
  // touched, so no value is dropped without one when a folder was given.
  if (backupDirectory && anyLosesValue) outcome.backup = backUp(db, *backupDirectory, now);

  // Every loser goes before any canonical row is written: a row filed under another level can hold the
  // canonical id of this one, and it is a loser of its own level.
  for (const auto& merge : plans)
    for (const auto& loser : merge.losers)
      db.cachedStatement("DELETE FROM gestureLevelRecord WHERE id = ?", {loser.storedID}).execute();

  for (const auto& merge : plans) {
    UUID canonicalID = LibraryInvariants::canonicalID("gestureLevel:" + std::to_string(merge.levelIndex));
    // A row under the canonical id was never among the losers, so it is still there and at most
    // its aux changes. Say it holds "b" and a later-changed duplicate holds "a": the duplicate is
    // deleted, this row becomes "a", and the count rises by 1.
    if (merge.canonical) {
      if (merge.winner.aux != merge.canonical->aux)
        db.execute("UPDATE gestureLevelRecord SET aux = ? WHERE id = ?",
                   {DatabaseValue(merge.winner.aux), merge.canonical->storedID});
    } else {
      GestureLevelRecord record(canonicalID, {.levelIndex = merge.levelIndex, .aux = merge.winner.aux, .schemaVersion = 1});
      insertRecord(db, record);
    }
    // Counts the rows deleted, so a single row moved to its canonical id counts as 1 and run
    // reports a change.
    outcome.mergedRowCount += static_cast<std::int64_t>(merge.losers.size());
  }
  return outcome;
}

// The copy is built under a hidden working name and moved to its final name only when complete, so
// a half-written copy never appears as a backup.
std::filesystem::path LibraryNormalizer::backUp(DatabaseConnection& db, const std::filesystem::path& folder,
                                                std::chrono::system_clock::time_point now) {
  createDirectories(folder);
  std::error_code ignored;
  // The first copy gets a fixed name, which rotateBackups spares; later ones carry the time. An
  // error from the existence test reads as "not there".
  std::string name = std::filesystem::exists(folder / kFirstBackupName, ignored)
                         ? "library-" + LibraryDatabase::fileTimestamp(now) + ".sqlite"
                         : std::string(kFirstBackupName);
  std::filesystem::path destination = folder / name;
  std::filesystem::path work = folder / ("." + name + ".partial");
  auto removeWork = [&] {
    // SQLite may leave a journal, write-ahead log or shared-memory file beside the database; the
    // empty suffix is the copy itself.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) removeFileIfPresent(work.string() + suffix);
  };
  removeFileIfPresent(work);
  try {
    {
      // The inner block closes both connections before the file is moved or, after a failure,
      // removed.
      DatabaseConnection copy = DatabaseConnection::open(work);
      // The online copy refuses a source inside a write transaction. The merge's write holds the file's
      // write lock and has written nothing yet, so a second connection reads exactly what it sees.
      const std::string file = db.filename();
      // SQLite gives no file name for an in-memory or temporary database. A second connection
      // could not open that, so its own connection serves as the source.
      if (file.empty()) {
        db.backup(copy);
      } else {
        DatabaseConnection::OpenOptions options;
        options.readOnly = true;
        DatabaseConnection source = DatabaseConnection::open(file, options);
        source.backup(copy);
      }
      // The copy is a plain file of its own, whatever the source's journal mode.
      copy.execute("PRAGMA journal_mode = DELETE");
    }
    moveItemWithoutReplacing(work, destination);
  } catch (...) {
    removeWork();
    throw;
  }
  // The new copy is already in place, so trouble with old ones is only logged and does not stop
  // the merge.
  try {
    rotateBackups(folder);
  } catch (const std::exception& e) {
    Logger::error(std::string("Duplicate merge backup rotation failed: ") + e.what());
  }
  return destination;
}

void LibraryNormalizer::rotateBackups(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : directoryEntries(folder)) {
    std::string name = entry.filename().string();
    if (name.rfind("library-", 0) == 0 && entry.extension() == ".sqlite" && name != kFirstBackupName)
      copies.push_back(entry);
  }
  // Oldest first, provided the timestamp text sorts in order of time.
  std::sort(copies.begin(), copies.end(),
            [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  if (copies.size() <= 2) return;
  // Leaves the last two. With five copies, indexes 0, 1 and 2 are removed. The first failure
  // throws, and the remaining copies stay.
  for (std::size_t i = 0; i + 2 < copies.size(); ++i) {
    std::error_code error;
    std::filesystem::remove(copies[i], error);
    if (error) throw FileOperationError(platform::FileError{copies[i], error, "remove"});
  }
}

// The presentations are set while the switches still hold their old values; the last UPDATE then
// resets the switches, so it must stay last. A row with 'release' and outline 0 ends as 'instant',
// 'immediate' and outline 1. With 'immediate' timing the gesture presentation is kept, whatever
// the outline switch says.
bool LibraryNormalizer::foldRetiredSwitches(DatabaseConnection& db) {
  std::int64_t before = db.totalChanges();
  db.execute(
      "UPDATE triggerSettingsRecord SET gesturePresentation = 'previewFirst'\n"
      "WHERE gestureTiming = 'release' AND gestureShowsOutline = 1",
      {});
  db.execute(
      "UPDATE triggerSettingsRecord SET gesturePresentation = 'instant'\n"
      "WHERE gestureTiming = 'release' AND gestureShowsOutline = 0",
      {});
  db.execute("UPDATE triggerSettingsRecord SET keyboardPresentation = 'previewFirst' WHERE keyboardShowsOutline = 1", {});
  db.execute("UPDATE triggerSettingsRecord SET palettePresentation = 'previewFirst' WHERE paletteShowsOutline = 1", {});
  // SQLite counts every row an UPDATE matches, even if its values stay the same. Without this
  // WHERE the function would report a change on each run.
  db.execute(
      "UPDATE triggerSettingsRecord\n"
      "SET gestureTiming = 'immediate', gestureShowsOutline = 1, keyboardShowsOutline = 0, paletteShowsOutline = 0\n"
      "WHERE gestureTiming <> 'immediate' OR gestureShowsOutline <> 1\n"
      "    OR keyboardShowsOutline <> 0 OR paletteShowsOutline <> 0",
      {});
  return db.totalChanges() > before;
}

bool LibraryNormalizer::run(DatabaseQueue& database, const std::string& context) {
  return run(database, context, std::chrono::system_clock::now());
}

// Returns true if the merge or the fold changed something; a failed stage adds nothing to that.
bool LibraryNormalizer::run(DatabaseQueue& database, const std::string& context,
                            std::chrono::system_clock::time_point now) {
  bool changed = false;
  std::optional<std::filesystem::path> backupDirectory;
  // Without a backups directory the merge still runs, but makes no copy.
  if (auto backups = LibraryDatabase::backupsDirectory(database)) backupDirectory = *backups / kBackupFolderName;

  try {
    Outcome outcome = database.write(
        [&](DatabaseConnection& db) { return mergeGestureLevels(db, backupDirectory, now); });
    if (outcome.mergedRowCount >= 1) {
      changed = true;
      Logger::info([&] {
        std::string line = context + ": merged " + std::to_string(outcome.mergedRowCount) +
                           " gesture level rows into canonical rows";
        if (outcome.backup) line += "; copy before merging at " + outcome.backup->string();
        return line;
      });
    }
  } catch (...) {
    std::string error = describeError(std::current_exception());
    Logger::error(context + ": gesture level merge skipped, library unchanged: " + error);
  }

  try {
    // A write of its own, so a failed fold does not undo the merge before it.
    if (database.write([](DatabaseConnection& db) { return foldRetiredSwitches(db); })) {
      changed = true;
      Logger::info(context + ": folded the retired gesture timing and outline switches into the presentations");
    }
  } catch (...) {
    std::string error = describeError(std::current_exception());
    Logger::error(context + ": outline switch fold skipped, library unchanged: " + error);
  }

  try {
    // Comes last so that it judges the library as the two stages left it. Its outcome does not
    // affect the return value.
    LibraryInvariants::report(database, context);
  } catch (...) {
    std::string error = describeError(std::current_exception());
    Logger::error(context + ": library invariant check failed: " + error);
  }
  return changed;
}

}  // namespace quillmere
