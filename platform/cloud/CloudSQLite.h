// The few SQLite calls of the cloud layer (the stand-in's server file and the sync engine's metadata),
// over a raw connection handle: statements with bound values, and failures thrown as runtime errors.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillmere::platform::cloudsql {

// A bound or read SQLite value: NULL, integer, real, text or blob.
struct Value {
  std::variant<std::monostate, std::int64_t, double, std::string, std::vector<std::uint8_t>> v;
  bool isNull() const { return v.index() == 0; }
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& bind(int position, const Value& value);
  Statement& bind(int position, std::string_view text);
  Statement& bind(int position, std::int64_t number);
  Statement& bindNull(int position);
  bool step();
  // Back to before its first row, its bindings kept: a statement kept for another run holds no read open.
  void reset();
  void run() {
    while (step()) {
    }
  }
  int columnCount() const;
  std::string columnName(int column) const;
  bool isNull(int column) const;
  std::int64_t int64(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optionalText(int column) const;
  Value value(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_{nullptr};
};

void execute(sqlite3* db, std::string_view sql);
std::string quoteIdentifier(std::string_view name);

// An owned connection (the stand-in's server file).
class Connection {
 public:
  explicit Connection(const std::filesystem::path& path);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_{nullptr};
};

// BEGIN IMMEDIATE ... COMMIT, rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db);
  ~WriteTransaction();
  void commit();

 private:
  sqlite3* db_;
  bool open_{true};
};

}  // namespace quillmere::platform::cloudsql
