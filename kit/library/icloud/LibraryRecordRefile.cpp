#include "kit/library/icloud/LibraryRecordRefile.h"

#include <string>
#include <vector>

#include "kit/library/LibraryInvariants.h"
#include "kit/library/SQLiteLibrary.h"
#include "platform/cloud/SQLiteSyncEngine.h"

namespace quillmere {

namespace {

using platform::CloudRecord;

// The canonical record name of `record`'s row; none outside the rule or without a readable key.
std::optional<std::string> canonicalName(const CloudRecord& record) {
  const auto columns = LibraryInvariants::keyColumns(record.recordType());
  if (!columns) return std::nullopt;
  std::vector<std::string> keyTexts;
  for (const auto& column : *columns) {
    if (LibraryInvariants::isIntegerKeyColumn(column)) {
      const auto number = record.int64(column);
      if (!number) return std::nullopt;
      keyTexts.push_back(std::to_string(*number));
    } else {
      auto text = record.string(column);
      if (!text) return std::nullopt;
      keyTexts.push_back(std::move(*text));
    }
  }
  return LibraryInvariants::expectedID(record.recordType(), keyTexts).lowercaseText();
}

struct ParentField {
  std::string column;
  std::string table;
};

// The field of a `type` record that names its parent row by id.
std::optional<ParentField> parentField(const std::string& type) {
  if (type == WorkspaceSlotRecord::tableName) return ParentField{"workspaceID", std::string(WorkspaceRecord::tableName)};
  if (type == PaletteItemRecord::tableName) return ParentField{"paletteID", std::string(PaletteRecord::tableName)};
  return std::nullopt;
}

}  // namespace

std::optional<CloudRecord> LibraryRecordRefile::refiled(const CloudRecord& record, sqlite3* db) {
  std::optional<CloudRecord> out;
  if (const auto name = canonicalName(record); name && *name != record.recordID().recordName) {
    out = record.renamed(*name);
    // A record sent by this program carries its row's id among its fields as well.
    if (out->field("id")) out->set("id", *name);
  }
  if (const auto parent = parentField(record.recordType()); parent && db) {
    if (const auto named = record.string(parent->column)) {
      if (auto filed = platform::SQLiteSyncEngine::refiledName(db, parent->table, *named)) {
        if (!out) out = record;
        out->set(parent->column, std::move(*filed));
      }
    }
  }
  return out;
}

}  // namespace quillmere
