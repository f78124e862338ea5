// DatabaseQueue: the serial database queue. One connection to one database (a file, or a private
// in-memory database) and one access at a time: a read is a deferred read-only transaction, a write an
// immediate transaction that commits when its closure returns and rolls back when it throws; its reads
// see its own writes. A read that writes fails with SQLITE_READONLY and nothing it wrote is kept.
// A write takes the file's write lock when it begins, waiting up to the busy time-out while another
// process writes: a write that first reads could not wait later (its read would be out of date), so a
// deferred one failed at once with "database is locked".
//
// Threads: any thread may call read, write and writeWithoutTransaction. Accesses run synchronously on
// the calling thread, one after another in the order the queue's lock grants them; the caller blocks
// until its closure has run. An access started from inside another access of the same queue is a
// programming error and throws std::logic_error (it would otherwise wait for itself).
// Commit observers are called on the thread whose write committed, after that access has ended, so
// they may start accesses of their own.
// A change journal lists the rows that committed writes changed, for a reader that keeps what it read
// and re-reads only those: SQLite reports every row a statement inserts, updates or deletes (cascading
// deletes included; a DELETE without a condition is made to delete row by row so that it is reported
// too), and the journal keeps those of committed transactions until its reader takes them, inside an
// access, so that nothing can commit between the take and the reader's read.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/library/sqlite/DatabaseConnection.h"

namespace quillmere {

// The layer's connection settings. Every connection of a queue also has the SQL function uuid(), a new
// random UUID as lower-case text, which the schema's id column defaults name.
struct DatabaseConfiguration {
  std::optional<double> busyTimeout;  // seconds; none: a locked database fails at once
  bool foreignKeysEnforced{true};
  // File databases only: write-ahead log with synchronous=NORMAL (the "-wal" and "-shm" companions).
  bool writeAheadLog{true};
  // File databases only: leave "-wal" and "-shm" in place when the connection closes, where SQLite would
  // delete them. An opener sets it while it finds out whether a file is usable, so that a failed attempt
  // never deletes the log of a damaged file, and clears it (setPersistentWriteAheadLog) once it is.
  bool keepLogFilesOnClose{false};
};

// What one committed transaction changed: the names of the tables of the main schema it wrote.
struct DatabaseCommit {
  std::set<std::string> tables;
};

// The rows of the main schema that committed transactions inserted, updated or deleted, by table and
// rowid. A table named in `wholeTables` changed in more rows than are listed (the list grew past its
// bound): its rows are not in `rows`.
struct DatabaseChanges {
  std::map<std::string, std::set<std::int64_t>, std::less<>> rows;
  std::set<std::string, std::less<>> wholeTables;

  bool empty() const { return rows.empty() && wholeTables.empty(); }
  bool touches(std::string_view table) const { return rows.count(table) || wholeTables.count(table); }
  // The listed rows of a table, or none when the table changed whole or not at all.
  const std::set<std::int64_t>* rowsOf(std::string_view table) const {
    auto it = rows.find(table);
    return it == rows.end() ? nullptr : &it->second;
  }
  void add(std::string_view table, std::int64_t rowid);
  void merge(const DatabaseChanges& other);
  // Past this many listed rows of one table, the table is recorded as changed whole.
  static constexpr std::size_t rowBound = 4096;
};

class DatabaseQueue {
 public:
  // Opens (creating when missing) the database at `path`, applies `configuration` and checks that the
  // file is a database. Throws DatabaseError.
  static std::shared_ptr<DatabaseQueue> open(const std::filesystem::path& path, DatabaseConfiguration configuration = {});
  static std::shared_ptr<DatabaseQueue> openInMemory(DatabaseConfiguration configuration = {});

  DatabaseQueue(const DatabaseQueue&) = delete;
  DatabaseQueue& operator=(const DatabaseQueue&) = delete;
  ~DatabaseQueue();

  // The database file's absolute path, or ":memory:" for the in-memory database.
  const std::string& path() const { return path_; }

  template <typename F>
  auto read(F&& body) -> std::invoke_result_t<F, DatabaseConnection&>;
  template <typename F>
  auto write(F&& body) -> std::invoke_result_t<F, DatabaseConnection&>;
  // Exclusive access without a transaction (the migrator, which toggles foreign keys between steps).
  template <typename F>
  auto writeWithoutTransaction(F&& body) -> std::invoke_result_t<F, DatabaseConnection&>;

  using CommitObserver = std::function<void(const DatabaseCommit&)>;
  // Answers a token for removeCommitObserver.
  std::uint64_t addCommitObserver(CommitObserver observer);
  void removeCommitObserver(std::uint64_t token);

  // Starts a change journal, empty; answers its token. Any thread.
  std::uint64_t openChangeJournal();
  void closeChangeJournal(std::uint64_t token);
  // The changes committed since the journal's last take (or its opening), leaving it empty. Only inside
  // an access of this queue, on its thread (throws std::logic_error otherwise), so that the caller's
  // read sees exactly the database these changes lead to.
  DatabaseChanges takeChanges(std::uint64_t token);
  // The rows of `table` that the journal lists since its last take, with those the open transaction has
  // changed so far, leaving the journal as it is; none when the table changed in more rows than either
  // lists. Only inside an access of this queue, as takeChanges.
  std::optional<std::set<std::int64_t>> changedRowsSince(std::uint64_t token, std::string_view table) const;

 private:
  DatabaseQueue(DatabaseConnection connection, std::string path);
  void installHooks();
  void deliverCommits();

  // Holds the queue for one access; refuses re-entry from the thread that holds it.
  class Access {
   public:
    explicit Access(DatabaseQueue& queue);
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;
    ~Access();

   private:
    DatabaseQueue& queue_;
  };

  template <typename F>
  auto inTransaction(F&& body, TransactionKind kind, bool readOnly) -> std::invoke_result_t<F, DatabaseConnection&>;
  // Throws DatabaseError (SQLITE_READONLY) when the read's transaction holds a write.
  void refuseWritesOfRead() const;

  DatabaseConnection connection_;
  std::string path_;
  std::mutex accessMutex_;
  std::atomic<std::thread::id> owner_{};
  // Guarded by accessMutex_: a read access is running.
  bool readAccess_{false};
  // Guarded by accessMutex_: tables written by the open transaction, and commits not yet delivered.
  std::set<std::string> changedTables_;
  std::vector<DatabaseCommit> committed_;
  // Guarded by accessMutex_: the rows the open transaction wrote, and the open journals.
  DatabaseChanges changedRows_;
  std::vector<std::pair<std::uint64_t, DatabaseChanges>> journals_;
  std::uint64_t nextJournalToken_{1};

  std::mutex observersMutex_;
  std::vector<std::pair<std::uint64_t, CommitObserver>> observers_;
  std::uint64_t nextObserverToken_{1};
};

template <typename F>
auto DatabaseQueue::inTransaction(F&& body, TransactionKind kind, bool readOnly)
    -> std::invoke_result_t<F, DatabaseConnection&> {
  if (connection_.isInsideTransaction())
    throw std::logic_error("DatabaseQueue: an access began while a transaction was still open");
  // A read never commits a write: the commit hook vetoes any commit while it runs, and a read that
  // wrote fails and rolls back. (PRAGMA query_only would say the same, but each switch of it expires
  // every prepared statement of the connection, so every read would compile its statements anew.)
  struct ReadAccessFlag {
    bool& flag;
    explicit ReadAccessFlag(bool& f, bool on) : flag(f) { flag = on; }
    ~ReadAccessFlag() { flag = false; }
  } readFlag{readAccess_, readOnly};
  Transaction transaction(connection_, kind);
  if constexpr (std::is_void_v<std::invoke_result_t<F, DatabaseConnection&>>) {
    std::forward<F>(body)(connection_);
    if (readOnly) refuseWritesOfRead();
    transaction.commit();
  } else {
    auto result = std::forward<F>(body)(connection_);
    if (readOnly) refuseWritesOfRead();
    transaction.commit();
    return result;
  }
}

template <typename F>
auto DatabaseQueue::read(F&& body) -> std::invoke_result_t<F, DatabaseConnection&> {
  Access access(*this);
  return inTransaction(std::forward<F>(body), TransactionKind::deferred, true);
}

template <typename F>
auto DatabaseQueue::write(F&& body) -> std::invoke_result_t<F, DatabaseConnection&> {
  Access access(*this);
  return inTransaction(std::forward<F>(body), TransactionKind::immediate, false);
}

template <typename F>
auto DatabaseQueue::writeWithoutTransaction(F&& body) -> std::invoke_result_t<F, DatabaseConnection&> {
  Access access(*this);
  struct EndOpenTransaction {
    DatabaseConnection& c;
    ~EndOpenTransaction() {
      // A body that throws halfway through its own transaction must not leave it open for the next access.
      if (!c.isInsideTransaction()) return;
      try {
        c.execute("ROLLBACK TRANSACTION");
      } catch (...) {
      }
    }
  } guard{connection_};
  return std::forward<F>(body)(connection_);
}

}  // namespace quillmere
