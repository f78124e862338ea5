/*
 * Wraps one prepared SQLite statement from compilation to finalisation. The constructor compiles
 * the text, bindAll clears earlier state and binds arguments by position, step moves to the next
 * row, and the column readers look at the current row. Parameters count from 1 and columns from 0.
 * The object owns its statement handle alone: moving hands it over, and failures surface as
 * DatabaseError carrying the SQL text.
 */
#include "kit/library/sqlite/Statement.h"

#include <sqlite3.h>

#include <cctype>

#include "kit/library/sqlite/DatabaseError.h"

namespace quillmere {

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db), sql_(sql) {
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql_.data(), static_cast<int>(sql_.size()), 0, &stmt_, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw DatabaseError::fromConnection(db_, rc, sql_);
  }
  // SQLite reports success with no statement when the text holds only white space or comments.
  if (!stmt_) throw DatabaseError(SQLITE_MISUSE, "empty statement", sql_);
  // The tail is what SQLite left uncompiled. "SELECT 1; " passes, while "SELECT 1; SELECT 2" fails
  // at the second S; a comment after the semicolon fails too. The handle is finalised by hand
  // because a constructor that throws never gets its destructor run.
  for (const char* p = tail; p && p < sql_.data() + sql_.size(); ++p) {
    if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') {
      finalize();
      throw DatabaseError(SQLITE_MISUSE, "a prepared statement holds one SQL statement", sql_);
    }
  }
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), sql_(std::move(other.sql_)) {
  // Without this, both objects would finalise the same handle.
  other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    finalize();
    db_ = other.db_;
    stmt_ = other.stmt_;
    sql_ = std::move(other.sql_);
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { finalize(); }

void Statement::finalize() noexcept {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
}

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(stmt_); }

void Statement::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bound values, so they are cleared separately; otherwise a later run
  // could see old arguments.
  sqlite3_clear_bindings(stmt_);
}

void Statement::bindAll(const StatementArguments& arguments) {
  reset();
  if (static_cast<int>(arguments.size()) > parameterCount())
    throw DatabaseError(SQLITE_RANGE, "too many arguments for the statement", sql_);
  // Argument 0 goes to parameter 1. With three parameters and two arguments, the third stays NULL,
  // since reset cleared it and only a surplus is refused.
  for (std::size_t i = 0; i < arguments.size(); ++i) bind(static_cast<int>(i) + 1, arguments[i]);
}

void Statement::bind(int position, const DatabaseValue& value) {
  int rc = SQLITE_OK;
  const auto& v = value.storage();
  if (std::holds_alternative<std::monostate>(v)) {
    rc = sqlite3_bind_null(stmt_, position);
  } else if (auto* i = std::get_if<std::int64_t>(&v)) {
    rc = sqlite3_bind_int64(stmt_, position, *i);
  } else if (auto* d = std::get_if<double>(&v)) {
    rc = sqlite3_bind_double(stmt_, position, *d);
  } else if (auto* s = std::get_if<std::string>(&v)) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value may be gone before the first
    // step.
    rc = sqlite3_bind_text64(stmt_, position, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else if (auto* b = std::get_if<DatabaseBlob>(&v)) {
    rc = sqlite3_bind_blob64(stmt_, position, b->bytes.data(), b->bytes.size(), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) throw DatabaseError::fromConnection(db_, rc, sql_);
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The error is read before the reset, which is itself a call on the connection and could change
  // what it reports. The reset then ends the failed run, so the statement can be bound again.
  DatabaseError error = DatabaseError::fromConnection(db_, rc, sql_);
  sqlite3_reset(stmt_);
  throw error;
}

void Statement::execute() {
  // Rows are discarded, but stepping to the end matters: a statement that returns rows may not
  // have finished its work at the first one.
  while (step()) {
  }
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::columnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

std::optional<int> Statement::columnIndex(std::string_view name) const {
  int count = columnCount();
  for (int i = 0; i < count; ++i) {
    const char* n = sqlite3_column_name(stmt_, i);
    // The comparison is exact, case included, and the first of several columns with the same name
    // wins.
    if (n && name == n) return i;
  }
  return std::nullopt;
}

int Statement::requireColumn(std::string_view name) const {
  auto index = columnIndex(name);
  if (!index) throw DatabaseError(SQLITE_RANGE, "no result column named " + std::string(name), sql_);
  return *index;
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::text(int column) const {
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  if (!p) return {};
  // The length is asked for after sqlite3_column_text, which may convert the value to UTF-8 and so
  // change its size. Passing it keeps embedded zero bytes. NULL reads as an empty string;
  // optionalText tells the two apart.
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

// The view points into SQLite's own buffer. It ends with the next step, reset or finalisation, or
// when the column is converted to another type, so copy whatever must outlive the row.
std::string_view Statement::textView(int column) const {
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  if (!p) return {};
  return std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optionalText(int column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

DatabaseValue Statement::value(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
      return DatabaseValue(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
      return DatabaseValue(sqlite3_column_double(stmt_, column));
    case SQLITE_TEXT:
      return DatabaseValue(text(column));
    case SQLITE_BLOB: {
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
      int size = sqlite3_column_bytes(stmt_, column);
      DatabaseBlob blob;
      // SQLite gives a null pointer for a blob of zero length; the result is then an empty blob,
      // not NULL.
      if (p) blob.bytes.assign(p, p + size);
      return DatabaseValue(std::move(blob));
    }
    default:
      return DatabaseValue();
  }
}

}  // namespace quillmere
