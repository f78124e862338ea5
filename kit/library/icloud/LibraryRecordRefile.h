// LibraryRecordRefile: how the library files a record fetched from iCloud. A row of a table with canonical
// ids (LibraryInvariants) goes under the canonical id of its key, whatever name another computer gave its
// record, so the library never holds such a row under another id and the other computers learn the
// canonical one; a slot or palette item that names its workspace or palette by a name the sync engine
// filed under another one names the new one. Main loop, inside the engine's fetch write.
#pragma once

#include <optional>

#include "platform/cloud/CloudRecord.h"

struct sqlite3;

namespace quillmere {

struct LibraryRecordRefile {
  LibraryRecordRefile() = delete;

  // The record as the library files it; none when it files it as it came (also when a key field is missing
  // or of the wrong type, which the record check and the write then refuse).
  static std::optional<platform::CloudRecord> refiled(const platform::CloudRecord& record, sqlite3* db);
};

}  // namespace quillmere
