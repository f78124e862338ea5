// The migration ladder: a new library, and libraries of every earlier version built from the steps'
// own lists (the columns each step adds when missing, the retired ones it drops), filled with rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "LibraryTestSupport.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/SQLiteLibrary.h"
#include "kit/library/sqlite/DatabaseError.h"

namespace quillmere {
namespace {

using namespace testing_support;

// The tables that are still there at v19. previewAppearanceRecord is left out because v13 drops
// it, so its rows are neither counted before a migration nor looked for afterwards.
const std::vector<std::string> kRecordTables = {
    "triggerSettingsRecord", "gestureLevelRecord", "paletteLayoutPrefRecord", "gestureBindingRecord",
    "shortcutBindingRecord", "paletteRecord",      "paletteItemRecord",       "layoutRecord",
    "workspaceRecord",       "workspaceSlotRecord", "cycleRecord",            "cycleStepRecord",
    "behaviorRecord"};

// A column of an older edition's schema: the step that added it and the step that dropped it (0: none).
struct LegacyColumn {
  // SQL text pasted unchanged into CREATE TABLE, so it must hold the name, the type and any
  // constraint. An entry that gives only this text counts as present from v1 and never dropped.
  std::string definition;
  int added{1};
  int dropped{0};
};
// The same rule one level up: a table exists from step `created` until step `dropped`, and its
// columns are then filtered one by one with their own numbers.
struct LegacyTable {
  std::string name;
  int created{1};
  int dropped{0};
  std::vector<LegacyColumn> columns;
};

// One list describes all the versions at once, and existsAt picks what a given version had. At
// v12, for example, behaviorRecord has windowPadding (5 to 13) but no longer enableHapticFeedback
// (5 to 11). The id and schemaVersion columns are not listed, because buildLegacyLibrary puts them
// on each table itself.
const std::vector<LegacyTable>& legacyTables() {
  static const std::vector<LegacyTable> tables = {
      {"triggerSettingsRecord", 1, 0,
       {{"triggerKeyboardEnabled INTEGER NOT NULL DEFAULT 1"},
        {"triggerHotkeyEnabled INTEGER NOT NULL DEFAULT 1"},
        {"gestureTriggerModifier TEXT NOT NULL DEFAULT 'option'"},
        {"respectStageManager INTEGER NOT NULL DEFAULT 0", 1, 13},
        {"suppressMissionControlOnTopDrag INTEGER NOT NULL DEFAULT 0", 1, 13},
        {"triggerTrackpadGestureEnabled INTEGER NOT NULL DEFAULT 1", 5},
        {"triggerPaletteEnabled INTEGER NOT NULL DEFAULT 1", 5},
        {"gesturePresentation TEXT NOT NULL DEFAULT 'animated'", 5},
        {"keyboardPresentation TEXT NOT NULL DEFAULT 'animated'", 5},
        {"palettePresentation TEXT NOT NULL DEFAULT 'previewFirst'", 5},
        {"triggerMouseGestureEnabled INTEGER NOT NULL DEFAULT 1", 7},
        {"gestureTiming TEXT NOT NULL DEFAULT 'immediate'", 15},
        {"gestureShowsOutline INTEGER NOT NULL DEFAULT 1", 16},
        {"keyboardShowsOutline INTEGER NOT NULL DEFAULT 0", 17},
        {"paletteShowsOutline INTEGER NOT NULL DEFAULT 1", 17}}},
      {"gestureLevelRecord", 1, 0, {{"levelIndex INTEGER NOT NULL DEFAULT 0"}, {"aux TEXT"}}},
      // Before v3 the palette position had a "position" column and no followsMouse.
      {"paletteLayoutPrefRecord", 1, 0,
       {{"customRelativeX REAL NOT NULL DEFAULT 0.5"},
        {"customRelativeY REAL NOT NULL DEFAULT 0.0"},
        {"position TEXT NOT NULL DEFAULT 'top'", 1, 3},
        {"followsMouse INTEGER NOT NULL DEFAULT 0", 3}}},
      {"gestureBindingRecord", 1, 0,
       {{"gesture TEXT NOT NULL DEFAULT ''"}, {"levelIndex INTEGER NOT NULL DEFAULT 0"}, {"actionID TEXT NOT NULL DEFAULT ''"}}},
      {"shortcutBindingRecord", 1, 0,
       {{"actionID TEXT NOT NULL DEFAULT ''"}, {"keyCode INTEGER NOT NULL DEFAULT 0"}, {"modifierFlags INTEGER NOT NULL DEFAULT 0"}}},
      {"paletteRecord", 1, 0, {{"name TEXT NOT NULL DEFAULT ''"}}},
      {"paletteItemRecord", 1, 0,
       {{"paletteID TEXT NOT NULL REFERENCES paletteRecord(id) ON DELETE CASCADE"},
        {"actionID TEXT NOT NULL DEFAULT ''"},
        {"positionIndex INTEGER NOT NULL DEFAULT 0"}}},
      {"layoutRecord", 1, 0,
       {{"actionID TEXT NOT NULL DEFAULT ''"},
        {"name TEXT NOT NULL DEFAULT ''"},
        {"gridRectJSON TEXT NOT NULL DEFAULT '{}'"},
        {"createdAt DOUBLE NOT NULL DEFAULT 0", 2},
        {"updatedAt DOUBLE NOT NULL DEFAULT 0", 2}}},
      {"workspaceRecord", 1, 0,
       {{"actionID TEXT NOT NULL DEFAULT ''"},
        {"name TEXT NOT NULL DEFAULT ''"},
        {"autoApplyOnTopologyMatch INTEGER NOT NULL DEFAULT 0"},
        {"launchMissingApps INTEGER NOT NULL DEFAULT 0"},
        {"displayTopologyJSON TEXT"},
        {"createdAt DOUBLE NOT NULL DEFAULT 0", 2},
        {"updatedAt DOUBLE NOT NULL DEFAULT 0", 2},
        {"behaviorJSON TEXT", 6}}},
      {"workspaceSlotRecord", 1, 0,
       {{"workspaceID TEXT NOT NULL REFERENCES workspaceRecord(id) ON DELETE CASCADE"},
        {"positionIndex INTEGER NOT NULL DEFAULT 0"},
        {"appJSON TEXT NOT NULL DEFAULT '{}'"},
        {"placementJSON TEXT NOT NULL DEFAULT '{}'"},
        {"displayIndex INTEGER NOT NULL DEFAULT 0"},
        {"windowSelectorJSON TEXT NOT NULL DEFAULT '{}'"}}},
      {"previewAppearanceRecord", 1, 13, {{"cornerRadius REAL NOT NULL DEFAULT 8"}}},
      {"cycleRecord", 4, 0,
       {{"actionID TEXT NOT NULL DEFAULT ''"},
        {"name TEXT NOT NULL DEFAULT ''"},
        {"isBuiltin INTEGER NOT NULL DEFAULT 0"},
        {"sortOrder INTEGER NOT NULL DEFAULT 0"},
        {"createdAt DOUBLE NOT NULL DEFAULT 0"},
        {"updatedAt DOUBLE NOT NULL DEFAULT 0"}}},
      {"cycleStepRecord", 4, 0,
       {{"cycleActionID TEXT NOT NULL DEFAULT ''"},
        {"positionIndex INTEGER NOT NULL DEFAULT 0"},
        {"memberActionID TEXT NOT NULL DEFAULT ''"}}},
      {"behaviorRecord", 5, 0,
       {{"enableHapticFeedback INTEGER NOT NULL DEFAULT 0", 5, 11},
        {"windowPadding REAL NOT NULL DEFAULT 0", 5, 13},
        {"sizeIncrement REAL NOT NULL DEFAULT 0", 5, 13},
        {"stageStripSize REAL NOT NULL DEFAULT 0", 5, 13},
        {"animateWindowResizes INTEGER NOT NULL DEFAULT 1", 5, 13},
        {"linkedResizeEnabled INTEGER NOT NULL DEFAULT 0", 8},
        {"dockGesturesEnabled INTEGER NOT NULL DEFAULT 1", 9},
        {"dockPreviewsEnabled INTEGER NOT NULL DEFAULT 1", 10},
        {"gestureHapticsEnabled INTEGER NOT NULL DEFAULT 0", 11},
        {"paletteHapticsEnabled INTEGER NOT NULL DEFAULT 0", 11},
        {"dockGestureHapticsEnabled INTEGER NOT NULL DEFAULT 0", 11},
        {"dockPreviewHapticsEnabled INTEGER NOT NULL DEFAULT 0", 11},
        {"dockPreviewShowDelay REAL NOT NULL DEFAULT 0.2", 12},
        {"pinchToCloseEnabled INTEGER NOT NULL DEFAULT 0", 14},
        {"switcherEnabled INTEGER NOT NULL DEFAULT 0", 19}}},
  };
  return tables;
}

// The dropping step itself is excluded: a column with added 5 and dropped 11 exists at versions 5
// to 10, and not at 4 or 11. A dropped value of 0 means no upper end.
bool existsAt(int added, int dropped, int version) { return added <= version && (dropped == 0 || dropped > version); }

// The schema an earlier edition of the program left after its step `version`, with its bookkeeping.
void buildLegacyLibrary(DatabaseQueue& queue, int version) {
  queue.writeWithoutTransaction([&](DatabaseConnection& db) {
    db.execute("CREATE TABLE metadata (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL DEFAULT '')");
    // The version is stored as text, which is why the tests compare it with "19" and not with a
    // number.
    db.execute("INSERT INTO metadata (key, value) VALUES ('schema_version', ?)", {std::to_string(version)});
    for (const auto& table : legacyTables()) {
      if (!existsAt(table.created, table.dropped, version)) continue;
      // The conflict clause belongs to NOT NULL, not to the primary key: a NULL id is replaced by
      // the uuid() default, while a duplicate id still fails. The connection has to provide uuid()
      // for this default to work.
      std::string sql = "CREATE TABLE " + table.name + " (id TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid())";
      for (const auto& c : table.columns)
        if (existsAt(c.added, c.dropped, version)) sql += ", " + c.definition;
      // schemaVersion closes the table here, so a column that a later step appends lands after it.
      // Comparisons with a new library therefore have to ignore column order.
      db.execute(sql + ", schemaVersion INTEGER NOT NULL DEFAULT 1)");
    }
    // Marks v1 up to `version` as done, so the migrator starts at the following step. Without
    // these records it would run the early steps again over tables that already exist.
    for (int step = 1; step <= version; ++step) DatabaseMigrator::recordApplied(db, "v" + std::to_string(step));
  });
}

// Compares names exactly, letter case included, whereas SQLite itself treats column names as
// case-insensitive.
bool hasColumn(DatabaseConnection& db, const std::string& table, const std::string& column) {
  auto names = db.columnNames(table);
  return std::find(names.begin(), names.end(), column) != names.end();
}

// Rows of an older library, written through the layer (uuid() gives the ids that are left out).
std::map<std::string, std::int64_t> fillLegacyLibrary(DatabaseQueue& queue, int version) {
  // Returns the row count of each record table as it stands before the migration. Tables the
  // version doesn't have yet get no entry: from v3 there is none for the cycle tables or
  // behaviorRecord, so the caller's loop skips them.
  return queue.write([&](DatabaseConnection& db) {
    // The column's default is 1, so writing 0 lets the caller tell a row that was carried over
    // from one made anew with defaults.
    db.execute("INSERT INTO triggerSettingsRecord (id, triggerKeyboardEnabled) VALUES (?, 0)",
               {TriggerSettingsRecord::singletonID().lowercaseText()});
    // The presentation columns arrive with v5; on an older schema this UPDATE would fail.
    if (version >= 5)
      db.execute("UPDATE triggerSettingsRecord SET gesturePresentation = 'previewFirst', keyboardPresentation = 'previewFirst'");
    db.execute("INSERT INTO gestureLevelRecord (levelIndex, aux) VALUES (0, NULL), (1, 'shift')");
    db.execute("INSERT INTO paletteLayoutPrefRecord (customRelativeX) VALUES (0.25)");
    // Four bindings, two of which start with "dock." in different letter cases. Those two are the
    // ones v13 has to remove, which is where the caller's expected -= 2 comes from.
    db.execute(
        "INSERT INTO gestureBindingRecord (gesture, levelIndex, actionID) VALUES "
        "('swipeLeft', 0, 'layout.place.preset.leftHalf'), ('pendingMinimize', 1, 'core.window.minimize'), "
        "('dock.swipeUp', 0, 'layout.place.preset.fill'), ('DOCK.swipeDown', 0, 'x')");
    // Neither the action nor the key code clashes with the shortcuts v19 adds (key codes 48 and
    // 50), so both of them go in and the count rises from 1 to 3.
    db.execute("INSERT INTO shortcutBindingRecord (actionID, keyCode, modifierFlags) VALUES ('layout.place.preset.fill', 3, 1048576)");
    // The palette goes in before its item, and the workspace further down before its slot, because
    // the child rows refer to these ids.
    db.execute("INSERT INTO paletteRecord (id, name) VALUES (?, 'Default')", {PaletteRecord::defaultID().lowercaseText()});
    db.execute("INSERT INTO paletteItemRecord (paletteID, actionID, positionIndex) VALUES (?, 'layout.place.preset.fill', 0)",
               {PaletteRecord::defaultID().lowercaseText()});
    db.execute("INSERT INTO layoutRecord (actionID, name, gridRectJSON) VALUES ('layout.place.custom.A', 'A', '{\"x\":0,\"y\":0,\"width\":6,\"height\":12}')");
    // A fixed id rather than a generated one, so that the slot can name its workspace and the test
    // can look for the same value after the migration.
    db.execute("INSERT INTO workspaceRecord (id, actionID, name) VALUES ('00000000-0000-4000-8000-0000000000aa', 'workspace.place.W', 'Desk')");
    db.execute("INSERT INTO workspaceSlotRecord (workspaceID, positionIndex, appJSON) VALUES ('00000000-0000-4000-8000-0000000000aa', 0, '{\"bundleID\":\"a\"}')");
    // Gives v13 a table with a row in it to drop.
    if (version < 13) db.execute("INSERT INTO previewAppearanceRecord (cornerRadius) VALUES (4)");
    if (version >= 4) {
      db.execute("INSERT INTO cycleRecord (actionID, name, isBuiltin) VALUES ('layout.cycle.left', 'Cycle Left', 1)");
      db.execute("INSERT INTO cycleStepRecord (cycleActionID, positionIndex, memberActionID) VALUES ('layout.cycle.left', 0, 'layout.place.preset.leftHalf')");
    }
    if (version >= 5) {
      db.execute("INSERT INTO behaviorRecord (id) VALUES (?)", {BehaviorRecord::singletonID().lowercaseText()});
      // Asks the schema instead of repeating the version range. The column is there from v5 to
      // v10, and turning it on gives v11 a value to spread over the four new switches.
      if (hasColumn(db, "behaviorRecord", "enableHapticFeedback")) db.execute("UPDATE behaviorRecord SET enableHapticFeedback = 1");
    }
    std::map<std::string, std::int64_t> counts;
    for (const auto& table : kRecordTables)
      if (db.tableExists(table)) counts[table] = rowCount(db, table);
    return counts;
  });
}

// Maps each table to its sorted column names, so two libraries compare equal even if their columns
// were added in a different order. Types, defaults and constraints are not part of the comparison.
std::map<std::string, std::vector<std::string>> sortedColumns(DatabaseQueue& queue) {
  return queue.read([](DatabaseConnection& db) {
    std::map<std::string, std::vector<std::string>> columns;
    // Skips SQLite's internal tables but keeps the bookkeeping ones, so a table left behind by a
    // step shows up as a difference too.
    Statement tables = db.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    while (tables.step()) {
      auto names = db.columnNames(tables.text(0));
      std::sort(names.begin(), names.end());
      columns[tables.text(0)] = names;
    }
    return columns;
  });
}

TEST(LibraryMigrations, ANewLibraryHasTheWholeSchemaAndNoRows) {
  auto queue = migratedMemoryLibrary();
  queue->read([](DatabaseConnection& db) {
    std::vector<std::string> ids;
    // The identifiers must come back in numeric order, v2 before v10; sorting them as text would
    // put v10 first.
    for (int i = 1; i <= 19; ++i) ids.push_back("v" + std::to_string(i));
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(db), ids);
    EXPECT_EQ(*db.fetchValue("SELECT value FROM metadata WHERE key = 'schema_version'")->text(), "19");
    for (const auto& table : kRecordTables) {
      EXPECT_EQ(rowCount(db, table), 0) << table;
      auto names = db.columnNames(table);
      EXPECT_EQ(names.front(), "id") << table;
      EXPECT_EQ(names.back(), "schemaVersion") << table;
    }
    // The exact order is checked here, unlike in the legacy tests, because this table was made by
    // the ladder alone.
    EXPECT_EQ(db.columnNames("triggerSettingsRecord"),
              (std::vector<std::string>{"id", "triggerKeyboardEnabled", "triggerHotkeyEnabled", "gestureTriggerModifier",
                                        "triggerTrackpadGestureEnabled", "triggerMouseGestureEnabled",
                                        "triggerPaletteEnabled", "gesturePresentation", "gestureTiming",
                                        "gestureShowsOutline", "keyboardPresentation", "palettePresentation",
                                        "keyboardShowsOutline", "paletteShowsOutline", "schemaVersion"}));
    // Indexes that SQLite creates by itself for a primary key have a NULL sql column. Filtering
    // them out leaves the ones made by CREATE INDEX, and there should be none.
    EXPECT_EQ(db.fetchInt64("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL"), 0);
  });
  // Every record reads and writes its table.
  queue->write([](DatabaseConnection& db) {
    upsertRecord(db, TriggerSettingsRecord(TriggerSettingsRecord::singletonID()));
    upsertRecord(db, BehaviorRecord(BehaviorRecord::singletonID()));
    upsertRecord(db, PaletteLayoutPrefRecord(PaletteLayoutPrefRecord::singletonID()));
    EXPECT_EQ(fetchAllRecords<TriggerSettingsRecord>(db).size(), 1u);
    EXPECT_EQ(fetchAllRecords<BehaviorRecord>(db).size(), 1u);
    EXPECT_EQ(fetchAllRecords<PaletteLayoutPrefRecord>(db).size(), 1u);
  });
}

TEST(LibraryMigrations, RunningTheLadderAgainChangesNothing) {
  auto queue = migratedMemoryLibrary();
  auto before = sortedColumns(*queue);
  // The change total counts inserted, updated and deleted rows but not schema changes, so the test
  // needs both this number and the column comparison.
  std::int64_t changes = queue->read([](DatabaseConnection& db) { return db.totalChanges(); });
  LibraryDatabase::migrator().migrate(*queue);
  EXPECT_EQ(sortedColumns(*queue), before);
  EXPECT_EQ(queue->read([](DatabaseConnection& db) { return db.totalChanges(); }), changes);
}

class LegacyLibrary : public ::testing::TestWithParam<int> {};

// Runs once per starting version: builds that version's schema, fills it, migrates to the end,
// then compares the schema with a new library and the rows with what was put in.
TEST_P(LegacyLibrary, EveryStepToNineteenCarriesTheRowsOver) {
  const int version = GetParam();
  auto fresh = migratedMemoryLibrary();
  auto queue = DatabaseQueue::openInMemory();
  buildLegacyLibrary(*queue, version);
  // The counts have to be taken before migrating, since they are the baseline for the expected
  // numbers below.
  auto counts = fillLegacyLibrary(*queue, version);
  LibraryDatabase::migrator().migrate(*queue);

  // The same tables and columns as a library made by the ladder (their order aside).
  EXPECT_EQ(sortedColumns(*queue), sortedColumns(*fresh));

  queue->read([&](DatabaseConnection& db) {
    for (const auto& [table, count] : counts) {
      // Starting from v1, the palette position goes from 1 row to 0, gesture bindings from 4 to 2
      // and shortcuts from 1 to 3. Starting from v14, the four gesture bindings all stay, because
      // they were written after v13 had its turn.
      std::int64_t expected = count;
      if (table == "paletteLayoutPrefRecord" && version < 3) expected = 0;  // v3 rebuilds the old table
      if (table == "gestureBindingRecord" && version < 13) expected -= 2;   // v13 drops the dock bindings
      if (table == "shortcutBindingRecord") expected += 2;                  // v19's switcher shortcuts
      EXPECT_EQ(rowCount(db, table), expected) << table << " from v" << version;
    }
    // Each table's rows read as records, with their values.
    auto layouts = fetchAllRecords<LayoutRecord>(db);
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(layouts[0].name, "A");
    // Version 1 has no createdAt, so v2 has to supply the 0; later versions had it from the column
    // default when the row was written.
    EXPECT_EQ(layouts[0].createdAt, 0);
    auto slots = fetchAllRecords<WorkspaceSlotRecord>(db);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].workspaceID.lowercaseText(), "00000000-0000-4000-8000-0000000000aa");
    auto levels = fetchAllRecords<GestureLevelRecord>(db);
    ASSERT_EQ(levels.size(), 2u);
    auto trigger = fetchAllRecords<TriggerSettingsRecord>(db);
    ASSERT_EQ(trigger.size(), 1u);
    EXPECT_FALSE(trigger[0].triggerKeyboardEnabled);
    // Holds on both routes. A row from v5 is set to "release" by v15 and returned to "immediate"
    // by v18, while a row written at v15 or later starts with "immediate" as the column default.
    EXPECT_EQ(trigger[0].gestureTiming, "immediate");
    EXPECT_FALSE(trigger[0].keyboardShowsOutline);
    // v18's fold rests the switches; a row written after it keeps what it was given (the normalizer folds it).
    EXPECT_EQ(trigger[0].paletteShowsOutline, version == 18);
    if (version >= 5) {
      // A preview-first presentation leaves through the retired switches and comes back through the fold.
      EXPECT_EQ(trigger[0].gesturePresentation, "previewFirst");
      EXPECT_EQ(trigger[0].keyboardPresentation, "previewFirst");
      auto behavior = fetchAllRecords<BehaviorRecord>(db);
      ASSERT_EQ(behavior.size(), 1u);
      // Filled at v10, the old switch is 1 and becomes four switches that are on. Filled at v11,
      // the new columns already exist with their default 0 and there is no old switch to copy.
      EXPECT_EQ(behavior[0].gestureHapticsEnabled, version < 11);  // the old single switch, split in four
      EXPECT_EQ(behavior[0].dockPreviewHapticsEnabled, version < 11);
      EXPECT_EQ(behavior[0].dockPreviewShowDelay, 0.2);
    }
    EXPECT_EQ(*db.fetchValue("SELECT value FROM metadata WHERE key = 'schema_version'")->text(), "19");
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(db).size(), 19u);
  });
}

// The end of Range is exclusive, so the starting versions are 1 to 18 and each leaves at least one
// step to run. The lambda names the cases v1, v2 and so on, which makes a failing version visible
// in the test's name.
INSTANTIATE_TEST_SUITE_P(FromEveryVersion, LegacyLibrary, ::testing::Range(1, 19),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

// For tests of a single step. The queue starts without a schema and is new for each test, so a
// test can either build an old schema by hand or let the ladder run up to a chosen step.
class LadderStep : public ::testing::Test {
 protected:
  // A library made by this ladder up to `last`, then filled by `fill`, then taken to the end.
  void migrateAround(const std::string& last, const std::function<void(DatabaseConnection&)>& fill) {
    LibraryDatabase::migrator().migrate(*queue, last);
    queue->write(fill);
    LibraryDatabase::migrator().migrate(*queue);
  }
  std::shared_ptr<DatabaseQueue> queue = DatabaseQueue::openInMemory();
};

TEST_F(LadderStep, V11SplitsTheOldHapticsSwitch) {
  // Version 10 is the last one that still has enableHapticFeedback, so v11 is the first step to
  // run on this row.
  buildLegacyLibrary(*queue, 10);
  queue->write([](DatabaseConnection& db) {
    db.execute("INSERT INTO behaviorRecord (id, enableHapticFeedback) VALUES ('b', 1)");
  });
  LibraryDatabase::migrator().migrate(*queue);
  queue->read([](DatabaseConnection& db) {
    Statement s = db.prepare(
        "SELECT gestureHapticsEnabled, paletteHapticsEnabled, dockGestureHapticsEnabled, dockPreviewHapticsEnabled, "
        "dockPreviewShowDelay, pinchToCloseEnabled, switcherEnabled FROM behaviorRecord");
    ASSERT_TRUE(s.step());
    // Result columns 0 to 3 are the four switches that take over the old value 1. The three after
    // them belong to later steps and must show plain defaults, not the copied 1.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.int64(i), 1) << i;
    EXPECT_EQ(s.real(4), 0.2);
    EXPECT_EQ(s.int64(5), 0);
    EXPECT_EQ(s.int64(6), 0);
    EXPECT_FALSE(hasColumn(db, "behaviorRecord", "enableHapticFeedback"));
  });
}

TEST_F(LadderStep, V15AndV17MoveThePreviewFirstPresentationsAside) {
  // Stop at v17 to see the two steps' own work, before the fold of v18 carries it back.
  LibraryDatabase::migrator().migrate(*queue, "v14");
  queue->write([](DatabaseConnection& db) {
    // Row a has previewFirst in all three places and should change everywhere. Row b has other
    // values and shows what the steps do to those.
    db.execute(
        "INSERT INTO triggerSettingsRecord (id, gesturePresentation, keyboardPresentation, palettePresentation) "
        "VALUES ('a', 'previewFirst', 'previewFirst', 'previewFirst'), ('b', 'animated', 'instant', 'animated')");
  });
  LibraryDatabase::migrator().migrate(*queue, "v17");
  queue->read([](DatabaseConnection& db) {
    Statement s = db.prepare(
        "SELECT gestureTiming, gesturePresentation, keyboardShowsOutline, keyboardPresentation, paletteShowsOutline, "
        "palettePresentation FROM triggerSettingsRecord ORDER BY id");
    ASSERT_TRUE(s.step());
    // For gestures, previewFirst turns into two values: the timing becomes "release" and the
    // presentation "instant". The keyboard and the palette get an outline switch of 1 in place of
    // a timing.
    EXPECT_EQ(s.text(0), "release");
    EXPECT_EQ(s.text(1), "instant");
    EXPECT_EQ(s.int64(2), 1);
    EXPECT_EQ(s.text(3), "instant");
    EXPECT_EQ(s.int64(4), 1);
    EXPECT_EQ(s.text(5), "instant");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), "immediate");
    EXPECT_EQ(s.text(1), "animated");
    EXPECT_EQ(s.int64(2), 0);
    EXPECT_EQ(s.text(3), "instant");
    // The palette column's own default is 1, so this 0 has to be written by v17 for a row that was
    // not previewFirst.
    EXPECT_EQ(s.int64(4), 0);
    // The palette's "animated" also ends as "instant", while the same word for gestures is left
    // alone two checks earlier.
    EXPECT_EQ(s.text(5), "instant");
  });
}

TEST_F(LadderStep, V3RebuildsAnOldPalettePositionTable) {
  buildLegacyLibrary(*queue, 2);
  queue->write([](DatabaseConnection& db) { db.execute("INSERT INTO paletteLayoutPrefRecord (position) VALUES ('bottom')"); });
  LibraryDatabase::migrator().migrate(*queue);
  queue->read([](DatabaseConnection& db) {
    // The old position is not translated: the row with 'bottom' is gone. The column order below
    // matches exactly because the table was created anew and not extended.
    EXPECT_EQ(rowCount(db, "paletteLayoutPrefRecord"), 0);
    EXPECT_EQ(db.columnNames("paletteLayoutPrefRecord"),
              (std::vector<std::string>{"id", "customRelativeX", "customRelativeY", "followsMouse", "schemaVersion"}));
  });
}

TEST_F(LadderStep, V13DropsDockGestureBindingsInAnyLetterCase) {
  migrateAround("v12", [](DatabaseConnection& db) {
    db.execute(
        "INSERT INTO gestureBindingRecord (gesture, actionID) VALUES ('dock.swipeUp', 'a'), ('Dock.pinch', 'b'), "
        "('swipeUp', 'c'), ('mydock.x', 'd')");
  });
  queue->read([](DatabaseConnection& db) {
    Statement s = db.prepare("SELECT gesture FROM gestureBindingRecord ORDER BY gesture");
    std::vector<std::string> left;
    while (s.step()) left.push_back(s.text(0));
    EXPECT_EQ(left, (std::vector<std::string>{"mydock.x", "swipeUp"}));
  });
}

// Each case fills a v18 library and lists the shortcuts that v19 should add. An empty library gets
// none; a row in the trigger settings or in the shortcuts is enough for it to get them. A shortcut
// is left out if its action is already bound, or if its key code and modifiers are both taken: 48
// with 1048576 blocks switcher.allWindows, 48 with 131072 does not.
TEST_F(LadderStep, V19AddsTheSwitcherShortcutsOnlyWhereTheyFit) {
  struct Case {
    const char* name;
    std::vector<std::string> fill;
    std::vector<std::string> expectedAdded;
  } cases[] = {
      {"empty library", {}, {}},
      {"trigger settings only", {"INSERT INTO triggerSettingsRecord (id) VALUES ('t')"}, {"switcher.allWindows", "switcher.appWindows"}},
      {"all windows already bound",
       {"INSERT INTO shortcutBindingRecord (id, actionID, keyCode, modifierFlags) VALUES ('s', 'switcher.allWindows', 1, 2)"},
       {"switcher.appWindows"}},
      {"command-tab taken",
       {"INSERT INTO shortcutBindingRecord (id, actionID, keyCode, modifierFlags) VALUES ('s', 'other', 48, 1048576)"},
       {"switcher.appWindows"}},
      {"tab with other modifiers",
       {"INSERT INTO shortcutBindingRecord (id, actionID, keyCode, modifierFlags) VALUES ('s', 'other', 48, 131072)"},
       {"switcher.allWindows", "switcher.appWindows"}},
  };
  for (const auto& c : cases) {
    // A separate database per case, hiding the fixture's queue, so rows from one case can't affect
    // the next.
    auto queue = DatabaseQueue::openInMemory();
    LibraryDatabase::migrator().migrate(*queue, "v18");
    std::int64_t before = queue->write([&](DatabaseConnection& db) {
      for (const auto& sql : c.fill) db.execute(sql);
      return rowCount(db, "shortcutBindingRecord");
    });
    LibraryDatabase::migrator().migrate(*queue);
    queue->read([&](DatabaseConnection& db) {
      // The exact total also covers the shortcuts that should not appear. With command-tab taken,
      // 1 row before plus 1 added gives 2, so a second addition would fail here.
      EXPECT_EQ(rowCount(db, "shortcutBindingRecord"), before + static_cast<std::int64_t>(c.expectedAdded.size())) << c.name;
      for (const auto& action : c.expectedAdded) {
        Statement s = db.prepare("SELECT id, keyCode, modifierFlags FROM shortcutBindingRecord WHERE actionID = ?");
        s.bindAll({action});
        // A failed ASSERT returns from the lambda only: the rest of this case is skipped and the
        // loop goes on with the next one.
        ASSERT_TRUE(s.step()) << c.name << " " << action;
        // The added rows must carry the id derived from their action, for example from
        // shortcut:switcher.allWindows, and not a random uuid() default.
        EXPECT_EQ(s.text(0), LibraryInvariants::canonicalID("shortcut:" + action).lowercaseText());
        EXPECT_EQ(s.int64(1), action == "switcher.allWindows" ? 48 : 50);
        EXPECT_EQ(s.int64(2), 1048576);
      }
    });
  }
}

TEST_F(LadderStep, AColumnHeldInAnotherLetterCaseFailsTheStepAndLeavesTheLastGoodOne) {
  buildLegacyLibrary(*queue, 5);
  // At v5 the table has no behaviorJSON, which v6 adds. SQLite regards BehaviorJSON as the same
  // name, so adding the column fails as a duplicate.
  queue->write([](DatabaseConnection& db) { db.execute("ALTER TABLE workspaceRecord ADD COLUMN BehaviorJSON TEXT"); });
  EXPECT_THROW(LibraryDatabase::migrator().migrate(*queue), DatabaseError);
  queue->read([](DatabaseConnection& db) {
    // The failed v6 must leave no trace in the bookkeeping, and the steps after it must not run.
    // The list of applied steps and schema_version have to agree on 5, so that a later run would
    // start again at v6.
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(db).back(), "v5");
    EXPECT_EQ(*db.fetchValue("SELECT value FROM metadata WHERE key = 'schema_version'")->text(), "5");
  });
}

}  // namespace
}  // namespace quillmere
