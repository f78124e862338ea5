// The library's schema: the migration ladder "v1" to "v19". All of the schema's SQL lives here. Step v1
// already creates most tables in their current shape and later steps add a column only when the table
// lacks it, so a database made by this ladder passes the later steps unchanged while one made by an
// earlier edition of the program gains exactly the columns it lacks and loses the retired ones.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/library/LibraryDatabase.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/LibraryNormalizer.h"
#include "kit/library/sqlite/DatabaseMigrator.h"

namespace quillmere {
namespace {

// An id that an insert leaves out or gives as NULL becomes a fresh uuid(), because REPLACE on a
// NOT NULL conflict puts the column's default in place of the NULL. SQLite's core has no uuid() of
// its own, so such an insert needs a connection on which that function is defined.
constexpr const char* kIDColumn = "id TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid())";
constexpr const char* kSchemaVersionColumn = "schemaVersion INTEGER NOT NULL DEFAULT 1";

// The given columns go between id and schemaVersion, so callers list neither: paletteRecord passes
// one column and gets three. The text ends with a semicolon, which lets v4 join several statements
// into one string. Without ifNotExists, a table that is already there makes the statement fail.
std::string createTable(const std::string& name, const std::vector<std::string>& columns, bool ifNotExists = false) {
  std::string sql = std::string("CREATE TABLE ") + (ifNotExists ? "IF NOT EXISTS " : "") + name + " (\n  " + kIDColumn;
  for (const auto& c : columns) sql += ",\n  " + c;
  return sql + ",\n  " + kSchemaVersionColumn + "\n);";
}

// Only v1 uses this list. A table that already exists gains columns through the ALTER statements
// of later steps, so a column added here needs such a step too. The timing and outline columns
// have to stay, since foldRetiredSwitches still reads and resets them.
const std::vector<std::string> kTriggerSettingsColumns = {
    "triggerKeyboardEnabled INTEGER NOT NULL DEFAULT 1",
    "triggerHotkeyEnabled INTEGER NOT NULL DEFAULT 1",
    "gestureTriggerModifier TEXT NOT NULL DEFAULT 'option'",
    "triggerTrackpadGestureEnabled INTEGER NOT NULL DEFAULT 1",
    "triggerMouseGestureEnabled INTEGER NOT NULL DEFAULT 1",
    "triggerPaletteEnabled INTEGER NOT NULL DEFAULT 1",
    "gesturePresentation TEXT NOT NULL DEFAULT 'animated'",
    "gestureTiming TEXT NOT NULL DEFAULT 'immediate'",
    "gestureShowsOutline INTEGER NOT NULL DEFAULT 1",
    "keyboardPresentation TEXT NOT NULL DEFAULT 'animated'",
    "palettePresentation TEXT NOT NULL DEFAULT 'instant'",
    "keyboardShowsOutline INTEGER NOT NULL DEFAULT 0",
    "paletteShowsOutline INTEGER NOT NULL DEFAULT 1",
};

// Shared by v1 and v3, so a table made again by v3 has the same columns as a new one.
const std::vector<std::string> kPaletteLayoutPrefColumns = {
    "customRelativeX REAL NOT NULL DEFAULT 0.5",
    "customRelativeY REAL NOT NULL DEFAULT 0.0",
    "followsMouse INTEGER NOT NULL DEFAULT 0",
};

// Used by v5, the first step to create behaviorRecord. The ALTER statements of v8 to v19 repeat
// these defaults; the two must agree, or a new row would start with different values in an
// upgraded library than in a new one.
const std::vector<std::string> kBehaviorColumns = {
    "linkedResizeEnabled INTEGER NOT NULL DEFAULT 0",
    "pinchToCloseEnabled INTEGER NOT NULL DEFAULT 0",
    "dockGesturesEnabled INTEGER NOT NULL DEFAULT 1",
    "dockPreviewsEnabled INTEGER NOT NULL DEFAULT 1",
    "gestureHapticsEnabled INTEGER NOT NULL DEFAULT 0",
    "paletteHapticsEnabled INTEGER NOT NULL DEFAULT 0",
    "dockGestureHapticsEnabled INTEGER NOT NULL DEFAULT 0",
    "dockPreviewHapticsEnabled INTEGER NOT NULL DEFAULT 0",
    "dockPreviewShowDelay REAL NOT NULL DEFAULT 0.2",
    "switcherEnabled INTEGER NOT NULL DEFAULT 0",
};

// The column names of a table, read once at the start of a step; a missing table fails the step.
class Columns {
 public:
  // A snapshot: columns the step adds or drops afterwards do not show in it. That is enough while
  // a step tests each name once; a second test of the same name needs a new Columns.
  Columns(DatabaseConnection& db, const std::string& table) : names_(db.columnNames(table)) {}
  // Exact, letter case included.
  bool has(const std::string& name) const { return std::find(names_.begin(), names_.end(), name) != names_.end(); }

 private:
  std::vector<std::string> names_;
};

// The name tested and the column the SQL adds are given separately and nothing compares them, so
// they must match. SQLite accepts a NOT NULL column here only with a default other than NULL, and
// existing rows then read that default.
void addColumnIfMissing(DatabaseConnection& db, const Columns& columns, const std::string& column, const std::string& sql) {
  if (!columns.has(column)) db.execute(sql);
}

// Changes the row that v1 inserts and never creates one. Each step calls this last, or ends with
// the same UPDATE, so the stored number names the last step that ran to its end.
void setSchemaVersion(DatabaseConnection& db, int step) {
  db.execute("UPDATE metadata SET value = '" + std::to_string(step) + "' WHERE key = 'schema_version';");
}

// These are plain CREATE statements, so the step needs a database that has none of these tables.
// The cycle tables and behaviorRecord are not made here but in v4 and v5.
void v1(DatabaseConnection& db) {
  db.execute("CREATE TABLE metadata (\n  key TEXT NOT NULL PRIMARY KEY,\n  value TEXT NOT NULL DEFAULT ''\n);");
  db.execute("INSERT INTO metadata (key, value) VALUES ('schema_version', '1');");
  db.execute(createTable("triggerSettingsRecord", kTriggerSettingsColumns));
  // Nothing in the schema makes levelIndex unique, so several rows can claim one level;
  // LibraryNormalizer merges them. aux may be NULL, and the merge treats that as a value of its
  // own.
  db.execute(createTable("gestureLevelRecord", {"levelIndex INTEGER NOT NULL DEFAULT 0", "aux TEXT"}));
  db.execute(createTable("paletteLayoutPrefRecord", kPaletteLayoutPrefColumns));
  db.execute(createTable("gestureBindingRecord", {"gesture TEXT NOT NULL DEFAULT ''", "levelIndex INTEGER NOT NULL DEFAULT 0",
                                                  "actionID TEXT NOT NULL DEFAULT ''"}));
  db.execute(createTable("shortcutBindingRecord", {"actionID TEXT NOT NULL DEFAULT ''", "keyCode INTEGER NOT NULL DEFAULT 0",
                                                   "modifierFlags INTEGER NOT NULL DEFAULT 0"}));
  db.execute(createTable("paletteRecord", {"name TEXT NOT NULL DEFAULT ''"}));
  // Deleting a palette deletes its items, and deleting a workspace its slots, but only on a
  // connection with foreign keys switched on, which SQLite by default leaves off.
  db.execute(createTable("paletteItemRecord", {"paletteID TEXT NOT NULL REFERENCES paletteRecord(id) ON DELETE CASCADE",
                                               "actionID TEXT NOT NULL DEFAULT ''",
                                               "positionIndex INTEGER NOT NULL DEFAULT 0"}));
  db.execute(createTable("layoutRecord", {"actionID TEXT NOT NULL DEFAULT ''", "name TEXT NOT NULL DEFAULT ''",
                                          "gridRectJSON TEXT NOT NULL DEFAULT '{}'", "createdAt DOUBLE NOT NULL DEFAULT 0",
                                          "updatedAt DOUBLE NOT NULL DEFAULT 0"}));
  db.execute(createTable("workspaceRecord",
                         {"actionID TEXT NOT NULL DEFAULT ''", "name TEXT NOT NULL DEFAULT ''",
                          "autoApplyOnTopologyMatch INTEGER NOT NULL DEFAULT 0",
                          "launchMissingApps INTEGER NOT NULL DEFAULT 0", "displayTopologyJSON TEXT", "behaviorJSON TEXT",
                          "createdAt DOUBLE NOT NULL DEFAULT 0", "updatedAt DOUBLE NOT NULL DEFAULT 0"}));
  db.execute(createTable("workspaceSlotRecord",
                         {"workspaceID TEXT NOT NULL REFERENCES workspaceRecord(id) ON DELETE CASCADE",
                          "positionIndex INTEGER NOT NULL DEFAULT 0", "appJSON TEXT NOT NULL DEFAULT '{}'",
                          "placementJSON TEXT NOT NULL DEFAULT '{}'", "displayIndex INTEGER NOT NULL DEFAULT 0",
                          "windowSelectorJSON TEXT NOT NULL DEFAULT '{}'"}));
}

void v2(DatabaseConnection& db) {
  {
    Columns layout(db, "layoutRecord");
    // Rows from before these columns existed read 0 in both, so 0 stands for an unknown time
    // rather than a real one.
    addColumnIfMissing(db, layout, "createdAt", "ALTER TABLE layoutRecord ADD COLUMN createdAt DOUBLE NOT NULL DEFAULT 0;");
    addColumnIfMissing(db, layout, "updatedAt", "ALTER TABLE layoutRecord ADD COLUMN updatedAt DOUBLE NOT NULL DEFAULT 0;");
  }
  Columns workspace(db, "workspaceRecord");
  addColumnIfMissing(db, workspace, "createdAt",
                     "ALTER TABLE workspaceRecord ADD COLUMN createdAt DOUBLE NOT NULL DEFAULT 0;");
  addColumnIfMissing(db, workspace, "updatedAt",
                     "ALTER TABLE workspaceRecord ADD COLUMN updatedAt DOUBLE NOT NULL DEFAULT 0;");
  setSchemaVersion(db, 2);
}

void v3(DatabaseConnection& db) {
  Columns columns(db, "paletteLayoutPrefRecord");
  // Either sign is enough: the retired position column is still there, or followsMouse is missing.
  // The table v1 makes shows neither, so its rows are kept.
  if (columns.has("position") || !columns.has("followsMouse")) {
    // An old layout of the table: made again, its rows are lost.
    db.execute("DROP TABLE IF EXISTS paletteLayoutPrefRecord;");
    db.execute(createTable("paletteLayoutPrefRecord", kPaletteLayoutPrefColumns));
  }
  setSchemaVersion(db, 3);
}

void v4(DatabaseConnection& db) {
  // The two tables and the version update go to the database as one string of three statements, so
  // execute has to run all of them, not just the first. This is the one step after v1 that writes
  // its number without setSchemaVersion.
  db.execute(createTable("cycleRecord", {"actionID TEXT NOT NULL DEFAULT ''", "name TEXT NOT NULL DEFAULT ''",
                                         "isBuiltin INTEGER NOT NULL DEFAULT 0", "sortOrder INTEGER NOT NULL DEFAULT 0",
                                         "createdAt DOUBLE NOT NULL DEFAULT 0", "updatedAt DOUBLE NOT NULL DEFAULT 0"}) +
             "\n" +
             createTable("cycleStepRecord", {"cycleActionID TEXT NOT NULL DEFAULT ''",
                                             "positionIndex INTEGER NOT NULL DEFAULT 0",
                                             "memberActionID TEXT NOT NULL DEFAULT ''"}) +
             "\nUPDATE metadata SET value = '4' WHERE key = 'schema_version';");
}

void v5(DatabaseConnection& db) {
  Columns columns(db, "triggerSettingsRecord");
  addColumnIfMissing(db, columns, "triggerTrackpadGestureEnabled",
                     "ALTER TABLE triggerSettingsRecord ADD COLUMN triggerTrackpadGestureEnabled INTEGER NOT NULL DEFAULT 1;");
  addColumnIfMissing(db, columns, "triggerPaletteEnabled",
                     "ALTER TABLE triggerSettingsRecord ADD COLUMN triggerPaletteEnabled INTEGER NOT NULL DEFAULT 1;");
  addColumnIfMissing(db, columns, "gesturePresentation",
                     "ALTER TABLE triggerSettingsRecord ADD COLUMN gesturePresentation TEXT NOT NULL DEFAULT 'animated';");
  addColumnIfMissing(db, columns, "keyboardPresentation",
                     "ALTER TABLE triggerSettingsRecord ADD COLUMN keyboardPresentation TEXT NOT NULL DEFAULT 'animated';");
  // The default differs from the 'instant' of a new table on purpose of the later steps: a row
  // that gets 'previewFirst' here is turned by v17 into 'instant' with paletteShowsOutline 1, and
  // v18 folds that back into 'previewFirst' with the switch at 0.
  addColumnIfMissing(db, columns, "palettePresentation",
                     "ALTER TABLE triggerSettingsRecord ADD COLUMN palettePresentation TEXT NOT NULL DEFAULT 'previewFirst';");
  // A library without behaviorRecord gets the full table here, and the later steps find nothing to
  // add. A table that already exists is left as it is, and v8 to v14 and v19 then add what it
  // lacks and drop what is retired.
  db.execute(createTable("behaviorRecord", kBehaviorColumns, true));
  setSchemaVersion(db, 5);
}

// v6 to v14 but v11 and v13: one column each.
void addOneColumn(DatabaseConnection& db, int step, const std::string& table, const std::string& column,
                  const std::string& sql) {
  // v16 comes through here as well. The step number must match the name the step is registered
  // under, since nothing derives one from the other. The table has to exist by then, which for
  // behaviorRecord means after v5.
  Columns columns(db, table);
  addColumnIfMissing(db, columns, column, sql);
  setSchemaVersion(db, step);
}

void v11(DatabaseConnection& db) {
  Columns columns(db, "behaviorRecord");
  // One general haptics switch becomes four separate ones. The new columns are added first because
  // the UPDATE below assigns to them.
  const std::vector<std::string> haptics = {"gestureHapticsEnabled", "paletteHapticsEnabled", "dockGestureHapticsEnabled",
                                            "dockPreviewHapticsEnabled"};
  for (const auto& column : haptics)
    addColumnIfMissing(db, columns, column, "ALTER TABLE behaviorRecord ADD COLUMN " + column + " INTEGER NOT NULL DEFAULT 0;");
  // Without the old switch the new columns keep the values they have, 0 if just added. With it,
  // all four take its value, so a row with enableHapticFeedback 1 ends with four 1s. The copy must
  // come before the drop, or the user's choice is lost.
  if (columns.has("enableHapticFeedback")) {
    std::string assignments;
    for (const auto& column : haptics) assignments += (assignments.empty() ? "" : ", ") + column + " = enableHapticFeedback";
    db.execute("UPDATE behaviorRecord SET " + assignments + ";");
    db.execute("ALTER TABLE behaviorRecord DROP COLUMN enableHapticFeedback;");
  }
  setSchemaVersion(db, 11);
}

void v13(DatabaseConnection& db) {
  // In this pattern the dot is literal and only the percent sign is a wildcard. SQLite's LIKE
  // ignores ASCII letter case by default, so a gesture beginning with "Dock." goes too.
  db.execute("DELETE FROM gestureBindingRecord WHERE gesture LIKE 'dock.%';");
  db.execute("DROP TABLE IF EXISTS previewAppearanceRecord;");
  const std::vector<std::pair<std::string, std::vector<std::string>>> retired = {
      {"triggerSettingsRecord", {"respectStageManager", "suppressMissionControlOnTopDrag"}},
      {"behaviorRecord", {"windowPadding", "sizeIncrement", "stageStripSize", "animateWindowResizes"}},
  };
  for (const auto& [table, names] : retired) {
    Columns columns(db, table);
    // SQLite's DROP COLUMN has no IF EXISTS form, so dropping a column that is not there would
    // fail the step; hence the test for each name.
    for (const auto& column : names)
      if (columns.has(column)) db.execute("ALTER TABLE " + table + " DROP COLUMN " + column + ";");
  }
  setSchemaVersion(db, 13);
}

void v15(DatabaseConnection& db) {
  Columns columns(db, "triggerSettingsRecord");
  addColumnIfMissing(db, columns, "gestureTiming",
                     "ALTER TABLE triggerSettingsRecord ADD COLUMN gestureTiming TEXT NOT NULL DEFAULT 'immediate';");
  // 'previewFirst' is split into a timing and a presentation. v16 then adds gestureShowsOutline
  // with 1 where it is missing, and v18 reads 'release' with outline 1 as 'previewFirst' again, so
  // the user's choice survives the detour.
  db.execute(
      "UPDATE triggerSettingsRecord SET gestureTiming = 'release', gesturePresentation = 'instant' "
      "WHERE gesturePresentation = 'previewFirst';");
  setSchemaVersion(db, 15);
}

void v17(DatabaseConnection& db) {
  Columns columns(db, "triggerSettingsRecord");
  addColumnIfMissing(db, columns, "keyboardShowsOutline",
                     "ALTER TABLE triggerSettingsRecord ADD COLUMN keyboardShowsOutline INTEGER NOT NULL DEFAULT 0;");
  addColumnIfMissing(db, columns, "paletteShowsOutline",
                     "ALTER TABLE triggerSettingsRecord ADD COLUMN paletteShowsOutline INTEGER NOT NULL DEFAULT 1;");
  // Only 'previewFirst' rows change; the others keep their presentation and the outline value they
  // have, 0 if the column was just added.
  db.execute(
      "UPDATE triggerSettingsRecord SET keyboardShowsOutline = 1, keyboardPresentation = 'instant' "
      "WHERE keyboardPresentation = 'previewFirst';");
  // SQLite works out the right-hand sides from the row as it was, so the comparison still sees the
  // old presentation although the same statement overwrites it. It yields 1 or 0. There is no
  // WHERE: 'previewFirst' becomes 1 with 'instant', while 'animated' becomes 0 with 'instant'.
  db.execute(
      "UPDATE triggerSettingsRecord SET paletteShowsOutline = (palettePresentation = 'previewFirst'), "
      "palettePresentation = 'instant';");
  setSchemaVersion(db, 17);
}

void v18(DatabaseConnection& db) {
  // Needs the timing and outline columns that v15 to v17 make sure of, so it cannot move before
  // them. LibraryNormalizer::run calls the same function outside the ladder, so a change to it
  // also changes what this step does.
  LibraryNormalizer::foldRetiredSwitches(db);
  setSchemaVersion(db, 18);
}

void v19(DatabaseConnection& db) {
  {
    Columns columns(db, "behaviorRecord");
    addColumnIfMissing(db, columns, "switcherEnabled",
                       "ALTER TABLE behaviorRecord ADD COLUMN switcherEnabled INTEGER NOT NULL DEFAULT 0;");
  }
  // An empty library made just now gets its defaults from the library store's seed instead.
  bool holdsSettings =
      db.fetchBool("SELECT EXISTS (SELECT 1 FROM shortcutBindingRecord) OR EXISTS (SELECT 1 FROM triggerSettingsRecord)");
  // One row in either table is enough to count as a library in use. One with trigger settings but
  // no shortcuts therefore gets both defaults.
  if (holdsSettings) {
    struct DefaultShortcut {
      const char* actionID;
      std::int64_t keyCode;
      std::int64_t modifierFlags;
    };
    // 1048576 is 2 to the power 20, a single modifier bit. The insert compares the whole number,
    // so a shortcut on the same key with a further modifier does not count as taken.
    const DefaultShortcut defaults[] = {
        {"switcher.allWindows", 48, 1048576},  // Command-Tab
        {"switcher.appWindows", 50, 1048576},  // Command-`
    };
    // Adds the row only if the action has no shortcut yet and no other action uses the same key
    // with the same modifiers. Each default is judged alone: if the user has already given 48 with
    // 1048576 to another action, switcher.allWindows gets no row, but switcher.appWindows still
    // can.
    const std::string insert =
        "INSERT INTO shortcutBindingRecord (id, actionID, keyCode, modifierFlags)\n"
        "SELECT ?, ?, ?, ?\n"
        "WHERE NOT EXISTS (\n"
        "    SELECT 1 FROM shortcutBindingRecord WHERE actionID = ? OR (keyCode = ? AND modifierFlags = ?)\n"
        ")";
    for (const auto& d : defaults) {
      // The id is derived from the action's name instead of being left to the uuid() default, so
      // the row for one action gets the same id wherever this step runs.
      std::string id = LibraryInvariants::canonicalID(std::string("shortcut:") + d.actionID).lowercaseText();
      // Seven values for seven placeholders in order: the first four fill the new row, the last
      // three repeat the action and key for the NOT EXISTS test. schemaVersion takes its default
      // of 1.
      db.execute(insert, {id, d.actionID, d.keyCode, d.modifierFlags, d.actionID, d.keyCode, d.modifierFlags});
    }
  }
  setSchemaVersion(db, 19);
}

// The order matters, since steps rely on earlier ones: v8 alters the table v5 creates, and v18
// reads columns v15 to v17 add. A new step goes at the end, under a new name and with its own
// number passed to setSchemaVersion.
DatabaseMigrator makeMigrator() {
  DatabaseMigrator migrator;
  migrator.registerMigration("v1", v1);
  migrator.registerMigration("v2", v2);
  migrator.registerMigration("v3", v3);
  migrator.registerMigration("v4", v4);
  migrator.registerMigration("v5", v5);
  migrator.registerMigration("v6", [](DatabaseConnection& db) {
    // The one added column that may be NULL: it has no default, so existing workspaces read NULL
    // here.
    addOneColumn(db, 6, "workspaceRecord", "behaviorJSON", "ALTER TABLE workspaceRecord ADD COLUMN behaviorJSON TEXT;");
  });
  migrator.registerMigration("v7", [](DatabaseConnection& db) {
    addOneColumn(db, 7, "triggerSettingsRecord", "triggerMouseGestureEnabled",
                 "ALTER TABLE triggerSettingsRecord ADD COLUMN triggerMouseGestureEnabled INTEGER NOT NULL DEFAULT 1;");
  });
  migrator.registerMigration("v8", [](DatabaseConnection& db) {
    addOneColumn(db, 8, "behaviorRecord", "linkedResizeEnabled",
                 "ALTER TABLE behaviorRecord ADD COLUMN linkedResizeEnabled INTEGER NOT NULL DEFAULT 0;");
  });
  migrator.registerMigration("v9", [](DatabaseConnection& db) {
    addOneColumn(db, 9, "behaviorRecord", "dockGesturesEnabled",
                 "ALTER TABLE behaviorRecord ADD COLUMN dockGesturesEnabled INTEGER NOT NULL DEFAULT 1;");
  });
  migrator.registerMigration("v10", [](DatabaseConnection& db) {
    addOneColumn(db, 10, "behaviorRecord", "dockPreviewsEnabled",
                 "ALTER TABLE behaviorRecord ADD COLUMN dockPreviewsEnabled INTEGER NOT NULL DEFAULT 1;");
  });
  migrator.registerMigration("v11", v11);
  migrator.registerMigration("v12", [](DatabaseConnection& db) {
    addOneColumn(db, 12, "behaviorRecord", "dockPreviewShowDelay",
                 "ALTER TABLE behaviorRecord ADD COLUMN dockPreviewShowDelay REAL NOT NULL DEFAULT 0.2;");
  });
  migrator.registerMigration("v13", v13);
  migrator.registerMigration("v14", [](DatabaseConnection& db) {
    addOneColumn(db, 14, "behaviorRecord", "pinchToCloseEnabled",
                 "ALTER TABLE behaviorRecord ADD COLUMN pinchToCloseEnabled INTEGER NOT NULL DEFAULT 0;");
  });
  migrator.registerMigration("v15", v15);
  migrator.registerMigration("v16", [](DatabaseConnection& db) {
    addOneColumn(db, 16, "triggerSettingsRecord", "gestureShowsOutline",
                 "ALTER TABLE triggerSettingsRecord ADD COLUMN gestureShowsOutline INTEGER NOT NULL DEFAULT 1;");
  });
  migrator.registerMigration("v17", v17);
  migrator.registerMigration("v18", v18);
  migrator.registerMigration("v19", v19);
  return migrator;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference. C++ runs this initialisation once even if several threads arrive together.
const DatabaseMigrator& LibraryDatabase::migrator() {
  static const DatabaseMigrator migrator = makeMigrator();
  return migrator;
}

}  // namespace quillmere
