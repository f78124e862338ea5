// SQLiteLibrary: the live library. It owns the repository over the opened database and the snapshot
// store, watches the database for committed transactions and, after each, rebuilds the whole snapshot
// from the database on the main loop and publishes it. Writers that need the new state at once call
// rebuildAndPublish() themselves; change counters make the commit's own rebuild find nothing owed.
//
// Main thread, except the commit observer, which only counts (under its lock) and posts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "kit/library/LibraryDatabase.h"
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
  std::int64_t committedChangeCount() const;
  std::int64_t publishedChangeCount() const { return publishedChangeCount_; }

  // Called with the new snapshot after a publish that changed something.
  std::function<void(const LibraryRuntimeSnapshot&)> onPublish;

  // (Re)starts watching the database for commits.
  void startObserving();
  // The library as the database holds it now, read as a rebuild reads it (throws the read's error).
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
  // Pending rebuild tasks hold this weakly; it dies with the library.
  std::shared_ptr<SQLiteLibrary*> self_{std::make_shared<SQLiteLibrary*>(this)};
};

}  // namespace quillmere
