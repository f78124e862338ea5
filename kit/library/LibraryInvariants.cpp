/*
 * Derives the id each checked row should have and compares it with the id stored. A static table
 * of descriptions drives the lookups, expectedID and violations, so a table's key columns and
 * prefix are defined in one place. violations reads the key columns row by row, rebuilds the key
 * text, passes it through expectedFor and collects mismatches; report runs that inside one
 * database read and logs the result.
 */
#include "kit/library/LibraryInvariants.h"

#include <charconv>
#include <functional>
#include <stdexcept>

#include "core/services/Logger.h"
#include "kit/library/SQLiteLibrary.h"
#include "kit/library/sqlite/DatabaseQueue.h"

namespace quillmere {
namespace {

// A table has either a fixedID or key columns with a prefix; expectedFor looks at fixedID first.
struct CheckedTable {
  std::string name;
  std::vector<std::string> keyColumns;  // empty: a singleton with a fixed id
  std::string prefix;                   // of the key text, e.g. "layout"
  std::function<const UUID&()> fixedID;
};

// The order here is the order of tableNames and violations. The order of key columns is part of
// the key text, so swapping gesture and levelIndex would change the ids computed for that table.
const std::vector<CheckedTable>& checkedTables() {
  static const std::vector<CheckedTable> tables = {
      {"triggerSettingsRecord", {}, "", &TriggerSettingsRecord::singletonID},
      {"behaviorRecord", {}, "", &BehaviorRecord::singletonID},
      {"paletteLayoutPrefRecord", {}, "", &PaletteLayoutPrefRecord::singletonID},
      {"paletteRecord", {}, "", &PaletteRecord::defaultID},
      {"gestureLevelRecord", {"levelIndex"}, "gestureLevel", nullptr},
      {"gestureBindingRecord", {"gesture", "levelIndex"}, "gesture", nullptr},
      {"shortcutBindingRecord", {"actionID"}, "shortcut", nullptr},
      {"paletteItemRecord", {"actionID"}, "paletteItem", nullptr},
      {"layoutRecord", {"actionID"}, "layout", nullptr},
      {"cycleRecord", {"actionID"}, "cycle", nullptr},
      {"cycleStepRecord", {"cycleActionID", "positionIndex"}, "cycleStep", nullptr},
      {"workspaceRecord", {"actionID"}, "workspace", nullptr},
  };
  return tables;
}

// The pointer leads into the static list, which is not altered after it is built, so it stays
// valid for callers; null means the table is not checked.
const CheckedTable* checkedTable(const std::string& name) {
  for (const auto& table : checkedTables())
    if (table.name == name) return &table;
  return nullptr;
}

UUID expectedFor(const CheckedTable& table, const std::vector<std::string>& keyTexts) {
  if (table.fixedID) return table.fixedID();
  // For cycleStepRecord, the texts "a" and "3" give "cycleStep:a:3", and the id is computed from
  // that.
  std::string keyText = table.prefix;
  for (const auto& text : keyTexts) keyText += ':' + text;
  return LibraryInvariants::canonicalID(keyText);
}

// A value as the report shows it: integers in decimal, texts unchanged, reals in their shortest form
// (2.0 for two), blobs as "Data(16 bytes)", NULL as "NULL".
std::string render(const DatabaseValue& value) {
  if (value.isNull()) return "NULL";
  if (auto* i = value.integer()) return std::to_string(*i);
  if (auto* t = value.text()) return *t;
  if (auto* d = value.real()) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, *d);
    std::string text(buffer, result.ptr);
    // to_chars writes 2.0 as "2", which would look like an integer, so ".0" is added. A point, an
    // exponent, "inf" or "nan" already marks a real and is left alone.
    if (text.find_first_of(".einn") == std::string::npos) text += ".0";
    return text;
  }
  // Only a blob is left here, the other four SQLite types having returned above.
  return "Data(" + std::to_string(value.blob()->bytes.size()) + " bytes)";
}

}  // namespace

// Ids of keyed tables depend on this value: with another one, rows stored under the present ids
// would be reported as violations.
const UUID& LibraryInvariants::nameSpace() {
  static const UUID id = UUID::fromLiteral("B6F3A1C2-7D54-5E9A-8B21-0C3D4E5F6A7B");
  return id;
}

UUID LibraryInvariants::canonicalID(const std::string& key) { return UUID::nameBased(nameSpace(), key); }

std::string LibraryInvariants::Violation::description() const { return table + "[" + key + "] id=" + id; }

std::vector<std::string> LibraryInvariants::tableNames() {
  std::vector<std::string> names;
  for (const auto& t : checkedTables()) names.push_back(t.name);
  return names;
}

std::optional<std::vector<std::string>> LibraryInvariants::keyColumns(const std::string& table) {
  const CheckedTable* found = checkedTable(table);
  if (!found) return std::nullopt;
  return found->keyColumns;
}

// Decides by column name alone, whichever table the column belongs to.
bool LibraryInvariants::isIntegerKeyColumn(const std::string& column) { return column == "levelIndex" || column == "positionIndex"; }

UUID LibraryInvariants::expectedID(const std::string& table, const std::vector<std::string>& keyTexts) {
  const CheckedTable* found = checkedTable(table);
  if (!found) throw std::invalid_argument("not a table with canonical ids: " + table);
  // A singleton table has no key columns, so it accepts only an empty list.
  if (keyTexts.size() != found->keyColumns.size()) throw std::invalid_argument("wrong number of key columns for " + table);
  return expectedFor(*found, keyTexts);
}

std::vector<LibraryInvariants::Violation> LibraryInvariants::violations(DatabaseConnection& db) {
  std::vector<Violation> found;
  for (const auto& table : checkedTables()) {
    std::string columns = "id";
    for (const auto& c : table.keyColumns) columns += ", " + c;
    Statement select = db.prepare("SELECT " + columns + " FROM main." + quoteSQLIdentifier(table.name));
    while (select.step()) {
      std::string key;
      std::vector<std::string> keyTexts;
      for (std::size_t i = 0; i < table.keyColumns.size(); ++i) {
        // Column 0 is the id, so key columns start at 1.
        int column = static_cast<int>(i) + 1;
        if (i > 0) key += ":";
        // The reported key shows the value as stored, while keyTexts holds what the id is computed
        // from. A NULL levelIndex is reported as "NULL" but hashed as "0".
        key += render(select.value(column));
        // The canonical key reads integers and texts by SQLite's own conversions (NULL is 0 or "").
        keyTexts.push_back(isIntegerKeyColumn(table.keyColumns[i]) ? std::to_string(select.int64(column)) : select.text(column));
      }
      std::string storedID = render(select.value(0));
      UUID expected = expectedFor(table, keyTexts);
      // The comparison is on exact text, so the right UUID stored in uppercase or as a blob is
      // still a violation. In a table with a fixed id, a row under another id is one too.
      if (storedID != expected.lowercaseText()) found.push_back(Violation{table.name, storedID, key});
    }
  }
  return found;
}

void LibraryInvariants::report(DatabaseQueue& database, const std::string& context) {
  auto found = database.read([](DatabaseConnection& db) { return violations(db); });
  if (found.empty()) return;
  // Two violations give one line: the context, the count 2, then both descriptions separated by a
  // comma.
  Logger::error([&] {
    std::string list;
    for (const auto& v : found) list += (list.empty() ? "" : ", ") + v.description();
    return context + ": " + std::to_string(found.size()) + " library rows have non-canonical ids: [" + list + "]";
  });
}

}  // namespace quillmere
