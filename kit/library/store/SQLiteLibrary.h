// SQLiteLibrary: the live library. It owns the repository over the opened database and the snapshot
// store, watches the database for committed transactions and, after each, rebuilds the snapshot on the
// main loop and publishes it. Writers that need the new state at once call rebuildAndPublish()
// themselves; change counters make the commit's own rebuild find nothing owed.
//
// A rebuild reads again only what the commits since the last one changed: the queue's change journal
// lists their rows, and the snapshot model (LibrarySnapshotModel) re-reads those and shares the rest with
// the last snapshot. The first rebuild, one after a failed read, and one after another connection (a
// second process) or a change of the schema wrote the file read the whole library. In a test process,
// or with QUILLMERE_VERIFY_SNAPSHOTS set, every rebuild that read only some rows is checked against a
// whole read of the same database; a difference is logged, the whole read is kept, and a test process
// stops at once.
//
// Main thread, except the commit observer, which only counts (under its lock) and posts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "kit/library/LibraryDatabase.h"
#include "kit/library/store/LibrarySnapshotModel.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/library/store/SQLiteLibraryRepository.h"

namespace quillmere::platform {
class MainLoop;
}

namespace quillmere {

class SQLiteLibrary {
 public:
  // `mainLoop` runs the rebuild a commit asks for; none: the installed platform's, and without one the
  // commits are only counted (explicit rebuilds still publish).
  SQLiteLibrary(std::shared_ptr<DatabaseQueue> database, std::optional<LibraryOpenIssue> openIssue, SnapshotBox& hotPathBox,
                platform::MainLoop* mainLoop = nullptr);
  ~SQLiteLibrary();
  SQLiteLibrary(const SQLiteLibrary&) = delete;
  SQLiteLibrary& operator=(const SQLiteLibrary&) = delete;

  SQLiteLibraryRepository& repository() { return repository_; }
  const SQLiteLibraryRepository& repository() const { return repository_; }
  LibrarySnapshotStore& snapshotStore() { return *snapshotStore_; }
  const std::optional<LibraryOpenIssue>& openIssue() const { return openIssue_; }
  std::int64_t snapshotRebuildCount() const { return snapshotRebuildCount_; }
  // The rebuilds that read the whole library, and those that read only the rows commits changed.
  std::int64_t wholeReadCount() const { return wholeReadCount_; }
  std::int64_t rowReadCount() const { return rowReadCount_; }
  // The workspace saves that looked through every slot row of the library for the workspace's old ones,
  // the rows read being out of date (another connection wrote, or no rebuild has read them yet).
  std::int64_t slotScanCount() const { return slotScanCount_.load(); }
  // The saves of a workspace not stored under its own key that looked through every workspace row for
  // one of its action id, for the same reasons.
  std::int64_t workspaceScanCount() const { return workspaceScanCount_.load(); }
  // Whether rebuilds that read some rows are checked against a whole read (see above).
  static bool checksRowReads();
  std::int64_t committedChangeCount() const;
  std::int64_t publishedChangeCount() const { return publishedChangeCount_; }

  // Called with the new snapshot after a publish that changed something.
  std::function<void(const LibraryRuntimeSnapshot&)> onPublish;

  // (Re)starts watching the database for commits.
  void startObserving();
  // The library as the database holds it now, read as a rebuild reads it (throws the read's error);
  // published or not, the next rebuild starts from it.
  LibraryRuntimeSnapshot readSnapshot();
  // Re-reads the library and publishes it; true when the published snapshot changed. A failed read is
  // logged and leaves the store as it was.
  bool rebuildAndPublish();
  // Whether the published snapshot is what the database held at the last rebuild: false until a rebuild
  // has read the database and after one whose read failed. A copy of the library (an export, the import's
  // safety copy) is made only when this holds, so a failing file never yields an empty "backup".
  bool snapshotReflectsDatabase() const { return snapshotReflectsDatabase_; }

  // Inside a read: no trigger settings row and no shortcut binding yet. Throws the database error.
  static bool isLibraryEmpty(DatabaseConnection& db);

 private:
  struct CommitCounter {
    mutable std::mutex lock;
    std::int64_t count{0};
  };

  SQLiteLibraryRepository repository_;
  std::unique_ptr<LibrarySnapshotStore> snapshotStore_;
  std::optional<LibraryOpenIssue> openIssue_;
  platform::MainLoop* mainLoop_;
  std::int64_t snapshotRebuildCount_{0};
  std::shared_ptr<CommitCounter> committed_{std::make_shared<CommitCounter>()};
  std::int64_t publishedChangeCount_{0};
  bool snapshotReflectsDatabase_{false};
  std::optional<std::uint64_t> observerToken_;
  // What the last rebuild decoded; a rebuild decodes only the JSON texts that changed since.
  std::unique_ptr<SnapshotDecodeCache> decodeCache_;
  // The rows read so far, and what the file was when they were read: none until the first read and
  // after a failed one.
  struct FileVersions {
    std::int64_t data{0};    // PRAGMA data_version: changes when another connection commits
    std::int64_t schema{0};  // PRAGMA schema_version
    friend bool operator==(const FileVersions&, const FileVersions&) = default;
  };
  std::shared_ptr<const LibraryRuntimeSnapshot> readCurrent();
  // What the repository's row finders answer: inside a write, the rows of `table` that `readRows` names
  // in the model, with every row of it changed since, while the model is what the file held when it was
  // read; none otherwise.
  std::optional<std::set<std::int64_t>> rowsPossiblyAmong(
      DatabaseConnection& db, std::string_view table,
      const std::function<std::set<std::int64_t>(const LibrarySnapshotModel&)>& readRows) const;
  void checkAgainstWholeRead(DatabaseConnection& db);
  std::unique_ptr<LibrarySnapshotModel> model_;
  FileVersions modelVersions_;
  std::uint64_t journalToken_{0};
  std::int64_t wholeReadCount_{0};
  std::int64_t rowReadCount_{0};
  std::atomic<std::int64_t> slotScanCount_{0};
  std::atomic<std::int64_t> workspaceScanCount_{0};
  // Pending rebuild tasks hold this weakly; it dies with the library.
  std::shared_ptr<SQLiteLibrary*> self_{std::make_shared<SQLiteLibrary*>(this)};
};

}  // namespace quillmere
