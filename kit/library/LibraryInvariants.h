// LibraryInvariants: the canonical row ids of the library and the check that finds rows stored under
// other ids. Keyed tables give each row the name-based UUID of a key text ("layout:" + actionID, ...),
// the singleton tables their fixed ids; so every library computes the same id for the same row, and a
// second row for one key can only sit under some other id. The check reads and reports; it changes
// nothing. workspaceSlotRecord is outside the rule.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/vocabulary/UUID.h"

namespace quillmere {

class DatabaseConnection;
class DatabaseQueue;

struct LibraryInvariants {
  LibraryInvariants() = delete;

  // B6F3A1C2-7D54-5E9A-8B21-0C3D4E5F6A7B, the name space of every canonical id.
  static const UUID& nameSpace();
  // The version-5 UUID of `key` in that name space. Pure; any thread.
  static UUID canonicalID(const std::string& key);

  struct Violation {
    std::string table;
    std::string id;   // the row's stored id, as text
    std::string key;  // the key column values joined with ":"; empty for a singleton table
    // "layoutRecord[layout.place.custom.A] id=123"
    std::string description() const;
    friend bool operator==(const Violation&, const Violation&) = default;
  };

  // The names of the twelve checked tables, in check order.
  static std::vector<std::string> tableNames();
  // The key columns of a checked table in key order (empty for a singleton); none for another table.
  static std::optional<std::vector<std::string>> keyColumns(const std::string& table);
  // Whether a key column is read as an integer (its key text is the decimal number).
  static bool isIntegerKeyColumn(const std::string& column);
  // The canonical id of a row of the checked `table` whose key columns read `keyTexts`, in key order
  // (integers in decimal). Throws std::invalid_argument for another table or a wrong count of texts.
  static UUID expectedID(const std::string& table, const std::vector<std::string>& keyTexts);
  // Rows whose stored id is not exactly the canonical id text, tables in check order and rows in the
  // order the database returns them. Throws the first failing statement's error (a missing table).
  static std::vector<Violation> violations(DatabaseConnection& db);
  // Runs the check in one read of `database` and logs any violations as one error line beginning with
  // `context`. Throws when the read fails, never because of violations.
  static void report(DatabaseQueue& database, const std::string& context);
};

}  // namespace quillmere
