// SQLiteSyncEngine: keeps chosen tables of an SQLite database in step with one record zone of a cloud
// container's private database. Each row is one record (type: the table's name, record name: the row's
// primary key, fields: its non-NULL columns). The engine's metadata lives in a database file beside the
// synchronised one ("." + base + ".metadata.sqlite"), attached to the same connection as "syncMetadata":
// per row, its table, key, the time of the user's last change, the server's change tag and whether a
// change waits to be sent. Temporary triggers on the connection record every local change, also while
// the engine is stopped; rows the engine applies from the server are not recorded. Fetched changes are
// applied in one write of the database; on a conflict the server's record wins.
//
// SQLite commits two files one after the other, so a change and its mark written together could part
// (a crash, or a full disk failing the commit after the change landed). The triggers therefore note each
// change only in a journal table inside the synchronised database ("syncPendingChange"), committed with
// the change itself; the engine marks every journalled change pending (at its start and before each
// send), and empties the journal of the lines whose marks are on disk.
//
// A fetched record that cannot be applied (refused by the record check, a constraint, or a parent that
// is not there) is set aside in "setAsideRecord" with its reason, the rest applies and the tokens move;
// later fetches ask the server for the set-aside records again, except those refused for their own fields
// (or that the service could not read), which wait for their next version.
//
// A fetched record the configuration files otherwise (under the name this database's own rule gives its
// row, or naming a parent by the name that parent was filed under) is written so and sent back; a record
// filed under a new name is deleted from the server, and the name it came as is kept in "refiledRecord",
// so that a child naming it later is filed under its parent's new name too. Where a row already holds the
// new name, the more recent change of the two wins.
//
// Main loop; every operation is a Task that throws CloudError or the database's errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud/CloudKit.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/log/SystemLog.h"
#include "platform/runloop/Task.h"

struct sqlite3;

namespace quillmere::platform {

// The database the engine synchronises: accesses on its one connection, in its own serial order.
class SyncEngineDatabase {
 public:
  virtual ~SyncEngineDatabase() = default;
  // The database file's path; ":memory:" for a database in memory.
  virtual std::string path() const = 0;
  // One write transaction (committed when `body` returns, rolled back when it throws).
  virtual void write(const std::function<void(sqlite3*)>& body) = 0;
  // One read-only transaction.
  virtual void read(const std::function<void(sqlite3*)>& body) = 0;
  // Exclusive access outside any transaction (attaching and detaching).
  virtual void withoutTransaction(const std::function<void(sqlite3*)>& body) = 0;
};

struct SyncTable {
  std::string name;
  std::string primaryKey;
};

enum class SyncAccountChange { signIn, signOut, switchAccounts };

class SyncEngineDelegate {
 public:
  virtual ~SyncEngineDelegate() = default;
  virtual void accountChanged(SyncAccountChange change) = 0;
};

class SQLiteSyncEngine {
 public:
  // The attached metadata database's schema name and its record table.
  static constexpr const char* kMetadataSchema = "syncMetadata";
  static constexpr const char* kRecordTable = "recordMetadata";
  // The record field that carries the time of the user's last change of the row (milliseconds since 1970).
  static constexpr const char* kModificationField = "userModificationTime";
  // The journal of local changes inside the synchronised database, and the set-aside fetched records.
  static constexpr const char* kJournalTable = "syncPendingChange";
  static constexpr const char* kSetAsideTable = "setAsideRecord";
  // The fetched records filed under another name: (type, the name they came as, the name of their row).
  static constexpr const char* kRefiledTable = "refiledRecord";
  // At most this many set-aside records are asked for again per fetch.
  static constexpr std::size_t kRetriesPerFetch = 50;

  struct Configuration {
    std::shared_ptr<SyncEngineDatabase> database;
    std::vector<SyncTable> tables;  // in the order they are registered (parents before children)
    std::string containerIdentifier;
    std::string zoneName;
    std::shared_ptr<SyncEngineDelegate> delegate;
    std::string logSubsystem;
    std::string logCategory;
    // Answers why a fetched record may not be written (none: it may), inside the fetch's write of the
    // database; the engine sets such records aside.
    std::function<std::optional<std::string>(const CloudRecord&, sqlite3*)> checkRecord;
    // Answers the record as it is to be checked and written (none: as it came), before checkRecord.
    std::function<std::optional<CloudRecord>(const CloudRecord&)> cleanRecord;
    // Answers why a record, by its own fields alone, may not be written (checked before checkRecord). Such a
    // record is set aside until the server has another version of it: it is not asked for again.
    std::function<std::optional<std::string>(const CloudRecord&)> checkRecordContent;
    // Answers the record as this database files it, when that differs from how it came: under another
    // record name, or with a field naming a parent by that parent's new name (refiledName). Asked after
    // checkRecordContent and before checkRecord, inside the fetch's write.
    std::function<std::optional<CloudRecord>(const CloudRecord&, sqlite3*)> refileRecord;
  };

  // Attaches the metadata and installs the capture; throws when the database refuses either or no cloud
  // service is installed.
  explicit SQLiteSyncEngine(Configuration configuration);
  ~SQLiteSyncEngine();
  SQLiteSyncEngine(const SQLiteSyncEngine&) = delete;
  SQLiteSyncEngine& operator=(const SQLiteSyncEngine&) = delete;

  const std::vector<SyncTable>& tables() const { return configuration_.tables; }
  const std::string& zoneName() const { return configuration_.zoneName; }
  // The name under which the fetched record of `type` named `recordName` was filed instead, if it was;
  // inside an access of the engine's database.
  static std::optional<std::string> refiledName(sqlite3* db, const std::string& type, const std::string& recordName);

  bool isRunning() const { return running_; }
  bool isSynchronizing() const { return synchronizing_ > 0; }
  // Changes recorded and not yet sent.
  bool hasPendingChanges() const;
  // The fetched records set aside, as "type id: reason", in no particular order.
  std::vector<std::string> setAsideRecords() const;
  // How many of them wait for their next version rather than being asked for again.
  std::size_t setAsideUntilChangedCount() const;
  // How many fetches have put the server's changes into the database's file, counting one whose write then
  // failed in the metadata's file (its changes are in; its tokens and marks are not, and the next fetch
  // brings the same changes again).
  std::uint64_t landedFetchCount() const { return landedFetches_; }
  // Writes `records` as a fetch writes the zone's changes (checks, one savepoint each, the set-aside list,
  // the orphan sweep), without asking the service: what a fetch would make of them, for tests and fuzzing.
  void applyFetchedRecords(const std::vector<CloudRecord>& records);

  Task<void> start();
  // Records every row that is not yet on the server as a change to send; nothing while stopped.
  Task<void> enqueueLocalChanges();
  // Fetches the zone's changes and applies them before it returns.
  Task<void> fetchChanges();
  // Sends the recorded changes, then fetches; sends again what the fetch filed otherwise.
  Task<void> syncChanges();
  // Stops; operations under way end at their next step without writing. The handle finishes once stopped.
  TaskHandle stop();

 private:
  struct Pending;
  Task<void> sendChanges(std::uint64_t generation);
  Task<void> fetch(std::uint64_t generation);
  // The fetch's one write: the changes, the set-aside list and the tokens. `versionAtCommit` is the
  // database file's version once the body has run, just before the commit (none when the body failed).
  void writeFetched(const std::optional<CloudZoneChanges>& zone, const std::vector<CloudRecord>& retried,
                    const std::vector<std::pair<std::string, std::string>>& vanished, const std::string& newDatabaseToken,
                    std::optional<std::int64_t>& versionAtCommit);
  // The database file's data version as a second, read-only connection sees it: it changes at every commit
  // that reached the file, also one that then failed in the metadata's (and may change without one, when
  // an open write restarts the file's log). None for a database in memory.
  std::optional<std::int64_t> databaseFileVersion();
  bool current(std::uint64_t generation) const { return running_ && generation == generation_; }
  void installCapture(sqlite3* db);
  void removeCapture(sqlite3* db) noexcept;
  std::optional<std::string> state(sqlite3* db, const std::string& key);
  void setState(sqlite3* db, const std::string& key, const std::optional<std::string>& value);
  // Applies a server record to its row (no capture) and records it as in step with the server.
  void applyRecord(sqlite3* db, const CloudRecord& record);
  // Applies `filed`, the configuration's filing of the fetched `record`, and marks it to be sent; when its
  // name changed, marks the fetched name to be deleted from the server and remembers where it went.
  void applyRefiled(sqlite3* db, const CloudRecord& record, const CloudRecord& filed);
  bool rowExists(sqlite3* db, const std::string& type, const std::string& key) const;
  void applyDeletion(sqlite3* db, const CloudRecordID& id);
  // Applies each record inside its own savepoint; what cannot be applied is set aside, logged once.
  // Answers the (type, key) of each record applied.
  std::vector<std::pair<std::string, std::string>> applyRecords(sqlite3* db, const std::vector<const CloudRecord*>& records);
  // Takes the applied records whose rows stayed off the set-aside list.
  void forgetSetAside(sqlite3* db, const std::vector<std::pair<std::string, std::string>>& applied);
  // `untilChanged`: the record is not asked for again; the zone's changes bring its next version.
  void setAside(sqlite3* db, const std::string& type, const std::string& key, const std::string& reason, bool untilChanged = false);
  // Sets aside the applied rows whose parent is missing (and their own children), until none is left.
  void setAsideOrphans(sqlite3* db);
  // Marks every journalled change pending, then empties the journal (two writes, one file each).
  void reconcileJournal();
  void clearJournal();
  std::optional<std::size_t> tableIndex(const std::string& name) const;
  void handleAccountNotification();
  void log(LogType type, const std::string& message) const;

  Configuration configuration_;
  std::shared_ptr<CloudContainer> container_;
  std::string metadataPath_;
  bool running_{false};
  int synchronizing_{0};
  std::uint64_t generation_{0};
  std::optional<std::string> knownUser_;
  ObserverToken accountObserver_;
  mutable bool lastPending_{false};
  // A fetch filed a record otherwise, which waits to be sent back.
  bool refiled_{false};
  std::uint64_t landedFetches_{0};
  struct WatchClose {
    void operator()(sqlite3* db) const;
  };
  std::unique_ptr<sqlite3, WatchClose> fileWatch_;
};

}  // namespace quillmere::platform
