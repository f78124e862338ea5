/*
 * Checks what the library repository's writes leave in the database, both as raw rows and as the
 * snapshot read back from them. A test changes rows through the repository or through its static
 * functions inside write(), then looks at them with count() for row numbers and column values and
 * with read() for the decoded view. Several tests save the same thing twice, because the second
 * save shows whether rows are updated in place, added again or dropped. Rows inserted by plain SQL
 * set up states that a write has to overwrite or repair.
 */
#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/LibrarySettingsRecords.h"

namespace quillmere::testing_support {
namespace {

class RepositoryWritesTest : public ::testing::Test {
 protected:
  // Hands back what the queue's write returns, which lets a test get a deletion record out of the
  // closure that made it.
  template <typename F>
  auto write(F&& f) {
    return db->write(std::forward<F>(f));
  }
  LibraryRuntimeSnapshot read() {
    return db->read([](DatabaseConnection& c) { return SQLiteLibraryRepository::snapshot(c); });
  }
  // The where text is pasted in after the table name, so it must bring its own WHERE keyword; left
  // empty, the whole table is counted.
  std::int64_t count(const std::string& table, const std::string& where = "") {
    return db->read([&](DatabaseConnection& c) { return c.fetchInt64("SELECT count(*) FROM " + table + " " + where); });
  }

  CapturedLog log;
  std::shared_ptr<DatabaseQueue> db = migratedMemoryLibrary();
  // Must stay below db: members are initialised in the order they are declared, and this one is
  // built from the queue.
  SQLiteLibraryRepository repository{db, {ActionID("layout.place.preset.fill"), ActionID("layout.place.preset.leftHalf")}};
};

TEST_F(RepositoryWritesTest, TriggerSettingsPutTheRetiredSwitchesAtRest) {
  // The seeded values differ from what the save should leave, so the checks below cannot pass on a
  // row that was not rewritten. The row has the singleton id, and the save must reuse it instead
  // of adding a second one.
  write([](DatabaseConnection& c) {
    c.execute("INSERT INTO triggerSettingsRecord (id, gestureTiming, paletteShowsOutline) VALUES (?, 'release', 1)",
              {TriggerSettingsRecord::singletonID().lowercaseText()});
  });
  LibraryRuntimeSnapshot::TriggerSettings s;
  s.gestureTriggerModifier = GestureTriggerModifier::command;
  repository.saveTriggerSettings(s);
  auto row = db->read([](DatabaseConnection& c) { return fetchAllRecords<TriggerSettingsRecord>(c); });
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0].gestureTiming, "immediate");
  EXPECT_FALSE(row[0].paletteShowsOutline);
  EXPECT_EQ(row[0].gestureTriggerModifier, "command");
  EXPECT_EQ(read().triggerSettings, s);
}

TEST_F(RepositoryWritesTest, BindingTwiceKeepsOneRowAndSharedKeysAreAllowed) {
  write([](DatabaseConnection& c) {
    SQLiteLibraryRepository::bindShortcut(c, ActionID("a"), 1, 0x100000);
    // The same action again, so key code 1 gives way to 2. The next call gives b the very same key
    // and modifiers, which does not push a out: two rows in the end, not three and not one.
    SQLiteLibraryRepository::bindShortcut(c, ActionID("a"), 2, 0x100000);
    SQLiteLibraryRepository::bindShortcut(c, ActionID("b"), 2, 0x100000);
  });
  EXPECT_EQ(count("shortcutBindingRecord"), 2);
  EXPECT_EQ(read().shortcutBindings.at(ActionID("a")).keyCode, 2);
  write([](DatabaseConnection& c) { SQLiteLibraryRepository::unbindShortcut(c, ActionID("a")); });
  EXPECT_EQ(count("shortcutBindingRecord"), 1);
}

TEST_F(RepositoryWritesTest, RestoringDefaultShortcutsRespectsUserMadeActions) {
  repository.applyDefaultShortcuts();
  EXPECT_EQ(count("shortcutBindingRecord"), 34);

  const ActionID custom("layout.place.custom.6F9619FF-8B86-D011-B42D-00CF4FC964FF");
  // These five bindings go in beside the 34 defaults, so leftHalf and the custom layout hold the
  // same key until the defaults are restored.
  write([&](DatabaseConnection& c) {
    SQLiteLibraryRepository::bindShortcut(c, custom, 123, 0xC0000);  // control-option-left, leftHalf's default
    SQLiteLibraryRepository::bindShortcut(c, ActionID("core.window.minimize"), 46, 0x100000);  // built-in, no default
    SQLiteLibraryRepository::bindShortcut(c, ActionID("layout.cycle.maximize"), 47, 0x100000);  // built-in cycle
    SQLiteLibraryRepository::bindShortcut(c, ActionID("layout.cycle.user-1"), 48, 0x1C0000);    // user cycle
    SQLiteLibraryRepository::bindShortcut(c, ActionID("workspace.place.W"), 49, 0x1C0000);
  });
  repository.applyDefaultShortcuts();
  auto s = read().shortcutBindings;
  EXPECT_EQ(s.count(ActionID("layout.place.preset.leftHalf")), 0u) << "its default is taken by a custom layout";
  EXPECT_EQ(s.at(custom), (KeyboardShortcut{123, 0xC0000}));
  EXPECT_EQ(s.count(ActionID("core.window.minimize")), 0u);
  EXPECT_EQ(s.count(ActionID("layout.cycle.maximize")), 0u);
  EXPECT_EQ(s.count(ActionID("layout.cycle.user-1")), 1u);
  EXPECT_EQ(s.count(ActionID("workspace.place.W")), 1u);
  // The user cycle also sits on key code 48 but with modifiers 0x1C0000, so it does not block this
  // default; key code and modifiers have to match together.
  EXPECT_EQ(s.at(ActionID("switcher.allWindows")), (KeyboardShortcut{48, 0x100000}));
  // The 34 defaults less leftHalf's leave 33. The custom layout, the user cycle and the workspace
  // add 3, while the two built-in actions without a default lose their bindings.
  EXPECT_EQ(s.size(), 33u + 3u);
}

TEST_F(RepositoryWritesTest, GestureBindingsAndLevelsRewriteInPlace) {
  write([](DatabaseConnection& c) {
    SQLiteLibraryRepository::setGestureBinding(c, "swipeLeft", {{0, ActionID("a")}, {1, ActionID("b")}, {2, ActionID("c")}});
    SQLiteLibraryRepository::setGestureBinding(c, "swipeRight", {{1, ActionID("r")}});
  });
  // Dereferences the fetched value, so the swipeLeft row of that level has to exist when this is
  // called.
  auto idOf = [&](int level) {
    return *db->read([&](DatabaseConnection& c) {
      return c.fetchValue("SELECT id FROM gestureBindingRecord WHERE gesture = 'swipeLeft' AND levelIndex = ?", {level});
    });
  };
  auto level2 = idOf(2);
  write([](DatabaseConnection& c) {
    // Leaves out level 1 and gives level 2 another action. Level 2 must keep its row id, level 1's
    // row must go, and swipeRight, which also has a level 1, must not be touched.
    SQLiteLibraryRepository::setGestureBinding(c, "swipeLeft", {{0, ActionID("a")}, {2, ActionID("z")}});
  });
  EXPECT_EQ(count("gestureBindingRecord", "WHERE gesture = 'swipeLeft'"), 2);
  EXPECT_EQ(count("gestureBindingRecord", "WHERE gesture = 'swipeRight'"), 1);
  EXPECT_EQ(idOf(2), level2);

  GestureLevels three{{GestureLevelConfig{}, GestureLevelConfig{GestureTriggerModifier::control},
                       GestureLevelConfig{GestureTriggerModifier::shift}}};
  repository.saveGestureLevels(three);
  // Saving two plain levels over three drops the third row and also clears the control modifier
  // stored at level 1, hence two rows with a NULL aux.
  repository.saveGestureLevels(GestureLevels{{GestureLevelConfig{}, GestureLevelConfig{}}});
  EXPECT_EQ(count("gestureLevelRecord"), 2);
  EXPECT_EQ(count("gestureLevelRecord", "WHERE aux IS NULL"), 2);
}

TEST_F(RepositoryWritesTest, RemovingTheHighestLevelFillsGapsAndCapturesTheChange) {
  // With no level stored there is nothing to remove, and the result is an empty deletion instead
  // of an error.
  EXPECT_TRUE(write([](DatabaseConnection& c) { return SQLiteLibraryRepository::removeHighestGestureLevel(c); }).isEmpty());
  write([](DatabaseConnection& c) {
    auto id = [](int i) { return LibraryInvariants::canonicalID("gestureLevel:" + std::to_string(i)).lowercaseText(); };
    // Levels 0, 3 and 5 leave a gap at 1 and 2, and 5 lies outside the valid range, so 3 counts as
    // the highest.
    c.execute("INSERT INTO gestureLevelRecord (id, levelIndex, aux) VALUES (?, 0, NULL), (?, 3, 'shift'), (?, 5, 'option')",
              {id(0), id(3), UUID::random().lowercaseText()});
    SQLiteLibraryRepository::setGestureBinding(c, "swipeUp", {{3, ActionID("x")}, {0, ActionID("y")}});
  });
  // Removing level 3 first fills in 1 and 2, which gives two inserted rows, one removed level and
  // one removed binding, swipeUp at level 3. The binding at level 0 stays.
  auto deletion = write([](DatabaseConnection& c) { return SQLiteLibraryRepository::removeHighestGestureLevel(c); });
  EXPECT_EQ(deletion.gestureLevels.inserted.size(), 2u);
  EXPECT_EQ(deletion.gestureLevels.removed.size(), 1u);
  EXPECT_EQ(deletion.gestureBindings.removed.size(), 1u);
  EXPECT_EQ(count("gestureLevelRecord", "WHERE levelIndex = 5"), 1) << "an invalid index is ignored and stays";
  EXPECT_EQ(count("gestureLevelRecord", "WHERE levelIndex IN (0, 1, 2)"), 3);
}

TEST_F(RepositoryWritesTest, CycleStepsKeepTheirIdsByPosition) {
  const ActionID cycle("layout.cycle.user-1");
  repository.saveCycle(cycle, "C", false, 3);
  repository.saveCycle(cycle, "D", true, 4);
  EXPECT_EQ(count("cycleRecord"), 1);
  EXPECT_EQ(count("cycleRecord", "WHERE createdAt = 0 AND updatedAt = 0 AND name = 'D' AND isBuiltin = 1"), 1);
  repository.setCycleSteps({ActionID("A"), ActionID("B"), ActionID("C")}, cycle);
  repository.setCycleSteps({ActionID("X")}, ActionID("layout.cycle.other"));
  // Returns the optional as it is, so a position without a row reads as false.
  auto stepID = [&](int position) {
    return db->read([&](DatabaseConnection& c) {
      return c.fetchValue("SELECT id FROM cycleStepRecord WHERE cycleActionID = ? AND positionIndex = ?", {cycle.rawValue(), position});
    });
  };
  auto first = stepID(0);
  // Position 0 changes from A to C yet keeps its row id, since steps are matched by position and
  // not by member. Position 2 is dropped because the list is now shorter.
  repository.setCycleSteps({ActionID("C"), ActionID("A")}, cycle);
  EXPECT_EQ(stepID(0), first);
  EXPECT_FALSE(stepID(2));
  EXPECT_EQ(read().cycles.at(cycle).memberIDs, (std::vector<ActionID>{ActionID("C"), ActionID("A")}));
  repository.setCycleSteps({}, cycle);
  EXPECT_EQ(count("cycleStepRecord"), 1) << "other cycles' steps are untouched";
}

TEST_F(RepositoryWritesTest, WorkspaceSavesKeepIdentityCreationAndName) {
  const ActionID w("workspace.place.0B7A1E2C-6A3B-4C5D-8E9F-0A1B2C3D4E5F");
  auto a = makeSlot("com.example.a"), b = makeSlot("com.example.b", 0.5), c = makeSlot("com.example.c");
  repository.saveWorkspace(w, std::string("Desk"), makeContent({a, b, c}));
  auto first = read().workspaces.at(0);
  EXPECT_EQ(first.name, "Desk");
  EXPECT_EQ(count("workspaceRecord", "WHERE displayTopologyJSON IS NULL AND behaviorJSON IS NULL"), 1);

  // Drops b and swaps the other two, so the save has to remove one slot row and store the new
  // order.
  auto content = makeContent({c, a});
  content.triggers = std::set<WorkspaceTrigger>{WorkspaceTrigger::wake};
  repository.saveWorkspace(w, std::nullopt, content);
  auto second = read().workspaces.at(0);
  EXPECT_EQ(second.name, "Desk") << "no name keeps the stored one";
  EXPECT_EQ(second.createdAt, first.createdAt);
  EXPECT_EQ(second.content.slots, (std::vector<WorkspaceSlot>{c, a}));
  EXPECT_EQ(count("workspaceSlotRecord"), 2);
  EXPECT_EQ(second.content.triggers, content.triggers);

  repository.saveWorkspace(ActionID("workspace.place.new"), std::nullopt, makeContent({}));
  EXPECT_EQ(count("workspaceRecord", "WHERE name = ''"), 1);
}

TEST_F(RepositoryWritesTest, PaletteAndCustomLayoutWrites) {
  write([](DatabaseConnection& c) {
    // Of a repeated action the last place counts: a, b, a becomes b, a.
    SQLiteLibraryRepository::setPaletteItems(c, {ActionID("a"), ActionID("b"), ActionID("a")});
  });
  EXPECT_EQ(read().paletteConfig.orderedActionIDs, (std::vector<ActionID>{ActionID("b"), ActionID("a")}));
  write([](DatabaseConnection& c) { SQLiteLibraryRepository::setPaletteItems(c, {}); });
  EXPECT_EQ(count("paletteItemRecord"), 0);
  EXPECT_EQ(count("paletteRecord"), 1);

  // The first write of this preference creates the row, so the position columns take their
  // defaults. Setting the position afterwards must keep followsMouse.
  repository.setPaletteFollowsMouse(true);
  EXPECT_EQ(count("paletteLayoutPrefRecord", "WHERE customRelativeX = 0.5 AND customRelativeY = 0.0 AND followsMouse = 1"), 1);
  repository.setPalettePosition(0.25, 0.75);
  EXPECT_EQ(read().paletteConfig, (LibraryRuntimeSnapshot::PaletteConfig{{}, 0.25, 0.75, true}));

  auto id1 = repository.saveCustomLayout(std::nullopt, "One", GridRect(0, 0, 6, 6));
  auto id2 = repository.saveCustomLayout(std::nullopt, "Two", GridRect(0, 0, 6, 6));
  EXPECT_NE(id1, id2);
  EXPECT_TRUE(id1.hasPrefix("layout.place.custom."));
  auto created = read().customLayouts.at(id1).createdAt;
  // The prefix layout.place.custom. is 20 characters long, so this passes the bare id, and the
  // save changes that layout instead of making a third.
  repository.saveCustomLayout(id1.rawValue().substr(20), "Renamed", GridRect(1, 1, 2, 2));
  auto layouts = read().customLayouts;
  EXPECT_EQ(layouts.size(), 2u);
  EXPECT_EQ(layouts.at(id1).name, "Renamed");
  EXPECT_EQ(layouts.at(id1).createdAt, created);
}

TEST_F(RepositoryWritesTest, KeepSetsOfAnySizeAreBoundAsOneParameter) {
  // Far past SQLite's limit of host parameters in one statement.
  std::vector<ActionID> ids;
  for (int i = 0; i < 40000; ++i) ids.emplace_back("a" + std::to_string(i));
  write([&](DatabaseConnection& c) { SQLiteLibraryRepository::setPaletteItems(c, ids); });
  EXPECT_EQ(count("paletteItemRecord"), 40000);
  // Cutting the list to 35000 makes the save delete 5000 rows while the ids to keep are still too
  // many to bind one by one.
  ids.resize(35000);
  write([&](DatabaseConnection& c) { SQLiteLibraryRepository::setPaletteItems(c, ids); });
  EXPECT_EQ(count("paletteItemRecord"), 35000);
}

}  // namespace
}  // namespace quillmere::testing_support
