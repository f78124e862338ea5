/*
 * Reads single columns of a row into typed fields and reports a failed read with its table and
 * column. The header's decodeDraft calls readID for the first column, then the readColumn overload
 * chosen by each field's type, raising the index by one per field. Select lists must therefore
 * follow the order of columns().
 */
#include "kit/library/LibraryRecord.h"

namespace quillmere {
namespace {

std::string describe(RecordDecodingError::Kind kind, const std::string& table, const std::string& column,
                     const std::string& detail) {
  std::string text = kind == RecordDecodingError::Kind::missingRequiredColumn
                         ? "missing required column \"" + column + "\" in a row of " + table
                         : "column \"" + column + "\" of a row of " + table + " is not a UUID";
  if (!detail.empty()) text += ": " + detail;
  return text;
}

}  // namespace

// The base is initialised before the members, so describe reads both strings before they are
// moved. The detail survives only in the message: an unparsable id "abc" ends it with "is not a
// UUID: abc".
RecordDecodingError::RecordDecodingError(Kind kind, std::string table, std::string column, std::string detail)
    : std::runtime_error(describe(kind, table, column, detail)),
      kind_(kind),
      table_(std::move(table)),
      column_(std::move(column)) {}

namespace record_detail {

std::optional<UUID> readID(const Statement& row, int index, std::string_view table) {
  if (row.isNull(index)) return std::nullopt;
  const std::string_view text = row.textView(index);
  auto id = UUID::parse(text);
  if (!id)
    throw RecordDecodingError(RecordDecodingError::Kind::invalidUUID, std::string(table), row.columnName(index), std::string(text));
  return id;
}

void readColumn(const Statement& row, int index, UUID& out, std::string_view table, const char*) {
  if (auto id = readID(row, index, table)) out = *id;
}

void readColumn(const Statement& row, int index, std::string& out, std::string_view, const char*) {
  if (!row.isNull(index)) out = row.text(index);
}

void readColumn(const Statement& row, int index, std::int64_t& out, std::string_view, const char*) {
  if (!row.isNull(index)) out = row.int64(index);
}

void readColumn(const Statement& row, int index, bool& out, std::string_view, const char*) {
  // A stored 2 reads as true and is written back as 1, since bindingValue writes only 0 or 1.
  if (!row.isNull(index)) out = row.int64(index) != 0;
}

void readColumn(const Statement& row, int index, double& out, std::string_view, const char*) {
  if (!row.isNull(index)) out = row.real(index);
}

void readColumn(const Statement& row, int index, std::optional<std::string>& out, std::string_view, const char*) {
  out = row.optionalText(index);
}

}  // namespace record_detail
}  // namespace quillmere
