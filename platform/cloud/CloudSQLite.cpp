/*
 * Wraps SQLite handles so that their lifetime follows C++ scopes and their error codes become
 * exceptions. A Statement is prepared at construction, then bound, stepped and read, and finalized
 * at the end of its scope; it borrows the connection, which must outlive it. WriteTransaction
 * builds on execute() and undoes its work unless commit() succeeded. Bind positions count from 1,
 * columns from 0, as in SQLite itself.
 */
#include "platform/cloud/CloudSQLite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace quillmere::platform::cloudsql {

namespace {
// SQLite keeps the message of the latest failure on the connection, so call this before another
// call there replaces it.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}
}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  // Only the first statement of the text is compiled; a script of several goes through execute().
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
    fail(db, "prepare " + std::string(sql));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int position, const Value& value) {
  int rc = SQLITE_OK;
  // The cases follow the order of the alternatives in Value's variant, so both change together.
  switch (value.v.index()) {
    case 0: rc = sqlite3_bind_null(stmt_, position); break;
    case 1: rc = sqlite3_bind_int64(stmt_, position, std::get<1>(value.v)); break;
    case 2: rc = sqlite3_bind_double(stmt_, position, std::get<2>(value.v)); break;
    case 3: {
      const auto& s = std::get<3>(value.v);
      // SQLITE_TRANSIENT makes SQLite copy the bytes, since value may be a temporary that is gone
      // before step() runs.
      rc = sqlite3_bind_text64(stmt_, position, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case 4: {
      const auto& b = std::get<4>(value.v);
      rc = sqlite3_bind_blob64(stmt_, position, b.data(), b.size(), SQLITE_TRANSIENT);
      break;
    }
  }
  if (rc != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int position, std::string_view text) { return bind(position, Value{std::string(text)}); }
Statement& Statement::bind(int position, std::int64_t number) { return bind(position, Value{number}); }
Statement& Statement::bindNull(int position) { return bind(position, Value{}); }

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, std::string("step ") + sqlite3_sql(stmt_));
}

void Statement::reset() { sqlite3_reset(stmt_); }

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }
std::string Statement::columnName(int column) const { return sqlite3_column_name(stmt_, column); }
bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
  // The text is requested before its byte count, which then measures the UTF-8 form; the explicit
  // length keeps embedded zero bytes.
  const unsigned char* t = sqlite3_column_text(stmt_, column);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
           : std::string();
}

std::optional<std::string> Statement::optionalText(int column) const {
  // The type is asked for before text(), because SQLite leaves it undefined after a conversion.
  if (isNull(column)) return std::nullopt;
  return text(column);
}

Value Statement::value(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return Value{static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column))};
    case SQLITE_FLOAT: return Value{sqlite3_column_double(stmt_, column)};
    case SQLITE_TEXT: return Value{text(column)};
    case SQLITE_BLOB: {
      auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
      auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
      return Value{std::vector<std::uint8_t>(data, data + size)};
    }
    default: return Value{};
  }
}

void execute(sqlite3* db, std::string_view sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw std::runtime_error(text + " (" + std::string(sql) + ")");
  }
}

// The name a"b becomes "a""b".
std::string quoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

Connection::Connection(const std::filesystem::path& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    // A failed open can still yield a handle; it holds the message, which is copied before the
    // close.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("cannot open " + path.string() + ": " + message);
  }
  // Two processes share the file: wait for the other's write instead of failing.
  sqlite3_busy_timeout(db_, 5000);
}

Connection::~Connection() { sqlite3_close(db_); }

// The write lock is taken at once, not at the first write. If that throws, the destructor does not
// run and there is nothing to roll back.
WriteTransaction::WriteTransaction(sqlite3* db) : db_(db) { execute(db, "BEGIN IMMEDIATE"); }
WriteTransaction::~WriteTransaction() {
  if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}
void WriteTransaction::commit() {
  execute(db_, "COMMIT");
  // Reached only when COMMIT succeeded; if it threw, open_ stays true and the destructor rolls
  // back.
  open_ = false;
}

}  // namespace quillmere::platform::cloudsql
