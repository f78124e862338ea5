/*
 * Fits the platform's SQLite sync engine to the library. An adapter lends the engine the library's
 * database queue, a table list tells it what to synchronise, and four callbacks let library code
 * refuse, clean or refile records. The constructor gathers these in one configuration and builds
 * the engine last, since the configuration is moved into it. Account changes travel the other way,
 * from the engine through the delegate to the owning sync's reset.
 */
#include "kit/library/icloud/LibrarySyncEngine.h"

#include "kit/library/SQLiteLibrary.h"
#include "kit/library/icloud/LibraryRecordCheck.h"
#include "kit/library/icloud/LibraryRecordPayloadCheck.h"
#include "kit/library/icloud/LibraryRecordRefile.h"
#include "kit/library/icloud/LibrarySync.h"
#include "kit/library/sqlite/DatabaseQueue.h"

namespace quillmere {

namespace {
// The library's database queue as the engine's database.
class LibraryEngineDatabase final : public platform::SyncEngineDatabase {
 public:
  explicit LibraryEngineDatabase(std::shared_ptr<DatabaseQueue> queue) : queue_(std::move(queue)) {}
  std::string path() const override { return queue_->path(); }
  // The engine gets the raw handle of the connection the queue lends for this call.
  // DatabaseConnection still owns that handle, so a body must neither close it nor keep it after
  // returning.
  void write(const std::function<void(sqlite3*)>& body) override {
    queue_->write([&](DatabaseConnection& c) { body(c.handle()); });
  }
  void read(const std::function<void(sqlite3*)>& body) override {
    queue_->read([&](DatabaseConnection& c) { body(c.handle()); });
  }
  void withoutTransaction(const std::function<void(sqlite3*)>& body) override {
    queue_->writeWithoutTransaction([&](DatabaseConnection& c) { body(c.handle()); });
  }

 private:
  // Shared ownership keeps the queue alive for as long as the engine holds this adapter.
  std::shared_ptr<DatabaseQueue> queue_;
};

// The key column is `id` for each table listed through this helper; a table keyed by another
// column would need its own SyncTable.
template <class Record>
platform::SyncTable table() {
  return platform::SyncTable{std::string(Record::tableName), "id"};
}
}  // namespace

void LibrarySyncAccountDelegate::accountChanged(platform::SyncAccountChange change) {
  // Only a sign-in leaves the library's sync state alone. Locking the weak pointer skips an owner
  // that is already gone and keeps a living one from being destroyed during the reset.
  if (change == platform::SyncAccountChange::signIn) return;
  if (auto sync = owner.lock()) sync->resetForAccountChange();
}

// A new table belongs behind the tables its rows refer to, as PaletteItemRecord stands behind
// PaletteRecord.
std::vector<platform::SyncTable> CloudLibrarySyncEngine::tables() {
  return {table<TriggerSettingsRecord>(), table<BehaviorRecord>(),     table<GestureLevelRecord>(), table<PaletteLayoutPrefRecord>(),
          table<GestureBindingRecord>(),  table<ShortcutBindingRecord>(), table<PaletteRecord>(),      table<PaletteItemRecord>(),
          table<LayoutRecord>(),          table<CycleRecord>(),         table<CycleStepRecord>(),    table<WorkspaceRecord>(),
          table<WorkspaceSlotRecord>()};
}

CloudLibrarySyncEngine::CloudLibrarySyncEngine(std::shared_ptr<DatabaseQueue> database, const std::string& containerIdentifier,
                                               std::shared_ptr<LibrarySyncAccountDelegate> delegate) {
  platform::SQLiteSyncEngine::Configuration configuration;
  configuration.database = std::make_shared<LibraryEngineDatabase>(std::move(database));
  configuration.tables = tables();
  configuration.containerIdentifier = containerIdentifier;
  configuration.zoneName = kZoneName;
  // The delegate knows its LibrarySync only weakly, so the engine's share in the delegate does not
  // keep that sync alive.
  configuration.delegate = std::move(delegate);
  configuration.logSubsystem = "com.brindlow.quillmere";
  configuration.logCategory = "Sync";
  // A record's own fields and payloads first: refused, it waits for its next version and is not asked for
  // again (a record of 60 MB would otherwise come down at every sync). Then what depends on the library.
  configuration.checkRecordContent = [](const platform::CloudRecord& record) -> std::optional<std::string> {
    // The null database marks the pass that cannot consult the library; checkRecord calls the same
    // function with a real handle. The first refusal wins, so payloads are examined only once the
    // fields have passed.
    if (auto refused = LibraryRecordCheck::refusal(record, nullptr)) return refused;
    return LibraryRecordPayloadCheck::refusal(record);
  };
  // Like the other callbacks, this one captures nothing and works from its arguments alone, so it
  // cannot be left holding a dangling reference.
  configuration.checkRecord = [](const platform::CloudRecord& record, sqlite3* db) { return LibraryRecordCheck::refusal(record, db); };
  configuration.cleanRecord = [](const platform::CloudRecord& record) { return LibraryRecordCheck::cleaned(record); };
  // Rows under the canonical ids of their keys, as this program writes its own, and children after them.
  configuration.refileRecord = [](const platform::CloudRecord& record, sqlite3* db) { return LibraryRecordRefile::refiled(record, db); };
  engine = std::make_unique<platform::SQLiteSyncEngine>(std::move(configuration));
}

}  // namespace quillmere
