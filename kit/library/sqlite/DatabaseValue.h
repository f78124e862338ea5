// DatabaseValue: one SQLite value (NULL, integer, real, text or blob) as a C++ value, for statement
// arguments, SQL function arguments and results, and generic row reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillmere {

struct DatabaseBlob {
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const DatabaseBlob&, const DatabaseBlob&) = default;
};

class DatabaseValue {
 public:
  using Storage = std::variant<std::monostate, std::int64_t, double, std::string, DatabaseBlob>;

  DatabaseValue() = default;  // NULL
  DatabaseValue(std::nullopt_t) {}  // NOLINT: NULL
  DatabaseValue(std::int64_t v) : v_(v) {}  // NOLINT: implicit, as an argument list reads naturally
  DatabaseValue(int v) : v_(static_cast<std::int64_t>(v)) {}  // NOLINT
  DatabaseValue(bool v) : v_(static_cast<std::int64_t>(v ? 1 : 0)) {}  // NOLINT: SQLite has no booleans
  DatabaseValue(double v) : v_(v) {}  // NOLINT
  DatabaseValue(std::string v) : v_(std::move(v)) {}  // NOLINT
  DatabaseValue(std::string_view v) : v_(std::string(v)) {}  // NOLINT
  DatabaseValue(const char* v) : v_(std::string(v)) {}  // NOLINT
  DatabaseValue(DatabaseBlob v) : v_(std::move(v)) {}  // NOLINT
  DatabaseValue(const std::optional<std::string>& v) {  // NOLINT: absent is NULL
    if (v) v_ = *v;
  }

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&v_); }
  const double* real() const { return std::get_if<double>(&v_); }
  const std::string* text() const { return std::get_if<std::string>(&v_); }
  const DatabaseBlob* blob() const { return std::get_if<DatabaseBlob>(&v_); }
  const Storage& storage() const { return v_; }

  friend bool operator==(const DatabaseValue&, const DatabaseValue&) = default;

 private:
  Storage v_;
};

using StatementArguments = std::vector<DatabaseValue>;

}  // namespace quillmere
