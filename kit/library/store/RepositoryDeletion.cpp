// Deleting one action from the library: every row that carries its id, the cycles and the palette the
// removal leaves broken, and the capture of every row removed, inserted or changed, for undo.
#include <set>

#include "kit/library/LibraryBindingRecords.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/LibraryLayoutRecords.h"
#include "kit/library/store/SQLiteLibraryRepository.h"

namespace quillmere {

namespace {
void deleteWhere(DatabaseConnection& db, const char* table, const char* column, const std::string& value) {
  db.execute(std::string("DELETE FROM \"") + table + "\" WHERE \"" + column + "\" = ?", {value});
}
}  // namespace

LibraryDeletion SQLiteLibraryRepository::deleteAction(DatabaseConnection& db, const ActionID& actionID) const {
  const std::string& a = actionID.rawValue();
  LibraryContentRows before = LibraryContentRows::fetch(db);

  auto firstItem = fetchAllRecords<PaletteItemRecord>(db, "LIMIT 1");
  std::optional<UUID> paletteID;
  if (!firstItem.empty()) paletteID = firstItem.front().paletteID;

  deleteWhere(db, "layoutRecord", "actionID", a);
  deleteWhere(db, "workspaceRecord", "actionID", a);  // its slots go by the cascade
  detachLayoutFromSlots(db, actionID);
  deleteWhere(db, "shortcutBindingRecord", "actionID", a);
  deleteWhere(db, "paletteItemRecord", "actionID", a);
  deleteWhere(db, "gestureBindingRecord", "actionID", a);
  deleteWhere(db, "cycleRecord", "actionID", a);
  deleteWhere(db, "cycleStepRecord", "cycleActionID", a);

  std::set<std::string> affected;
  for (const auto& step : fetchAllRecords<CycleStepRecord>(db, "WHERE \"memberActionID\" = ?", {a}))
    affected.insert(step.cycleActionID);
  deleteWhere(db, "cycleStepRecord", "memberActionID", a);

  for (const auto& c : affected) {
    auto steps = fetchAllRecords<CycleStepRecord>(db, "WHERE \"cycleActionID\" = ?", {c});
    auto rows = fetchAllRecords<CycleRecord>(db, "WHERE \"actionID\" = ?", {c});
    if (steps.size() > 1 || rows.empty() || rows.front().isBuiltin != 0) continue;
    // A user cycle left with one member or none is no cycle any more.
    deleteWhere(db, "cycleRecord", "actionID", c);
    deleteWhere(db, "cycleStepRecord", "cycleActionID", c);
    deleteWhere(db, "shortcutBindingRecord", "actionID", c);
    deleteWhere(db, "paletteItemRecord", "actionID", c);
    deleteWhere(db, "gestureBindingRecord", "actionID", c);
  }

  if (paletteID && fetchAllRecords<PaletteItemRecord>(db, "LIMIT 1").empty() && !defaultPaletteActionIDs_.empty()) {
    for (std::size_t i = 0; i < defaultPaletteActionIDs_.size(); ++i) {
      const auto& id = defaultPaletteActionIDs_[i];
      PaletteItemRecordFields f{*paletteID, id.rawValue(), static_cast<std::int64_t>(i), 1};
      upsertRecord(db, PaletteItemRecord(LibraryInvariants::canonicalID("paletteItem:" + id.rawValue()), f));
    }
  }

  return LibraryDeletion(before, LibraryContentRows::fetch(db));
}

}  // namespace quillmere
