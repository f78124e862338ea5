// Whole-table reads that skip the rows that do not decode: one pass that decodes every row, and, when
// that pass fails, a second row-by-row pass that leaves out and logs each undecodable row. A database
// error of the second pass is thrown and no rows are returned.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/services/Logger.h"
#include "kit/library/LibraryRecord.h"

namespace quillmere {

template <typename R>
std::vector<R> fetchRowsSkippingDecodeFailures(std::string_view table, DatabaseConnection& db) {
  try {
    return fetchAllRecords<R>(db);
  } catch (...) {
  }
  Statement select = db.prepare(selectAllSQL<R>());
  std::vector<R> records;
  while (select.step()) {
    try {
      records.push_back(decodeRecord<R>(select));
    } catch (const RecordDecodingError& error) {
      std::string id = select.isNull(0) ? "nil" : select.text(0);
      Logger::error("SQLiteLibraryRepository.snapshot(): dropped an undecodable row from " + std::string(table) +
                    " (id=" + id + "): " + error.what());
    }
  }
  return records;
}

}  // namespace quillmere
