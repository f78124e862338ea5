// Capturing a deleting write, and undoing it.
#include <gtest/gtest.h>

#include "LibraryTestSupport.h"
#include "kit/library/LibraryActionIDs.h"
#include "kit/library/LibraryDeletion.h"
#include "kit/library/SQLiteLibrary.h"
#include "kit/library/sqlite/DatabaseError.h"

namespace quillmere {
namespace {

using namespace testing_support;
using Kind = LibraryRestoreError::Kind;

const std::string kLayoutAction = "layout.place.custom.AAAA";
const std::string kWorkspaceAction = "workspace.place.WWWW";
const std::string kUserCycle = "layout.cycle.user-1234";

// A small library: one custom layout bound to a shortcut, a gesture, a palette card and a user cycle,
// and one workspace with two slots.
class DeletionTest : public ::testing::Test {
 protected:
  // The body runs after the member initializers below, so the queue is migrated and each record is
  // built before the first insert. Foreign keys are enforced, so the workspace goes in before its
  // slots.
  DeletionTest() {
    queue->write([&](DatabaseConnection& db) {
      insertRecord(db, layout);
      insertRecord(db, workspace);
      insertRecord(db, slot0);
      insertRecord(db, slot1);
      insertRecord(db, shortcut);
      insertRecord(db, PaletteRecord(PaletteRecord::defaultID(), {.name = "Default"}));
      insertRecord(db, item);
      insertRecord(db, gesture);
      insertRecord(db, level);
      insertRecord(db, cycle);
      insertRecord(db, step);
    });
  }

  template <typename F>
  LibraryDeletion capture(F&& statements) {
    // The statements and the capture share one write, so an exception from either rolls both back.
    return queue->write([&](DatabaseConnection& db) { return captureDeletion(db, statements); });
  }
  void restore(const LibraryDeletion& deletion) {
    queue->write([&](DatabaseConnection& db) { LibraryDeletion::restore(deletion, db); });
  }
  // Runs a restore that has to fail and returns its kind; out, if given, receives the whole error.
  // Other exception types go on to the test, and the value after ADD_FAILURE just satisfies the
  // return type.
  Kind restoreFailure(const LibraryDeletion& deletion, LibraryRestoreError* out = nullptr) {
    try {
      restore(deletion);
    } catch (const LibraryRestoreError& e) {
      if (out) *out = e;
      return e.kind();
    }
    ADD_FAILURE() << "the restore succeeded";
    return Kind::paletteFull;
  }
  LibraryContentRows content() {
    return queue->read([](DatabaseConnection& db) { return LibraryContentRows::fetch(db); });
  }
  // The whole content as one comparable value.
  LibraryDeletion snapshot() { return LibraryDeletion(LibraryContentRows{}, content()); }

  // The library's user-facing delete of the custom layout and everything bound to it.
  LibraryDeletion deleteLayout() {
    // The other tables refer to the layout by its action ID as text, so each needs its own DELETE.
    // The cycle stays, and only its step is removed.
    return capture([&](DatabaseConnection& db) {
      db.execute("DELETE FROM layoutRecord WHERE actionID = ?", {kLayoutAction});
      db.execute("DELETE FROM shortcutBindingRecord WHERE actionID = ?", {kLayoutAction});
      db.execute("DELETE FROM gestureBindingRecord WHERE actionID = ?", {kLayoutAction});
      db.execute("DELETE FROM paletteItemRecord WHERE actionID = ?", {kLayoutAction});
      db.execute("DELETE FROM cycleStepRecord WHERE memberActionID = ?", {kLayoutAction});
    });
  }

  std::shared_ptr<DatabaseQueue> queue = migratedMemoryLibrary();
  CapturedLog log;
  // Declared before the workspace and the slots because members are initialized in declaration
  // order and those three use it.
  UUID workspaceID = UUID::random();
  LayoutRecord layout{UUID::random(), {kLayoutAction, "Left", R"({"x":0,"y":0,"width":6,"height":12})", 10, 20, 1}};
  WorkspaceRecord workspace{workspaceID, {kWorkspaceAction, "Desk", false, true, std::nullopt, std::nullopt, 1, 2, 1}};
  WorkspaceSlotRecord slot0{UUID::random(),
                            {workspaceID, 0, R"({"bundleID":"a"})",
                             R"({"x":0,"y":0,"width":1,"height":1,"placementLayoutID":")" + kLayoutAction + "\"}", 0, "{}", 1}};
  // "not json" is a placement that cannot be parsed. The workspace undo below brings this row
  // back, so the check for missing layouts has to let it pass.
  WorkspaceSlotRecord slot1{UUID::random(), {workspaceID, 1, R"({"bundleID":"b"})", "not json", 0, "{}", 1}};
  ShortcutBindingRecord shortcut{UUID::random(), {kLayoutAction, 3, 0x100000, 1}};
  PaletteItemRecord item{UUID::random(), {PaletteRecord::defaultID(), kLayoutAction, 0, 1}};
  GestureBindingRecord gesture{UUID::random(), {"swipeLeft", 0, kLayoutAction, 1}};
  GestureLevelRecord level{UUID::random(), {1, "shift", 1}};
  CycleRecord cycle{UUID::random(), {kUserCycle, "Mine", 0, 0, 0, 0, 1}};
  CycleStepRecord step{UUID::random(), {kUserCycle, 0, kLayoutAction, 1}};
};

TEST_F(DeletionTest, TheSameRowsOnBothSidesGiveAnEmptyDeletion) {
  auto rows = content();
  LibraryDeletion deletion(rows, rows);
  EXPECT_TRUE(deletion.isEmpty());
  EXPECT_TRUE(deletion.shortcutsSharingKeys.empty());
  EXPECT_EQ(deletion, LibraryDeletion());
  auto before = snapshot();
  restore(deletion);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(DeletionTest, ACascadingDeleteIsCapturedWithItsChildren) {
  // The statement names only the workspace. The slots go through the foreign key, and they are
  // recorded because the deletion compares the content before and after the write instead of
  // following the statements.
  auto deletion = capture([&](DatabaseConnection& db) { deleteRecord<WorkspaceRecord>(db, workspaceID); });
  EXPECT_EQ(deletion.workspaces.removed, std::vector{workspace});
  EXPECT_EQ(deletion.workspaceSlots.removed, (std::vector{slot0, slot1}));
  EXPECT_TRUE(deletion.layouts.isEmpty());
  EXPECT_FALSE(deletion.isEmpty());
}

TEST_F(DeletionTest, InsertsUpdatesAndUnchangedRowsAreToldApart) {
  LayoutRecord added(UUID::random(), {.actionID = "layout.place.custom.NEW"});
  auto deletion = capture([&](DatabaseConnection& db) {
    db.execute("UPDATE layoutRecord SET updatedAt = 99");
    db.execute("UPDATE gestureLevelRecord SET schemaVersion = 2");
    insertRecord(db, added);
  });
  // A changed row is one update that holds both versions, and not a removal plus an insertion.
  ASSERT_EQ(deletion.layouts.updated.size(), 1u);
  EXPECT_EQ(deletion.layouts.updated[0].before, layout);
  EXPECT_EQ(deletion.layouts.updated[0].after.updatedAt, 99);
  EXPECT_EQ(deletion.layouts.inserted, std::vector{added});
  EXPECT_EQ(deletion.gestureLevels.updated.size(), 1u);
  EXPECT_TRUE(deletion.workspaces.isEmpty());
  // priorRows() gives the old version of the updated row and leaves out the inserted one, which
  // did not exist before.
  EXPECT_EQ(deletion.layouts.priorRows(), std::vector{layout});
}

TEST_F(DeletionTest, BindingsThatShareARemovedKeyAreKept) {
  ShortcutBindingRecord sameKeys(UUID::random(), {"layout.place.preset.fill", 3, 0x100000, 1});
  ShortcutBindingRecord otherFlags(UUID::random(), {"layout.place.preset.center", 3, 0x20000, 1});
  ShortcutBindingRecord twin(UUID::random(), {kLayoutAction + "x", 3, 0x100000, 1});
  queue->write([&](DatabaseConnection& db) {
    insertRecord(db, sameKeys);
    insertRecord(db, otherFlags);
    insertRecord(db, twin);
  });
  auto deletion = capture([&](DatabaseConnection& db) {
    deleteRecord<ShortcutBindingRecord>(db, shortcut.id());
    deleteRecord<ShortcutBindingRecord>(db, twin.id());  // two removed bindings on the same keys
  });
  // Both key code and flags have to match a removed binding, which rules out otherFlags. twin
  // matches but was removed itself, and sameKeys is listed once although it matches two removed
  // rows.
  EXPECT_EQ(deletion.shortcutsSharingKeys, std::vector{sameKeys});

  // A binding the write changed without touching its keys lists itself.
  auto renamed = capture([&](DatabaseConnection& db) { db.execute("UPDATE shortcutBindingRecord SET actionID = 'z' WHERE keyCode = 3 AND modifierFlags = 131072"); });
  // 131072 is 0x20000, so the update hit just otherFlags. Its old version counts as a prior row,
  // and the new version still holds the same keys.
  ASSERT_EQ(renamed.shortcutsSharingKeys.size(), 1u);
  EXPECT_EQ(renamed.shortcutsSharingKeys[0].id(), otherFlags.id());
}

TEST_F(DeletionTest, UndoBringsBackEveryRowExactly) {
  auto before = snapshot();
  auto deletion = deleteLayout();
  EXPECT_EQ(deletion.layouts.removed.size(), 1u);
  EXPECT_EQ(deletion.shortcutBindings.removed.size(), 1u);
  EXPECT_EQ(deletion.paletteItems.removed.size(), 1u);
  EXPECT_EQ(deletion.cycleSteps.removed.size(), 1u);
  restore(deletion);
  EXPECT_EQ(snapshot(), before);
  // Restoring again fails at the first table with removed rows, and writes nothing.
  LibraryRestoreError error = LibraryRestoreError::paletteFull();
  EXPECT_EQ(restoreFailure(deletion, &error), Kind::rowChanged);
  EXPECT_EQ(error, LibraryRestoreError::rowChanged("layoutRecord", layout.id()));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(DeletionTest, UndoOfAWorkspaceBringsItsSlotsBackAfterIt) {
  auto before = snapshot();
  auto deletion = capture([&](DatabaseConnection& db) { deleteRecord<WorkspaceRecord>(db, workspaceID); });
  // Slots reference their workspace, so inserting them ahead of it would break the foreign key and
  // fail the whole undo.
  restore(deletion);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(DeletionTest, RevertingAnUpdatedParentKeepsItsChildren) {
  auto deletion = capture([&](DatabaseConnection& db) {
    db.execute("UPDATE workspaceRecord SET name = 'renamed'");
    db.execute("UPDATE paletteRecord SET name = 'renamed'");
  });
  // Undoing by deleting and reinserting a parent could set off the cascade and take its children
  // along. The two slots and the palette item counted below have to survive, so the old values
  // must go back without that.
  restore(deletion);
  auto rows = content();
  EXPECT_EQ(rows.workspaces.at(0).name, "Desk");
  EXPECT_EQ(rows.workspaceSlots.size(), 2u);
  EXPECT_EQ(rows.paletteItems.size(), 1u);
}

TEST_F(DeletionTest, AnInsertedRowIsTakenAwayUnlessItChanged) {
  LayoutRecord added(UUID::random(), {.actionID = "layout.place.custom.NEW"});
  auto deletion = capture([&](DatabaseConnection& db) { insertRecord(db, added); });
  restore(deletion);
  EXPECT_EQ(content().layouts, std::vector{layout});

  auto again = capture([&](DatabaseConnection& db) { insertRecord(db, added); });
  // Taking the row away now would lose this later change, so the undo refuses instead of deleting
  // it.
  queue->write([&](DatabaseConnection& db) { db.execute("UPDATE layoutRecord SET name = 'changed' WHERE id = ?", {added.id().lowercaseText()}); });
  EXPECT_EQ(restoreFailure(again), Kind::rowChanged);

  LayoutRecord another(UUID::random(), {.actionID = "layout.place.custom.OTHER"});
  auto third = capture([&](DatabaseConnection& db) { insertRecord(db, another); });
  queue->write([&](DatabaseConnection& db) { deleteRecord<LayoutRecord>(db, another.id()); });
  EXPECT_NO_THROW(restore(third));  // already gone: accepted
}

TEST_F(DeletionTest, ARowRecreatedOrChangedSinceTheDeleteStopsTheUndo) {
  auto deletion = deleteLayout();
  // The row is identical to the deleted one, yet its presence alone stops the undo.
  queue->write([&](DatabaseConnection& db) { insertRecord(db, item); });  // re-created by sync, say
  auto before = snapshot();
  LibraryRestoreError error = LibraryRestoreError::paletteFull();
  EXPECT_EQ(restoreFailure(deletion, &error), Kind::rowChanged);
  EXPECT_EQ(error, LibraryRestoreError::rowChanged("paletteItemRecord", item.id()));
  // Layouts come before palette items in a restore, so the layout had already been put back when
  // the error came. The equal snapshot shows that this was rolled back.
  EXPECT_EQ(snapshot(), before);

  auto update = capture([&](DatabaseConnection& db) { db.execute("UPDATE gestureLevelRecord SET aux = 'option'"); });
  // A row that the captured write updated and that is now gone counts as changed too, as there is
  // nothing left to set back. An inserted row differs: its absence is accepted.
  queue->write([&](DatabaseConnection& db) { db.execute("DELETE FROM gestureLevelRecord"); });
  EXPECT_EQ(restoreFailure(update, &error), Kind::rowChanged);
  EXPECT_EQ(error.table(), "gestureLevelRecord");
  EXPECT_EQ(error.id(), level.id());
}

TEST_F(DeletionTest, RestoredReferencesToMissingUserActionsFail) {
  // The cycle step names a layout that the user has since deleted for good.
  auto deletion = capture([&](DatabaseConnection& db) { deleteRecord<CycleStepRecord>(db, step.id()); });
  // The step was removed on its own while the layout still existed; deleting the layout afterwards
  // leaves the reference dangling. Restoring the step would give the cycle a member that can't be
  // found.
  queue->write([&](DatabaseConnection& db) { deleteRecord<LayoutRecord>(db, layout.id()); });
  LibraryRestoreError error = LibraryRestoreError::paletteFull();
  EXPECT_EQ(restoreFailure(deletion, &error), Kind::missingAction);
  EXPECT_EQ(error, LibraryRestoreError::missingAction(kLayoutAction));
  EXPECT_EQ(content().cycleSteps.size(), 0u);  // rolled back

  auto slots = capture([&](DatabaseConnection& db) { deleteRecord<WorkspaceSlotRecord>(db, slot0.id()); deleteRecord<WorkspaceSlotRecord>(db, slot1.id()); });
  EXPECT_EQ(restoreFailure(slots, &error), Kind::missingAction);  // slot0's placement layout is gone
}

TEST(UserDefinedActions, FollowTheFamilies) {
  EXPECT_TRUE(isUserContentActionID("layout.place.custom.X"));
  EXPECT_TRUE(isUserContentActionID("workspace.place.Y"));
  EXPECT_TRUE(isUserContentActionID("layout.cycle.user-1"));
  // A cycle counts as built in just when its whole slug matches, so leftx is the user's although
  // it starts with left.
  EXPECT_TRUE(isUserContentActionID("layout.cycle.leftx"));
  EXPECT_FALSE(isUserContentActionID("layout.cycle.left"));
  EXPECT_FALSE(isUserContentActionID("layout.cycle.halves-vertical"));
  EXPECT_FALSE(isUserContentActionID("layout.place.preset.fill"));
  EXPECT_FALSE(isUserContentActionID("__gesture_disabled__"));
  EXPECT_EQ(builtinCycleSlugs().size(), 12u);
}

TEST_F(DeletionTest, BuiltInCyclesNeedNoRow) {
  // This library has no cycle row for layout.cycle.left. The missing-action check has to pass over
  // built-in IDs, or this undo would fail with missingAction.
  GestureBindingRecord toBuiltin(UUID::random(), {"swipeUp", 0, "layout.cycle.left", 1});
  queue->write([&](DatabaseConnection& db) { insertRecord(db, toBuiltin); });
  auto deletion = capture([&](DatabaseConnection& db) { deleteRecord<GestureBindingRecord>(db, toBuiltin.id()); });
  EXPECT_NO_THROW(restore(deletion));
}

TEST_F(DeletionTest, AKeyTakenByAnotherActionSinceTheDeleteFails) {
  auto deletion = deleteLayout();
  ShortcutBindingRecord taker(UUID::random(), {"layout.place.preset.fill", 3, 0x100000, 1});
  queue->write([&](DatabaseConnection& db) { insertRecord(db, taker); });
  // The layout's other rows come back first, so the key check is what fails.
  LibraryRestoreError error = LibraryRestoreError::paletteFull();
  EXPECT_EQ(restoreFailure(deletion, &error), Kind::shortcutInUse);
  // The error names the action that holds the key now, not the layout being restored.
  EXPECT_EQ(error.actionID(), "layout.place.preset.fill");
}

TEST_F(DeletionTest, AKeySharedAtTheTimeOfTheDeleteIsAccepted) {
  ShortcutBindingRecord sharer(UUID::random(), {"layout.place.preset.fill", 3, 0x100000, 1});
  // Inserted before the delete, so the capture lists it in shortcutsSharingKeys and the key check
  // accepts this holder, unlike taker in the test above, which came afterwards.
  queue->write([&](DatabaseConnection& db) { insertRecord(db, sharer); });
  auto deletion = deleteLayout();
  EXPECT_NO_THROW(restore(deletion));
}

TEST_F(DeletionTest, ThePaletteHoldsAtMostTwelveItems) {
  auto fill = [&](int count) {
    queue->write([&](DatabaseConnection& db) {
      for (int i = 0; i < count; ++i)
        insertRecord(db, PaletteItemRecord(UUID::random(), {.actionID = "layout.place.preset.p" + std::to_string(i), .positionIndex = i + 1}));
    });
  };
  auto deletion = capture([&](DatabaseConnection& db) { deleteRecord<PaletteItemRecord>(db, item.id()); });
  // item was the only one in the palette, so 11 new ones and the restored one make exactly 12.
  fill(11);
  EXPECT_NO_THROW(restore(deletion));  // 12 in all

  auto again = capture([&](DatabaseConnection& db) { deleteRecord<PaletteItemRecord>(db, item.id()); });
  fill(1);
  // Removing item left 11 and the fill made 12, so the undo would bring a 13th.
  EXPECT_EQ(restoreFailure(again), Kind::paletteFull);

  // A library already over the limit is fine when no palette item comes back.
  queue->write([&](DatabaseConnection& db) { insertRecord(db, item); });
  // The palette now holds 13 items. The limit is checked against palette items that a restore
  // brings back, and this one brings back a layout, so it goes through.
  auto layoutOnly = capture([&](DatabaseConnection& db) { deleteRecord<LayoutRecord>(db, layout.id()); });
  EXPECT_NO_THROW(restore(layoutOnly));
}

TEST_F(DeletionTest, AFailingReadLeavesTheLibraryAndReturnsNoDeletion) {
  auto before = snapshot();
  EXPECT_THROW(capture([&](DatabaseConnection& db) {
    deleteRecord<LayoutRecord>(db, layout.id());
    // Dropping a table makes the second read of the content fail after the statements have run.
    // SQLite rolls back schema changes with the rest, so both the layout and the table return.
    db.execute("DROP TABLE cycleStepRecord");
  }),
               DatabaseError);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(DeletionTest, UndecodableRowsAreSkippedAndLogged) {
  queue->write([](DatabaseConnection& db) {
    // Raw SQL is needed here, since a LayoutRecord is built with a UUID.
    db.execute("INSERT INTO layoutRecord (id, actionID) VALUES ('not-a-uuid', 'layout.place.custom.BAD')");
  });
  auto rows = content();
  EXPECT_EQ(rows.layouts, std::vector{layout});
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  // rfind with position 0 tests for a prefix; the reason that follows the last colon is left open.
  EXPECT_EQ(errors[0].rfind("SQLiteLibraryRepository.snapshot(): dropped an undecodable row from layoutRecord (id=not-a-uuid): ", 0), 0u)
      << errors[0];
}

}  // namespace
}  // namespace quillmere
