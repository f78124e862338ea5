#include "kit/library/sqlite/DatabaseError.h"

#include <sqlite3.h>

namespace quillmere {
namespace {

std::string describe(int code, const std::string& message, const std::string& sql) {
  std::string text = "SQLite error " + std::to_string(code) + ": " + message;
  if (!sql.empty()) text += " - while executing `" + sql + "`";
  return text;
}

}  // namespace

DatabaseError::DatabaseError(int extendedCode, std::string message, std::string sql)
    : std::runtime_error(describe(extendedCode, message, sql)),
      extendedCode_(extendedCode),
      message_(std::move(message)),
      sql_(std::move(sql)) {}

DatabaseError DatabaseError::fromConnection(sqlite3* db, int code, std::string sql) {
  // The connection's own code can lag behind for calls that do not set it (backup steps, for one):
  // trust it only when it names the same primary failure.
  if (db && (sqlite3_extended_errcode(db) & 0xFF) == (code & 0xFF))
    return DatabaseError(sqlite3_extended_errcode(db), sqlite3_errmsg(db), std::move(sql));
  return DatabaseError(code, sqlite3_errstr(code), std::move(sql));
}

}  // namespace quillmere
