// The construction that the thirteen library table records share: a record is a plain value whose
// fields are its table's columns, `id` first. From a record type's column list (`R::columns()`, the
// fields after `id` in field order) this header builds the column set with its defaults, the draft used
// for inserts, the column-list fragment, the binding of values into statements, the decoding of a row
// and the statements that read and write whole records. Statements always name their columns, so a
// table's physical column order never matters.
//
// A record type R provides:
//   R::Fields                 the fields after `id`, each with its record default
//   R::tableName              the table's name
//   R::columns()              a tuple of column("name", &Fields::member), in field order
//   R(UUID id, Fields = {})   a record; `id` is fixed once made
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/library/sqlite/DatabaseConnection.h"
#include "kit/vocabulary/UUID.h"

namespace quillmere {

// Why a row could not be read as a record.
class RecordDecodingError : public std::runtime_error {
 public:
  enum class Kind { missingRequiredColumn, invalidUUID };
  RecordDecodingError(Kind kind, std::string table, std::string column, std::string detail = {});
  Kind kind() const { return kind_; }
  const std::string& table() const { return table_; }
  const std::string& column() const { return column_; }

 private:
  Kind kind_;
  std::string table_;
  std::string column_;
};

// The value types a record field may have.
enum class ColumnType { uuid, text, integer, boolean, real, optionalText };

template <typename T>
constexpr ColumnType columnTypeOf() {
  if constexpr (std::is_same_v<T, UUID>) return ColumnType::uuid;
  else if constexpr (std::is_same_v<T, std::string>) return ColumnType::text;
  else if constexpr (std::is_same_v<T, std::int64_t>) return ColumnType::integer;
  else if constexpr (std::is_same_v<T, bool>) return ColumnType::boolean;
  else if constexpr (std::is_same_v<T, double>) return ColumnType::real;
  else {
    static_assert(std::is_same_v<T, std::optional<std::string>>, "unsupported record field type");
    return ColumnType::optionalText;
  }
}

// One field of a record: its column name and where it lives in R::Fields.
template <typename Fields, typename T>
struct FieldColumn {
  const char* name;
  T Fields::*member;
};
template <typename Fields, typename T>
constexpr FieldColumn<Fields, T> column(const char* name, T Fields::*member) {
  return {name, member};
}

// Binding: a field's SQL value (UUIDs as lower-case text, booleans as 0 or 1, absent text as NULL).
inline DatabaseValue bindingValue(const UUID& v) { return DatabaseValue(v.lowercaseText()); }
inline DatabaseValue bindingValue(const std::string& v) { return DatabaseValue(v); }
inline DatabaseValue bindingValue(std::int64_t v) { return DatabaseValue(v); }
inline DatabaseValue bindingValue(bool v) { return DatabaseValue(static_cast<std::int64_t>(v ? 1 : 0)); }
inline DatabaseValue bindingValue(double v) { return DatabaseValue(v); }
inline DatabaseValue bindingValue(const std::optional<std::string>& v) { return v ? DatabaseValue(*v) : DatabaseValue(); }

namespace record_detail {

// Reads column `index` into `out`; a NULL leaves `out` (the field's default) alone, except for the
// optional text, which NULL makes absent.
void readColumn(const Statement& row, int index, UUID& out, std::string_view table, const char* name);
void readColumn(const Statement& row, int index, std::string& out, std::string_view table, const char* name);
void readColumn(const Statement& row, int index, std::int64_t& out, std::string_view table, const char* name);
void readColumn(const Statement& row, int index, bool& out, std::string_view table, const char* name);
void readColumn(const Statement& row, int index, double& out, std::string_view table, const char* name);
void readColumn(const Statement& row, int index, std::optional<std::string>& out, std::string_view table,
                const char* name);
std::optional<UUID> readID(const Statement& row, int index, std::string_view table);

template <typename R, typename F>
void forEachColumn(F&& f) {
  std::apply([&](const auto&... c) { (f(c), ...); }, R::columns());
}

}  // namespace record_detail

// The insert form of a record: the same fields and defaults, with an optional `id` (absent by default:
// the table's id default then gives the row a fresh id).
template <typename R>
struct RecordDraft : R::Fields {
  std::optional<UUID> id;

  RecordDraft() = default;
  explicit RecordDraft(std::optional<UUID> draftID, typename R::Fields fields = {})
      : R::Fields(std::move(fields)), id(draftID) {}
  explicit RecordDraft(const R& record) : R::Fields(static_cast<const typename R::Fields&>(record)), id(record.id()) {}
};

// The common base of the records: the fields after `id`, and `id`, fixed when the record is made.
template <typename FieldsT>
class LibraryRecordBase : public FieldsT {
 public:
  using Fields = FieldsT;
  explicit LibraryRecordBase(UUID recordID, Fields fields = {}) : Fields(std::move(fields)), id_(recordID) {}
  const UUID& id() const { return id_; }
  const Fields& fields() const { return *this; }

 private:
  UUID id_;
};

// Whole-record equality: every field, `id` included (floating point by IEEE comparison).
template <typename R>
bool recordsEqual(const R& a, const R& b) {
  return a.id() == b.id() && a.fields() == b.fields();
}

// One column of a record's column set.
template <typename R>
struct RecordColumn {
  std::string name;
  ColumnType type;
  std::optional<DatabaseValue> defaultValue;  // none for `id` and for optional text
  bool isPrimaryKey{false};
  std::function<DatabaseValue(const R&)> value;  // the field's SQL value in a record
};

// The column set of a record: built anew at each request, so a default computed at each use (a fresh
// random workspace id) is fresh in each set.
template <typename R>
class LibraryTableColumns {
 public:
  LibraryTableColumns() {
    columns_.push_back(RecordColumn<R>{"id", ColumnType::uuid, std::nullopt, true,
                                       [](const R& r) { return bindingValue(r.id()); }});
    typename R::Fields defaults{};
    record_detail::forEachColumn<R>([&](const auto& c) {
      using T = std::decay_t<decltype(defaults.*(c.member))>;
      std::optional<DatabaseValue> value;
      if constexpr (!std::is_same_v<T, std::optional<std::string>>) value = bindingValue(defaults.*(c.member));
      auto member = c.member;
      columns_.push_back(RecordColumn<R>{c.name, columnTypeOf<T>(), std::move(value), false,
                                         [member](const R& r) { return bindingValue(r.*member); }});
    });
  }

  const std::vector<RecordColumn<R>>& all() const { return columns_; }
  // Every column is writable.
  const std::vector<RecordColumn<R>>& writable() const { return columns_; }
  const RecordColumn<R>& primaryKey() const { return columns_.front(); }
  std::size_t count() const { return columns_.size(); }
  const RecordColumn<R>* column(std::string_view name) const {
    for (const auto& c : columns_)
      if (c.name == name) return &c;
    return nullptr;
  }

 private:
  std::vector<RecordColumn<R>> columns_;
};

// The names of a record's columns, `id` first, in field order.
template <typename R>
std::vector<std::string> recordColumnNames() {
  std::vector<std::string> names{"id"};
  record_detail::forEachColumn<R>([&](const auto& c) { names.emplace_back(c.name); });
  return names;
}

// "table"."id", "table"."actionID", ...: how every statement of a record names its columns.
template <typename R>
std::string columnListFragment() {
  std::string table = quoteSQLIdentifier(R::tableName);
  std::string fragment;
  for (const auto& name : recordColumnNames<R>()) {
    if (!fragment.empty()) fragment += ", ";
    fragment += table + "." + quoteSQLIdentifier(name);
  }
  return fragment;
}

// The selection of every row of the table, all columns in field order; callers append conditions.
template <typename R>
std::string selectAllSQL() {
  return "SELECT " + columnListFragment<R>() + " FROM " + quoteSQLIdentifier(R::tableName);
}

// A record's values in field order, `id` first.
template <typename R>
StatementArguments recordArguments(const R& record) {
  StatementArguments arguments{bindingValue(record.id())};
  record_detail::forEachColumn<R>([&](const auto& c) { arguments.push_back(bindingValue(record.*(c.member))); });
  return arguments;
}
template <typename R>
StatementArguments draftArguments(const RecordDraft<R>& draft) {
  StatementArguments arguments{draft.id ? bindingValue(*draft.id) : DatabaseValue()};
  record_detail::forEachColumn<R>([&](const auto& c) { arguments.push_back(bindingValue(draft.*(c.member))); });
  return arguments;
}

// Decodes the row's columns from `first` on, one per field in field order. NULL gives a field's record
// default; a NULL `id` fails a record (missingRequiredColumn) once every column has been read, and a
// text that is not a UUID fails at once.
template <typename R>
RecordDraft<R> decodeDraft(const Statement& row, int first = 0) {
  RecordDraft<R> draft;
  int index = first;
  draft.id = record_detail::readID(row, index++, R::tableName);
  record_detail::forEachColumn<R>(
      [&](const auto& c) { record_detail::readColumn(row, index++, draft.*(c.member), R::tableName, c.name); });
  return draft;
}
template <typename R>
R decodeRecord(const Statement& row, int first = 0) {
  RecordDraft<R> draft = decodeDraft<R>(row, first);
  if (!draft.id) throw RecordDecodingError(RecordDecodingError::Kind::missingRequiredColumn, std::string(R::tableName), "id");
  return R(*draft.id, static_cast<typename R::Fields&&>(std::move(draft)));
}

// Every row of the table (optionally narrowed by `condition`, SQL after the FROM clause, with its
// arguments), in the order the database returns them. The first row that fails to decode throws.
template <typename R>
std::vector<R> fetchAllRecords(DatabaseConnection& db, std::string_view condition = {},
                               const StatementArguments& arguments = {}) {
  std::string sql = selectAllSQL<R>();
  if (!condition.empty()) sql += " " + std::string(condition);
  Statement select = db.prepare(sql);
  select.bindAll(arguments);
  std::vector<R> records;
  while (select.step()) records.push_back(decodeRecord<R>(select));
  return records;
}

namespace record_detail {
template <typename R>
std::string insertSQL(bool upsert) {
  std::string table = quoteSQLIdentifier(R::tableName);
  std::string columns, placeholders, updates;
  for (const auto& name : recordColumnNames<R>()) {
    std::string quoted = quoteSQLIdentifier(name);
    columns += (columns.empty() ? "" : ", ") + quoted;
    placeholders += placeholders.empty() ? "?" : ", ?";
    if (name != "id") updates += (updates.empty() ? "" : ", ") + quoted + " = excluded." + quoted;
  }
  std::string sql = "INSERT INTO " + table + " (" + columns + ") VALUES (" + placeholders + ")";
  if (upsert) sql += " ON CONFLICT(\"id\") DO UPDATE SET " + updates;
  return sql;
}
}  // namespace record_detail

// A plain insert of the whole row: a row that holds the id already makes it fail.
template <typename R>
void insertRecord(DatabaseConnection& db, const R& record) {
  static const std::string sql = record_detail::insertSQL<R>(false);
  db.cachedStatement(sql, recordArguments(record)).execute();
}
// Inserts the whole row, or, when a row holds the id, updates that row's other columns in place (it is
// never deleted, so no cascading delete fires).
template <typename R>
void upsertRecord(DatabaseConnection& db, const R& record) {
  static const std::string sql = record_detail::insertSQL<R>(true);
  db.cachedStatement(sql, recordArguments(record)).execute();
}
// Writes only the named columns of the row of the record's id, in one statement: a missing row is
// inserted whole from `record`; a present one changes in `columns` and keeps every other column as
// stored, so a column that another process or the sync committed meanwhile stays. No column: a present
// row is left as it is. Throws std::logic_error for a name the record does not have.
template <typename R>
void upsertRecordColumns(DatabaseConnection& db, const R& record, const std::vector<std::string_view>& columns) {
  const auto names = recordColumnNames<R>();
  std::string updates;
  for (auto column : columns) {
    if (column == "id" || std::find(names.begin(), names.end(), column) == names.end())
      throw std::logic_error("no writable column " + std::string(column) + " in " + std::string(R::tableName));
    const std::string quoted = quoteSQLIdentifier(column);
    updates += (updates.empty() ? "" : ", ") + quoted + " = excluded." + quoted;
  }
  std::string sql = record_detail::insertSQL<R>(false);
  sql += updates.empty() ? std::string(" ON CONFLICT(\"id\") DO NOTHING") : " ON CONFLICT(\"id\") DO UPDATE SET " + updates;
  db.cachedStatement(sql, recordArguments(record)).execute();
}
template <typename R>
void insertDraft(DatabaseConnection& db, const RecordDraft<R>& draft) {
  static const std::string sql = record_detail::insertSQL<R>(false);
  db.cachedStatement(sql, draftArguments(draft)).execute();
}
// Deletes the row of that id (stored in lower or upper case); answers whether a row went.
template <typename R>
bool deleteRecord(DatabaseConnection& db, const UUID& id) {
  static const std::string sql = "DELETE FROM " + quoteSQLIdentifier(R::tableName) + " WHERE \"id\" IN (?, ?)";
  std::int64_t before = db.totalChanges();
  db.cachedStatement(sql, {id.lowercaseText(), id.uppercaseText()}).execute();
  return db.totalChanges() > before;
}

}  // namespace quillmere
