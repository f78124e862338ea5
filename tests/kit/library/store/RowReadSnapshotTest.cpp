// The rebuild that reads only the rows a commit touched: after every kind of write (and after writes that
// fail and roll back) the published snapshot is what a whole read of the database gives, and it was read
// row by row; a write of another connection, or one of more rows than the journal lists, is caught too.
// A workspace's save finds the slot rows it drops among the rows read and those changed since, and
// deletes exactly those that a look through every slot row would delete; it finds a row of its action id
// stored under another key the same way, and exactly the one a look through every workspace row finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/backup/LibraryBackup.h"

namespace quillmere::testing_support {
namespace {

// The base's helpers are made public here because the closures in the tables below are not members
// of the fixture and reach it through a plain reference.
class RowReadSnapshotTest : public LibraryFixture {
 public:
  using LibraryFixture::library;
  using LibraryFixture::readSnapshot;
  using LibraryFixture::repository;
  using LibraryFixture::database;
  using LibraryFixture::write;

  // Stores three workspaces of three slots and three custom layouts with a shortcut apiece, then
  // publishes them. Tests therefore start from a snapshot that is up to date, and what a later
  // rebuild reads comes from the test's own writes.
  RowReadSnapshotTest() : LibraryFixture(true) {
    for (int w = 0; w < 3; ++w) {
      // One digit completes the last group of the id to twelve characters, so w has to stay below
      // 10.
      workspaces.push_back(ActionID("workspace.place.00000000-0000-4000-8000-00000000000" + std::to_string(w)));
      std::vector<WorkspaceSlot> slots;
      // The C string belongs to a temporary that lives until the push_back statement ends, so it
      // is valid for the makeSlot call but must not be kept beyond it.
      for (int s = 0; s < 3; ++s)
        slots.push_back(makeSlot(("com.example.w" + std::to_string(w) + "s" + std::to_string(s)).c_str(), 0.1 * s,
                                 std::string("layout.place.preset.leftHalf")));
      contents.push_back(makeContent(slots));
      repository().saveWorkspace(workspaces.back(), "Workspace " + std::to_string(w), contents.back());
    }
    for (int l = 0; l < 3; ++l)
      layouts.push_back(repository().saveCustomLayout(std::nullopt, "Layout " + std::to_string(l), GridRect(l, 0, 6, 8)));
    write([&](DatabaseConnection& db) {
      for (int l = 0; l < 3; ++l) SQLiteLibraryRepository::bindShortcut(db, layouts[l], static_cast<std::uint16_t>(l), 0x100000);
    });
    // Without this rebuild the first case of a test would also have to read the fixture's own
    // rows. The loop is then run until idle, so nothing queued by the set-up is left to run in the
    // middle of a test.
    library().rebuildAndPublish();
    loop.runUntilIdle();
  }

  // Goes past the repository, which is how the tests store rows that no longer decode or whose ids
  // do not read. The statement runs as a write of its own.
  void sql(const std::string& text, const StatementArguments& arguments = {}) {
    write([&](DatabaseConnection& db) { db.execute(text, arguments); });
  }
  // Returns the id exactly as stored, letter case included, which matters because SQL compares
  // these texts byte by byte. The workspace must have a row, as the result is dereferenced
  // unchecked.
  std::string rowID(const ActionID& workspace) {
    return database->read([&](DatabaseConnection& db) {
      return *db.fetchValue("SELECT id FROM workspaceRecord WHERE actionID = ?", {workspace.rawValue()})->text();
    });
  }
  // The row id is looked up first because rowID does a database read of its own, which keeps the
  // two reads one after the other instead of nested. When several slots share the lowest position,
  // SQLite may give back whichever of them it likes.
  std::string firstSlotOf(const ActionID& workspace) {
    const std::string row = rowID(workspace);
    return database->read([&](DatabaseConnection& db) {
      return *db.fetchValue("SELECT id FROM workspaceSlotRecord WHERE workspaceID = ? ORDER BY positionIndex LIMIT 1", {row})->text();
    });
  }
  // Gives out a plain reference without a share in the snapshot. A caller that compares across a
  // rebuild has to copy it, or hold the shared pointer itself.
  const LibraryRuntimeSnapshot& shown() { return *library().snapshotStore().sharedSnapshot(); }

  std::vector<ActionID> workspaces;
  // Goes by the same index as workspaces. A case that changes a workspace's slots and is followed
  // by another save of it must store the new content here, or the later save would bring the old
  // slots back.
  std::vector<WorkspaceContent> contents;
  std::vector<ActionID> layouts;
  // Filled by the case that saves seventy workspaces; the cases after it pick from it by index and
  // fail without it.
  std::vector<ActionID> many;
  // Carries a deletion from the case that makes it to the next one, which restores it.
  LibraryDeletion deletion{LibraryContentRows{}, LibraryContentRows{}};
};

// One step of the long test below: a label for failure messages and the write to run.
struct Write {
  const char* what;
  std::function<void(RowReadSnapshotTest&)> run;
  // Set when run is expected to throw, in which case the published snapshot must stay as it was
  // and there must be nothing to read.
  bool rollsBack{false};
};

// Runs the writes one after another on the same database and checks the published snapshot after
// each. An incremental snapshot carries its past with it, so a mistake made in one step can also
// show up in a later one.
TEST_F(RowReadSnapshotTest, EveryKindOfWriteIsReadRowByRowAndReadsAsAWholeRead) {
  using T = RowReadSnapshotTest;
  // The order is part of the test: many entries build on rows that an earlier one left, such as an
  // undone deletion or a mended slot. A new entry must not disturb what those after it expect.
  const std::vector<Write> writes = {
      {"a new workspace", [](T& t) {
         t.repository().saveWorkspace(ActionID("workspace.place.00000000-0000-4000-8000-0000000000a0"), std::string("New"),
                                      makeContent({makeSlot("com.example.new")}));
       }},
      {"a workspace's slots: one moved, one added, one removed", [](T& t) {
         // Moves the first slot, drops the middle one and appends another, so one save updates,
         // deletes and inserts slot rows. The result is stored back in contents because the rename
         // that follows saves these slots again.
         auto c = t.contents[0];
         c.slots[0].frameFraction.x = 0.7;
         c.slots.erase(c.slots.begin() + 1);
         c.slots.push_back(makeSlot("com.example.added"));
         t.contents[0] = c;
         t.repository().saveWorkspace(t.workspaces[0], std::nullopt, c);
       }},
      {"a workspace renamed", [](T& t) { t.repository().saveWorkspace(t.workspaces[0], std::string("Renamed"), t.contents[0]); }},
      {"a workspace's slots in the reverse order", [](T& t) {
         // The slots keep their ids and change places only, so the snapshot must pick up the new
         // order. contents[2] is left as it was, since no later entry uses it.
         auto c = t.contents[2];
         std::reverse(c.slots.begin(), c.slots.end());
         t.repository().saveWorkspace(t.workspaces[2], std::nullopt, c);
       }},
      {"a workspace's display and behaviour", [](T& t) {
         // The slots stay the same here; what changes are the topology and the triggers, which are
         // kept with the workspace and not with its slots.
         auto c = t.contents[1];
         c.displayTopology = DisplayTopology{{{platform::Rect(0, 0, 1440, 900), true, "UUID", "Built-in", platform::Rect(0, 25, 1440, 875)}}};
         c.triggers = std::set<WorkspaceTrigger>{WorkspaceTrigger::login};
         t.repository().saveWorkspace(t.workspaces[1], std::nullopt, c);
       }},
      {"a workspace deleted, its slots with it", [](T& t) { t.deletion = t.repository().deleteAction(t.workspaces[1]); }},
      {"that deletion undone", [](T& t) { t.write([&](DatabaseConnection& db) { LibraryDeletion::restore(t.deletion, db); }); }},
      {"slots' placements rewritten alone (a layout let go)",
       [](T& t) { t.write([](DatabaseConnection& db) { SQLiteLibraryRepository::detachLayoutFromSlots(db, ActionID("layout.place.preset.leftHalf")); }); }},
      {"a slot moved to another workspace",
       [](T& t) { t.sql("UPDATE workspaceSlotRecord SET workspaceID = ? WHERE id = ?", {t.rowID(t.workspaces[2]), t.firstSlotOf(t.workspaces[0])}); }},
      {"every slot of a workspace at one position", [](T& t) { t.sql("UPDATE workspaceSlotRecord SET positionIndex = 0 WHERE workspaceID = ?", {t.rowID(t.workspaces[2])}); }},
      {"a slot whose application no longer decodes", [](T& t) { t.sql("UPDATE workspaceSlotRecord SET appJSON = '{' WHERE id = ?", {t.firstSlotOf(t.workspaces[2])}); }},
      {"that slot mended", [](T& t) {
         // Finds the row by the broken text itself, so it depends on the entry before it having
         // stored exactly that.
         t.sql("UPDATE workspaceSlotRecord SET appJSON = '{\"bundleID\":\"com.example.mended\"}' WHERE appJSON = '{'");
       }},
      {"a workspace whose behaviour no longer decodes", [](T& t) { t.sql("UPDATE workspaceRecord SET behaviorJSON = '[' WHERE actionID = ?", {t.workspaces[1].rawValue()}); }},
      {"a workspace row whose id no longer reads", [](T& t) {
         // This workspace is saved without slots, so giving its row another id leaves no slot row
         // pointing at the old one.
         t.repository().saveWorkspace(ActionID("workspace.place.00000000-0000-4000-8000-0000000000b0"), std::string("Bare"), {});
         t.sql("UPDATE workspaceRecord SET id = 'not an id' WHERE actionID = 'workspace.place.00000000-0000-4000-8000-0000000000b0'");
       }},
      {"that row given a new id", [](T& t) { t.sql("UPDATE workspaceRecord SET id = ? WHERE id = 'not an id'", {UUID::random().uppercaseText()}); }},
      {"two rows of one workspace id", [](T& t) {
         // Writes the stored id in the other letter case. As texts the two ids differ, so the
         // table accepts both rows, but they parse to the same UUID, and the row read has to treat
         // that pair as a whole read does.
         t.sql("INSERT INTO workspaceRecord (id, actionID, name) VALUES (?, 'workspace.place.twin', 'Twin')",
               {UUID::parse(t.rowID(t.workspaces[0]))->lowercaseText() == t.rowID(t.workspaces[0])
                    ? UUID::parse(t.rowID(t.workspaces[0]))->uppercaseText()
                    : UUID::parse(t.rowID(t.workspaces[0]))->lowercaseText()});
       }},
      {"every slot deleted by a DELETE without a condition", [](T& t) { t.sql("DELETE FROM workspaceSlotRecord"); }},
      {"the first workspace's slots again", [](T& t) { t.repository().saveWorkspace(t.workspaces[0], std::nullopt, t.contents[0]); }},
      {"a custom layout saved", [](T& t) { t.layouts.push_back(t.repository().saveCustomLayout(std::nullopt, "Fresh", GridRect(0, 0, 3, 3))); }},
      {"a custom layout changed and renamed", [](T& t) {
         // Cuts the prefix off the action id to get the bare id that saveCustomLayout takes; with
         // nullopt it would make a new layout instead.
         t.repository().saveCustomLayout(std::string(t.layouts[0].rawValue().substr(ActionID::customLayoutPrefix.size())), "Moved", GridRect(1, 1, 2, 2));
       }},
      {"a custom layout whose rectangle no longer decodes", [](T& t) { t.sql("UPDATE layoutRecord SET gridRectJSON = '[]' WHERE actionID = ?", {t.layouts[1].rawValue()}); }},
      {"a custom layout deleted", [](T& t) { t.repository().deleteAction(t.layouts[2]); }},
      {"the palette's items", [](T& t) { t.write([&](DatabaseConnection& db) { SQLiteLibraryRepository::setPaletteItems(db, {t.layouts[0], t.workspaces[0]}); }); }},
      {"the palette reordered", [](T& t) { t.write([&](DatabaseConnection& db) { SQLiteLibraryRepository::setPaletteItems(db, {t.workspaces[0], t.layouts[0]}); }); }},
      {"the palette's place and mouse switch", [](T& t) {
         // Two separate saves in one commit must still cost a single row read.
         t.write([](DatabaseConnection& db) {
           SQLiteLibraryRepository::setPalettePosition(db, 0.25, 0.75);
           SQLiteLibraryRepository::setPaletteFollowsMouse(db, true);
         });
       }},
      {"a shortcut bound, another unbound", [](T& t) {
         // The fixture bound layouts[0], so the unbind removes a real row, and the commit holds
         // both an added and a deleted shortcut.
         t.write([&](DatabaseConnection& db) {
           SQLiteLibraryRepository::bindShortcut(db, t.workspaces[0], 40, 0x100000);
           SQLiteLibraryRepository::unbindShortcut(db, t.layouts[0]);
         });
       }},
      {"the default shortcuts restored", [](T& t) { t.write([](DatabaseConnection& db) { SQLiteLibraryRepository::applyDefaultShortcuts(db); }); }},
      {"gesture levels and a gesture binding", [](T& t) {
         // The binding sits on level 2, the highest of the three, so the next entry removes a
         // level that has a binding to take with it.
         t.write([&](DatabaseConnection& db) {
           SQLiteLibraryRepository::saveGestureLevels(db, GestureLevels{{GestureLevelConfig{}, GestureLevelConfig{GestureTriggerModifier::control},
                                                                         GestureLevelConfig{GestureTriggerModifier::shift}}});
           SQLiteLibraryRepository::setGestureBinding(db, "swipeUp", {{2, t.layouts[0]}});
         });
       }},
      {"the highest gesture level removed", [](T& t) { t.write([](DatabaseConnection& db) { SQLiteLibraryRepository::removeHighestGestureLevel(db); }); }},
      {"a cycle made, named and given members", [](T& t) {
         // The cycle's own row and its two steps arrive in the same commit, so the snapshot has to
         // put together rows of two tables.
         t.write([&](DatabaseConnection& db) {
           SQLiteLibraryRepository::saveCycle(db, ActionID("layout.cycle.mine"), "Mine", false, 5);
           SQLiteLibraryRepository::setCycleSteps(db, {t.layouts[0], ActionID("layout.place.preset.leftHalf")}, ActionID("layout.cycle.mine"));
         });
       }},
      {"the cycle renamed and its members changed", [](T& t) {
         // Two members become one, which means one step is rewritten and the other deleted while
         // the name changes as well.
         t.write([&](DatabaseConnection& db) {
           SQLiteLibraryRepository::saveCycle(db, ActionID("layout.cycle.mine"), "Ours", false, 5);
           SQLiteLibraryRepository::setCycleSteps(db, {ActionID("layout.place.preset.rightHalf")}, ActionID("layout.cycle.mine"));
         });
       }},
      {"trigger settings and a behaviour switch", [](T& t) {
         t.write([](DatabaseConnection& db) {
           LibraryRuntimeSnapshot::TriggerSettings settings;
           settings.triggerPaletteEnabled = false;
           SQLiteLibraryRepository::saveTriggerSettings(db, settings);
           LibraryRuntimeSnapshot::Behavior behavior;
           behavior.dockPreviewShowDelay = 0.5;
           SQLiteLibraryRepository::saveBehaviorColumns(db, behavior, {"dockPreviewShowDelay"});
         });
       }},
      {"a savepoint rolled back inside a write that commits", [](T& t) {
         // ROLLBACK TO undoes the rename and the deletion but leaves the savepoint open, so
         // RELEASE has to close it before the write goes on. The commit holds just the name Kept;
         // the rows touched inside the savepoint must show their old values. The id is fetched
         // beforehand, outside the write.
         const std::string first = t.rowID(t.workspaces[0]);
         t.write([&](DatabaseConnection& db) {
           db.execute("SAVEPOINT inner");
           db.execute("UPDATE workspaceRecord SET name = 'Gone' WHERE actionID = ?", {t.workspaces[2].rawValue()});
           db.execute("DELETE FROM workspaceSlotRecord WHERE workspaceID = ?", {first});
           db.execute("ROLLBACK TO inner");
           db.execute("RELEASE inner");
           db.execute("UPDATE workspaceRecord SET name = 'Kept' WHERE actionID = ?", {t.workspaces[0].rawValue()});
         });
       }},
      {"a write that throws after writing workspaces and layouts", [](T& t) {
         // Both saves have gone through when the exception leaves the closure, so this checks that
         // finished statements are forgotten too when the transaction rolls back.
         t.write([&](DatabaseConnection& db) {
           SQLiteLibraryRepository::saveWorkspace(db, t.workspaces[0], std::string("Never"), makeContent({makeSlot("com.example.never")}), 1);
           SQLiteLibraryRepository::saveCustomLayout(db, std::nullopt, "Never", GridRect(0, 0, 1, 1));
           throw std::runtime_error("the write gives up");
         });
       }, true},
      {"a write refused by the slots' reference to their workspace", [](T& t) {
         // The slot names a random workspace id that no row has, so the foreign key refuses it.
         // The rename before it was valid by itself and must vanish with the rest.
         t.write([&](DatabaseConnection& db) {
           db.execute("UPDATE workspaceRecord SET name = 'Never' WHERE actionID = ?", {t.workspaces[0].rawValue()});
           db.execute("INSERT INTO workspaceSlotRecord (id, workspaceID) VALUES (?, ?)", {UUID::random().lowercaseText(), UUID::random().lowercaseText()});
         });
       }, true},
      {"more slots in one write than the journal lists one by one", [](T& t) {
         // Five workspaces of 900 slots make 4500 slot rows in one commit. Even at that size the
         // loop below expects one row read and no whole read.
         std::vector<SQLiteLibraryRepository::WorkspaceSave> saves;
         for (int w = 0; w < 5; ++w) {
           std::vector<WorkspaceSlot> slots;
           for (int s = 0; s < 900; ++s) slots.push_back(makeSlot("com.example.many", 0.001 * s));
           saves.push_back({ActionID("workspace.place.00000000-0000-4000-8000-0000000000c" + std::to_string(w)), std::string("Many"), makeContent(slots)});
         }
         t.repository().saveWorkspaces(saves);
       }},
      {"the library replaced by an import of what it held before", [](T& t) {
         // The backup is taken from the published snapshot and cut to its first two workspaces, so
         // the import removes the large ones made just before. The entries after this one use
         // workspaces they make themselves.
         LibraryBackup backup(t.shown());
         backup.workspaces.resize(2);
         t.write([&](DatabaseConnection& db) { SQLiteLibraryRepository::replaceContents(db, backup, 2); });
       }},
      {"seventy workspaces saved in one write", [](T& t) {
         std::vector<SQLiteLibraryRepository::WorkspaceSave> saves;
         for (int w = 0; w < 70; ++w) {
           // Counting from 10 gives two digits throughout, 10 to 79, so the ids all have the same
           // length.
           t.many.push_back(ActionID("workspace.place.00000000-0000-4000-8000-0000000001" + std::to_string(10 + w)));
           saves.push_back({t.many.back(), "Many " + std::to_string(w), makeContent({makeSlot("com.example.many", 0.01 * w)})});
         }
         t.repository().saveWorkspaces(saves);
       }},
      {"one in the middle of them renamed", [](T& t) {
         // Index 35 has neighbours on both sides, so the change must land in the middle of the
         // list without shifting the others.
         t.repository().saveWorkspace(t.many[35], std::string("Middle"), makeContent({makeSlot("com.example.middle", 0.5)}));
       }},
      {"one in the middle of them deleted", [](T& t) { t.deletion = t.repository().deleteAction(t.many[40]); }},
      {"that deletion undone", [](T& t) { t.write([&](DatabaseConnection& db) { LibraryDeletion::restore(t.deletion, db); }); }},
      {"every other one of them deleted in one write", [](T& t) {
         // Removes the even indices 0 to 68, 35 of the 70. It uses the overload that takes the
         // open connection, so they all go in a single transaction.
         t.write([&](DatabaseConnection& db) {
           for (std::size_t w = 0; w < t.many.size(); w += 2) t.repository().deleteAction(db, t.many[w]);
         });
       }},
      {"a workspace saved again under the id of one deleted", [](T& t) {
         // 20 is even, so the entry before deleted this workspace. Its return must not be mistaken
         // for the deleted row or bring back the old name.
         t.repository().saveWorkspace(t.many[20], std::string("Again"), makeContent({makeSlot("com.example.again", 0.2)}));
       }},
  };
  for (const auto& w : writes) {
    // The counters run on for the whole test, so they are noted before each write and compared as
    // differences.
    const auto rowReads = library().rowReadCount();
    const auto wholeReads = library().wholeReadCount();
    // This makes a copy, because auto drops the reference that shown returns; a reference would
    // follow the snapshot that the rebuild may replace.
    const auto before = shown();
    if (w.rollsBack)
      EXPECT_ANY_THROW(w.run(*this)) << w.what;
    else
      w.run(*this);
    // Called after a rolled back write as well, since the point there is that the rebuild finds
    // nothing to do.
    library().rebuildAndPublish();
    // The fixture's own whole read is the reference here. It does not move the library's counter,
    // which is compared just after it.
    EXPECT_EQ(shown(), readSnapshot()) << w.what;
    EXPECT_EQ(library().wholeReadCount(), wholeReads) << w.what << ": no whole read";
    if (w.rollsBack) {
      EXPECT_EQ(library().rowReadCount(), rowReads) << w.what << ": nothing to read again";
      EXPECT_EQ(shown(), before) << w.what;
    } else {
      // One more row read per commit, whether the write touched a single row or thousands.
      EXPECT_EQ(library().rowReadCount(), rowReads + 1) << w.what;
    }
  }
}

// One state of the slot table in which the first workspace is saved, with what that save should
// delete and how it should find it.
struct SlotSituation {
  const char* what;
  std::function<void(RowReadSnapshotTest&)> before;  // run after the last rebuild, before the save
  // Written out by hand, so that the reference query is itself checked: a situation that failed to
  // set up its row would show a wrong number.
  std::size_t deleted;                                // rows of the table the save deletes
  bool readRowsServe{true};                          // the save finds them among the rows read
  bool twice{false};                                  // the workspace saved twice in one write
};

// Compares two ways to the same deletion: a plain SQL query over the whole slot table foretells
// which rows must go, then the real save runs and the table is read again. The scan counter tells
// whether the save managed without a look through the table.
TEST_F(RowReadSnapshotTest, AWorkspaceSaveDeletesTheSlotRowsALookThroughEverySlotDeletes) {
  using T = RowReadSnapshotTest;
  // The application and the placement are given so that the row decodes as a slot. The word extra
  // in the bundle id is what a later situation searches for to break just this row.
  const auto insertSlot = [](T& t, const std::string& id, const std::string& workspaceRowID) {
    t.sql("INSERT INTO workspaceSlotRecord (id, workspaceID, appJSON, placementJSON) VALUES (?, ?, "
          "'{\"bundleID\":\"com.example.extra\"}', '{\"x\":0,\"y\":0,\"width\":1,\"height\":1}')",
          {id, workspaceRowID});
  };
  // The plain save deletes one row, the dropped middle slot. An extra row in the same workspace
  // makes it two, and moving the middle slot away makes it none.
  const std::vector<SlotSituation> situations = {
      {"the rows as the last rebuild read them", [](T&) {}, 1},
      {"a slot of the workspace added since", [&](T& t) { insertSlot(t, UUID::random().lowercaseText(), t.rowID(t.workspaces[0])); }, 2},
      {"a slot of the workspace added in upper case since",
       [&](T& t) { insertSlot(t, UUID::random().uppercaseText(), t.rowID(t.workspaces[0])); }, 2},
      {"a slot moved to the workspace from another since",
       [](T& t) { t.sql("UPDATE workspaceSlotRecord SET workspaceID = ? WHERE id = ?", {t.rowID(t.workspaces[0]), t.firstSlotOf(t.workspaces[1])}); },
       2},
      {"a slot moved from the workspace to another since", [](T& t) {
         // Slot 1 is the very one the save leaves out. As it now belongs to another workspace, the
         // save must leave it alone, although the last rebuild read it as one of its own.
         t.sql("UPDATE workspaceSlotRecord SET workspaceID = ? WHERE id = ?",
               {t.rowID(t.workspaces[2]), t.contents[0].slots[1].id.lowercaseText()});
       }, 0},
      {"a slot of the workspace whose application does not decode", [&](T& t) {
         // The rebuild comes after the damage, so the broken row was read but gives no slot in the
         // snapshot. The save must still find and delete it.
         insertSlot(t, UUID::random().lowercaseText(), t.rowID(t.workspaces[0]));
         t.sql("UPDATE workspaceSlotRecord SET appJSON = '{' WHERE appJSON LIKE '%extra%'");
         t.library().rebuildAndPublish();
       }, 2},
      {"slots of the workspace and of another whose ids do not read", [&](T& t) {
         // Two rows with ids that are no UUIDs, in different workspaces. The one in the saved
         // workspace goes along with the middle slot, and the other has to stay.
         insertSlot(t, "not a slot id", t.rowID(t.workspaces[0]));
         insertSlot(t, "nor this", t.rowID(t.workspaces[2]));
         t.library().rebuildAndPublish();
       }, 2},
      {"a slot of the workspace written by another connection", [](T& t) {
         // The library's own connection does not see this change as one of its writes, so the rows
         // it has read can no longer be relied on, and the save is expected to scan the table
         // once. The workspace's id is fetched through the fixture's queue before the insert runs.
         auto other = DatabaseQueue::open(t.database->path());
         other->write([&](DatabaseConnection& db) {
           db.execute("INSERT INTO workspaceSlotRecord (id, workspaceID) VALUES (?, ?)", {UUID::random().lowercaseText(), t.rowID(t.workspaces[0])});
         });
       }, 2, false},
      {"the workspace saved twice in one write", [](T&) {}, 1, true, true},
  };
  for (const auto& situation : situations) {
    SCOPED_TRACE(situation.what);
    // The save keeps the first and last slots, drops the middle one and adds one.
    contents[0] = makeContent({makeSlot("com.example.first"), makeSlot("com.example.middle"), makeSlot("com.example.last")});
    // Puts the first workspace back to three slots of known order at the start of each round, so a
    // situation does not depend on what the last save left there.
    repository().saveWorkspace(workspaces[0], std::nullopt, contents[0]);
    library().rebuildAndPublish();
    situation.before(*this);
    WorkspaceContent saved = contents[0];
    saved.slots.erase(saved.slots.begin() + 1);
    saved.slots.push_back(makeSlot("com.example.added"));
    std::vector<std::string> kept;
    for (const auto& slot : saved.slots) kept.push_back(slot.id.lowercaseText());
    // The ids travel as one JSON array that json_each unpacks, so the query needs a single
    // parameter for them.
    const std::string keepJSON = nlohmann::json(kept).dump();
    // Parsed so that the query below can ask for both spellings of the id, as slot rows may name
    // their workspace in either letter case.
    const UUID row = *UUID::parse(rowID(workspaces[0]));
    // Lists the rows the save has no reason to write, those of other workspaces included, so a row
    // deleted by mistake elsewhere is noticed too. The test for NULL is needed because NULL NOT IN
    // a list is not true in SQL, and such a row would drop out of the listing.
    auto rowsNotKept = [&] {
      return database->read([&](DatabaseConnection& db) {
        std::vector<std::int64_t> rows;
        Statement select = db.prepare("SELECT rowid FROM workspaceSlotRecord WHERE id IS NULL OR id NOT IN (SELECT value FROM json_each(?)) ORDER BY rowid");
        select.bindAll({keepJSON});
        while (select.step()) rows.push_back(select.int64(0));
        return rows;
      });
    };
    // What a look through every slot row deletes.
    const std::vector<std::int64_t> doomed = database->read([&](DatabaseConnection& db) {
      std::vector<std::int64_t> rows;
      Statement select = db.prepare(
          "SELECT rowid FROM workspaceSlotRecord WHERE workspaceID IN (?, ?) AND id NOT IN (SELECT value FROM json_each(?)) ORDER BY rowid");
      select.bindAll({row.lowercaseText(), row.uppercaseText(), keepJSON});
      while (select.step()) rows.push_back(select.int64(0));
      return rows;
    });
    // A mismatch here means that the situation was not set up as described, not that the save is
    // wrong.
    EXPECT_EQ(doomed.size(), situation.deleted);
    std::vector<std::int64_t> expected;
    // What should be left is the earlier listing less the doomed rows. Both are ordered by rowid,
    // so the vectors can be compared directly.
    for (auto r : rowsNotKept())
      if (std::find(doomed.begin(), doomed.end(), r) == doomed.end()) expected.push_back(r);
    // Noted after the situation's own writes and rebuilds, so the difference below belongs to the
    // save alone.
    const auto scans = library().slotScanCount();
    if (situation.twice) {
      // The first save keeps the middle slot and adds one called between; the second drops both.
      // That added row is in neither the last rebuild nor the doomed list, so if the second save
      // missed it, it would turn up in rowsNotKept.
      WorkspaceContent first = contents[0];
      first.slots.push_back(makeSlot("com.example.between"));
      repository().saveWorkspaces({{workspaces[0], std::nullopt, first}, {workspaces[0], std::nullopt, saved}});
    } else {
      repository().saveWorkspace(workspaces[0], std::nullopt, saved);
    }
    EXPECT_EQ(rowsNotKept(), expected);
    EXPECT_EQ(library().slotScanCount(), scans + (situation.readRowsServe ? 0 : 1));
    library().rebuildAndPublish();
    EXPECT_EQ(shown(), readSnapshot());
    // Checks the order as well as the members: first, last, added.
    EXPECT_EQ(shown().workspaces.at(0).content.slots, saved.slots);
  }
}

// One state of the workspace table in which an action id is saved, with the row that the save
// should take the name from.
struct WorkspaceRowSituation {
  const char* what;
  std::function<void(RowReadSnapshotTest&)> before;  // run after the last rebuild, before the save
  // Empty when no row should be found, as a save without a name then stores an empty one.
  std::string keptName;                               // the name the save keeps from the row it finds
  bool readRowsServe{true};                           // the save finds it among the rows read
  bool throws{false};                                 // the row found does not decode: the save fails
  std::function<void(DatabaseConnection&)> inWrite{};  // run in the save's write, before it
};

// Runs each save twice from the same state. The first time it goes without finders and looks
// through the table, and the write is rolled back; the second time it uses the repository's
// finders and must leave exactly the same rows.
TEST_F(RowReadSnapshotTest, AWorkspaceSaveFindsTheRowOfItsActionIDThatALookThroughEveryRowFinds) {
  using T = RowReadSnapshotTest;
  const ActionID saved("workspace.place.00000000-0000-4000-8000-0000000000e0");
  const std::string other = "workspace.place.00000000-0000-4000-8000-0000000000e1";
  // The creation time 5 differs from the 1000 the saves are given, so the listing shows whether a
  // creation time was taken over from a row found.
  const auto insertRow = [](DatabaseConnection& db, const std::string& id, const std::string& actionID, const std::string& name) {
    db.execute("INSERT INTO workspaceRecord (id, actionID, name, createdAt) VALUES (?, ?, ?, 5)", {id, actionID, name});
  };
  // The random id puts the row under another key than the one the save itself would use, so it can
  // be found by its action id and not by its key.
  const auto insert = [&](T& t, const std::string& actionID, const std::string& name) {
    t.write([&](DatabaseConnection& db) { insertRow(db, UUID::random().lowercaseText(), actionID, name); });
  };
  const std::vector<WorkspaceRowSituation> situations = {
      {"no row of the action id", [](T&) {}, ""},
      {"a row of the action id under another key, read by the last rebuild",
       [&](T& t) {
         insert(t, saved.rawValue(), "Elsewhere");
         t.library().rebuildAndPublish();
       },
       "Elsewhere"},
      {"a row of the action id under another key, added since", [&](T& t) { insert(t, saved.rawValue(), "Elsewhere"); }, "Elsewhere"},
      {"a workspace given the action id since",
       [&](T& t) { t.sql("UPDATE workspaceRecord SET actionID = ? WHERE actionID = ?", {saved.rawValue(), t.workspaces[1].rawValue()}); },
       "Workspace 1"},
      {"a row of the action id given another since",
       [&](T& t) {
         // The rebuild read this row with the wanted action id, but it has another by now. The
         // save must trust the newer value and find nothing.
         insert(t, saved.rawValue(), "Elsewhere");
         t.library().rebuildAndPublish();
         t.sql("UPDATE workspaceRecord SET actionID = ? WHERE actionID = ?", {other, saved.rawValue()});
       },
       ""},
      {"two rows of the action id, the first by rowid read and the other added since",
       [&](T& t) {
         // First gets the lower rowid because it is inserted first, and the lower rowid wins. The
         // row found among those read must not lose to the one changed later.
         insert(t, saved.rawValue(), "First");
         t.library().rebuildAndPublish();
         insert(t, saved.rawValue(), "Second");
       },
       "First"},
      {"two rows of the action id, the first by rowid given it since",
       [&](T& t) {
         // The other way round: the row with the lower rowid has the wanted action id only through
         // a later change, so the save cannot stop at Second, which it finds among the rows read.
         insert(t, other, "First");
         insert(t, saved.rawValue(), "Second");
         t.library().rebuildAndPublish();
         t.sql("UPDATE workspaceRecord SET actionID = ? WHERE actionID = ?", {saved.rawValue(), other});
       },
       "First"},
      {"a row of the action id in capitals", [&](T& t) {
         // The column compares letter case as it stands, so this row is no match, and the save
         // starts with an empty name.
         insert(t, "WORKSPACE.PLACE.00000000-0000-4000-8000-0000000000E0", "Capitals");
         t.library().rebuildAndPublish();
       }, ""},
      {"a row of the action id written by another connection",
       [&](T& t) {
         DatabaseQueue::open(t.database->path())->write([&](DatabaseConnection& db) {
           insertRow(db, UUID::random().lowercaseText(), saved.rawValue(), "Elsewhere");
         });
       },
       "Elsewhere", false},
      {"a row of the action id written earlier in the save's write", [](T&) {}, "Elsewhere", true, false,
       [&](DatabaseConnection& db) { insertRow(db, "00000000-0000-4000-8000-0000000000e2", saved.rawValue(), "Elsewhere"); }},
      {"a row of another action id whose id does not read", [&](T& t) {
         // An unreadable id does no harm as long as the row belongs to another action id.
         t.write([&](DatabaseConnection& db) { insertRow(db, "not a row id", other, "Unread"); });
         t.library().rebuildAndPublish();
       }, ""},
      {"a row of the action id whose id does not read", [&](T& t) {
         // Here the unreadable id is in the very row that is found, so both ways of saving must
         // fail and not quietly pass it over.
         t.write([&](DatabaseConnection& db) { insertRow(db, "not a row id", saved.rawValue(), "Unread"); });
         t.library().rebuildAndPublish();
       }, "", true, true},
      // Last: the table is made again with action ids that compare without letter case.
      {"a table whose action ids compare without letter case, with a row of the id in capitals",
       [&](T& t) {
         // Foreign key enforcement cannot be switched inside a transaction in SQLite, so this runs
         // without one and opens its own with BEGIN, after the switch.
         t.database->writeWithoutTransaction([&](DatabaseConnection& db) {
           // The table's own CREATE statement is reused, so the remade table has the same columns
           // in the same order; the copy with SELECT * further down relies on that.
           std::string create = *db.fetchValue("SELECT sql FROM sqlite_master WHERE name = 'workspaceRecord'")->text();
           create.replace(create.find("workspaceRecord"), std::string("workspaceRecord").size(), "remade");
           const std::string column = "actionID TEXT NOT NULL DEFAULT ''";
           // Inside the lambda a failed ASSERT returns from the lambda alone. That is still enough
           // to keep the insert below from being given npos as its position.
           ASSERT_NE(create.find(column), std::string::npos);
           create.insert(create.find(column) + column.size(), " COLLATE NOCASE");
           // With enforcement on, dropping the table would first delete its rows and so run into
           // the slots that refer to them.
           db.setForeignKeysEnforced(false);
           db.execute("BEGIN");
           db.execute(create);
           db.execute("INSERT INTO remade SELECT * FROM workspaceRecord");
           db.execute("DROP TABLE workspaceRecord");
           db.execute("ALTER TABLE remade RENAME TO workspaceRecord");
           db.execute("COMMIT");
           // Switched on again after COMMIT, since it would have no effect while the transaction
           // is open.
           db.setForeignKeysEnforced(true);
         });
         t.library().rebuildAndPublish();
         insert(t, "WORKSPACE.PLACE.00000000-0000-4000-8000-0000000000E0", "Capitals");
         t.library().rebuildAndPublish();
       },
       "Capitals"},
  };
  // Every workspace row as it stands, to compare and to go back to.
  const auto rows = [](DatabaseConnection& db) {
    // The rowid and the id are part of each line, so two listings match only if the saves wrote
    // under the same key and in the same place, not merely with the same name.
    std::vector<std::string> out;
    Statement select = db.prepare("SELECT rowid, id, actionID, name, createdAt, updatedAt FROM workspaceRecord ORDER BY rowid");
    while (select.step())
      out.push_back(std::to_string(select.int64(0)) + " " + select.text(1) + " " + select.text(2) + " " + select.text(3) + " " +
                    std::to_string(select.real(4)) + " " + std::to_string(select.real(5)));
    return out;
  };
  // More than one row can have the action id, so the update time 1000, which the saves pass in,
  // picks out the one just written.
  const auto keptName = [&](DatabaseConnection& db) {
    return *db.fetchValue("SELECT name FROM workspaceRecord WHERE actionID = ? AND updatedAt = 1000", {saved.rawValue()})->text();
  };
  // Shares no base with std::exception, so the handlers below can tell the intended undo from a
  // save that failed.
  struct Rollback {};
  const std::vector<std::string> baseline = database->read(rows);
  std::vector<std::string> ids;
  for (const auto& w : workspaces) ids.push_back(rowID(w));
  for (const auto& situation : situations) {
    SCOPED_TRACE(situation.what);
    // Back to the workspaces the fixture made.
    write([&](DatabaseConnection& db) {
      // Deletes what the last situation added. The loop after it gives the fixture's workspaces
      // their action ids back, since one situation hands workspace 1's to the saved id.
      db.execute("DELETE FROM workspaceRecord WHERE id NOT IN (SELECT value FROM json_each(?))", {nlohmann::json(ids).dump()});
      for (std::size_t w = 0; w < ids.size(); ++w)
        db.execute("UPDATE workspaceRecord SET actionID = ? WHERE id = ?", {workspaces[w].rawValue(), ids[w]});
    });
    library().rebuildAndPublish();
    // Stops the whole test on a mismatch, because the names expected below hold only when starting
    // from these rows.
    ASSERT_EQ(database->read(rows), baseline);
    situation.before(*this);
    // Made once for both saves, so that they are given identical slots.
    const WorkspaceContent content = makeContent({makeSlot("com.example.saved")});
    // What the save makes when it looks through every workspace row, undone again.
    std::vector<std::string> byWholeLook;
    bool wholeLookThrew = false;
    try {
      // The checks and the listing happen inside the write, because throwing Rollback then undoes
      // the rows. byWholeLook is declared outside and keeps its content.
      write([&](DatabaseConnection& db) {
        if (situation.inWrite) situation.inWrite(db);
        SQLiteLibraryRepository::saveWorkspace(db, saved, std::nullopt, content, 1000);
        EXPECT_EQ(keptName(db), situation.keptName);
        byWholeLook = rows(db);
        throw Rollback{};
      });
    } catch (const Rollback&) {
    } catch (const std::exception&) {
      wholeLookThrew = true;
    }
    EXPECT_EQ(wholeLookThrew, situation.throws);
    // Noted after the first save, so that the look through the table it makes on purpose cannot
    // count against the second one.
    const auto scans = library().workspaceScanCount();
    bool threw = false;
    try {
      write([&](DatabaseConnection& db) {
        // Has to run again, as its first row was rolled back. That row has a fixed id, without
        // which the two listings could not be equal.
        if (situation.inWrite) situation.inWrite(db);
        // The same save as above but for the finders, which look among the rows read and those
        // changed since. This write is committed.
        SQLiteLibraryRepository::saveWorkspace(db, saved, std::nullopt, content, 1000, repository().rowFinders());
        EXPECT_EQ(rows(db), byWholeLook);
      });
    } catch (const std::exception&) {
      threw = true;
    }
    EXPECT_EQ(threw, situation.throws);
    // Where the save is expected to throw, the count must not move either: the row was found
    // without a scan and failed afterwards.
    EXPECT_EQ(library().workspaceScanCount(), scans + (situation.readRowsServe ? 0 : 1));
    library().rebuildAndPublish();
    EXPECT_EQ(shown(), readSnapshot());
  }
}

// Reading a snapshot without publishing it also moves the point the next rebuild works from. The
// rebuild then finds just the second write listed as new and must still show the first.
TEST_F(RowReadSnapshotTest, ASnapshotReadBetweenPublicationsIsWhereTheNextRebuildStarts) {
  repository().saveWorkspace(workspaces[0], std::string("Read first"), contents[0]);
  EXPECT_EQ(library().readSnapshot(), readSnapshot());
  repository().saveWorkspace(workspaces[1], std::string("Then published"), contents[1]);
  ASSERT_TRUE(library().rebuildAndPublish());
  EXPECT_EQ(shown(), readSnapshot()) << "both writes are in";
}

TEST_F(RowReadSnapshotTest, AWriteOfAnotherConnectionIsReadWhole) {
  auto other = DatabaseQueue::open(database->path());
  // This repository works on a second queue on the same file, so the library's connection has no
  // list of the rows it wrote and must read the database whole.
  SQLiteLibraryRepository(other, {}).saveWorkspace(ActionID("workspace.place.00000000-0000-4000-8000-0000000000d0"),
                                                   std::string("Elsewhere"), makeContent({makeSlot("com.example.other")}));
  const auto wholeReads = library().wholeReadCount();
  ASSERT_TRUE(library().rebuildAndPublish());
  EXPECT_EQ(library().wholeReadCount(), wholeReads + 1);
  EXPECT_EQ(shown(), readSnapshot());
  EXPECT_EQ(shown().workspaces.back().name, "Elsewhere");
}

TEST_F(RowReadSnapshotTest, UnchangedWorkspacesAreSharedWithTheLastSnapshot) {
  // Holding the shared pointer keeps the old snapshot alive over the rebuild, so its workspaces
  // can be compared by identity with the new ones.
  const auto before = library().snapshotStore().sharedSnapshot();
  auto c = contents[1];
  c.slots[0].frameFraction.y = 0.5;
  repository().saveWorkspace(workspaces[1], std::nullopt, c);
  ASSERT_TRUE(library().rebuildAndPublish());
  const auto after = library().snapshotStore().sharedSnapshot();
  ASSERT_EQ(after->workspaces.size(), before->workspaces.size());
  // Compares the shared objects themselves and not their values: workspaces 0 and 2 were not
  // written and must be the very same objects, while workspace 1 must be a new one.
  EXPECT_EQ(after->workspaces.shared(0), before->workspaces.shared(0));
  EXPECT_NE(after->workspaces.shared(1), before->workspaces.shared(1));
  EXPECT_EQ(after->workspaces.shared(2), before->workspaces.shared(2));
  EXPECT_EQ(after->workspaces[1].content.slots[0].frameFraction.y, 0.5);
}

}  // namespace
}  // namespace quillmere::testing_support
