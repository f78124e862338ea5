// DatabaseConnection: one SQLite connection (RAII over sqlite3*), the thin layer that the library's
// code talks to: statements with bound parameters, transactions, SQL functions, commit, rollback and
// update hooks, the online backup and attached databases.
//
// A connection is used by one thread at a time; the database queue (DatabaseQueue.h) is what hands it
// out. Statements and hooks must not outlive it. Every failure throws DatabaseError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/library/sqlite/DatabaseValue.h"
#include "kit/library/sqlite/Statement.h"

struct sqlite3;

namespace quillmere {

struct DatabaseConnectionHooks;

enum class TransactionKind { deferred, immediate, exclusive };

enum class DatabaseUpdateKind { insert, update, remove };

class DatabaseConnection {
 public:
  struct OpenOptions {
    bool readOnly{false};
    bool create{true};  // make the file when missing (read-write only)
  };

  // Opens (and by default creates) the database file at `path`. Throws DatabaseError.
  static DatabaseConnection open(const std::filesystem::path& path, OpenOptions options);
  static DatabaseConnection open(const std::filesystem::path& path) { return open(path, OpenOptions{}); }
  // A private in-memory database that nothing else can see; it goes away with the connection.
  static DatabaseConnection openInMemory();

  DatabaseConnection(DatabaseConnection&& other) noexcept;
  DatabaseConnection& operator=(DatabaseConnection&& other) noexcept;
  DatabaseConnection(const DatabaseConnection&) = delete;
  DatabaseConnection& operator=(const DatabaseConnection&) = delete;
  ~DatabaseConnection();

  sqlite3* handle() const { return db_; }

  // Runs SQL that takes no arguments; it may hold several statements separated by semicolons.
  void execute(std::string_view sql);
  // Runs one statement with positional arguments.
  void execute(std::string_view sql, const StatementArguments& arguments);
  Statement prepare(std::string_view sql);
  // A statement prepared once per connection and kept: reset, with `arguments` bound. For statements
  // run many times (record writes). The reference lives as long as the connection; asking for the
  // same SQL again resets it, so it must not be asked for while its rows are still being read.
  Statement& cachedStatement(const std::string& sql, const StatementArguments& arguments = {});

  // The first column of the first row, or none when there is no row.
  std::optional<DatabaseValue> fetchValue(std::string_view sql, const StatementArguments& arguments = {});
  // A query's first column read as a boolean (false for no row or NULL).
  bool fetchBool(std::string_view sql, const StatementArguments& arguments = {});
  std::int64_t fetchInt64(std::string_view sql, const StatementArguments& arguments = {});

  // How long a locked database is waited for before SQLITE_BUSY; 0 turns waiting off.
  void setBusyTimeout(double seconds);
  // PRAGMA foreign_keys; SQLite ignores it inside a transaction, so this throws there.
  void setForeignKeysEnforced(bool enforced);
  bool foreignKeysEnforced();

  // Keeps the "-wal" and "-shm" files when the last connection closes (SQLITE_FCNTL_PERSIST_WAL), so
  // that a failed open never deletes the log of a file it could not read.
  void setPersistentWriteAheadLog(bool persistent);
  // Puts the file in write-ahead-log mode with synchronous=NORMAL (a change of the file's header, so an
  // opener makes it only once the file is known to be its own). Throws DatabaseError when SQLite refuses.
  void switchToWriteAheadLog();

  bool isInsideTransaction() const;
  // A transaction is open and has written (or taken the write lock), in any schema.
  bool isInWriteTransaction() const;
  // Rows changed by every statement since the connection opened (sqlite3_total_changes64).
  std::int64_t totalChanges() const;
  // The file of a schema ("main", or an attached name); empty for an in-memory or temporary database.
  std::string filename(const char* schema = "main") const;

  // The column names of `table` in its physical order; a table that does not exist throws
  // DatabaseError ("no such table").
  std::vector<std::string> columnNames(std::string_view table, std::string_view schema = "main");
  bool tableExists(std::string_view table, std::string_view schema = "main");

  // Registers an SQL function of `argumentCount` arguments (-1: any number). An exception thrown by
  // the function becomes the SQL error of the statement that called it.
  using SQLFunction = std::function<DatabaseValue(std::span<const DatabaseValue> arguments)>;
  void registerFunction(const std::string& name, int argumentCount, bool deterministic, SQLFunction function);

  // Hooks; an empty function removes one. The commit hook answers true to turn the commit into a
  // rollback. Hooks run inside SQLite on the connection's thread and must not use the connection.
  void setCommitHook(std::function<bool()> hook);
  void setRollbackHook(std::function<void()> hook);
  using UpdateHook =
      std::function<void(DatabaseUpdateKind kind, std::string_view schema, std::string_view table, std::int64_t rowid)>;
  void setUpdateHook(UpdateHook hook);
  // Makes every DELETE delete its rows one by one, each reported to the update hook, also one without
  // a condition (which SQLite would otherwise carry out by emptying the table, reporting nothing).
  void reportEveryDeletedRow();

  // Copies every page of `sourceSchema` into `destination`'s `destinationSchema` in one step (the
  // online backup). Fails with SQLITE_BUSY/LOCKED when this connection is in a write transaction.
  void backup(DatabaseConnection& destination, const char* destinationSchema = "main",
              const char* sourceSchema = "main");

  // ATTACH DATABASE ? AS <schema>; the schema name must be a plain identifier.
  void attach(const std::filesystem::path& path, const std::string& schema);
  void detach(const std::string& schema);

 private:
  explicit DatabaseConnection(sqlite3* db);
  void close() noexcept;

  sqlite3* db_{nullptr};
  std::unique_ptr<DatabaseConnectionHooks> hooks_;  // heap-held so that SQLite's pointers survive moves
  std::unordered_map<std::string, Statement> statementCache_;
};

// A transaction on a connection: begun on construction, rolled back on destruction unless committed.
class Transaction {
 public:
  explicit Transaction(DatabaseConnection& connection, TransactionKind kind = TransactionKind::deferred);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  void commit();
  void rollback();

 private:
  DatabaseConnection& connection_;
  bool open_{true};
};

// Whether `name` can be spliced into SQL as an identifier (letters, digits and underscores, not
// starting with a digit). Everything else goes in as a bound value.
bool isPlainSQLIdentifier(std::string_view name);
// `name` in double quotes, inner double quotes doubled.
std::string quoteSQLIdentifier(std::string_view name);

}  // namespace quillmere
