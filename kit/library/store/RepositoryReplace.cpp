// Replacing the library's contents with a backup's, inside the import's one write. Rows the backup
// describes are written under the ids their keys give, updating rows that exist in place; rows whose ids
// the backup does not produce are deleted. Settings rows keep their fixed ids; built-in cycles stay.
#include <set>
#include <unordered_set>

#include "kit/library/LibraryBindingRecords.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/LibraryLayoutRecords.h"
#include "kit/library/LibraryNormalizer.h"
#include "kit/library/LibrarySettingsRecords.h"
#include "kit/library/LibraryWorkspaceRecords.h"
#include "kit/library/WorkspaceSlotPlacementPayload.h"
#include "kit/library/backup/LibraryBackup.h"
#include "kit/library/store/SQLiteLibraryRepository.h"
#include "kit/vocabulary/SwitcherShortcut.h"

namespace quillmere {

using namespace repository_detail;

namespace {

// The same key gives the same id, which is what lets the keep sets of part A match the rows
// written in part C.
UUID canonical(const std::string& key) { return LibraryInvariants::canonicalID(key); }

// The ids travel as one JSON array in a single bound parameter, so the statement is the same for a
// list of any length. An empty `keep` excludes nothing, and every row of the table is deleted.
void deleteNotIn(DatabaseConnection& db, std::string_view table, const std::vector<UUID>& keep) {
  db.execute("DELETE FROM " + quoteSQLIdentifier(table) + " WHERE \"id\" NOT IN (SELECT value FROM json_each(?))",
             {idListJSON(keep)});
}

}  // namespace

// The order of the parts matters. The ids are worked out before the database is touched, leftovers
// go before the new rows are written, and workspaces are deleted only at the end, once the slots
// have been written.
void SQLiteLibraryRepository::replaceContents(DatabaseConnection& db, const LibraryBackup& backup, double now) {
  // A. Keep sets.
  std::vector<UUID> workspaceIDs, slotIDs, paletteItemIDs, layoutIDs, gestureBindingIDs, gestureLevelIDs;
  for (const auto& w : backup.workspaces) {
    workspaceIDs.push_back(canonical("workspace:" + w.actionID));
    // A slot brings its own id from the backup, unlike its workspace, whose id is derived from the
    // action id.
    for (const auto& s : w.content.slots) slotIDs.push_back(s.id);
  }
  for (const auto& a : backup.palette.actions) paletteItemIDs.push_back(canonical("paletteItem:" + a));
  for (const auto& l : backup.layouts) layoutIDs.push_back(canonical("layout:" + l.actionID));

  // A copy, because default switcher bindings may be added to it below; from here on it stands for
  // backup.shortcuts.
  std::map<std::string, LibraryBackup::ShortcutDTO> shortcuts = backup.shortcuts;
  bool hasSwitcherShortcut = false;
  for (const auto& [id, s] : shortcuts)
    if (id.rfind("switcher.", 0) == 0) hasSwitcherShortcut = true;
  // Both signs must be missing. A file that has the switcher flag but no "switcher." shortcut is
  // taken as it is and gets no defaults.
  if (!backup.behavior.hasSwitcherEnabled && !hasSwitcherShortcut) {
    // A file from before the switcher had bindings: give it the default ones, unless their keys are taken.
    for (const auto& d : SwitcherShortcut::defaultBindings()) {
      bool taken = false;
      // Taken means the same key code and the same modifiers; the same key with other modifiers
      // does not count. The map searched already holds the defaults added in earlier rounds.
      for (const auto& [id, s] : shortcuts)
        if (s.keyCode == d.keyCode && s.modifierFlags == static_cast<std::int64_t>(d.modifierFlags)) taken = true;
      if (!taken) shortcuts[d.name] = LibraryBackup::ShortcutDTO{d.keyCode, static_cast<std::int64_t>(d.modifierFlags)};
    }
  }
  // Collected after the defaults have joined, so that an existing row of a default binding is not
  // deleted in part B but updated in place.
  std::set<std::string> shortcutNames;
  for (const auto& [id, s] : shortcuts) shortcutNames.insert(id);
  const std::vector<UUID> shortcutIDs = canonicalShortcutBindingIDs(shortcutNames);

  struct GestureRow {
    std::string gesture;
    std::int64_t level;
    std::string actionID;
  };
  std::vector<GestureRow> gestureRows;
  for (const auto& [gesture, levels] : backup.gestures.bindings)
    for (const auto& [levelText, actionID] : levels)
      if (auto level = parseWholeNumber(levelText)) {
        // The row and its id are pushed together, so index i means the same binding in both lists
        // when part C writes them. A level text that is no whole number enters neither: nothing is
        // written for it. Level "2" of gesture "g" gives the key "gesture:g:2".
        gestureRows.push_back({gesture, *level, actionID});
        gestureBindingIDs.push_back(canonical("gesture:" + gesture + ":" + std::to_string(*level)));
      }
  // Levels are identified by position alone: a backup with three levels keeps the rows of
  // gestureLevel:0 to gestureLevel:2, and a fourth row from before is deleted.
  for (std::size_t i = 0; i < backup.gestures.levels.size(); ++i)
    gestureLevelIDs.push_back(canonical("gestureLevel:" + std::to_string(i)));

  // B. Delete what the backup does not hold.
  deleteNotIn(db, "workspaceSlotRecord", slotIDs);
  deleteNotIn(db, "paletteItemRecord", paletteItemIDs);
  deleteNotIn(db, "layoutRecord", layoutIDs);
  deleteNotIn(db, "shortcutBindingRecord", shortcutIDs);
  deleteNotIn(db, "gestureBindingRecord", gestureBindingIDs);
  deleteNotIn(db, "gestureLevelRecord", gestureLevelIDs);
  {
    std::unordered_set<std::string> backupCycles;
    for (const auto& c : backup.cycles) backupCycles.insert(c.actionID);
    for (const auto& row : fetchAllRecords<CycleRecord>(db)) {
      // Cycles are matched by action id instead of by a keep set of row ids, since built-in ones
      // must stay even when the backup does not name them.
      if (row.isBuiltin != 0 || backupCycles.count(row.actionID)) continue;
      // Steps refer to their cycle by action id, so they are removed here along with it.
      db.execute("DELETE FROM \"cycleStepRecord\" WHERE \"cycleActionID\" = ?", {row.actionID});
      deleteRecord<CycleRecord>(db, row.id());
    }
  }

  // C. Write the backup's rows.
  {
    // Names the program does not know fall back to the defaults; the retired switches are kept as the file
    // has them, for the fold below.
    const auto& t = backup.triggerSettings;
    TriggerSettingsRecordFields f = TriggerSettingsRecordFields::of(t.settings());
    f.gestureTiming = t.gestureTiming.value_or(f.gestureTiming);
    f.gestureShowsOutline = t.gestureShowsOutline.value_or(f.gestureShowsOutline);
    f.keyboardShowsOutline = t.keyboardShowsOutline.value_or(f.keyboardShowsOutline);
    f.paletteShowsOutline = t.paletteShowsOutline.value_or(f.paletteShowsOutline);
    upsertRecord(db, TriggerSettingsRecord(TriggerSettingsRecord::singletonID(), f));
  }
  // The fold is given only the connection, so the settings row with the file's switches must
  // already be written.
  LibraryNormalizer::foldRetiredSwitches(db);

  for (std::size_t i = 0; i < backup.gestures.levels.size(); ++i)
    upsertRecord(db, GestureLevelRecord(gestureLevelIDs[i],
                                        GestureLevelRecordFields{static_cast<std::int64_t>(i), backup.gestures.levels[i], 1}));
  for (std::size_t i = 0; i < gestureRows.size(); ++i) {
    const auto& g = gestureRows[i];
    upsertRecord(db, GestureBindingRecord(gestureBindingIDs[i], GestureBindingRecordFields{g.gesture, g.level, g.actionID, 1}));
  }
  for (const auto& [id, s] : shortcuts)
    upsertRecord(db, ShortcutBindingRecord(canonical("shortcut:" + id), ShortcutBindingRecordFields{id, s.keyCode, s.modifierFlags, 1}));

  for (std::size_t i = 0; i < backup.layouts.size(); ++i) {
    const auto& l = backup.layouts[i];
    // Creation times rise by a millisecond per layout, so sorting by them gives the backup's
    // order: with `now` 1000, the third layout gets 1000.002. The update time is `now` for all of
    // them.
    LayoutRecordFields f{l.actionID, l.name, l.gridRect.jsonText(), now + 0.001 * static_cast<double>(i), now, 1};
    upsertRecord(db, LayoutRecord(layoutIDs[i], f));
  }

  for (std::size_t i = 0; i < backup.workspaces.size(); ++i) {
    const auto& w = backup.workspaces[i];
    const auto& content = w.content;
    WorkspaceRecordFields f;
    f.actionID = w.actionID;
    f.name = w.name;
    f.autoApplyOnTopologyMatch = content.autoApplyOnTopologyMatch;
    f.launchMissingApps = content.launchMissingApps.value_or(false);
    if (content.displayTopology) f.displayTopologyJSON = content.displayTopology->encode().dump();
    f.behaviorJSON = behaviorJSON(content);
    f.createdAt = now + 0.001 * static_cast<double>(i);
    f.updatedAt = now;
    f.schemaVersion = 1;
    // The workspace row goes in before its slots, which refer to it by id.
    upsertRecord(db, WorkspaceRecord(workspaceIDs[i], f));
    for (std::size_t j = 0; j < content.slots.size(); ++j) {
      const auto& slot = content.slots[j];
      WorkspaceSlotRecordFields sf;
      // The upsert also moves a slot that existed under another workspace. If that workspace is
      // deleted in part D, the cascade no longer reaches the slot; deleting workspaces between the
      // two writes would lose it.
      sf.workspaceID = workspaceIDs[i];
      // The position is the slot's index in the backup's list, so the third slot gets 2.
      sf.positionIndex = static_cast<std::int64_t>(j);
      sf.appJSON = nlohmann::json(slot.app).dump();
      sf.placementJSON = WorkspaceSlotPlacementPayload::encodedFor(slot);
      sf.displayIndex = slot.displayIndex;
      sf.windowSelectorJSON = slot.windowSelector.encode().dump();
      sf.schemaVersion = 1;
      upsertRecord(db, WorkspaceSlotRecord(slot.id, sf));
    }
  }

  for (const auto& c : backup.cycles) {
    saveCycle(db, ActionID(c.actionID), c.name, false, c.sortOrder);
    std::vector<ActionID> members;
    for (const auto& m : c.members)
      if (m.rfind(ActionID::cyclePrefix, 0) != 0) members.emplace_back(m);  // cycles do not nest
    setCycleSteps(db, members, ActionID(c.actionID));
  }

  setPaletteItems(db, [&] {
    std::vector<ActionID> ids;
    for (const auto& a : backup.palette.actions) ids.emplace_back(a);
    return ids;
  }());
  upsertRecord(db, PaletteLayoutPrefRecord(PaletteLayoutPrefRecord::singletonID(),
                                           PaletteLayoutPrefRecordFields{backup.palette.customRelativeX,
                                                                         backup.palette.customRelativeY,
                                                                         backup.palette.followsMouse, 1}));
  saveBehavior(db, backup.behavior);

  // D. What is left over.
  deleteNotIn(db, "workspaceRecord", workspaceIDs);
  // The default palette's id is given in both letter cases because SQLite compares text
  // case-sensitively by default, and a row stored in either form has to stay.
  db.execute("DELETE FROM \"paletteRecord\" WHERE \"id\" NOT IN (?, ?)",
             {PaletteRecord::defaultID().lowercaseText(), PaletteRecord::defaultID().uppercaseText()});
}

}  // namespace quillmere
