// Whole-table reads that survive rows that do not decode: every row that decodes comes back, in the
// statement's order, and each one that does not is left out with one error line naming the table and the
// row's id. A table whose rows all decode costs one statement; only after a failure is the query run
// again, row by row. A database error of that second pass is thrown and no rows are returned.
// (isUserContentActionID, which tells the ids of user-made content, is in LibraryActionIDs.h.)
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/Logger.h"
#include "kit/library/LibraryActionIDs.h"
#include "kit/library/LibraryRecord.h"

namespace quillmere {

// Every row of `sql` that `decode` reads, in the statement's order: records, or rows of a reader's own
// shape. `decode(const Statement&)` answers the row's value, or throws RecordDecodingError for a row
// that does not decode (any error it throws drops the row); the row's first column is its id in the log
// line, and `table` names the table. `arguments` are bound to the statement's parameters; without
// `logDropped`, rows are left out without a line.
template <typename Row, typename Decode>
std::vector<Row> fetchRowsSkippingUndecodable(std::string_view table, DatabaseConnection& db, const std::string& sql,
                                              const StatementArguments& arguments, Decode&& decode, bool logDropped = true) {
  std::vector<Row> rows;
  // Every rebuild runs the same few queries: the fast pass keeps its statement prepared.
  Statement* fast = nullptr;
  try {
    fast = &db.cachedStatement(sql, arguments);
    while (fast->step()) rows.push_back(decode(static_cast<const Statement&>(*fast)));
    return rows;
  } catch (...) {
    // Whatever failed, the slow pass below finds out row by row; its own errors are the ones reported.
    // The fast statement lets go of its rows first.
    if (fast) fast->reset();
    rows.clear();
  }
  Statement select = db.prepare(sql);
  select.bindAll(arguments);
  while (select.step()) {
    // Whatever a row's decoding throws drops that row alone; only the statement's own steps fail the read.
    std::string why;
    try {
      rows.push_back(decode(static_cast<const Statement&>(select)));
      continue;
    } catch (const std::exception& error) {
      why = error.what();
    } catch (...) {
      why = "unknown error";
    }
    if (!logDropped) continue;
    std::string id = select.isNull(0) ? "nil" : select.text(0);
    Logger::error("SQLiteLibraryRepository.snapshot(): dropped an undecodable row from " + std::string(table) + " (id=" +
                  id + "): " + why);
  }
  return rows;
}
template <typename Row, typename Decode>
std::vector<Row> fetchRowsSkippingUndecodable(std::string_view table, DatabaseConnection& db, const std::string& sql,
                                              Decode&& decode) {
  return fetchRowsSkippingUndecodable<Row>(table, db, sql, StatementArguments{}, std::forward<Decode>(decode));
}

// Every row of `R`'s table, in the order of `orderBy` (SQL after the FROM clause, e.g. "ORDER BY ..."),
// or in the database's own order when it is empty. `table` names the table in the log line.
template <typename R>
std::vector<R> fetchRowsSkippingDecodeFailures(std::string_view table, DatabaseConnection& db,
                                               std::string_view orderBy = {}) {
  const std::string sql = orderBy.empty() ? selectAllSQL<R>() : selectAllSQL<R>() + " " + std::string(orderBy);
  return fetchRowsSkippingUndecodable<R>(table, db, sql, [](const Statement& row) { return decodeRecord<R>(row); });
}

}  // namespace quillmere
