/*
 * Keeps a decoded copy of the library in step with its database and publishes it. Each commit that
 * touched a table raises a counter and posts a task to the main loop. The task calls
 * rebuildAndPublish(), which reads through readCurrent() and hands the result to the snapshot
 * store. The cached model and the change journal behind that read also answer the repository's row
 * finders during saves, so both uses depend on modelVersions_ matching the file.
 */
#include "kit/library/store/SQLiteLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/backends/WindowControlBackend.h"
#include "core/services/AppEnvironment.h"
#include "core/services/Logger.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SnapshotDecodeCache.h"
#include "kit/library/store/SnapshotReading.h"
#include "kit/vocabulary/DefaultPaletteActions.h"
#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

SQLiteLibrary::SQLiteLibrary(std::shared_ptr<DatabaseQueue> database, std::optional<LibraryOpenIssue> openIssue,
                             SnapshotBox& hotPathBox, platform::MainLoop* mainLoop)
    : repository_(std::move(database), DefaultPaletteActions::defaultPaletteActionIDs(
                                           WindowControlBackend::current() != WindowControlBackend::accessibility)),
      snapshotStore_(std::make_unique<LibrarySnapshotStore>(LibraryRuntimeSnapshot::empty(), hotPathBox)),
      openIssue_(std::move(openIssue)),
      mainLoop_(mainLoop ? mainLoop
                         : (platform::Platform::installed() ? platform::Platform::current().mainLoop : nullptr)),
      decodeCache_(std::make_unique<SnapshotDecodeCache>()),
      journalToken_(repository_.database().openChangeJournal()) {
  // Both finders hold a bare `this`, so a copy of them must not be called once the library is
  // gone.
  SQLiteLibraryRepository::RowFinders finders;
  finders.slotRows = [this](DatabaseConnection& db, const UUID& workspaceRowID) {
    auto rows = rowsPossiblyAmong(db, snapshot_reading::kSlotTable,
                                  [&](const LibrarySnapshotModel& model) { return model.slotRowsPossiblyOf(workspaceRowID); });
    // An empty set is still an answer and is not counted; only a missing one is.
    if (!rows) ++slotScanCount_;
    return rows;
  };
  finders.workspaceRows = [this](DatabaseConnection& db, const ActionID& actionID) {
    auto rows = rowsPossiblyAmong(db, snapshot_reading::kWorkspaceTable, [&](const LibrarySnapshotModel& model) {
      return model.workspaceRowsPossiblyOf(actionID.rawValue());
    });
    if (!rows) ++workspaceScanCount_;
    return rows;
  };
  repository_.setRowFinders(std::move(finders));
  startObserving();
}

SQLiteLibrary::~SQLiteLibrary() {
  if (observerToken_) repository_.database().removeCommitObserver(*observerToken_);
  try {
    repository_.database().closeChangeJournal(journalToken_);
  } catch (...) {
    // Only a library destroyed inside an access of its own queue gets here; its journal dies with the queue.
  }
  // Tasks already posted find their weak pointer expired and do nothing.
  self_.reset();
}

bool SQLiteLibrary::checksRowReads() {
  // Worked out once per process, so a later change of the variable has no effect. Unset, "" and
  // "0" leave the checks off outside a test process; "1" turns them on.
  static const bool checks = [] {
    const char* flag = std::getenv("QUILLMERE_VERIFY_SNAPSHOTS");
    return TestProcess::isActive() || (flag && *flag && std::string_view(flag) != "0");
  }();
  return checks;
}

std::int64_t SQLiteLibrary::committedChangeCount() const {
  std::lock_guard guard(committed_->lock);
  return committed_->count;
}

void SQLiteLibrary::startObserving() {
  // Without this, a restart would leave two observers and count each commit twice.
  if (observerToken_) repository_.database().removeCommitObserver(*observerToken_);
  observerToken_ = repository_.database().addCommitObserver(
      [counter = committed_, weak = std::weak_ptr<SQLiteLibrary*>(self_), loop = mainLoop_](const DatabaseCommit& commit) {
        if (commit.tables.empty()) return;
        std::int64_t count;
        {
          std::lock_guard guard(counter->lock);
          count = ++counter->count;
        }
        if (!loop) return;
        loop->postFromAnyThread([weak, count] {
          auto self = weak.lock();
          if (!self) return;
          // The lock keeps only the pointer cell alive, not the library, so the library must be
          // destroyed on the thread that runs these tasks.
          SQLiteLibrary* library = *self;
          // Commits 4 and 5 post two tasks. If the first runs after both, its rebuild records 5,
          // and the second finds 5 < 5 false and skips.
          if (library->publishedChangeCount_ < count) library->rebuildAndPublish();
        });
      });
}

std::shared_ptr<const LibraryRuntimeSnapshot> SQLiteLibrary::readCurrent() {
  DatabaseQueue& database = repository_.database();
  return database.read([&](DatabaseConnection& db) {
    // Taken inside the read: nothing commits between the take and the rows read below.
    const DatabaseChanges changes = database.takeChanges(journalToken_);
    const FileVersions versions{db.fetchInt64("PRAGMA data_version"), db.fetchInt64("PRAGMA schema_version")};
    try {
      // Commits on this same connection leave data_version alone and reach the model through the
      // journal. A schema change made here shows only in schema_version, hence both are compared.
      // With equal versions and no changes, the model is reused and neither read counter moves.
      if (!model_ || !(versions == modelVersions_)) {
        auto model = std::make_unique<LibrarySnapshotModel>();
        model->load(db, *decodeCache_);
        model_ = std::move(model);
        ++wholeReadCount_;
      } else if (!changes.empty()) {
        model_->apply(db, changes, *decodeCache_);
        ++rowReadCount_;
        if (checksRowReads()) checkAgainstWholeRead(db);
      }
    } catch (...) {
      // A read that stopped halfway may have left old and new rows mixed, so the next call starts
      // from nothing.
      model_.reset();
      throw;
    }
    modelVersions_ = versions;
    // Fetched last, because the check above may have replaced the model.
    return model_->snapshot();
  });
}

namespace {
// A list of exactly 256 rows is still used; 257 gives no answer.
constexpr std::size_t kMostChangedRowsLookedUp = 256;
}  // namespace

std::optional<std::set<std::int64_t>> SQLiteLibrary::rowsPossiblyAmong(
    DatabaseConnection& db, std::string_view table,
    const std::function<std::set<std::int64_t>(const LibrarySnapshotModel&)>& readRows) const {
  if (!model_) return std::nullopt;
  // Another connection's commit, or a change of the schema, may have changed rows the journal never saw.
  const FileVersions versions{db.fetchInt64("PRAGMA data_version"), db.fetchInt64("PRAGMA schema_version")};
  if (!(versions == modelVersions_)) return std::nullopt;
  auto changed = repository_.database().changedRowsSince(journalToken_, table);
  // A write of many rows (a batch of saves) would hand each save a longer list: past a bound, the look
  // through the table costs no more.
  if (!changed || changed->size() > kMostChangedRowsLookedUp) return std::nullopt;
  // The model knows rows as of the last read, so rows written since are added whoever they belong
  // to. Model rows {3, 8} and changed rows {8, 12} give {3, 8, 12}; the caller must still test
  // each one.
  std::set<std::int64_t> rows = readRows(*model_);
  rows.insert(changed->begin(), changed->end());
  return rows;
}

namespace {
// The parts of a snapshot in which two differ, for the check's line.
std::string differingParts(const LibraryRuntimeSnapshot& a, const LibraryRuntimeSnapshot& b) {
  std::string parts;
  // Differences in behavior and cycles give "behavior, cycles". A snapshot field not listed below
  // can fail the comparison yet go unnamed here.
  auto note = [&](bool same, const char* name) {
    if (same) return;
    if (!parts.empty()) parts += ", ";
    parts += name;
  };
  note(a.triggerSettings == b.triggerSettings, "triggerSettings");
  note(a.behavior == b.behavior, "behavior");
  note(a.gestureLevels == b.gestureLevels, "gestureLevels");
  note(a.gestureMappings == b.gestureMappings, "gestureMappings");
  note(a.shortcutBindings == b.shortcutBindings, "shortcutBindings");
  note(a.paletteConfig == b.paletteConfig, "paletteConfig");
  note(a.customLayouts == b.customLayouts, "customLayouts");
  note(a.cycles == b.cycles, "cycles");
  note(a.workspaces == b.workspaces, "workspaces");
  return parts;
}
}  // namespace

void SQLiteLibrary::checkAgainstWholeRead(DatabaseConnection& db) {
  // An empty cache forces every text to be decoded again, so a stale entry in decodeCache_ cannot
  // hide a difference.
  SnapshotDecodeCache fresh;
  const LibraryRuntimeSnapshot whole = SQLiteLibraryRepository::snapshot(db, fresh, false);
  const auto& rows = *model_->snapshot();
  if (rows == whole) return;
  const std::string message = "SQLiteLibrary: the snapshot read row by row differs from a whole read in " + differingParts(rows, whole);
  Logger::error(message);
  if (TestProcess::isActive()) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
  }
  // `whole` is a bare snapshot; later row reads need a model to apply changes to, so one is
  // loaded.
  auto model = std::make_unique<LibrarySnapshotModel>();
  model->load(db, *decodeCache_);
  model_ = std::move(model);
}

// Leaves publishedChangeCount_ alone, so a rebuild already owed still runs and publishes.
LibraryRuntimeSnapshot SQLiteLibrary::readSnapshot() { return *readCurrent(); }

bool SQLiteLibrary::rebuildAndPublish() {
  // Counted before the read. A commit landing in between costs at most one spare rebuild; counting
  // afterwards could mark as published a commit the read had missed.
  const std::int64_t count = committedChangeCount();
  ++snapshotRebuildCount_;
  std::shared_ptr<const LibraryRuntimeSnapshot> snapshot;
  try {
    snapshot = readCurrent();
  } catch (const std::exception& error) {
    Logger::error(std::string("SQLiteLibrary.rebuildAndPublish failed: ") + error.what());
    // publishedChangeCount_ stays behind, so the next task still finds a rebuild owed.
    snapshotReflectsDatabase_ = false;
    return false;
  }
  snapshotReflectsDatabase_ = true;
  publishedChangeCount_ = count;
  // False here means the store took the snapshot as no change, which callers cannot tell from a
  // failed read by the result alone; snapshotReflectsDatabase_ separates the two.
  if (!snapshotStore_->publish(snapshot)) return false;
  if (onPublish) onPublish(*snapshot);
  return true;
}

bool SQLiteLibrary::isLibraryEmpty(DatabaseConnection& db) {
  // Rows in other tables do not count: a library holding only workspaces is still reported empty.
  if (db.fetchValue("SELECT 1 FROM \"triggerSettingsRecord\" LIMIT 1")) return false;
  return !db.fetchValue("SELECT 1 FROM \"shortcutBindingRecord\" LIMIT 1");
}

}  // namespace quillmere
