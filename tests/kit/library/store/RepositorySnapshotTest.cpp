/*
 * Checks how stored rows become a LibraryRuntimeSnapshot, above all when the rows are malformed,
 * out of range, duplicated or out of order. Tests insert rows with plain SQL, read the snapshot
 * back through the repository and compare both the values and the captured error lines. The
 * pattern is that a bad value falls back or is clamped, a bad row is dropped on its own, and a
 * missing table fails the whole read. The last test stands apart and checks which action IDs count
 * as user content.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "StoreTestSupport.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/store/SnapshotDecodeCache.h"
#include "kit/library/store/TolerantFetch.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/vocabulary/WorkspaceBounds.h"

namespace quillmere::testing_support {
namespace {

class RepositorySnapshotTest : public ::testing::Test {
 protected:
  // Plain SQL stores the values with no repository method in between, which is how the tests get
  // malformed and out-of-range rows into the tables.
  void exec(const std::string& sql, const StatementArguments& args = {}) {
    db->write([&](DatabaseConnection& c) { c.execute(sql, args); });
  }
  LibraryRuntimeSnapshot read() {
    return db->read([](DatabaseConnection& c) { return SQLiteLibraryRepository::snapshot(c); });
  }
  static std::string uuid() { return UUID::random().lowercaseText(); }

  CapturedLog log;
  std::shared_ptr<DatabaseQueue> db = migratedMemoryLibrary();
  // Passed only by the test that reads twice, and kept in the fixture so that the second read
  // meets what the first one stored.
  SnapshotDecodeCache cache;
};

TEST_F(RepositorySnapshotTest, EmptyLibraryReadsAsTheDefaults) {
  // A migrated library without content must equal a default-constructed snapshot, with no error
  // logged on the way.
  EXPECT_EQ(read(), LibraryRuntimeSnapshot());
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(RepositorySnapshotTest, SettingsTextsThatNameNothingFallBack) {
  struct Case {
    const char* modifier;
    const char* keyboard;
    const char* palette;
    double delay;
    GestureTriggerModifier wantModifier;
    TriggerPresentation wantKeyboard;
    TriggerPresentation wantPalette;
    double wantDelay;
  };
  // An unknown presentation falls back differently for each column: "bogus" gives animated for the
  // keyboard but previewFirst for the palette. The delay is clamped to the range 0 to 1, so -1
  // reads as 0 and 3.5 as 1, while 0.35 passes through unchanged.
  const Case cases[] = {
      {"Option", "bogus", "bogus", -1, GestureTriggerModifier::option, TriggerPresentation::animated,
       TriggerPresentation::previewFirst, 0},
      {"command", "instant", "animated", 3.5, GestureTriggerModifier::command, TriggerPresentation::instant,
       TriggerPresentation::animated, 1},
      {"shift", "previewFirst", "instant", 0.35, GestureTriggerModifier::shift, TriggerPresentation::previewFirst,
       TriggerPresentation::instant, 0.35},
  };
  for (const auto& c : cases) {
    // Both tables are cleared for each case, so the read can only find the rows inserted in this
    // turn.
    exec("DELETE FROM triggerSettingsRecord");
    exec("DELETE FROM behaviorRecord");
    exec("INSERT INTO triggerSettingsRecord (id, gestureTriggerModifier, keyboardPresentation, palettePresentation) VALUES (?, ?, ?, ?)",
         {uuid(), c.modifier, c.keyboard, c.palette});
    exec("INSERT INTO behaviorRecord (id, dockPreviewShowDelay) VALUES (?, ?)", {uuid(), c.delay});
    auto s = read();
    EXPECT_EQ(s.triggerSettings.gestureTriggerModifier, c.wantModifier) << c.modifier;
    EXPECT_EQ(s.triggerSettings.keyboardPresentation, c.wantKeyboard) << c.keyboard;
    EXPECT_EQ(s.triggerSettings.palettePresentation, c.wantPalette) << c.palette;
    EXPECT_DOUBLE_EQ(s.behavior.dockPreviewShowDelay, c.wantDelay);
  }
}

TEST_F(RepositorySnapshotTest, GestureLevelsAreFilledNormalisedAndBoundBindings) {
  // Rows exist for levels 0, 2, 4 and -1, yet three levels come back. Level 0 loses its 'control',
  // level 1 is filled in, level 2 keeps 'shift', and the rows for 4 and -1 add nothing.
  exec("INSERT INTO gestureLevelRecord (id, levelIndex, aux) VALUES (?, 0, 'control'), (?, 2, 'shift'), (?, 4, 'option'), "
       "(?, -1, 'option')",
       {uuid(), uuid(), uuid(), uuid()});
  auto s = read();
  ASSERT_EQ(s.gestureLevels.levels.size(), 3u);
  EXPECT_FALSE(s.gestureLevels.levels[0].aux) << "level 0 never has a modifier";
  EXPECT_FALSE(s.gestureLevels.levels[1].aux) << "a gap is filled without a modifier";
  EXPECT_EQ(*s.gestureLevels.levels[2].aux, GestureTriggerModifier::shift);

  // Two rows for level 1: the smaller id wins. A binding at a level that does not exist is dropped.
  exec("DELETE FROM gestureLevelRecord");
  // The row with the larger id is inserted first, so 'command' is not simply the first row found:
  // the id decides.
  exec("INSERT INTO gestureLevelRecord (id, levelIndex, aux) VALUES ('00000000-0000-4000-8000-000000000002', 1, 'option'), "
       "('00000000-0000-4000-8000-000000000001', 1, 'command'), (?, 0, NULL)",
       {uuid()});
  // Levels 0 and 1 exist at this point. The binding of 'a' at level 1 is kept, and 'b' at level 2
  // is dropped, which leaves one entry for swipeLeft.
  exec("INSERT INTO gestureBindingRecord (id, gesture, levelIndex, actionID) VALUES (?, 'swipeLeft', 1, 'a'), "
       "(?, 'swipeLeft', 2, 'b'), (?, 'notAGesture', 0, 'c')",
       {uuid(), uuid(), uuid()});
  s = read();
  ASSERT_EQ(s.gestureLevels.levels.size(), 2u);
  EXPECT_EQ(*s.gestureLevels.levels[1].aux, GestureTriggerModifier::command);
  EXPECT_EQ(s.gestureMappings["swipeLeft"].size(), 1u);
  EXPECT_EQ(s.gestureMappings["swipeLeft"].at(1), ActionID("a"));
  EXPECT_EQ(s.gestureMappings["notAGesture"].at(0), ActionID("c")) << "gesture names are kept as stored";
}

TEST_F(RepositorySnapshotTest, ShortcutsPaletteLayoutsAndCycles) {
  // Both key codes lie outside 16 bits and are clamped, 70000 to 65535 and -5 to 0. The modifier
  // flags are not clamped: -1 keeps its bit pattern and reads as a 64-bit value with every bit
  // set.
  exec("INSERT INTO shortcutBindingRecord (id, actionID, keyCode, modifierFlags) VALUES (?, 'big', 70000, -1), "
       "(?, 'small', -5, 0)",
       {uuid(), uuid()});
  exec("INSERT INTO paletteRecord (id, name) VALUES (?, 'Other')", {uuid()});
  // The id was generated inside the insert above, so it is read back here to link the items to
  // their palette.
  const std::string other = *db->read([](DatabaseConnection& c) { return *c.fetchValue("SELECT id FROM paletteRecord"); }).text();
  // Items 'a' and 'b' share position 0. Their row ids are random and 'b' is inserted first, so the
  // expected order a, b, d, c shows that the action ID breaks the tie.
  exec("INSERT INTO paletteItemRecord (id, paletteID, actionID, positionIndex) VALUES (?, ?, 'c', 2), (?, ?, 'b', 0), "
       "(?, ?, 'a', 0), (?, ?, 'd', 1)",
       {uuid(), other, uuid(), other, uuid(), other, uuid(), other});
  exec("INSERT INTO layoutRecord (id, actionID, name, gridRectJSON, createdAt) VALUES (?, 'layout.place.custom.X', 'X', "
       "'{\"x\":0,\"y\":0,\"width\":6,\"height\":12}', 5), (?, 'layout.place.custom.Bad', 'Bad', 'not json', 6)",
       {uuid(), uuid()});
  // Two rows share one action ID and must end up as a single cycle. The one named 'second' wins,
  // being later both in insertion and in sortOrder, and its isBuiltin of 7 reads as true because
  // any nonzero value does.
  exec("INSERT INTO cycleRecord (id, actionID, name, isBuiltin, sortOrder) VALUES (?, 'layout.cycle.c', 'first', 0, 1), "
       "(?, 'layout.cycle.c', 'second', 7, 4)",
       {uuid(), uuid()});
  // The steps are inserted in reverse, so getting m0 before m1 shows that positionIndex sets the
  // order.
  exec("INSERT INTO cycleStepRecord (id, cycleActionID, positionIndex, memberActionID) VALUES (?, 'layout.cycle.c', 1, 'm1'), "
       "(?, 'layout.cycle.c', 0, 'm0')",
       {uuid(), uuid()});
  auto s = read();
  EXPECT_EQ(s.shortcutBindings.at(ActionID("big")).keyCode, 65535);
  EXPECT_EQ(s.shortcutBindings.at(ActionID("big")).modifierFlags, ~std::uint64_t{0});
  EXPECT_EQ(s.shortcutBindings.at(ActionID("small")).keyCode, 0);
  EXPECT_EQ(s.paletteConfig.orderedActionIDs, (std::vector<ActionID>{ActionID("a"), ActionID("b"), ActionID("d"), ActionID("c")}));
  EXPECT_EQ(s.customLayouts.size(), 1u);
  EXPECT_EQ(s.customLayouts.at(ActionID("layout.place.custom.X")).gridRect, GridRect(0, 0, 6, 12));
  const auto& cycle = s.cycles.at(ActionID("layout.cycle.c"));
  EXPECT_EQ(cycle.name, "second");
  EXPECT_TRUE(cycle.isBuiltin);
  EXPECT_EQ(cycle.memberIDs, (std::vector<ActionID>{ActionID("m0"), ActionID("m1")}));
  EXPECT_TRUE(log.errors().empty()) << "a layout whose rectangle does not decode is dropped silently";
}

TEST_F(RepositorySnapshotTest, WorkspaceSlotsThatDoNotDecodeAreDroppedAndLogged) {
  const std::string ws = UUID::random().lowercaseText();
  // The behavior text is not JSON. The workspace must survive that with default behavior, meaning
  // no launching of missing apps and no triggers, and with a logged line.
  exec("INSERT INTO workspaceRecord (id, actionID, name, behaviorJSON) VALUES (?, 'workspace.place.W', 'W', 'nope')", {ws});
  const std::string app = R"({"bundleID":"com.example.a"})";
  // A negative x is a valid position and is kept at -0.2, while a negative width is raised to 0.
  const std::string placement = R"({"x":-0.2,"y":0,"width":-0.2,"height":0.5})";
  // Only the middle slot has a broken app text. The slots at positions 0 and 2 remain, so the
  // content holds two and the log names slotIndex=1.
  exec("INSERT INTO workspaceSlotRecord (id, workspaceID, positionIndex, appJSON, placementJSON) VALUES "
       "(?, ?, 0, ?, ?), (?, ?, 1, 'broken', ?), (?, ?, 2, ?, ?)",
       {uuid(), ws, app, placement, uuid(), ws, placement, uuid(), ws, app, placement});
  auto s = read();
  ASSERT_EQ(s.workspaces.size(), 1u);
  const auto& w = s.workspaces[0];
  ASSERT_EQ(w.content.slots.size(), 2u);
  EXPECT_DOUBLE_EQ(w.content.slots[0].frameFraction.x, -0.2);
  EXPECT_DOUBLE_EQ(w.content.slots[0].frameFraction.width, 0);
  EXPECT_EQ(w.content.launchMissingApps, false);
  EXPECT_FALSE(w.content.triggers);
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 2u);
  // The id was stored in lower case but is logged in upper case, hence the conversion before
  // comparing. The slot line is expected before the behavior line.
  EXPECT_NE(errors[0].find("dropped an undecodable slot (workspace=" + UUID::parse(ws)->uppercaseText() + ", slotIndex=1): "),
            std::string::npos)
      << errors[0];
  EXPECT_NE(errors[1].find("ignored undecodable workspace behavior (workspace="), std::string::npos) << errors[1];
}

// A library of an older version may hold a display's name and id of megabytes (no bound held them then):
// they are read cut as a capture cuts them, so every surface of the workspace (its window, an export, a
// save of it) sees a text within the bound; the row itself is left as it is.
TEST_F(RepositorySnapshotTest, DisplayTextsAnOlderLibraryHoldsAtMegabytesAreReadCut) {
  const std::string ws = uuid();
  // The first display has a name of 4,194,304 characters and a uuid text of 70,000, both far over
  // the bound. The second has a short name and no uuid at all, and must come through with its name
  // uncut.
  const std::string topology = nlohmann::json{{"displays", nlohmann::json::array({nlohmann::json{{"frame", {{0, 0}, {100, 100}}},
                                                                                                  {"isPrimary", true},
                                                                                                  {"name", std::string(4 << 20, 'n')},
                                                                                                  {"uuid", std::string(70000, 'u')}},
                                                                                   nlohmann::json{{"frame", {{100, 0}, {100, 100}}},
                                                                                                  {"isPrimary", false},
                                                                                                  {"name", "Studio"}}})}}
                                   .dump();
  exec("INSERT INTO workspaceRecord (id, actionID, name, displayTopologyJSON) VALUES (?, 'workspace.place.W', 'W', ?)", {ws, topology});
  const auto s = read();
  ASSERT_EQ(s.workspaces.size(), 1u);
  ASSERT_TRUE(s.workspaces[0].content.displayTopology);
  const auto& displays = s.workspaces[0].content.displayTopology->displays;
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0].name, std::string(LibraryNames::maximumSlotTextCharacters, 'n'));
  EXPECT_EQ(displays[0].uuid, std::string(LibraryNames::maximumSlotTextCharacters, 'u'));
  EXPECT_EQ(displays[1].name, "Studio");
  EXPECT_FALSE(WorkspaceBounds::refusal(s.workspaces[0].content)) << "what is read can be written back";
  // SQLite's length() counts characters, which equals the byte count here because the JSON is
  // plain ASCII. Equality means that the read did not write the cut texts back.
  EXPECT_EQ(db->read([](DatabaseConnection& c) { return c.fetchInt64("SELECT length(displayTopologyJSON) FROM workspaceRecord"); }),
            static_cast<std::int64_t>(topology.size()));
}

// However many slots fail, a read writes one line: a hostile library must not roll the log over.
TEST_F(RepositorySnapshotTest, ManyUndecodableSlotsAreOneLinePerRead) {
  const std::string ws = UUID::random().lowercaseText();
  exec("INSERT INTO workspaceRecord (id, actionID, name) VALUES (?, 'workspace.place.W', 'W')", {ws});
  // Positions run from 0 to 499, so the summary line has to report 500 slots and name slotIndex=0
  // as the first.
  for (int i = 0; i < 500; ++i)
    exec("INSERT INTO workspaceSlotRecord (id, workspaceID, positionIndex, appJSON) VALUES (?, ?, ?, 'broken')", {uuid(), ws, std::int64_t{i}});
  auto s = read();
  ASSERT_EQ(s.workspaces.size(), 1u);
  EXPECT_TRUE(s.workspaces[0].content.slots.empty());
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("dropped 500 undecodable slots (the first: workspace=" + UUID::parse(ws)->uppercaseText() + ", slotIndex=0): "),
            std::string::npos)
      << errors[0];
  // The limit is one line per read, not one per library, so a second read of the same rows brings
  // the total to 2.
  read();
  EXPECT_EQ(log.errors().size(), 2u);
}

// Rows of two workspaces interleaved and out of order: each workspace gets its own, by position and then
// id; rows whose id is not a UUID are left out with one line each, and their neighbours are kept.
TEST_F(RepositorySnapshotTest, SlotsAndLayoutsAreReadInOrderAndBadRowsAreLeftOut) {
  const std::string w1 = "00000000-0000-4000-8000-0000000000a1";
  const std::string w2 = "00000000-0000-4000-8000-0000000000a2";
  // W2 goes in first although its id and action ID are both the larger ones. A read that sorted by
  // either would put W1 ahead and fail the check on the first workspace.
  exec("INSERT INTO workspaceRecord (id, actionID, name) VALUES (?, 'workspace.place.2', 'W2'), (?, 'workspace.place.1', 'W1')",
       {w2, w1});
  const std::string placement = R"({"x":0,"y":0,"width":1,"height":1})";
  auto slot = [&](const std::string& id, const std::string& workspace, int position, const std::string& bundle) {
    exec("INSERT INTO workspaceSlotRecord (id, workspaceID, positionIndex, appJSON, placementJSON) VALUES (?, ?, ?, ?, ?)",
         {id, workspace, std::int64_t{position}, R"({"bundleID":")" + bundle + R"("})", placement});
  };
  // In w1, "one.b" and "one.a" share position 1 and are inserted in the wrong order, so their ids
  // must decide. In w2, position -3 has to come before 5, so negative positions are sorted like
  // others and not rejected.
  slot("00000000-0000-4000-8000-00000000000b", w1, 1, "one.b");
  slot("00000000-0000-4000-8000-000000000001", w2, 5, "two.a");
  slot("00000000-0000-4000-8000-00000000000A", w1, 1, "one.a");  // upper case: still before ...0b
  slot("not-a-uuid", w1, 0, "bad");
  slot("00000000-0000-4000-8000-00000000000c", w1, 0, "one.c");
  slot("00000000-0000-4000-8000-000000000002", w2, -3, "two.b");
  exec("INSERT INTO layoutRecord (id, actionID, name, gridRectJSON) VALUES (?, 'layout.place.custom.A', 'A', "
       "'{\"x\":0,\"y\":0,\"width\":6,\"height\":12}'), ('also-bad', 'layout.place.custom.B', 'B', "
       "'{\"x\":0,\"y\":0,\"width\":6,\"height\":12}')",
       {uuid()});

  for (int round = 0; round < 2; ++round) {  // fresh, then with everything from the decode cache
    SCOPED_TRACE(round);
    // Both rounds use the same cache and make the same checks, so a cached read has to give the
    // order and content of a fresh one.
    auto s = db->read([this](DatabaseConnection& c) { return SQLiteLibraryRepository::snapshot(c, cache); });
    ASSERT_EQ(s.workspaces.size(), 2u);
    auto bundles = [](const LibraryRuntimeSnapshot::Workspace& w) {
      std::vector<std::string> out;
      for (const auto& slot : w.content.slots) out.push_back(slot.app.bundleID);
      return out;
    };
    EXPECT_EQ(s.workspaces[0].name, "W2");  // the table's order
    EXPECT_EQ(bundles(s.workspaces[0]), (std::vector<std::string>{"two.b", "two.a"}));
    EXPECT_EQ(bundles(s.workspaces[1]), (std::vector<std::string>{"one.c", "one.a", "one.b"}));
    // The row stores this id with an upper-case A, and it still equals the value parsed from lower
    // case.
    EXPECT_EQ(s.workspaces[1].content.slots[1].id, *UUID::parse("00000000-0000-4000-8000-00000000000a"));
    ASSERT_EQ(s.customLayouts.size(), 1u);
    EXPECT_EQ(s.customLayouts.at(ActionID("layout.place.custom.A")).name, "A");
    // The total is 2 after the first round and 4 after the second, so bad rows are reported again
    // even when the cache is filled. The last two entries belong to the current round, the layout
    // line ahead of the slot line.
    auto errors = log.errors();  // two more each round
    ASSERT_EQ(errors.size(), 2u * static_cast<std::size_t>(round + 1));
    const auto& layoutLine = errors[errors.size() - 2];
    const auto& slotLine = errors.back();
    EXPECT_NE(layoutLine.find("dropped an undecodable row from layoutRecord (id=also-bad)"), std::string::npos) << layoutLine;
    EXPECT_NE(slotLine.find("dropped an undecodable row from workspaceSlotRecord (id=not-a-uuid)"), std::string::npos) << slotLine;
  }
}

TEST_F(RepositorySnapshotTest, UndecodableRowsAreDroppedOneLineEach) {
  for (int i = 0; i < 5; ++i)
    exec("INSERT INTO shortcutBindingRecord (id, actionID, keyCode, modifierFlags) VALUES (?, ?, 1, 0)",
         {i == 2 ? std::string("not-a-uuid") : uuid(), "a" + std::to_string(i)});
  auto rows = db->read([](DatabaseConnection& c) {
    return fetchRowsSkippingDecodeFailures<ShortcutBindingRecord>("shortcutBindingRecord", c, "");
  });
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].actionID, "a0");
  // Row 2 has the unusable id and is skipped without leaving a gap, so index 2 now holds what was
  // inserted as "a3".
  EXPECT_EQ(rows[2].actionID, "a3");
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("dropped an undecodable row from shortcutBindingRecord (id=not-a-uuid)"), std::string::npos);
}

// A row whose decoding fails in any way, not only with a decoding error, is dropped on its own.
TEST_F(RepositorySnapshotTest, ARowThatFailsToDecodeWithAnyErrorIsDropped) {
  for (int i = 0; i < 3; ++i)
    exec("INSERT INTO shortcutBindingRecord (id, actionID, keyCode, modifierFlags) VALUES (?, ?, 1, 0)",
         {uuid(), "a" + std::to_string(i)});
  auto rows = db->read([](DatabaseConnection& c) {
    return fetchRowsSkippingUndecodable<std::string>("shortcutBindingRecord", c, selectAllSQL<ShortcutBindingRecord>(),
                                                     [](const Statement& row) {
                                                       auto record = decodeRecord<ShortcutBindingRecord>(row);
                                                       // The record itself has decoded by now, so this
                                                       // stands for a failure in the caller's own
                                                       // conversion. An exception of a standard type has to
                                                       // cost just this row, and its message must end up in
                                                       // the log line after the id.
                                                       if (record.actionID == "a1") throw std::out_of_range("a value out of range");
                                                       return record.actionID;
                                                     });
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"a0", "a2"}));
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("): a value out of range"), std::string::npos) << errors[0];
}

TEST_F(RepositorySnapshotTest, AMissingTableFailsTheWholeRead) {
  // Tolerance applies to rows, not to the schema. With a table gone the read throws, so a caller
  // never takes a partial snapshot for a complete one.
  exec("DROP TABLE cycleStepRecord");
  EXPECT_THROW(read(), DatabaseError);
}

TEST(UserContentActionIDTest, FamiliesAndBuiltins) {
  // Custom layouts, workspaces and cycles whose last part starts with "user-" count as user
  // content. "user-1" passes, so a cycle needs no UUID, while built-in cycles, presets, core
  // actions and an empty ID do not count. The match is case-sensitive, as the capital L in the
  // last line shows.
  EXPECT_TRUE(isUserContentActionID("layout.place.custom.6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
  EXPECT_TRUE(isUserContentActionID("workspace.place.6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
  EXPECT_TRUE(isUserContentActionID("layout.cycle.user-1"));
  EXPECT_FALSE(isUserContentActionID("layout.cycle.maximize"));
  EXPECT_FALSE(isUserContentActionID("layout.place.preset.leftHalf"));
  EXPECT_FALSE(isUserContentActionID("core.window.minimize"));
  EXPECT_FALSE(isUserContentActionID(""));
  EXPECT_FALSE(isUserContentActionID("Layout.place.custom.x"));
}

}  // namespace
}  // namespace quillmere::testing_support
