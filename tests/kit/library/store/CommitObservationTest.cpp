/*
 * Commits rows to an in-memory database and checks when the library turns them into a published
 * snapshot. A commit schedules a rebuild on a virtual main loop that the tests run by hand, so the
 * state before and after the rebuild can both be seen. Results are read from the snapshot box, the
 * library's counters and the captured log.
 */
#include <gtest/gtest.h>

#include "StoreTestSupport.h"

namespace quillmere::testing_support {
namespace {

class CommitObservationTest : public ::testing::Test {
 protected:
  CommitObservationTest() { library = std::make_unique<SQLiteLibrary>(db, std::nullopt, box, &loop); }

  void bind(const char* action, std::uint16_t key) {
    db->write([&](DatabaseConnection& c) { SQLiteLibraryRepository::bindShortcut(c, ActionID(action), key, 0x100000); });
  }

  CapturedLog log;
  platform::VirtualMainLoop loop;
  SnapshotBox box;
  std::shared_ptr<DatabaseQueue> db = migratedMemoryLibrary();
  // Declared last so that it is destroyed first, while the queue, box and loop it was given still
  // exist.
  std::unique_ptr<SQLiteLibrary> library;
};

TEST_F(CommitObservationTest, ACommitIsRebuiltAndPublishedOnTheMainLoop) {
  int published = 0;
  library->onPublish = [&](const LibraryRuntimeSnapshot&) { ++published; };
  bind("a", 1);
  EXPECT_TRUE(box.load()->shortcutBindings.empty()) << "nothing is read before the loop runs";
  loop.runUntilIdle();
  EXPECT_EQ(box.load()->shortcutBindings.size(), 1u);
  EXPECT_EQ(published, 1);
  EXPECT_EQ(library->snapshotRebuildCount(), 1);
}

TEST_F(CommitObservationTest, ABurstOfCommitsIsReadOnce) {
  bind("a", 1);
  bind("b", 2);
  bind("c", 3);
  loop.runUntilIdle();
  EXPECT_EQ(library->snapshotRebuildCount(), 1);
  EXPECT_EQ(library->publishedChangeCount(), 3);
  EXPECT_EQ(box.load()->shortcutBindings.size(), 3u);
}

TEST_F(CommitObservationTest, AWritersOwnRebuildMakesTheCommitsRebuildUnnecessary) {
  bind("a", 1);
  // This rebuild runs before the loop does, so the one scheduled by the commit finds nothing new
  // and the count stays at 1.
  EXPECT_TRUE(library->rebuildAndPublish());
  loop.runUntilIdle();
  EXPECT_EQ(library->snapshotRebuildCount(), 1);
  EXPECT_FALSE(library->rebuildAndPublish()) << "nothing changed, nothing published";
}

TEST_F(CommitObservationTest, AFailedReadKeepsTheLastSnapshotAndTheNextCommitRetries) {
  bind("a", 1);
  loop.runUntilIdle();
  // Without this table the whole read throws, so "b" is committed but the box keeps the snapshot
  // holding "a" alone. The commit of "c" then picks up all three.
  db->write([](DatabaseConnection& c) { c.execute("ALTER TABLE cycleStepRecord RENAME TO parked"); });
  bind("b", 2);
  loop.runUntilIdle();
  EXPECT_EQ(box.load()->shortcutBindings.size(), 1u);
  auto errors = log.errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().rfind("SQLiteLibrary.rebuildAndPublish failed: ", 0), 0u) << errors.back();
  db->write([](DatabaseConnection& c) { c.execute("ALTER TABLE parked RENAME TO cycleStepRecord"); });
  bind("c", 3);
  loop.runUntilIdle();
  EXPECT_EQ(box.load()->shortcutBindings.size(), 3u);
}

TEST_F(CommitObservationTest, AReleasedLibraryIgnoresItsPendingRebuild) {
  bind("a", 1);
  library.reset();
  loop.runUntilIdle();
  EXPECT_TRUE(box.load()->shortcutBindings.empty());
}

TEST_F(CommitObservationTest, EmptinessNeedsBothTablesEmpty) {
  auto empty = [&] { return db->read([](DatabaseConnection& c) { return SQLiteLibrary::isLibraryEmpty(c); }); };
  EXPECT_TRUE(empty());
  bind("a", 1);
  EXPECT_FALSE(empty());
  db->write([](DatabaseConnection& c) {
    c.execute("DELETE FROM shortcutBindingRecord");
    // The bindings are gone by now, so the stored settings alone must keep the library from
    // counting as empty.
    SQLiteLibraryRepository::saveTriggerSettings(c, {});
  });
  EXPECT_FALSE(empty());
}

}  // namespace
}  // namespace quillmere::testing_support
