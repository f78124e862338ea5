/*
 * Turns calls on a connection into SQLite C calls and failing result codes into DatabaseError.
 * Callbacks run the other way: SQLite enters through free functions that recover the C++ object
 * from a void pointer and stop exceptions before they reach C frames. The hooks and the delete
 * authorizer share one heap block whose address SQLite keeps, so that block has to live as long as
 * the handle uses it. Cached statements belong to the handle too and are dropped before it closes.
 * Transaction sits on top, sending BEGIN, COMMIT and ROLLBACK through the connection.
 */
#include "kit/library/sqlite/DatabaseConnection.h"

#include <sqlite3.h>

#include <string_view>

#include <cctype>
#include <cmath>
#include <exception>
#include <utility>

#include "kit/library/sqlite/DatabaseError.h"

namespace quillmere {

// SQLite holds the address of this block as the callback argument, so it must not be reallocated
// while a hook or the authorizer is installed.
struct DatabaseConnectionHooks {
  std::function<bool()> commit;
  std::function<void()> rollback;
  DatabaseConnection::UpdateHook update;
  std::string droppedTable;  // the authorizer's: the table the statement being prepared drops
};

namespace {

// Copies an SQL argument out of SQLite's memory, which is valid only during the function call. SQL
// NULL takes the default branch.
DatabaseValue valueOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return DatabaseValue(static_cast<std::int64_t>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
      return DatabaseValue(sqlite3_value_double(v));
    case SQLITE_TEXT: {
      // The text is asked for before its byte count because the request may convert the value to
      // UTF-8, and the count must describe the converted form. Using the count also keeps embedded
      // zero bytes.
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      return DatabaseValue(std::string(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v))));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
      DatabaseBlob blob;
      // SQLite returns a null pointer for a zero-length blob, which leaves the vector empty.
      if (p) blob.bytes.assign(p, p + sqlite3_value_bytes(v));
      return DatabaseValue(std::move(blob));
    }
    default:
      return DatabaseValue();
  }
}

void setResult(sqlite3_context* context, const DatabaseValue& value) {
  const auto& v = value.storage();
  if (std::holds_alternative<std::monostate>(v)) {
    sqlite3_result_null(context);
  } else if (auto* i = std::get_if<std::int64_t>(&v)) {
    sqlite3_result_int64(context, *i);
  } else if (auto* d = std::get_if<double>(&v)) {
    sqlite3_result_double(context, *d);
  } else if (auto* s = std::get_if<std::string>(&v)) {
    // SQLITE_TRANSIENT makes SQLite take its own copy; callFunction passes a temporary that is
    // gone once the call returns.
    sqlite3_result_text64(context, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else if (auto* b = std::get_if<DatabaseBlob>(&v)) {
    sqlite3_result_blob64(context, b->bytes.data(), b->bytes.size(), SQLITE_TRANSIENT);
  }
}

// Entry point for each registered SQL function; the user data is the heap-held SQLFunction from
// registerFunction. SQLite copies the error text, so it may outlive the exception it came from.
void callFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  auto* function = static_cast<DatabaseConnection::SQLFunction*>(sqlite3_user_data(context));
  try {
    std::vector<DatabaseValue> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.push_back(valueOf(argv[i]));
    setResult(context, (*function)(arguments));
  } catch (const std::exception& e) {
    sqlite3_result_error(context, e.what(), -1);
  } catch (...) {
    sqlite3_result_error(context, "SQL function failed", -1);
  }
}

void destroyFunction(void* p) { delete static_cast<DatabaseConnection::SQLFunction*>(p); }

// A nonzero answer makes SQLite turn the COMMIT into a rollback; with no function set the commit
// goes ahead.
int commitHook(void* p) {
  auto* hooks = static_cast<DatabaseConnectionHooks*>(p);
  try {
    return hooks->commit && hooks->commit() ? 1 : 0;
  } catch (...) {
    return 1;  // a hook that fails vetoes the commit rather than escaping through SQLite
  }
}

// A rollback cannot be refused, so an exception from the hook has nowhere to go and ends here.
void rollbackHook(void* p) {
  auto* hooks = static_cast<DatabaseConnectionHooks*>(p);
  try {
    if (hooks->rollback) hooks->rollback();
  } catch (...) {
  }
}

// The schema and table names reach the hook as views of SQLite's own strings, so a hook that needs
// them later must copy them.
void updateHook(void* p, int op, const char* schema, const char* table, sqlite3_int64 rowid) {
  auto* hooks = static_cast<DatabaseConnectionHooks*>(p);
  DatabaseUpdateKind kind = op == SQLITE_INSERT   ? DatabaseUpdateKind::insert
                            : op == SQLITE_DELETE ? DatabaseUpdateKind::remove
                                                  : DatabaseUpdateKind::update;
  try {
    if (hooks->update) hooks->update(kind, schema ? schema : "", table ? table : "", rowid);
  } catch (...) {
  }
}

}  // namespace

// Takes over an opened handle. Extended codes give errors their precise cause: a broken UNIQUE
// constraint arrives as 2067, whose low byte, 19, is the general constraint error.
DatabaseConnection::DatabaseConnection(sqlite3* db) : db_(db), hooks_(std::make_unique<DatabaseConnectionHooks>()) {
  sqlite3_extended_result_codes(db_, 1);
}

DatabaseConnection DatabaseConnection::open(const std::filesystem::path& path, OpenOptions options) {
  // NOMUTEX leaves out SQLite's locking per connection, so the callers have to keep a connection
  // to one thread at a time.
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
  flags |= options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (!options.readOnly && options.create) flags |= SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, and that handle holds the message. The error is
    // therefore read before closing, and the handle must be closed even though nothing was opened.
    DatabaseError error = DatabaseError::fromConnection(db, rc);
    sqlite3_close_v2(db);
    throw DatabaseError(error.extendedCode(), error.message() + " (" + path.string() + ")");
  }
  return DatabaseConnection(db);
}

DatabaseConnection DatabaseConnection::openInMemory() {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    DatabaseError error = DatabaseError::fromConnection(db, rc);
    sqlite3_close_v2(db);
    throw error;
  }
  return DatabaseConnection(db);
}

// The source is left with a null handle, so its destructor closes nothing. It has no hook block
// either, so it may only be destroyed or assigned to, not used.
DatabaseConnection::DatabaseConnection(DatabaseConnection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      hooks_(std::move(other.hooks_)),
      statementCache_(std::move(other.statementCache_)) {}

DatabaseConnection& DatabaseConnection::operator=(DatabaseConnection&& other) noexcept {
  if (this != &other) {
    // The old handle is closed while its hook block still exists; replacing hooks_ first would
    // leave SQLite with a pointer to freed memory.
    close();
    db_ = std::exchange(other.db_, nullptr);
    hooks_ = std::move(other.hooks_);
    statementCache_ = std::move(other.statementCache_);
  }
  return *this;
}

DatabaseConnection::~DatabaseConnection() { close(); }

void DatabaseConnection::close() noexcept {
  // Statements have to be finalized before their connection, so the cache goes first. With a null
  // handle the rest is skipped, which makes a second close harmless.
  statementCache_.clear();
  if (db_) {
    sqlite3_commit_hook(db_, nullptr, nullptr);
    sqlite3_rollback_hook(db_, nullptr, nullptr);
    sqlite3_update_hook(db_, nullptr, nullptr);
    // close_v2 lets statements that are still alive finish first; none should be.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

void DatabaseConnection::execute(std::string_view sql) {
  // sqlite3_exec needs a terminating zero, which a string_view does not promise. Statements ahead
  // of a failing one have already run, and outside a transaction their effects stay.
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string what = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    // The connection's extended code is used only when its low byte names the same primary error
    // as rc; otherwise it may belong to another call.
    int code = (sqlite3_extended_errcode(db_) & 0xFF) == (rc & 0xFF) ? sqlite3_extended_errcode(db_) : rc;
    throw DatabaseError(code, what, text);
  }
}

void DatabaseConnection::execute(std::string_view sql, const StatementArguments& arguments) {
  Statement statement(db_, sql);
  statement.bindAll(arguments);
  statement.execute();
}

Statement DatabaseConnection::prepare(std::string_view sql) { return Statement(db_, sql); }

Statement& DatabaseConnection::cachedStatement(const std::string& sql, const StatementArguments& arguments) {
  auto it = statementCache_.find(sql);
  // The key is the exact SQL text, so a difference in spacing prepares a second statement.
  // References to map elements survive rehashing, so adding statements does not invalidate those
  // handed out earlier.
  if (it == statementCache_.end()) it = statementCache_.emplace(sql, Statement(db_, sql)).first;
  it->second.bindAll(arguments);
  return it->second;
}

std::optional<DatabaseValue> DatabaseConnection::fetchValue(std::string_view sql, const StatementArguments& arguments) {
  Statement statement(db_, sql);
  statement.bindAll(arguments);
  // nullopt means that there was no row; a row whose column is NULL still gives a DatabaseValue.
  if (!statement.step()) return std::nullopt;
  if (statement.columnCount() == 0) return DatabaseValue();
  return statement.value(0);
}

bool DatabaseConnection::fetchBool(std::string_view sql, const StatementArguments& arguments) {
  Statement statement(db_, sql);
  statement.bindAll(arguments);
  return statement.step() && statement.int64(0) != 0;
}

// Answers 0 for a missing row as well as for a stored 0; fetchValue tells the two apart.
std::int64_t DatabaseConnection::fetchInt64(std::string_view sql, const StatementArguments& arguments) {
  Statement statement(db_, sql);
  statement.bindAll(arguments);
  return statement.step() ? statement.int64(0) : 0;
}

void DatabaseConnection::setBusyTimeout(double seconds) {
  double ms = seconds * 1000.0;
  // The negated test sends NaN to 0 along with zero and negative values. 0.25 s becomes 250 ms,
  // 0.0004 s rounds to 0 and so does not wait, and 3,000,000 s is capped at 2,000,000,000 ms to
  // fit an int.
  int value = !(ms > 0) ? 0 : ms > 2.0e9 ? 2000000000 : static_cast<int>(std::lround(ms));
  int rc = sqlite3_busy_timeout(db_, value);
  if (rc != SQLITE_OK) throw DatabaseError::fromConnection(db_, rc);
}

void DatabaseConnection::setForeignKeysEnforced(bool enforced) {
  if (isInsideTransaction())
    throw DatabaseError(SQLITE_MISUSE, "PRAGMA foreign_keys has no effect inside a transaction");
  execute(enforced ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
}

bool DatabaseConnection::foreignKeysEnforced() { return fetchBool("PRAGMA foreign_keys"); }

void DatabaseConnection::setPersistentWriteAheadLog(bool persistent) {
  int value = persistent ? 1 : 0;
  int rc = sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &value);
  if (rc != SQLITE_OK) throw DatabaseError::fromConnection(db_, rc);
}

void DatabaseConnection::switchToWriteAheadLog() {
  auto mode = fetchValue("PRAGMA journal_mode = WAL");
  if (!mode || !mode->text() || *mode->text() != "wal")
    throw DatabaseError(SQLITE_CANTOPEN, "the database could not be put in write-ahead-log mode");
  // This setting belongs to the connection and is not stored in the file, so each connection needs
  // it anew.
  execute("PRAGMA synchronous = NORMAL");
}

// Autocommit is off from BEGIN until the transaction ends. A deferred transaction therefore counts
// here at once, while isInWriteTransaction stays false until it first writes.
bool DatabaseConnection::isInsideTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

bool DatabaseConnection::isInWriteTransaction() const { return sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_WRITE; }

std::int64_t DatabaseConnection::totalChanges() const { return sqlite3_total_changes64(db_); }

std::string DatabaseConnection::filename(const char* schema) const {
  const char* name = sqlite3_db_filename(db_, schema);
  return name ? name : "";
}

std::vector<std::string> DatabaseConnection::columnNames(std::string_view table, std::string_view schema) {
  Statement statement(db_, "SELECT name FROM pragma_table_info(?, ?)");
  statement.bindAll({std::string(table), std::string(schema)});
  std::vector<std::string> names;
  while (statement.step()) names.push_back(statement.text(0));
  // A table has at least one column, so an empty list means that nothing of that name exists.
  if (names.empty()) throw DatabaseError(SQLITE_ERROR, "no such table: " + std::string(schema) + "." + std::string(table));
  return names;
}

// Only ordinary tables count; views and virtual tables have another type in this list and give
// false.
bool DatabaseConnection::tableExists(std::string_view table, std::string_view schema) {
  return fetchBool("SELECT EXISTS (SELECT 1 FROM pragma_table_list WHERE schema = ? AND name = ? AND type = 'table')",
                   {std::string(schema), std::string(table)});
}

void DatabaseConnection::registerFunction(const std::string& name, int argumentCount, bool deterministic,
                                          SQLFunction function) {
  // The function moves to the heap because SQLite keeps its address until the registration is
  // replaced or the connection closes, and then frees it through destroyFunction.
  auto holder = std::make_unique<SQLFunction>(std::move(function));
  int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
  // On failure SQLite calls the destructor itself, so the holder is released to it either way.
  int rc = sqlite3_create_function_v2(db_, name.c_str(), argumentCount, flags, holder.release(), &callFunction,
                                      nullptr, nullptr, &destroyFunction);
  if (rc != SQLITE_OK) throw DatabaseError::fromConnection(db_, rc);
}

// The function is stored before SQLite is told, and an empty one unregisters the callback. The
// rollback and update setters work the same way.
void DatabaseConnection::setCommitHook(std::function<bool()> hook) {
  hooks_->commit = std::move(hook);
  sqlite3_commit_hook(db_, hooks_->commit ? &commitHook : nullptr, hooks_.get());
}

void DatabaseConnection::setRollbackHook(std::function<void()> hook) {
  hooks_->rollback = std::move(hook);
  sqlite3_rollback_hook(db_, hooks_->rollback ? &rollbackHook : nullptr, hooks_.get());
}

void DatabaseConnection::setUpdateHook(UpdateHook hook) {
  hooks_->update = std::move(hook);
  sqlite3_update_hook(db_, hooks_->update ? &updateHook : nullptr, hooks_.get());
}

namespace {
// "Ignore" for a DELETE lets it run and turns off the emptying of the table at once. A DROP asks for
// the deletion of the schema's rows and then of the dropped table's, right after the DROP itself, and an
// "ignore" there would skip the DROP: those are allowed.
int deleteRowByRow(void* state, int action, const char* table, const char*, const char*, const char*) {
  std::string& dropped = static_cast<DatabaseConnectionHooks*>(state)->droppedTable;
  switch (action) {
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_VTABLE:
      dropped = table ? table : "";
      return SQLITE_OK;
    case SQLITE_DELETE: {
      // After DROP TABLE t, `dropped` is "t", so the DELETE check on t that follows is allowed and
      // clears it. A later DELETE FROM t finds it empty and gets SQLITE_IGNORE, hence row by row.
      // Schema tables pass by their "sqlite_" prefix.
      const bool ownDelete = !table || std::string_view(table).rfind("sqlite_", 0) == 0 || dropped == table;
      dropped.clear();
      return ownDelete ? SQLITE_OK : SQLITE_IGNORE;
    }
    default:
      dropped.clear();
      return SQLITE_OK;
  }
}
}  // namespace

// A connection has a single authorizer, so installing another one would end this behaviour.
void DatabaseConnection::reportEveryDeletedRow() { sqlite3_set_authorizer(db_, &deleteRowByRow, hooks_.get()); }

void DatabaseConnection::backup(DatabaseConnection& destination, const char* destinationSchema,
                                const char* sourceSchema) {
  sqlite3_backup* backup = sqlite3_backup_init(destination.db_, destinationSchema, db_, sourceSchema);
  if (!backup) throw DatabaseError::fromConnection(destination.db_, sqlite3_errcode(destination.db_));
  int rc = sqlite3_backup_step(backup, -1);
  // Finishing releases the backup object and must happen even after a failed step, so both codes
  // are collected before either is checked.
  int finish = sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) throw DatabaseError(rc, std::string("backup failed: ") + sqlite3_errstr(rc));
  if (finish != SQLITE_OK) throw DatabaseError::fromConnection(destination.db_, finish);
}

void DatabaseConnection::attach(const std::filesystem::path& path, const std::string& schema) {
  // The schema name is spliced into the SQL text and has to be checked first; the path is bound,
  // so quotes in it need no escaping.
  if (!isPlainSQLIdentifier(schema)) throw DatabaseError(SQLITE_MISUSE, "bad schema name " + schema);
  execute("ATTACH DATABASE ? AS " + schema, {path.string()});
}

void DatabaseConnection::detach(const std::string& schema) {
  if (!isPlainSQLIdentifier(schema)) throw DatabaseError(SQLITE_MISUSE, "bad schema name " + schema);
  execute("DETACH DATABASE " + schema);
}

// If BEGIN fails, for instance because a transaction is already open, the constructor throws and
// the destructor never runs, so the outer transaction is not rolled back.
Transaction::Transaction(DatabaseConnection& connection, TransactionKind kind) : connection_(connection) {
  switch (kind) {
    case TransactionKind::deferred:
      connection_.execute("BEGIN DEFERRED TRANSACTION");
      break;
    case TransactionKind::immediate:
      connection_.execute("BEGIN IMMEDIATE TRANSACTION");
      break;
    case TransactionKind::exclusive:
      connection_.execute("BEGIN EXCLUSIVE TRANSACTION");
      break;
  }
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    rollback();
  } catch (...) {
    // Nothing more can be done; SQLite rolls back itself when the connection closes.
  }
}

void Transaction::commit() {
  connection_.execute("COMMIT TRANSACTION");
  // Reached only when COMMIT succeeded. After a busy error the transaction is still open, and can
  // be committed again or is rolled back by the destructor.
  open_ = false;
}

void Transaction::rollback() {
  // Cleared first so that the destructor does not try again if ROLLBACK throws.
  open_ = false;
  // Some errors (a full disk, an interrupt) end the transaction by themselves.
  if (connection_.isInsideTransaction()) connection_.execute("ROLLBACK TRANSACTION");
}

// The casts matter because the character tests are undefined for negative char values. "main_2"
// passes; "2main", "a-b" and an empty name do not.
bool isPlainSQLIdentifier(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// For example, a"b becomes "a""b", which SQLite reads back as the original name.
std::string quoteSQLIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace quillmere
