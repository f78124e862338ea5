/*
 * Checks how LibraryInvariants finds and reports rows whose id differs from the one derived for
 * them. Tests insert rows by raw SQL into a migrated in-memory library, then look at the
 * violations as structs or as the line that report() logs. A captured log sits beside the database
 * queue, so a test can also show that nothing was logged. The cases run from an empty library
 * through matching and wrong ids to odd key values and a missing table.
 */
#include <gtest/gtest.h>

#include "LibraryTestSupport.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/SQLiteLibrary.h"
#include "kit/library/sqlite/DatabaseError.h"

namespace quillmere {
namespace {

using namespace testing_support;
using Violation = LibraryInvariants::Violation;

// Gives the id text a row must hold for a key such as gesture:swipeUp:1. Lower case matters, since
// an upper-case spelling of the right id counts as a violation below.
std::string canonical(const std::string& key) { return LibraryInvariants::canonicalID(key).lowercaseText(); }

class InvariantsTest : public ::testing::Test {
 protected:
  std::vector<Violation> violations() {
    return queue->read([](DatabaseConnection& db) { return LibraryInvariants::violations(db); });
  }
  void sql(const std::string& text, const StatementArguments& arguments = {}) {
    queue->write([&](DatabaseConnection& db) { db.execute(text, arguments); });
  }
  // Declared before the queue, so it exists before the migration runs and outlives the queue.
  CapturedLog log;
  std::shared_ptr<DatabaseQueue> queue = migratedMemoryLibrary();
};

TEST_F(InvariantsTest, AnEmptyLibraryHasNoViolationsAndLogsNothing) {
  EXPECT_TRUE(violations().empty());
  LibraryInvariants::report(*queue, "Library open");
  EXPECT_TRUE(log.entries().empty());
  EXPECT_EQ(LibraryInvariants::tableNames().size(), 12u);
}

TEST_F(InvariantsTest, RowsUnderTheirCanonicalIDsPass) {
  sql("INSERT INTO triggerSettingsRecord (id) VALUES (?)", {TriggerSettingsRecord::singletonID().lowercaseText()});
  sql("INSERT INTO paletteRecord (id) VALUES (?)", {PaletteRecord::defaultID().lowercaseText()});
  sql("INSERT INTO gestureBindingRecord (id, gesture, levelIndex) VALUES (?, 'swipeUp', 1)", {canonical("gesture:swipeUp:1")});
  // The action id holds a colon itself and the position is negative; both enter the key unchanged,
  // giving cycleStep:layout.cycle.a:b:-2.
  sql("INSERT INTO cycleStepRecord (id, cycleActionID, positionIndex) VALUES (?, 'layout.cycle.a:b', -2)",
      {canonical("cycleStep:layout.cycle.a:b:-2")});
  sql("INSERT INTO layoutRecord (id, actionID) VALUES (?, 'layout.place.custom.A')", {canonical("layout:layout.place.custom.A")});
  // The one mismatch: 'w' is not the id derived from workspace.place.W, so a check that found
  // nothing would fail here.
  sql("INSERT INTO workspaceRecord (id, actionID) VALUES ('w', 'workspace.place.W')");
  sql("INSERT INTO workspaceSlotRecord (id, workspaceID) VALUES ('anything', 'w')");  // slots are never checked
  auto found = violations();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Violation{"workspaceRecord", "w", "workspace.place.W"}));
}

TEST_F(InvariantsTest, ViolationsComeInTableOrderAndAreReportedInOneLine) {
  // Inserted first but expected last, so the order of violations can't come from the order of
  // insertion.
  sql("INSERT INTO layoutRecord (id, actionID) VALUES ('456', 'layout.place.custom.A')");
  sql("INSERT INTO behaviorRecord (id) VALUES ('123')");
  sql("INSERT INTO triggerSettingsRecord (id) VALUES (?)", {TriggerSettingsRecord::singletonID().uppercaseText()});
  sql("INSERT INTO paletteRecord (id) VALUES (?), ('second')", {PaletteRecord::defaultID().lowercaseText()});
  // The id belongs to level 2 while the row says level 1. The reported key is built from the row's
  // columns, hence swipeUp:1.
  sql("INSERT INTO gestureBindingRecord (id, gesture, levelIndex) VALUES (?, 'swipeUp', 1)", {canonical("gesture:swipeUp:2")});
  auto found = violations();
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0], (Violation{"triggerSettingsRecord", TriggerSettingsRecord::singletonID().uppercaseText(), ""}));
  EXPECT_EQ(found[1], (Violation{"behaviorRecord", "123", ""}));
  EXPECT_EQ(found[2], (Violation{"paletteRecord", "second", ""}));
  EXPECT_EQ(found[3].key, "swipeUp:1");
  EXPECT_EQ(found[4].description(), "layoutRecord[layout.place.custom.A] id=456");

  LibraryInvariants::report(*queue, "Library open");
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(errors[0].rfind("Library open: 5 library rows have non-canonical ids: [triggerSettingsRecord[] id=", 0), 0u)
      << errors[0];
  EXPECT_NE(errors[0].find(", behaviorRecord[] id=123, "), std::string::npos);
  // The expected ending, closing bracket included, is 43 characters long.
  EXPECT_EQ(errors[0].substr(errors[0].size() - 43), "layoutRecord[layout.place.custom.A] id=456]");
}

TEST_F(InvariantsTest, KeyValuesRenderByTheirStoredType) {
  sql("INSERT INTO gestureLevelRecord (id, levelIndex) VALUES ('r', 2.0)");   // an integral REAL is stored as 2
  sql("INSERT INTO gestureLevelRecord (id, levelIndex) VALUES ('s', 2.5)");
  sql("INSERT INTO gestureLevelRecord (id, levelIndex) VALUES ('t', x'00112233')");
  // Integer affinity can't convert this word, so SQLite keeps it as text in the INTEGER column.
  sql("INSERT INTO gestureLevelRecord (id, levelIndex) VALUES ('u', 'text')");
  auto found = violations();
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].key, "2");
  EXPECT_EQ(found[1].key, "2.5");
  EXPECT_EQ(found[2].key, "Data(4 bytes)");
  EXPECT_EQ(found[3].key, "text");
}

TEST_F(InvariantsTest, AMissingTableFailsTheWholeCheck) {
  sql("INSERT INTO behaviorRecord (id) VALUES ('123')");
  queue->writeWithoutTransaction([](DatabaseConnection& db) { db.execute("DROP TABLE workspaceRecord"); });
  // The behaviorRecord row is a real violation, yet the missing table means no partial result is
  // returned or logged.
  EXPECT_THROW(violations(), DatabaseError);
  EXPECT_THROW(LibraryInvariants::report(*queue, "Library open"), DatabaseError);
  EXPECT_TRUE(log.errors().empty());
}

}  // namespace
}  // namespace quillmere
