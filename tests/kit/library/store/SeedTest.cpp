/*
 * Seeds an in-memory SQLite library and checks what is left behind. Tests prepare rows through the
 * repository or raw SQL, call seed(), then look at a snapshot, row counts or captured log errors.
 * Seeding does two separate jobs: defaults are held back once settings are stored, while built-in
 * cycles are still brought in line with the BuiltinCycle table. The window control backend must be
 * chosen before seeding, because the default palette depends on it.
 */
#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/library/store/SQLiteLibrarySeed.h"
#include "kit/vocabulary/BuiltinCycle.h"

namespace quillmere::testing_support {
namespace {

class SeedTest : public ::testing::Test {
 protected:
  void seed() { SQLiteLibrarySeed::seed(repository, *db); }
  LibraryRuntimeSnapshot read() {
    return db->read([](DatabaseConnection& c) { return SQLiteLibraryRepository::snapshot(c); });
  }
  std::int64_t count(const std::string& sql) { return db->read([&](DatabaseConnection& c) { return c.fetchInt64(sql); }); }

  CapturedLog log;
  // Must stay above repository: members are initialised in declaration order, and the repository
  // is built from this pointer.
  std::shared_ptr<DatabaseQueue> db = migratedMemoryLibrary();
  SQLiteLibraryRepository repository{db, {}};
};

TEST_F(SeedTest, ANewLibraryGetsItsDefaultsShortcutsAndBuiltinCycles) {
  ScopedWindowControlBackend accessibility(WindowControlBackend::accessibility);
  seed();
  auto s = read();
  ASSERT_EQ(s.cycles.size(), 12u);
  const auto& all = BuiltinCycle::all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& entry = s.cycles.at(all[i].actionID());
    EXPECT_TRUE(entry.isBuiltin);
    EXPECT_EQ(entry.sortOrder, static_cast<std::int64_t>(i));
    EXPECT_EQ(entry.name, all[i].name);
    EXPECT_EQ(entry.memberIDs, all[i].defaultMemberIDs());
  }
  EXPECT_EQ(s.shortcutBindings.size(), 34u) << "the 32 defaults and the two switcher bindings";
  EXPECT_EQ(s.shortcutBindings.at(ActionID("layout.place.preset.fill")), (KeyboardShortcut{36, 0xC0000}));
  EXPECT_EQ(s.shortcutBindings.at(ActionID("switcher.appWindows")), (KeyboardShortcut{50, 0x100000}));
  EXPECT_EQ(s.paletteConfig.orderedActionIDs.size(), 12u);
  EXPECT_EQ(s.paletteConfig.orderedActionIDs[1], ActionID("layout.place.preset.centerSixtyPercent"));
  EXPECT_TRUE(s.gestureMappings.empty());
  // Only the three seeded parts are copied from s, so an unexpected value in any other compared
  // field breaks the equality.
  LibraryRuntimeSnapshot expected;
  expected.shortcutBindings = s.shortcutBindings;
  expected.paletteConfig.orderedActionIDs = s.paletteConfig.orderedActionIDs;
  expected.cycles = s.cycles;
  EXPECT_EQ(s, expected) << "every other value is the default";
  // Comparing values cannot tell a stored default from a missing row, so the rows are counted.
  EXPECT_EQ(count("SELECT count(*) FROM triggerSettingsRecord"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM behaviorRecord"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM paletteLayoutPrefRecord"), 1);

  // A second run writes nothing of its own.
  const auto changes = db->read([](DatabaseConnection& c) { return c.totalChanges(); });
  seed();
  EXPECT_EQ(read(), s);
  // Equal snapshots would hide a row rewritten with the same values; SQLite's change counter would
  // not.
  EXPECT_EQ(db->read([](DatabaseConnection& c) { return c.totalChanges(); }), changes);
}

TEST_F(SeedTest, TheSandboxedFlavourSeedsItsOwnPalette) {
  ScopedWindowControlBackend systemEvents(WindowControlBackend::systemEvents);
  seed();
  const auto palette = read().paletteConfig.orderedActionIDs;
  EXPECT_EQ(palette[1], ActionID("layout.place.preset.center"));
  EXPECT_EQ(palette[10], ActionID("core.fullscreen.entireScreen"));
}

TEST_F(SeedTest, AFailurePartWayLeavesTheLibraryEmptySoTheNextOpenSeedsIt) {
  db->write([](DatabaseConnection& c) {
    // RAISE(ABORT) undoes just the failing statement and leaves the transaction open, so rows
    // inserted earlier vanish only if the whole write is rolled back.
    c.execute("CREATE TRIGGER refuse BEFORE INSERT ON shortcutBindingRecord BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  });
  EXPECT_THROW(seed(), DatabaseError);
  EXPECT_EQ(count("SELECT count(*) FROM triggerSettingsRecord"), 0) << "the defaults went in one write, rolled back whole";
  EXPECT_EQ(count("SELECT count(*) FROM paletteItemRecord"), 0);
  db->write([](DatabaseConnection& c) { c.execute("DROP TRIGGER refuse"); });
  // Had a settings row survived the failure, this run would take the library for a used one and
  // skip the 34 bindings.
  seed();
  EXPECT_EQ(read().shortcutBindings.size(), 34u);
}

TEST_F(SeedTest, ALibraryWithSettingsOrBindingsGetsNoDefaults) {
  // The values saved are the defaults, so the row's presence, not its content, holds the default
  // shortcuts back.
  repository.saveTriggerSettings(LibraryRuntimeSnapshot::TriggerSettings{});
  seed();
  EXPECT_TRUE(read().shortcutBindings.empty());
  EXPECT_EQ(read().cycles.size(), 12u) << "cycles are reconciled all the same";
}

TEST_F(SeedTest, BuiltinCyclesAreReconciledWithTheTable) {
  repository.saveTriggerSettings(LibraryRuntimeSnapshot::TriggerSettings{});
  // Flagged built-in but absent from the BuiltinCycle table, so seeding removes it.
  repository.saveCycle(ActionID("layout.cycle.retired"), "Old", true, 0);
  // A built-in that has drifted: sort order 40 returns to 2, its index in the table, and the steps
  // set below return to the default members.
  repository.saveCycle(ActionID("layout.cycle.left"), "Cycle Left", true, 40);
  repository.setCycleSteps({ActionID("layout.place.preset.fill"), ActionID("layout.place.preset.center")},
                           ActionID("layout.cycle.left"));
  repository.saveCycle(ActionID("layout.cycle.top"), "Mine", false, 7);  // a user cycle under a built-in id
  repository.setCycleSteps({ActionID("x"), ActionID("y")}, ActionID("layout.cycle.top"));
  repository.saveCycle(ActionID("layout.cycle.user-a"), "A", false, 3);
  repository.saveCycle(ActionID("layout.cycle.user-b"), "B", false, 7);
  seed();
  auto cycles = read().cycles;
  EXPECT_EQ(cycles.count(ActionID("layout.cycle.retired")), 0u);
  EXPECT_EQ(cycles.at(ActionID("layout.cycle.left")).memberIDs, BuiltinCycle::all()[2].defaultMemberIDs());
  EXPECT_EQ(cycles.at(ActionID("layout.cycle.left")).sortOrder, 2);
  // The stored flag decides ownership, not the id: the user's cycle stays a user cycle and keeps
  // its steps x and y.
  const auto& mine = cycles.at(ActionID("layout.cycle.top"));
  EXPECT_FALSE(mine.isBuiltin);
  EXPECT_EQ(mine.memberIDs, (std::vector<ActionID>{ActionID("x"), ActionID("y")}));
  // The user's cycles follow the built-ins, in their previous order: 3, 7, 7 become 12, 13, 14.
  EXPECT_EQ(cycles.at(ActionID("layout.cycle.user-a")).sortOrder, 12);
  // Both cycles start at 7, so which one gets 13 and which 14 is left open; the set accepts either
  // but still demands two different numbers.
  std::set<std::int64_t> sevens{cycles.at(ActionID("layout.cycle.top")).sortOrder, cycles.at(ActionID("layout.cycle.user-b")).sortOrder};
  EXPECT_EQ(sevens, (std::set<std::int64_t>{13, 14}));
}

TEST_F(SeedTest, DuplicateCycleRowsAreReportedOnce) {
  db->write([](DatabaseConnection& c) {
    // Two rows with different ids share one actionID, which the table accepts, so the seed has to
    // cope with it.
    c.execute("INSERT INTO cycleRecord (id, actionID, name, isBuiltin, sortOrder) VALUES (?, 'layout.cycle.center', 'x', 1, 1), "
              "(?, 'layout.cycle.center', 'y', 1, 2)",
              {UUID::random().lowercaseText(), UUID::random().lowercaseText()});
  });
  seed();
  std::vector<std::string> errors;
  for (const auto& e : log.errors())
    if (e.rfind("SQLiteLibrarySeed", 0) == 0) errors.push_back(e);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("SQLiteLibrarySeed.seedCycles: duplicate cycleRecord actionIDs [\"layout.cycle.center\"]; keeping "
                           "the first row of each"),
            std::string::npos);
}

}  // namespace
}  // namespace quillmere::testing_support
