// The normalizer: the gesture-level merge with its copy, the retired-switch fold, and the run's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "LibraryTestSupport.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/LibraryNormalizer.h"
#include "kit/library/LibrarySyncMetadata.h"
#include "kit/library/SQLiteLibrary.h"

namespace quillmere {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using platform::TemporaryDirectory;

// Fixed time for the merges, runs and copies, so the file names of copies are predictable. The
// rotation test adds up to three seconds to it, which is where the names ending in 09-07-05 and
// 09-07-06 come from.
const auto kNow = std::chrono::system_clock::from_time_t(1804237623);  // 2027-03-05 09:07:03 UTC

// A level's canonical id is derived from its number, so level 2 asks for the id of
// "gestureLevel:2". The lower-case form is needed because the tests compare ids as plain text.
std::string canonicalLevel(int level) {
  return LibraryInvariants::canonicalID("gestureLevel:" + std::to_string(level)).lowercaseText();
}

// One stored row with its id kept as raw text. The tests file rows under ids such as "random",
// which are not UUIDs and which the record decoder would refuse.
struct Level {
  std::string id;
  std::int64_t levelIndex;
  std::optional<std::string> aux;
  friend bool operator==(const Level&, const Level&) = default;
};

// A library file in a temporary folder, so that the merge has a backup folder.
class NormalizerTest : public ::testing::Test {
 protected:
  // The member initializers have already created the folder and opened the queue when this body
  // runs, so the schema goes into the file in that folder.
  NormalizerTest() {
    LibraryDatabase::migrator().migrate(*queue);
  }
  // Inserts with plain SQL, past the record types, so a test can store an id of any form and
  // several rows for one level. An empty aux is stored as NULL.
  void addLevel(const std::string& id, std::int64_t level, std::optional<std::string> aux) {
    queue->write([&](DatabaseConnection& db) {
      db.execute("INSERT INTO gestureLevelRecord (id, levelIndex, aux) VALUES (?, ?, ?)", {id, level, DatabaseValue(aux)});
    });
  }
  // The sync engine's metadata, attached under its schema name, with modification times per row.
  void attachMetadata(const std::vector<std::pair<std::string, std::int64_t>>& times) {
    // An attached schema belongs to the connection it was attached on, so the merge sees these
    // times only when it runs on that same connection.
    queue->writeWithoutTransaction([&](DatabaseConnection& db) {
      db.attach(folder / ".library.metadata.sqlite", LibrarySyncMetadata::kSchema);
      db.execute(std::string("CREATE TABLE ") + LibrarySyncMetadata::kSchema + "." + LibrarySyncMetadata::kRecordTable +
                 " (recordType TEXT, recordPrimaryKey TEXT, userModificationTime INTEGER)");
      // A row left out of the list has no metadata at all, which is a case of its own: see the
      // test with the canonical row that has no time.
      for (const auto& [id, time] : times)
        db.execute(std::string("INSERT INTO ") + LibrarySyncMetadata::kSchema + "." + LibrarySyncMetadata::kRecordTable +
                       " VALUES ('gestureLevelRecord', ?, ?)",
                   {id, time});
    });
  }
  // Sorting by level and then id gives a fixed order, so the result can be compared with a literal
  // list.
  std::vector<Level> levels() {
    return queue->read([](DatabaseConnection& db) {
      std::vector<Level> out;
      Statement s = db.prepare("SELECT id, levelIndex, aux FROM gestureLevelRecord ORDER BY levelIndex, id");
      while (s.step()) out.push_back(Level{s.text(0), s.int64(1), s.optionalText(2)});
      return out;
    });
  }
  // Calls the merge step directly, so its outcome, or an exception from it, reaches the test. The
  // run itself catches a failed merge and logs it instead.
  LibraryNormalizer::Outcome merge() {
    return queue->write([&](DatabaseConnection& db) {
      return LibraryNormalizer::mergeGestureLevels(db, backups(), kNow);
    });
  }
  fs::path backups() const { return folder / "Backups" / "Before Duplicate Merge"; }

  CapturedLog log;
  // Declared before the queue, whose initializer uses the folder's path. Members are destroyed in
  // reverse, so the fixture lets go of the queue before the folder.
  TemporaryDirectory folder;
  std::shared_ptr<DatabaseQueue> queue = DatabaseQueue::open(folder / "library.sqlite");
};

TEST_F(NormalizerTest, CanonicalLevelsAreLeftAlone) {
  addLevel(canonicalLevel(0), 0, std::nullopt);
  addLevel(canonicalLevel(1), 1, "shift");
  // A default outcome means no merged rows and no copy.
  EXPECT_EQ(merge(), LibraryNormalizer::Outcome{});
  EXPECT_FALSE(LibraryNormalizer::run(*queue, "Library open", kNow));
  EXPECT_TRUE(log.entries().empty());
  // The fixture never creates this folder, so its absence shows that no copy was begun.
  EXPECT_FALSE(fs::exists(backups()));
}

TEST_F(NormalizerTest, ALoneRowUnderARandomIDMovesToItsCanonicalID) {
  addLevel("random", 2, "control");
  auto outcome = merge();
  // The count covers rows that do not already hold their own level's canonical id, so a lone row
  // that only changes its id counts as 1.
  EXPECT_EQ(outcome.mergedRowCount, 1);
  EXPECT_FALSE(outcome.backup);  // one value only: nothing is lost
  EXPECT_EQ(levels(), (std::vector<Level>{{canonicalLevel(2), 2, "control"}}));
}

TEST_F(NormalizerTest, TheMostRecentlyChangedRowWinsAndACopyComesFirst) {
  // The ids are chosen so that time and id order disagree: "a-random" sorts first, but "b-random"
  // changed later (200 against 100) and must win.
  addLevel("b-random", 1, "option");
  addLevel("a-random", 1, "shift");
  attachMetadata({{"b-random", 200}, {"a-random", 100}});
  auto outcome = merge();
  EXPECT_EQ(outcome.mergedRowCount, 2);
  ASSERT_TRUE(outcome.backup);
  // The first copy in a folder gets this fixed name instead of one with a time in it.
  EXPECT_EQ(*outcome.backup, backups() / "library-first.sqlite");
  EXPECT_EQ(levels(), (std::vector<Level>{{canonicalLevel(1), 1, "option"}}));

  // The copy holds the library as the merge found it, as a plain file of its own.
  auto copy = DatabaseConnection::open(*outcome.backup);
  EXPECT_EQ(copy.fetchInt64("SELECT count(*) FROM gestureLevelRecord"), 2);
  // In "delete" mode the copy needs no write-ahead log beside it, so this single file can be moved
  // or opened alone.
  EXPECT_EQ(*copy.fetchValue("PRAGMA journal_mode")->text(), "delete");
  EXPECT_EQ(*copy.fetchValue("PRAGMA integrity_check")->text(), "ok");
  // The sync metadata lives in the attached database, not in the library's main schema, so it must
  // not turn up in the copy.
  EXPECT_FALSE(copy.tableExists(LibrarySyncMetadata::kRecordTable));
  EXPECT_FALSE(fs::exists(backups() / ".library-first.sqlite.partial"));

  auto warnings = log.messages(LogLevel::warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Gesture level 1: keeping aux=option from b-random; dropping [\"a-random\" aux=shift]");
}

TEST_F(NormalizerTest, ANewerRandomRowOverwritesTheCanonicalRowsValue) {
  addLevel(canonicalLevel(0), 0, "control");
  addLevel("random", 0, "command");
  // Only the random row has a time. The canonical row has none and so loses to a time as small as
  // 5.
  attachMetadata({{"random", 5}});
  auto outcome = merge();
  EXPECT_EQ(outcome.mergedRowCount, 1);
  EXPECT_TRUE(outcome.backup);
  EXPECT_EQ(levels(), (std::vector<Level>{{canonicalLevel(0), 0, "command"}}));
  // The canonical row keeps its id and takes over the value "command", so no row id is listed as
  // dropped, although its old value "control" is replaced.
  EXPECT_EQ(log.messages(LogLevel::warning).at(0),
            "Gesture level 0: keeping aux=command from random; dropping []");
}

TEST_F(NormalizerTest, WithoutTimesTheLowestIDWinsIgnoringCase) {
  addLevel("B", 3, std::nullopt);
  addLevel("a", 3, std::nullopt);
  addLevel(canonicalLevel(4), 4, "x");
  addLevel(LibraryInvariants::canonicalID("gestureLevel:4").uppercaseText(), 4, "x");  // a loser by its letters
  auto outcome = merge();
  // The three are "B", "a" and the upper-case spelling. The lower-case row of level 4 already
  // holds its canonical id and is not counted.
  EXPECT_EQ(outcome.mergedRowCount, 3);
  // Within each level the rows agree on aux (none for level 3, "x" for level 4), so merging loses
  // no value and no copy is made.
  EXPECT_FALSE(outcome.backup);
  EXPECT_EQ(levels(), (std::vector<Level>{{canonicalLevel(3), 3, std::nullopt}, {canonicalLevel(4), 4, "x"}}));
}

// The merge used to insert each level's canonical row before the later levels' losers were gone, so a
// row filed under a later level that held this level's canonical id failed every run.
TEST_F(NormalizerTest, ACanonicalIDFiledUnderAnotherLevelNoLongerBlocksTheMerge) {
  addLevel("random", 0, "option");
  // This row holds the canonical id of level 0 but is filed under level 1. Level 0's canonical row
  // can only be written once this one is out of the way.
  addLevel(canonicalLevel(0), 1, "shift");
  auto outcome = merge();
  EXPECT_EQ(outcome.mergedRowCount, 2);
  EXPECT_EQ(levels(), (std::vector<Level>{{canonicalLevel(0), 0, "option"}, {canonicalLevel(1), 1, "shift"}}));
  // Checks the whole library, not just the two levels, for ids or rows that break its rules.
  EXPECT_TRUE(queue->read([](DatabaseConnection& db) { return LibraryInvariants::violations(db); }).empty());
}

TEST_F(NormalizerTest, AnInMemoryLibraryMergesWithoutACopy) {
  auto memory = migratedMemoryLibrary();
  memory->write([](DatabaseConnection& db) {
    // Two different values for one level would call for a copy in a library on disk. Here there is
    // no folder to put one in, and the merge goes ahead all the same.
    db.execute("INSERT INTO gestureLevelRecord (id, levelIndex, aux) VALUES ('x', 0, 'a'), ('y', 0, 'b')");
  });
  EXPECT_TRUE(LibraryNormalizer::run(*memory, "Library open", kNow));
  auto infos = log.messages(LogLevel::info);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0], "Library open: merged 2 gesture level rows into canonical rows");
}

TEST_F(NormalizerTest, TheRunLogsTheMergeWithItsCopy) {
  addLevel("x", 0, "a");
  addLevel("y", 0, "b");
  EXPECT_TRUE(LibraryNormalizer::run(*queue, "Library open", kNow));
  auto infos = log.messages(LogLevel::info);
  ASSERT_EQ(infos.size(), 1u);
  // The run is given no folder, so it has to find the backup folder from the library's own path.
  // The part after the semicolon appears only when a copy was made.
  EXPECT_EQ(infos[0], "Library open: merged 2 gesture level rows into canonical rows; copy before merging at " +
                          (backups() / "library-first.sqlite").string());
}

TEST_F(NormalizerTest, AFailedCopyLeavesTheLibraryUnchangedAndTheOtherStepsRun) {
  addLevel("x", 0, "a");
  addLevel("y", 0, "b");
  queue->write([](DatabaseConnection& db) {
    // The "release" timing gives the fold something to change, and the id 't' gives the closing
    // report a row to count.
    db.execute("INSERT INTO triggerSettingsRecord (id, gestureTiming) VALUES ('t', 'release')");
  });
  fs::create_directories(folder / "Backups");
  {
    // Opening the stream creates an empty file under the folder's name, so the copy cannot be
    // placed there. The parent folder must exist first, because a stream creates no folders.
    std::ofstream blocker(backups());  // a file where the folder should be
  }
  EXPECT_TRUE(LibraryNormalizer::run(*queue, "Library sync", kNow));  // the fold still changed a row
  EXPECT_EQ(levels().size(), 2u);
  auto errors = log.errors();
  ASSERT_GE(errors.size(), 1u);
  // Searching backwards from position 0 finds only a match at the very start, so this tests the
  // prefix and leaves the system's own error text open.
  EXPECT_EQ(errors[0].rfind("Library sync: gesture level merge skipped, library unchanged: ", 0), 0u) << errors[0];
  EXPECT_EQ(log.messages(LogLevel::info).back(),
            "Library sync: folded the retired gesture timing and outline switches into the presentations");
  // The report still ran: the trigger row and the two levels are not canonical.
  EXPECT_EQ(errors.back().rfind("Library sync: 3 library rows have non-canonical ids: ", 0), 0u) << errors.back();
}

TEST_F(NormalizerTest, CopiesRotateToTheFirstAndTheTwoNewest) {
  // The first pass writes library-first.sqlite, the next three write copies for seconds 04, 05 and
  // 06. The last one pushes out 04, as only the two newest stay beside the first.
  for (int i = 0; i < 4; ++i) {
    auto at = kNow + std::chrono::seconds(i);
    queue->read([&](DatabaseConnection& db) { LibraryNormalizer::backUp(db, backups(), at); });
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(backups())) names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order. After sorting, the dated names precede
  // "library-first" because digits sort before letters.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"library-2027-03-05_09-07-05.sqlite", "library-2027-03-05_09-07-06.sqlite",
                                             "library-first.sqlite"}));
  // Two copies in one second collide, and the second leaves no work file behind.
  EXPECT_THROW(queue->read([&](DatabaseConnection& db) { LibraryNormalizer::backUp(db, backups(), kNow + std::chrono::seconds(3)); }),
               std::exception);
  EXPECT_FALSE(fs::exists(backups() / ".library-2027-03-05_09-07-06.sqlite.partial"));
}

TEST_F(NormalizerTest, GestureBindingsAreNotTouchedByAMerge) {
  addLevel("random", 1, "shift");
  queue->write([](DatabaseConnection& db) {
    // A binding refers to its level by levelIndex and not by the level row's id, so giving the
    // level row a new id needs no change here.
    db.execute("INSERT INTO gestureBindingRecord (id, gesture, levelIndex, actionID) VALUES ('g', 'swipeUp', 1, 'a')");
  });
  merge();
  queue->read([](DatabaseConnection& db) { EXPECT_EQ(*db.fetchValue("SELECT id FROM gestureBindingRecord")->text(), "g"); });
}

// One row of switches and what the fold should make of it. The presentations before the fold are
// the same in each case and are set in the test body.
struct FoldCase {
  const char* name;
  std::string timing;
  int gestureOutline, keyboardOutline, paletteOutline;
  std::string gesture, keyboard, palette;  // expected presentations
  bool changes;
};

// GoogleTest finds this overload by argument lookup and prints the case's name on failure instead
// of the raw bytes of the struct.
void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

class FoldTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldTest, CarriesTheRetiredSwitchesIntoThePresentations) {
  const FoldCase& c = GetParam();
  auto queue = migratedMemoryLibrary();
  queue->write([&](DatabaseConnection& db) {
    // Each case starts from "animated", "animated" and "instant", so an expected value that
    // differs from these was written by the fold. The real singleton id is needed because the row
    // is later decoded as a record.
    db.execute(
        "INSERT INTO triggerSettingsRecord (id, gesturePresentation, keyboardPresentation, palettePresentation, "
        "gestureTiming, gestureShowsOutline, keyboardShowsOutline, paletteShowsOutline) "
        "VALUES (?, 'animated', 'animated', 'instant', ?, ?, ?, ?)",
        {TriggerSettingsRecord::singletonID().lowercaseText(), c.timing, c.gestureOutline, c.keyboardOutline, c.paletteOutline});
  });
  EXPECT_EQ(queue->write([](DatabaseConnection& db) { return LibraryNormalizer::foldRetiredSwitches(db); }), c.changes);
  // The second fold must report no change: the first one put the switches back to rest, so running
  // it again cannot carry them over twice.
  EXPECT_FALSE(queue->write([](DatabaseConnection& db) { return LibraryNormalizer::foldRetiredSwitches(db); }));
  auto row = queue->read([](DatabaseConnection& db) { return fetchAllRecords<TriggerSettingsRecord>(db).at(0); });
  EXPECT_EQ(row.gesturePresentation, c.gesture);
  EXPECT_EQ(row.keyboardPresentation, c.keyboard);
  EXPECT_EQ(row.palettePresentation, c.palette);
  // Whatever the case started with, the switches end at rest: immediate timing, gesture outline
  // on, the other two outlines off.
  EXPECT_EQ(row.gestureTiming, "immediate");
  EXPECT_TRUE(row.gestureShowsOutline);
  EXPECT_FALSE(row.keyboardShowsOutline);
  EXPECT_FALSE(row.paletteShowsOutline);
}

// Release timing turns the gesture presentation into "previewFirst" with the outline on and
// "instant" with it off. A keyboard or palette outline gives "previewFirst". In
// "hiddenGestureOutline" no presentation moves, yet the fold reports a change because the outline
// switch goes from 0 back to 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoldTest,
    ::testing::Values(FoldCase{"releaseWithoutOutline", "release", 0, 0, 0, "instant", "animated", "instant", true},
                      FoldCase{"releaseWithOutline", "release", 1, 0, 0, "previewFirst", "animated", "instant", true},
                      FoldCase{"outlines", "immediate", 1, 1, 1, "animated", "previewFirst", "previewFirst", true},
                      FoldCase{"hiddenGestureOutline", "immediate", 0, 0, 0, "animated", "animated", "instant", true},
                      FoldCase{"atRest", "immediate", 1, 0, 0, "animated", "animated", "instant", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Fold, AnEmptyTableChangesNothing) {
  // Migration alone adds no settings row, so the fold finds nothing to work on.
  auto queue = migratedMemoryLibrary();
  EXPECT_FALSE(queue->write([](DatabaseConnection& db) { return LibraryNormalizer::foldRetiredSwitches(db); }));
}

}  // namespace
}  // namespace quillmere
