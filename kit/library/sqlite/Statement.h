// Statement: one prepared SQLite statement (RAII over sqlite3_stmt). Values go in only as bound
// parameters (1-based positions); a stepped row is read by column position or by column name.
// A statement belongs to the connection that prepared it and is used on that connection's thread of
// the moment (the database queue serialises them); it must not outlive its connection.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/library/sqlite/DatabaseValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quillmere {

class Statement {
 public:
  // Prepares the first statement of `sql`; text after it must be blank. Throws DatabaseError.
  Statement(sqlite3* db, std::string_view sql);
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  const std::string& sql() const { return sql_; }
  int parameterCount() const;

  // Resets the statement and replaces every binding (missing ones are NULL).
  void bindAll(const StatementArguments& arguments);
  void bind(int position, const DatabaseValue& value);
  // Back to the start, bindings cleared.
  void reset();

  // Steps once: true when a row is ready to read, false when the statement has run to its end.
  bool step();
  // Steps to the end (for statements that return no rows or whose rows are not wanted).
  void execute();

  // The current row.
  int columnCount() const;
  std::string columnName(int column) const;
  // Position of the first result column of that name, compared exactly; none when there is none.
  std::optional<int> columnIndex(std::string_view name) const;
  bool isNull(int column) const;
  // SQLite's own conversions apply: NULL reads as 0, a text as its numeric prefix.
  std::int64_t int64(int column) const;
  double real(int column) const;
  // NULL reads as the empty text.
  std::string text(int column) const;
  // The same text without a copy; valid until the next step, reset or read of that column as another type.
  std::string_view textView(int column) const;
  std::optional<std::string> optionalText(int column) const;
  DatabaseValue value(int column) const;

  // By name; a name that is not a result column throws DatabaseError (SQLITE_RANGE).
  bool isNull(std::string_view name) const { return isNull(requireColumn(name)); }
  std::int64_t int64(std::string_view name) const { return int64(requireColumn(name)); }
  std::string text(std::string_view name) const { return text(requireColumn(name)); }
  DatabaseValue value(std::string_view name) const { return value(requireColumn(name)); }

 private:
  int requireColumn(std::string_view name) const;
  void finalize() noexcept;

  sqlite3* db_{nullptr};
  sqlite3_stmt* stmt_{nullptr};
  std::string sql_;
};

}  // namespace quillmere
