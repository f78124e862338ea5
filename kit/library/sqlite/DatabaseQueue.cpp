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
  if (isFile && configuration.writeAheadLog) {
    auto mode = connection.fetchValue("PRAGMA journal_mode = WAL");
    if (!mode || !mode->text() || *mode->text() != "wal")
      throw DatabaseError(SQLITE_CANTOPEN, "the database could not be put in write-ahead-log mode");
    connection.execute("PRAGMA synchronous = NORMAL");
  }
  connection.setForeignKeysEnforced(configuration.foreignKeysEnforced);
}

}  // namespace

std::shared_ptr<DatabaseQueue> DatabaseQueue::open(const std::filesystem::path& path, DatabaseConfiguration configuration) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  DatabaseConnection connection = DatabaseConnection::open(absolute);
  configure(connection, configuration, true);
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

DatabaseQueue::~DatabaseQueue() {
  connection_.setCommitHook({});
  connection_.setRollbackHook({});
  connection_.setUpdateHook({});
}

void DatabaseQueue::installHooks() {
  // The hooks run inside an access, under accessMutex_.
  connection_.setUpdateHook([this](DatabaseUpdateKind, std::string_view schema, std::string_view table, std::int64_t) {
    if (schema == "main") changedTables_.emplace(table);
  });
  connection_.setCommitHook([this] {
    if (readAccess_) return true;  // a read's write (or one after the read ended its own transaction) never commits
    if (!changedTables_.empty()) committed_.push_back(DatabaseCommit{std::exchange(changedTables_, {})});
    return false;
  });
  connection_.setRollbackHook([this] { changedTables_.clear(); });
}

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
  for (const auto& commit : commits)
    for (const auto& observer : observers) observer(commit);
}

DatabaseQueue::Access::Access(DatabaseQueue& queue) : queue_(queue) {
  if (queue_.owner_.load() == std::this_thread::get_id())
    throw std::logic_error("DatabaseQueue: re-entrant access from inside an access of the same queue");
  queue_.accessMutex_.lock();
  queue_.owner_.store(std::this_thread::get_id());
}

DatabaseQueue::Access::~Access() {
  queue_.owner_.store(std::thread::id{});
  queue_.accessMutex_.unlock();
  try {
    queue_.deliverCommits();
  } catch (...) {
    // An observer's failure is its own; the access that committed has succeeded.
  }
}

}  // namespace quillmere
