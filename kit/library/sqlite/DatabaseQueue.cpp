/*
 * Serialises accesses to one SQLite connection and tracks what their transactions change. An
 * Access takes the lock and marks the owning thread; while it lasts, the update hook collects
 * table names and rowids, the commit hook moves them to the undelivered commits and the open
 * journals, and the rollback hook drops them. When the Access ends, it releases the lock and then
 * passes waiting commits to the observers. Journals are instead emptied by their readers, from
 * inside an access.
 */
#include "kit/library/sqlite/DatabaseQueue.h"

#include <sqlite3.h>

#include <algorithm>

#include "kit/library/sqlite/DatabaseError.h"
#include "kit/vocabulary/UUID.h"

namespace quillmere {
namespace {

void configure(DatabaseConnection& connection, const DatabaseConfiguration& configuration, bool isFile) {
  connection.setBusyTimeout(configuration.busyTimeout.value_or(0.0));
  connection.registerFunction("uuid", 0, false,
                              [](std::span<const DatabaseValue>) { return DatabaseValue(UUID::random().lowercaseText()); });
  // Before the first read, so that it holds when an open fails halfway.
  if (isFile && configuration.keepLogFilesOnClose) connection.setPersistentWriteAheadLog(true);
  // Reading the schema is the first touch of the file: a file that is not a database fails here.
  connection.execute("SELECT count(*) FROM sqlite_schema");
  if (isFile && configuration.writeAheadLog) connection.switchToWriteAheadLog();
  connection.setForeignKeysEnforced(configuration.foreignKeysEnforced);
}

}  // namespace

// Listing a row twice costs nothing, since the rows form a set. The 4096th distinct row of a table
// is still listed; the 4097th drops the list and marks the table whole, after which further rows
// are ignored.
void DatabaseChanges::add(std::string_view table, std::int64_t rowid) {
  if (wholeTables.count(table)) return;
  auto it = rows.find(table);
  if (it == rows.end()) it = rows.emplace(std::string(table), std::set<std::int64_t>{}).first;
  it->second.insert(rowid);
  if (it->second.size() > rowBound) {
    wholeTables.emplace(it->first);
    rows.erase(it);
  }
}

void DatabaseChanges::merge(const DatabaseChanges& other) {
  // Whole tables go first, so that the loop below skips the rows of a table either side holds as
  // whole. The bound applies to the union: 3000 rows here and 2000 different ones there make 5000,
  // and the table becomes whole.
  for (const auto& table : other.wholeTables) {
    rows.erase(table);
    wholeTables.insert(table);
  }
  for (const auto& [table, ids] : other.rows) {
    if (wholeTables.count(table)) continue;
    auto& mine = rows[table];
    mine.insert(ids.begin(), ids.end());
    if (mine.size() > rowBound) {
      rows.erase(table);
      wholeTables.insert(table);
    }
  }
}

std::shared_ptr<DatabaseQueue> DatabaseQueue::open(const std::filesystem::path& path, DatabaseConfiguration configuration) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  DatabaseConnection connection = DatabaseConnection::open(absolute);
  configure(connection, configuration, true);
  // The constructor is private, which rules out std::make_shared. The hooks capture the queue's
  // address, so they are installed only once the queue exists on the heap.
  std::shared_ptr<DatabaseQueue> queue(new DatabaseQueue(std::move(connection), absolute.string()));
  queue->installHooks();
  return queue;
}

std::shared_ptr<DatabaseQueue> DatabaseQueue::openInMemory(DatabaseConfiguration configuration) {
  DatabaseConnection connection = DatabaseConnection::openInMemory();
  configure(connection, configuration, false);
  std::shared_ptr<DatabaseQueue> queue(new DatabaseQueue(std::move(connection), ":memory:"));
  queue->installHooks();
  return queue;
}

DatabaseQueue::DatabaseQueue(DatabaseConnection connection, std::string path)
    : connection_(std::move(connection)), path_(std::move(path)) {}

// The connection is the first data member and so is destroyed last, after the sets and journals
// the hooks write to. Clearing the hooks here keeps them from running on destroyed members.
DatabaseQueue::~DatabaseQueue() {
  connection_.setCommitHook({});
  connection_.setRollbackHook({});
  connection_.setUpdateHook({});
}

void DatabaseQueue::installHooks() {
  // The hooks run inside an access, under accessMutex_.
  connection_.setUpdateHook([this](DatabaseUpdateKind, std::string_view schema, std::string_view table, std::int64_t rowid) {
    if (schema != "main") return;
    changedTables_.emplace(table);
    if (!journals_.empty()) changedRows_.add(table, rowid);
  });
  connection_.setCommitHook([this] {
    if (readAccess_) return true;  // a read's write (or one after the read ended its own transaction) never commits
    if (!changedTables_.empty()) committed_.push_back(DatabaseCommit{std::exchange(changedTables_, {})});
    if (!changedRows_.empty()) {
      // Each journal gets its own copy, so one reader's take leaves the others' changes in place.
      for (auto& [token, journal] : journals_) journal.merge(changedRows_);
      changedRows_ = {};
    }
    return false;
  });
  connection_.setRollbackHook([this] {
    changedTables_.clear();
    changedRows_ = {};
  });
  connection_.reportEveryDeletedRow();
}

// Called after the read's closure and before its commit: the throw leaves the transaction
// uncommitted and gives the caller a plain error in place of a vetoed commit.
void DatabaseQueue::refuseWritesOfRead() const {
  if (connection_.isInWriteTransaction())
    throw DatabaseError(SQLITE_READONLY, "attempt to write a readonly database: a read access wrote, and is rolled back");
}

std::uint64_t DatabaseQueue::addCommitObserver(CommitObserver observer) {
  std::lock_guard lock(observersMutex_);
  std::uint64_t token = nextObserverToken_++;
  observers_.emplace_back(token, std::move(observer));
  return token;
}

void DatabaseQueue::removeCommitObserver(std::uint64_t token) {
  std::lock_guard lock(observersMutex_);
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [&](const auto& o) { return o.first == token; }),
                   observers_.end());
}

std::uint64_t DatabaseQueue::openChangeJournal() {
  // Waiting for an access means a journal starts between accesses, not halfway through a
  // transaction. It also means that opening or closing a journal from inside an access throws
  // std::logic_error.
  Access access(*this);
  const std::uint64_t token = nextJournalToken_++;
  journals_.emplace_back(token, DatabaseChanges{});
  return token;
}

void DatabaseQueue::closeChangeJournal(std::uint64_t token) {
  Access access(*this);
  journals_.erase(std::remove_if(journals_.begin(), journals_.end(), [&](const auto& j) { return j.first == token; }),
                  journals_.end());
}

// Takes no lock, because the owner check proves that the calling thread already holds it. Rows the
// open transaction has changed so far are not included; they reach the journal at commit.
DatabaseChanges DatabaseQueue::takeChanges(std::uint64_t token) {
  if (owner_.load() != std::this_thread::get_id())
    throw std::logic_error("DatabaseQueue: changes are taken inside an access of the queue");
  for (auto& [t, journal] : journals_)
    if (t == token) return std::exchange(journal, {});
  throw std::logic_error("DatabaseQueue: no change journal with that token");
}

std::optional<std::set<std::int64_t>> DatabaseQueue::changedRowsSince(std::uint64_t token, std::string_view table) const {
  if (owner_.load() != std::this_thread::get_id())
    throw std::logic_error("DatabaseQueue: changes are read inside an access of the queue");
  for (const auto& [t, journal] : journals_) {
    if (t != token) continue;
    // No value means the rows are unknown and the reader must take the whole table as changed; an
    // empty set means nothing changed. The bound is tested on each list, not on the union, so 3000
    // and 3000 different rows answer 6000.
    if (journal.wholeTables.count(table) || changedRows_.wholeTables.count(table)) return std::nullopt;
    std::set<std::int64_t> rows;
    for (const auto* changes : {&journal, &changedRows_})
      if (const auto* listed = changes->rowsOf(table)) rows.insert(listed->begin(), listed->end());
    return rows;
  }
  throw std::logic_error("DatabaseQueue: no change journal with that token");
}

void DatabaseQueue::deliverCommits() {
  std::vector<DatabaseCommit> commits;
  {
    std::lock_guard lock(accessMutex_);
    commits.swap(committed_);
  }
  if (commits.empty()) return;
  std::vector<CommitObserver> observers;
  {
    std::lock_guard lock(observersMutex_);
    for (const auto& o : observers_) observers.push_back(o.second);
  }
  // Both mutexes are free here, so an observer may start an access or add and remove observers.
  // The loop works on a copy: an observer removed meanwhile is still called for these commits.
  for (const auto& commit : commits)
    for (const auto& observer : observers) observer(commit);
}

DatabaseQueue::Access::Access(DatabaseQueue& queue) : queue_(queue) {
  // Checked before locking, since a std::mutex must not be locked again by the thread that holds
  // it. Only this thread ever stores its own id, so the comparison cannot match because of another
  // thread.
  if (queue_.owner_.load() == std::this_thread::get_id())
    throw std::logic_error("DatabaseQueue: re-entrant access from inside an access of the same queue");
  queue_.accessMutex_.lock();
  queue_.owner_.store(std::this_thread::get_id());
}

DatabaseQueue::Access::~Access() {
  // The owner is cleared while the lock is still held; done later, it could wipe the id of the
  // next holder. Delivery comes after the unlock because deliverCommits takes the same mutex.
  queue_.owner_.store(std::thread::id{});
  queue_.accessMutex_.unlock();
  try {
    queue_.deliverCommits();
  } catch (...) {
    // An observer's failure is its own; the access that committed has succeeded.
  }
}

}  // namespace quillmere
