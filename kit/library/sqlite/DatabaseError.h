// DatabaseError: a failure reported by SQLite, with its extended result code, SQLite's message and the
// statement it came from. Every call of the database layer that fails throws one.
#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

namespace quillmere {

class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(int extendedCode, std::string message, std::string sql = {});

  // The error of the last failed call on `db` (its extended code and message).
  static DatabaseError fromConnection(sqlite3* db, int code, std::string sql = {});

  int extendedCode() const { return extendedCode_; }
  // The low eight bits of the extended code (SQLITE_CORRUPT, SQLITE_BUSY, ...).
  int primaryCode() const { return extendedCode_ & 0xFF; }
  const std::string& message() const { return message_; }
  const std::string& sql() const { return sql_; }

 private:
  int extendedCode_;
  std::string message_;
  std::string sql_;
};

}  // namespace quillmere
