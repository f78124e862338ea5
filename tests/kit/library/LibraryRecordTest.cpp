// The thirteen record types: column sets, binding, decoding with defaults, equality and fixed ids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LibraryTestSupport.h"
#include "kit/library/SQLiteLibrary.h"
#include "kit/library/sqlite/DatabaseError.h"

namespace quillmere {
namespace {

using namespace testing_support;

// A migrated in-memory library, used through one open write per test.
class RecordTest : public ::testing::Test {
 protected:
  // Passes on both the callback's result and its exceptions, so a test can wrap the call in
  // EXPECT_THROW.
  template <typename F>
  auto write(F&& f) {
    return queue->write(std::forward<F>(f));
  }
  // The order of the rows is not promised, so the tests use this where the table holds a single
  // row.
  template <typename R>
  std::vector<R> all() {
    return queue->read([](DatabaseConnection& db) { return fetchAllRecords<R>(db); });
  }
  // The one row of "loose_<table>", a copy of the table without its constraints (NULLs allowed).
  template <typename R>
  R decodeLoose() {
    return queue->read([&](DatabaseConnection& db) {
      std::string columns;
      // The columns are listed by name in the record's own order, because decoding reads them by
      // position.
      for (const auto& n : recordColumnNames<R>()) columns += (columns.empty() ? "" : ", ") + n;
      Statement s = db.prepare("SELECT " + columns + " FROM loose_" + std::string(R::tableName));
      // An ASSERT cannot stand here, since it returns without a value and this function must
      // return a record.
      EXPECT_TRUE(s.step());
      return decodeRecord<R>(s);
    });
  }
  std::shared_ptr<DatabaseQueue> queue = migratedMemoryLibrary();
};

// The counts include the id and the schema version: a layout has id, actionID, name, gridRectJSON,
// two times and schemaVersion, which makes 7.
TEST(RecordColumns, CountsNamesAndFragments) {
  EXPECT_EQ(TriggerSettingsRecord::TableColumns().count(), 15u);
  EXPECT_EQ(BehaviorRecord::TableColumns().count(), 12u);
  EXPECT_EQ(PaletteLayoutPrefRecord::TableColumns().count(), 5u);
  EXPECT_EQ(LayoutRecord::TableColumns().count(), 7u);
  EXPECT_EQ(CycleRecord::TableColumns().count(), 8u);
  EXPECT_EQ(CycleStepRecord::TableColumns().count(), 5u);
  EXPECT_EQ(WorkspaceRecord::TableColumns().count(), 10u);
  EXPECT_EQ(WorkspaceSlotRecord::TableColumns().count(), 8u);
  EXPECT_EQ(ShortcutBindingRecord::TableColumns().count(), 5u);
  EXPECT_EQ(GestureBindingRecord::TableColumns().count(), 5u);
  EXPECT_EQ(GestureLevelRecord::TableColumns().count(), 4u);
  EXPECT_EQ(PaletteRecord::TableColumns().count(), 3u);
  EXPECT_EQ(PaletteItemRecord::TableColumns().count(), 5u);

  // Each column is qualified with its table, so the fragment stays unambiguous in a join. The
  // order is the one decoding relies on.
  EXPECT_EQ(columnListFragment<LayoutRecord>(),
            "\"layoutRecord\".\"id\", \"layoutRecord\".\"actionID\", \"layoutRecord\".\"name\", "
            "\"layoutRecord\".\"gridRectJSON\", \"layoutRecord\".\"createdAt\", \"layoutRecord\".\"updatedAt\", "
            "\"layoutRecord\".\"schemaVersion\"");
  // A quote inside an identifier is doubled, as SQL requires, so it cannot end the identifier
  // early.
  EXPECT_EQ(quoteSQLIdentifier("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(std::string(CycleStepRecord::tableName), "cycleStepRecord");
  EXPECT_EQ(std::string(PaletteLayoutPrefRecord::tableName), "paletteLayoutPrefRecord");
}

TEST(RecordColumns, DescriptorsCarryTheRecordDefaults) {
  LayoutRecord::TableColumns layout;
  EXPECT_TRUE(layout.primaryKey().isPrimaryKey);
  EXPECT_EQ(layout.primaryKey().name, "id");
  // The id has no default to offer. A record has to be given one, and only a draft may go without.
  EXPECT_FALSE(layout.primaryKey().defaultValue);
  EXPECT_EQ(layout.column("gridRectJSON")->defaultValue, DatabaseValue("{}"));
  // No column is read-only; the id is written like the others.
  EXPECT_EQ(layout.all().size(), layout.writable().size());

  BehaviorRecord::TableColumns behavior;
  EXPECT_EQ(behavior.column("dockPreviewShowDelay")->defaultValue, DatabaseValue(0.2));
  // SQLite has no boolean type, so a true default is described as the integer 1.
  EXPECT_EQ(behavior.column("dockGesturesEnabled")->defaultValue, DatabaseValue(std::int64_t{1}));
  // An optional field has no default value, which is different from a default of empty text.
  EXPECT_FALSE(GestureLevelRecord::TableColumns().column("aux")->defaultValue);
  EXPECT_EQ(PaletteItemRecord::TableColumns().column("paletteID")->defaultValue,
            DatabaseValue(PaletteRecord::defaultID().lowercaseText()));

  // The workspace id default is drawn anew for each set.
  auto first = WorkspaceSlotRecord::TableColumns().column("workspaceID")->defaultValue;
  auto second = WorkspaceSlotRecord::TableColumns().column("workspaceID")->defaultValue;
  // Both must be present before they are dereferenced in the comparison below.
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
}

TEST(RecordColumns, FixedIDsAreTheGivenTexts) {
  // Stored rows are found again through these ids, so a changed constant would no longer match the
  // rows already in a library.
  EXPECT_EQ(TriggerSettingsRecord::singletonID(), *UUID::parse("A1B2C3D4-E5F6-7890-ABCD-EF1234567890"));
  EXPECT_EQ(BehaviorRecord::singletonID(), *UUID::parse("E5F6A7B8-C9D0-1234-EF01-345678901234"));
  EXPECT_EQ(PaletteLayoutPrefRecord::singletonID(), *UUID::parse("B2C3D4E5-F6A7-8901-BCDE-F12345678901"));
  EXPECT_EQ(PaletteRecord::defaultID(), *UUID::parse("C3D4E5F6-A7B8-9012-CDEF-123456789012"));
  TriggerSettingsRecord a(TriggerSettingsRecord::singletonID()), b(TriggerSettingsRecord::singletonID());
  EXPECT_EQ(a.id(), b.id());
}

TEST(RecordColumns, DraftsCarryTheirRecordsIDOrNone) {
  LayoutRecord record(UUID::random(), {.actionID = "layout.place.custom.A", .name = "A"});
  // A draft made from a record takes over its id as well as its fields, so it still stands for the
  // same row.
  LayoutRecord::Draft fromRecord(record);
  EXPECT_EQ(fromRecord.id, record.id());
  EXPECT_EQ(fromRecord.name, "A");
  LayoutRecord::Draft empty;
  EXPECT_FALSE(empty.id);
  // An empty draft lacks only the id; its other fields already hold the record defaults.
  EXPECT_EQ(empty.gridRectJSON, "{}");
  PaletteItemRecord::Draft item;
  EXPECT_EQ(item.paletteID, PaletteRecord::defaultID());
  // The default workspace id is random for each object, so two slots built without one never seem
  // to belong together.
  EXPECT_NE(WorkspaceSlotRecord(UUID::random()).workspaceID, WorkspaceSlotRecord(UUID::random()).workspaceID);
}

TEST(RecordEquality, ComparesEveryFieldIncludingIDAndSchemaVersion) {
  UUID id = UUID::random();
  LayoutRecord a(id, {.actionID = "x", .createdAt = 1});
  LayoutRecord b = a;
  EXPECT_EQ(a, b);
  // The id and other fields are still equal here, so the schema version alone must make the
  // difference.
  b.schemaVersion = 2;
  EXPECT_NE(a, b);
  // The reverse case: the same fields under another id.
  EXPECT_NE(a, LayoutRecord(UUID::random(), a.fields()));

  LayoutRecord zero(id, {.createdAt = 0.0}), negativeZero(id, {.createdAt = -0.0});
  // Times compare as floating-point numbers, not as bytes: 0.0 equals -0.0 although their bits
  // differ.
  EXPECT_EQ(zero, negativeZero);
  LayoutRecord nan(id, {.createdAt = std::numeric_limits<double>::quiet_NaN()});
  // For the same reason a record with a NaN time is not even equal to itself, so equality cannot
  // be used to find such a record again.
  EXPECT_NE(nan, nan);

  // The two payloads mean the same JSON object and differ only in the order of "x" and "y".
  WorkspaceSlotRecord slotA(id, {.workspaceID = id, .placementJSON = R"({"x":0,"y":0,"width":1,"height":1})"});
  WorkspaceSlotRecord slotB(id, {.workspaceID = id, .placementJSON = R"({"y":0,"x":0,"width":1,"height":1})"});
  EXPECT_NE(slotA, slotB);  // texts compared, not the payloads they hold
}

TEST_F(RecordTest, EveryRecordRoundTripsThroughItsTable) {
  // Drawn first because both the workspace and its slot need it.
  UUID workspaceID = UUID::random();
  // The values are given by position, in the order of the fields. The two times differ, so a swap
  // of createdAt and updatedAt would show, and both are exact in binary.
  LayoutRecord layout(UUID::random(), {"layout.place.custom.A", "Left", R"({"x":0,"y":0,"width":6,"height":12})", 1.5, 2.25, 1});
  WorkspaceRecord workspace(workspaceID, {"workspace.place.W", "Desk", true, false, R"({"displays":[]})", std::nullopt, 10, 20, 1});
  WorkspaceSlotRecord slot(UUID::random(), {workspaceID, 3, R"({"bundleID":"a"})", "{}", 1, "{}", 1});
  // The key code 70000 lies above 65535, so cutting it to 16 bits anywhere on the way would fail
  // the comparison.
  ShortcutBindingRecord shortcut(UUID::random(), {"layout.place.preset.fill", 70000, 0x100000, 1});
  PaletteRecord palette(PaletteRecord::defaultID(), {"Default", 1});
  PaletteItemRecord item(UUID::random(), {PaletteRecord::defaultID(), "layout.place.preset.leftHalf", 4, 1});
  GestureBindingRecord gesture(UUID::random(), {kStoredGestureMagnifyOutSecondStage, 1, kGestureDisabledActionID, 1});
  // The missing aux must come back as missing and not as empty text.
  GestureLevelRecord level(UUID::random(), {2, std::nullopt, 1});
  CycleRecord cycle(UUID::random(), {"layout.cycle.left", "Cycle Left", 1, 2, 0, 0, 1});
  CycleStepRecord step(UUID::random(), {"layout.cycle.left", 0, "layout.place.preset.leftHalf", 1});
  TriggerSettingsRecord trigger(TriggerSettingsRecord::singletonID());
  trigger.palettePresentation = "instant";
  BehaviorRecord behavior(BehaviorRecord::singletonID());
  behavior.dockPreviewShowDelay = 0.35;

  write([&](DatabaseConnection& db) {
    insertRecord(db, layout);
    // The workspace goes in before its slot, since a slot that names no existing workspace is
    // refused.
    insertRecord(db, workspace);
    insertRecord(db, slot);
    insertRecord(db, shortcut);
    insertRecord(db, palette);
    insertRecord(db, item);
    insertRecord(db, gesture);
    insertRecord(db, level);
    insertRecord(db, cycle);
    insertRecord(db, step);
    insertRecord(db, trigger);
    insertRecord(db, behavior);
  });
  // Whole records are compared, so a single column bound or read out of place fails here.
  EXPECT_EQ(all<LayoutRecord>(), std::vector{layout});
  EXPECT_EQ(all<WorkspaceRecord>(), std::vector{workspace});
  EXPECT_EQ(all<WorkspaceSlotRecord>(), std::vector{slot});
  EXPECT_EQ(all<ShortcutBindingRecord>(), std::vector{shortcut});
  EXPECT_EQ(all<PaletteRecord>(), std::vector{palette});
  EXPECT_EQ(all<PaletteItemRecord>(), std::vector{item});
  EXPECT_EQ(all<GestureBindingRecord>(), std::vector{gesture});
  EXPECT_EQ(all<GestureLevelRecord>(), std::vector{level});
  EXPECT_EQ(all<CycleRecord>(), std::vector{cycle});
  EXPECT_EQ(all<CycleStepRecord>(), std::vector{step});
  auto triggers = all<TriggerSettingsRecord>();
  ASSERT_EQ(triggers.size(), 1u);
  EXPECT_EQ(triggers[0].palettePresentation, "instant");
  // SQLite stores a REAL as an eight-byte double, so 0.35 returns as the same value and can be
  // compared exactly.
  EXPECT_EQ(all<BehaviorRecord>()[0].dockPreviewShowDelay, 0.35);

  // Ids are stored as lower-case text.
  queue->read([&](DatabaseConnection& db) {
    // The text arrives as a pointer, so index 0 is the whole string and not its first letter.
    EXPECT_EQ(db.fetchValue("SELECT id FROM triggerSettingsRecord")->text()[0], "a1b2c3d4-e5f6-7890-abcd-ef1234567890");
    EXPECT_EQ(db.fetchValue("SELECT paletteID FROM paletteItemRecord")->text()[0],
              "c3d4e5f6-a7b8-9012-cdef-123456789012");
    // The constant used above is stored under this older-looking text. Rows hold the text, so it
    // has to stay as it is.
    EXPECT_EQ(db.fetchValue("SELECT gesture FROM gestureBindingRecord")->text()[0], "pendingMinimize");
  });
}

TEST_F(RecordTest, NullColumnsDecodeToTheRecordDefaults) {
  // SQL of our own, with the NOT NULL constraints out of the way, puts NULLs where records never would.
  queue->writeWithoutTransaction([](DatabaseConnection& db) {
    for (const char* table : {"layoutRecord", "triggerSettingsRecord", "behaviorRecord", "paletteLayoutPrefRecord",
                              "workspaceRecord", "workspaceSlotRecord", "shortcutBindingRecord", "gestureLevelRecord",
                              "gestureBindingRecord", "paletteItemRecord"}) {
      // Only the bare column names are taken over, without types, defaults or constraints.
      auto columns = db.columnNames(table);
      std::string sql = std::string("CREATE TABLE loose_") + table + " (";
      for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
      db.execute(sql + ")");
      // Naming the id alone leaves the remaining columns NULL, which is the state to be decoded.
      db.execute(std::string("INSERT INTO loose_") + table + " (id) VALUES ('00000000-0000-4000-8000-000000000001')");
    }
  });
  LayoutRecord layout = decodeLoose<LayoutRecord>();
  EXPECT_EQ(layout.gridRectJSON, "{}");
  EXPECT_EQ(layout.actionID, "");
  EXPECT_EQ(layout.createdAt, 0);
  // SQLite itself would read a NULL number as 0. Getting 1 shows that the decoder checks for NULL
  // before it converts.
  EXPECT_EQ(layout.schemaVersion, 1);

  TriggerSettingsRecord trigger = decodeLoose<TriggerSettingsRecord>();
  EXPECT_EQ(trigger.palettePresentation, "previewFirst");
  EXPECT_EQ(trigger.gestureTriggerModifier, "option");
  // The gesture outline defaults to on and the keyboard outline to off, so one common fallback for
  // booleans would be wrong.
  EXPECT_TRUE(trigger.gestureShowsOutline);
  EXPECT_FALSE(trigger.keyboardShowsOutline);
  EXPECT_TRUE(trigger.triggerMouseGestureEnabled);

  BehaviorRecord behavior = decodeLoose<BehaviorRecord>();
  // Again not the 0 that a plain numeric read of NULL gives.
  EXPECT_EQ(behavior.dockPreviewShowDelay, 0.2);
  EXPECT_TRUE(behavior.dockGesturesEnabled && behavior.dockPreviewsEnabled);
  EXPECT_FALSE(behavior.switcherEnabled || behavior.linkedResizeEnabled || behavior.gestureHapticsEnabled);

  PaletteLayoutPrefRecord pref = decodeLoose<PaletteLayoutPrefRecord>();
  EXPECT_EQ(pref.customRelativeX, 0.5);
  EXPECT_EQ(pref.customRelativeY, 0.0);

  WorkspaceRecord workspace = decodeLoose<WorkspaceRecord>();
  // A nullable column has no fallback, so NULL stays an absent value.
  EXPECT_FALSE(workspace.displayTopologyJSON);
  EXPECT_FALSE(workspace.autoApplyOnTopologyMatch);
  // Both decode the very same stored row, so a difference between them can only come from the
  // default.
  WorkspaceSlotRecord slotA = decodeLoose<WorkspaceSlotRecord>();
  WorkspaceSlotRecord slotB = decodeLoose<WorkspaceSlotRecord>();
  EXPECT_EQ(slotA.appJSON, "{}");
  EXPECT_EQ(slotA.windowSelectorJSON, "{}");
  EXPECT_NE(slotA.workspaceID, slotB.workspaceID);  // a fresh random id each time

  EXPECT_EQ(decodeLoose<ShortcutBindingRecord>().keyCode, 0);
  EXPECT_FALSE(decodeLoose<GestureLevelRecord>().aux);
  EXPECT_EQ(decodeLoose<GestureBindingRecord>().gesture, "");
  // Unlike a slot's workspace, a missing palette falls back to one fixed id, so such items all
  // land in the default palette.
  EXPECT_EQ(decodeLoose<PaletteItemRecord>().paletteID, PaletteRecord::defaultID());
}

TEST_F(RecordTest, AnIDThatIsNullOrNotAUUIDFailsARecord) {
  queue->read([](DatabaseConnection& db) {
    // Seven literals in the order of the layout columns stand in for a stored row; decoding goes
    // by position and needs no table.
    Statement nullID = db.prepare("SELECT NULL, 'a', 'n', '{}', 0, 0, 1");
    ASSERT_TRUE(nullID.step());
    try {
      decodeRecord<LayoutRecord>(nullID);
      // The next line is reached only if decoding did not throw, and then it fails the test.
      ADD_FAILURE() << "decoded";
    } catch (const RecordDecodingError& e) {
      EXPECT_EQ(e.kind(), RecordDecodingError::Kind::missingRequiredColumn);
    }
    // The same row passes as a draft, because a draft may lack an id. The statement still stands
    // on that row, so no second step is needed.
    auto draft = decodeDraft<LayoutRecord>(nullID);
    EXPECT_FALSE(draft.id);
    EXPECT_EQ(draft.actionID, "a");

    Statement badID = db.prepare("SELECT 'nope', 'a', 'n', '{}', 0, 0, 1");
    ASSERT_TRUE(badID.step());
    // Text that is present but no UUID fails even for a draft: a missing id is allowed, a
    // malformed one is not.
    EXPECT_THROW(decodeDraft<LayoutRecord>(badID), RecordDecodingError);
    // Here the id is valid and the palette id is not, so the check must cover UUID columns besides
    // the primary key.
    Statement badPalette = db.prepare("SELECT '00000000-0000-4000-8000-000000000001', 'not-a-uuid', 'a', 0, 1");
    ASSERT_TRUE(badPalette.step());
    EXPECT_THROW(decodeRecord<PaletteItemRecord>(badPalette), RecordDecodingError);
  });
}

TEST_F(RecordTest, UpperCaseIDsDecodeAndWriteBackInLowerCase) {
  UUID id = UUID::random();
  write([&](DatabaseConnection& db) {
    // Plain SQL is used because inserting a record would write the id in lower case.
    db.execute("INSERT INTO layoutRecord (id, actionID) VALUES (?, 'layout.place.custom.A')", {id.uppercaseText()});
  });
  auto layouts = all<LayoutRecord>();
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_EQ(layouts[0].id(), id);
  write([&](DatabaseConnection& db) {
    // The row still holds the upper-case text while the id is passed as a UUID, so the delete has
    // to match without regard to case. It must also come before the insert, or the old spelling
    // would remain as a second row.
    EXPECT_TRUE(deleteRecord<LayoutRecord>(db, id));
    insertRecord(db, layouts[0]);
  });
  queue->read([&](DatabaseConnection& db) {
    EXPECT_EQ(db.fetchValue("SELECT id FROM layoutRecord")->text()[0], id.lowercaseText());
  });
}

TEST_F(RecordTest, BooleansAndIntegersFollowSQLiteConversions) {
  write([](DatabaseConnection& db) {
    // isBuiltin is an integer field, so the 2 must survive and not be reduced to 1.
    db.execute("INSERT INTO cycleRecord (id, actionID, isBuiltin) VALUES ('00000000-0000-4000-8000-000000000001', 'c', 2)");
    db.execute(
        "INSERT INTO behaviorRecord (id, dockGesturesEnabled, linkedResizeEnabled) "
        "VALUES ('00000000-0000-4000-8000-000000000002', 0, 2)");
  });
  EXPECT_EQ(all<CycleRecord>()[0].isBuiltin, 2);
  auto behavior = all<BehaviorRecord>()[0];
  EXPECT_FALSE(behavior.dockGesturesEnabled);
  // A boolean field takes the stored 2 as true: any non-zero integer counts, not just 1.
  EXPECT_TRUE(behavior.linkedResizeEnabled);
}

TEST_F(RecordTest, StatementsNameColumnsSoPhysicalOrderAndExtraColumnsDoNotMatter) {
  write([](DatabaseConnection& db) {
    // SQLite adds a NOT NULL column only with a non-null default, and that default also fills the
    // column when an insert does not name it.
    db.execute("ALTER TABLE layoutRecord ADD COLUMN extra TEXT NOT NULL DEFAULT 'kept'");
  });
  LayoutRecord layout(UUID::random(), {.actionID = "layout.place.custom.B", .name = "B"});
  // An insert without a column list would fail here, with seven values for eight columns.
  write([&](DatabaseConnection& db) { insertRecord(db, layout); });
  EXPECT_EQ(all<LayoutRecord>(), std::vector{layout});
  queue->read([](DatabaseConnection& db) { EXPECT_EQ(*db.fetchValue("SELECT extra FROM layoutRecord")->text(), "kept"); });

  // The version-1 trigger settings table keeps gestureTiming and gestureShowsOutline before the
  // keyboard and palette presentations; each field still lands in its own column.
  TriggerSettingsRecord trigger(TriggerSettingsRecord::singletonID());
  // Four different texts, so a value that lands in a neighbouring column is noticed.
  trigger.gesturePresentation = "g";
  trigger.keyboardPresentation = "k";
  trigger.palettePresentation = "p";
  trigger.gestureTiming = "release";
  write([&](DatabaseConnection& db) { insertRecord(db, trigger); });
  queue->read([](DatabaseConnection& db) {
    // Reads by explicit name, independent of the record code under test.
    Statement s = db.prepare("SELECT gesturePresentation, keyboardPresentation, palettePresentation, gestureTiming FROM triggerSettingsRecord");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), "g");
    EXPECT_EQ(s.text(1), "k");
    EXPECT_EQ(s.text(2), "p");
    EXPECT_EQ(s.text(3), "release");
  });
}

TEST_F(RecordTest, ASecondInsertOfAnIDFailsAndAnUpsertUpdatesInPlace) {
  UUID workspaceID = UUID::random();
  WorkspaceRecord workspace(workspaceID, {.actionID = "workspace.place.W", .name = "old"});
  WorkspaceSlotRecord slot(UUID::random(), {.workspaceID = workspaceID});
  write([&](DatabaseConnection& db) {
    insertRecord(db, workspace);
    insertRecord(db, slot);
  });
  // A plain insert never overwrites: a duplicate id raises an error and leaves the stored row
  // alone.
  EXPECT_THROW(write([&](DatabaseConnection& db) { insertRecord(db, workspace); }), DatabaseError);
  workspace.name = "new";
  // The upsert has to update the existing row. Replacing it would delete it first, and the delete
  // would cascade to the workspace's slots.
  write([&](DatabaseConnection& db) { upsertRecord(db, workspace); });
  EXPECT_EQ(all<WorkspaceRecord>()[0].name, "new");
  EXPECT_EQ(all<WorkspaceSlotRecord>().size(), 1u);  // the cascade never fired

  WorkspaceSlotRecord orphan(UUID::random());  // its random workspace id names no workspace
  // SQLite leaves foreign keys unchecked unless a connection turns them on, so this also shows
  // that the queue's connection does.
  EXPECT_THROW(write([&](DatabaseConnection& db) { insertRecord(db, orphan); }), DatabaseError);
}

TEST_F(RecordTest, ADraftWithoutIDTakesAFreshIDFromTheTable) {
  LayoutRecord::Draft draft;
  draft.actionID = "layout.place.custom.D";
  // With no id in the draft, the insert leaves the column to the table's own default.
  write([&](DatabaseConnection& db) { insertDraft<LayoutRecord>(db, draft); });
  auto layouts = all<LayoutRecord>();
  ASSERT_EQ(layouts.size(), 1u);
  // Decoding already requires a well-formed UUID; this also rules out one made of zeros only.
  EXPECT_FALSE(layouts[0].id().isNil());
  EXPECT_EQ(layouts[0].actionID, "layout.place.custom.D");
}

}  // namespace
}  // namespace quillmere
