// Where the library's sync engine keeps its per-record metadata when it attaches it to the library's
// connection: the schema name, and the table and columns that hold each record's type, primary key and
// the time of the user's last change. The normalizer reads them to pick the most recently changed row.
#pragma once

namespace quillmere {

struct LibrarySyncMetadata {
  LibrarySyncMetadata() = delete;
  static constexpr const char* kSchema = "syncMetadata";
  static constexpr const char* kRecordTable = "recordMetadata";
  static constexpr const char* kRecordTypeColumn = "recordType";
  static constexpr const char* kRecordPrimaryKeyColumn = "recordPrimaryKey";
  static constexpr const char* kUserModificationTimeColumn = "userModificationTime";
};

}  // namespace quillmere
