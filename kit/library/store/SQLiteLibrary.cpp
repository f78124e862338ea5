#include "kit/library/store/SQLiteLibrary.h"

#include "core/backends/WindowControlBackend.h"
#include "core/services/Logger.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/library/store/SnapshotDecodeCache.h"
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
      decodeCache_(std::make_unique<SnapshotDecodeCache>()) {
  startObserving();
}

SQLiteLibrary::~SQLiteLibrary() {
  if (observerToken_) repository_.database().removeCommitObserver(*observerToken_);
  self_.reset();
}

std::int64_t SQLiteLibrary::committedChangeCount() const {
  std::lock_guard guard(committed_->lock);
  return committed_->count;
}

void SQLiteLibrary::startObserving() {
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
          SQLiteLibrary* library = *self;
          if (library->publishedChangeCount_ < count) library->rebuildAndPublish();
        });
      });
}

LibraryRuntimeSnapshot SQLiteLibrary::readSnapshot() {
  return repository_.database().read([this](DatabaseConnection& db) { return SQLiteLibraryRepository::snapshot(db, *decodeCache_); });
}

bool SQLiteLibrary::rebuildAndPublish() {
  const std::int64_t count = committedChangeCount();
  ++snapshotRebuildCount_;
  std::shared_ptr<const LibraryRuntimeSnapshot> snapshot;
  try {
    snapshot = std::make_shared<const LibraryRuntimeSnapshot>(readSnapshot());
  } catch (const std::exception& error) {
    Logger::error(std::string("SQLiteLibrary.rebuildAndPublish failed: ") + error.what());
    return false;
  }
  publishedChangeCount_ = count;
  if (!snapshotStore_->publish(snapshot)) return false;
  if (onPublish) onPublish(*snapshot);
  return true;
}

bool SQLiteLibrary::isLibraryEmpty(DatabaseConnection& db) {
  if (db.fetchValue("SELECT 1 FROM \"triggerSettingsRecord\" LIMIT 1")) return false;
  return !db.fetchValue("SELECT 1 FROM \"shortcutBindingRecord\" LIMIT 1");
}

}  // namespace quillmere
