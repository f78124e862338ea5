/*
 * Checks that SQLiteLibraryRepository::replaceContents turns the stored library into what a
 * decoded backup document describes. A test edits the JSON of minimalBackup() and hands it to
 * replace(), which decodes it, runs the replacement inside write() and rebuilds the published
 * snapshot. The outcome is read back through published() or, where the stored form matters, by SQL
 * on the tables. Some tests first put rows of their own in the library, so that there is something
 * to remove, keep or roll back.
 */
#include <gtest/gtest.h>

#include "../store/StoreTestSupport.h"
#include "BackupTestSupport.h"
#include "kit/library/LibrarySettingsRecords.h"

namespace quillmere::testing_support {
namespace {

using nlohmann::json;

class ReplaceTest : public LibraryFixture {
 protected:
  // Decoding comes before write(), so a document that does not decode throws before the database
  // is touched. An error from the replacement leaves this method before the rebuild, and
  // published() then still shows the state from before the call.
  void replace(const json& doc, double now = 1000) {
    auto backup = decodeJSON(doc);
    write([&](DatabaseConnection& db) { SQLiteLibraryRepository::replaceContents(db, backup, now); });
    library().rebuildAndPublish();
  }
  // The condition is joined on as plain SQL text, so a string value in it needs its own quotes, as
  // in gesture = 'swipeUp'.
  std::int64_t countWhere(const std::string& table, const std::string& where) { return count(table + " WHERE " + where); }
};

TEST_F(ReplaceTest, EmptyListsEmptyTheirTablesAndBuiltinCyclesStay) {
  // A workspace with a slot, a custom layout and a user cycle go in first; without them the empty
  // lists would have nothing to remove.
  LibraryServices::createWorkspace("W", makeContent({makeSlot("a")}));
  repository().saveCustomLayout(std::nullopt, "L", GridRect(0, 0, 6, 6));
  LibraryServices::createCycle("Mine", {ActionID("layout.place.preset.fill"), ActionID("layout.place.preset.center")});
  replace(minimalBackup());
  auto s = published();
  EXPECT_TRUE(s.workspaces.empty());
  EXPECT_TRUE(s.customLayouts.empty());
  EXPECT_TRUE(s.paletteConfig.orderedActionIDs.empty());
  EXPECT_TRUE(s.shortcutBindings.empty()) << "switcherEnabled is present, so no switcher defaults are added";
  EXPECT_EQ(s.cycles.size(), 12u) << "every built-in cycle stays, the user's goes";
  EXPECT_EQ(count("workspaceSlotRecord"), 0);
  // An empty list of palette actions does not take the palette's own row away.
  EXPECT_EQ(count("paletteRecord"), 1);
}

TEST_F(ReplaceTest, RowsKeepTheirIdsAndASecondRunDeletesNothing) {
  auto doc = minimalBackup();
  doc["layouts"] = {layoutJSON("layout.place.custom.A"), layoutJSON("layout.place.custom.B")};
  // json::array is spelled out because a brace list holding a single json value may be taken for
  // that value itself, depending on the compiler.
  doc["workspaces"] = json::array({workspaceJSON("workspace.place.W", json::array({slotJSON("6f9619ff-8b86-d011-b42d-00cf4fc964ff")}))});
  replace(doc, 1000);
  auto first = published();
  // Times follow the place in the list: index 1 gets 1000 + 0.001, while index 0 gets the given
  // time unchanged, as the 2000 expected at the end for the first layout shows.
  EXPECT_EQ(first.customLayouts.at(ActionID("layout.place.custom.B")).createdAt, 1000.001);
  const auto ids = [&] {
    return database->read([](DatabaseConnection& db) {
      std::vector<std::string> out;
      // Sorting by the id makes the two runs comparable whatever order the rows are stored in.
      Statement s = db.prepare("SELECT id FROM layoutRecord UNION ALL SELECT id FROM workspaceSlotRecord ORDER BY 1");
      while (s.step()) out.push_back(s.text(0));
      return out;
    });
  };
  const auto before = ids();
  replace(doc, 2000);
  EXPECT_EQ(ids(), before);
  EXPECT_EQ(published().customLayouts.at(ActionID("layout.place.custom.A")).updatedAt, 2000);
}

TEST_F(ReplaceTest, OldFilesGetTheSwitcherDefaultsUnlessTheirKeysAreTaken) {
  auto doc = minimalBackup();
  // Without this key the document counts as an old one, and the replace adds the switcher's
  // default shortcuts itself.
  doc["behavior"].erase("switcherEnabled");
  // 1048576 is 0x100000 in decimal. This binding takes the combination of one switcher default, so
  // that default is left out, while the other, on key 50, is still added.
  doc["shortcuts"]["layout.place.preset.fill"] = {{"keyCode", 48}, {"modifierFlags", 1048576}};
  replace(doc);
  auto s = published();
  EXPECT_EQ(s.shortcutBindings.count(ActionID("switcher.allWindows")), 0u) << "command-tab is taken";
  EXPECT_EQ(s.shortcutBindings.at(ActionID("switcher.appWindows")), (KeyboardShortcut{50, 0x100000}));
  EXPECT_FALSE(s.behavior.switcherEnabled);
}

TEST_F(ReplaceTest, LevelTextsReadAsWholeNumbers) {
  auto doc = minimalBackup();
  doc["gestures"]["levels"] = {nullptr, "control", "shift", "command"};
  // "+3", "03" and "3" all read as level 3 and compete for one row; "", "1.0" and "x" are not
  // whole numbers and are dropped. nlohmann::json sorts object keys, which puts "3" after "+3" and
  // "03", and its value c is the one that stays.
  doc["gestures"]["bindings"]["swipeUp"] = {{"+3", "a"}, {"03", "b"}, {"3", "c"}, {"", "d"}, {"1.0", "e"}, {"x", "f"}};
  replace(doc);
  EXPECT_EQ(countWhere("gestureBindingRecord", "gesture = 'swipeUp'"), 1);
  EXPECT_EQ(published().gestureMappings.at("swipeUp").at(3), ActionID("c"));
}

TEST_F(ReplaceTest, RetiredSwitchesAreFoldedAndUnknownNamesFallBack) {
  auto doc = minimalBackup();
  auto& t = doc["triggerSettings"];
  t["gestureTiming"] = "release";
  t["gestureShowsOutline"] = false;
  t["keyboardShowsOutline"] = true;
  t["palettePresentation"] = "sparkly";
  t["gestureTriggerModifier"] = "Option";
  replace(doc);
  auto s = published().triggerSettings;
  EXPECT_EQ(s.gesturePresentation, TriggerPresentation::instant);
  EXPECT_EQ(s.keyboardPresentation, TriggerPresentation::previewFirst);
  EXPECT_EQ(s.palettePresentation, TriggerPresentation::previewFirst);
  EXPECT_EQ(s.gestureTriggerModifier, GestureTriggerModifier::option);
  // The old columns do not carry the document's values on: "release", false and true went in, and
  // 'immediate', 1 and 0 are stored. Each differs from its input, so a plain copy would fail here.
  EXPECT_EQ(countWhere("triggerSettingsRecord", "gestureTiming = 'immediate' AND gestureShowsOutline = 1 AND keyboardShowsOutline = 0"), 1);
}

TEST_F(ReplaceTest, CyclesInsideCyclesAreNotStoredAndBuiltinIdsBecomeUserCycles) {
  auto doc = minimalBackup();
  // The first cycle names another cycle as a member, which is dropped while the two layouts keep
  // their order. The second uses the id of a built-in cycle.
  doc["cycles"] = {{{"actionID", "layout.cycle.user-1"}, {"name", "One"}, {"sortOrder", 30},
                    {"members", {"layout.cycle.other", "layout.place.preset.fill", "layout.place.preset.center"}}},
                   {{"actionID", "layout.cycle.left"}, {"name", "Mine Now"}, {"sortOrder", 31},
                    {"members", {"layout.place.preset.rightHalf", "layout.place.preset.leftHalf"}}}};
  ASSERT_TRUE(published().cycles.at(ActionID("layout.cycle.left")).isBuiltin) << "seeded as built-in";
  replace(doc);
  // The references taken below point into this local snapshot, so it has to outlive them.
  const auto snapshot = published();
  const auto& user = snapshot.cycles.at(ActionID("layout.cycle.user-1"));
  EXPECT_EQ(user.memberIDs,
            (std::vector<ActionID>{ActionID("layout.place.preset.fill"), ActionID("layout.place.preset.center")}));
  EXPECT_FALSE(user.isBuiltin);
  // A built-in id in the backup is written as the user's cycle, with the backup's name and members.
  const auto& taken = snapshot.cycles.at(ActionID("layout.cycle.left"));
  EXPECT_FALSE(taken.isBuiltin);
  EXPECT_EQ(taken.name, "Mine Now");
  EXPECT_EQ(taken.memberIDs,
            (std::vector<ActionID>{ActionID("layout.place.preset.rightHalf"), ActionID("layout.place.preset.leftHalf")}));
  EXPECT_EQ(taken.sortOrder, 31);
  // The other built-in cycles stay as they were.
  EXPECT_TRUE(snapshot.cycles.at(ActionID("layout.cycle.right")).isBuiltin);
}

TEST_F(ReplaceTest, AFailureRollsTheWholeReplaceBack) {
  LibraryServices::createWorkspace("Keep", makeContent({makeSlot("a")}));
  // The backup has no workspaces, so a replace that got even partly through could remove "Keep"
  // and show up in the comparison.
  const auto before = readSnapshot();
  auto doc = minimalBackup();
  doc["layouts"] = json::array({layoutJSON("layout.place.custom.A")});
  write([](DatabaseConnection& db) {
    // In SQLite, ABORT undoes just the failing statement and leaves the transaction open, so the
    // earlier deletes come back only if the whole write is rolled back.
    db.execute("CREATE TRIGGER refuse BEFORE INSERT ON layoutRecord BEGIN SELECT RAISE(ABORT, 'no'); END");
  });
  EXPECT_THROW(replace(doc), DatabaseError);
  EXPECT_EQ(readSnapshot(), before) << "no delete survives a failed write";
}

TEST_F(ReplaceTest, AReplacedSlotStoresTheSamePlacementAsASavedOne) {
  repository().saveCustomLayout(std::string("A"), "L", GridRect(0, 0, 6, 6));
  WorkspaceSlot slot = makeSlot("com.example.a", 0.25, "layout.place.custom.A");
  slot.recordedFrame = platform::Rect(10, 20, 300, 400);
  slot.desktop = WorkspaceDesktop{"D-1", 2};
  slot.isFullScreen = false;
  // An empty string means that no slot row was found; the assertion after the save rules that out,
  // so two missing rows cannot pass as equal.
  const auto placement = [&] {
    return database->read([&](DatabaseConnection& db) {
      Statement s = db.prepare("SELECT placementJSON FROM workspaceSlotRecord");
      return s.step() ? s.text(0) : std::string();
    });
  };
  repository().saveWorkspace(ActionID("workspace.place.W"), std::string("W"), makeContent({slot}));
  const std::string saved = placement();
  ASSERT_FALSE(saved.empty());

  auto doc = minimalBackup();
  doc["layouts"] = json::array({layoutJSON("layout.place.custom.A")});
  doc["workspaces"] = json::array({workspaceJSON("workspace.place.W", json::array({slot.encode()}))});
  // With the saved row gone, the text compared below must have been written by the replace and
  // cannot be left over from the save.
  write([](DatabaseConnection& db) { db.execute("DELETE FROM workspaceSlotRecord"); });
  replace(doc);
  // The comparison is of the stored text, so both ways of writing a slot must produce the same
  // JSON to the last character.
  EXPECT_EQ(placement(), saved);
  auto snapshot = published();
  ASSERT_EQ(snapshot.workspaces.size(), 1u);
  const auto back = snapshot.workspaces.at(0).content.slots.at(0);
  EXPECT_EQ(back.recordedFrame, slot.recordedFrame);
  EXPECT_EQ(back.desktop, slot.desktop);
  EXPECT_EQ(back.isFullScreen, slot.isFullScreen);
  EXPECT_EQ(back.placementLayoutID, slot.placementLayoutID);
}

}  // namespace
}  // namespace quillmere::testing_support
