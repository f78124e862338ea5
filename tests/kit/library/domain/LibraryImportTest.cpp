/*
 * Runs LibraryServices::importLibrary against an on-disk library and checks both the imported
 * contents and the copy of the old library that is written before it. The input is either the
 * library's own export or a document built from minimalBackup(). An import has to accept the
 * bytes, then write the safety copy, then replace the contents, and a failure in one step must
 * leave the later ones undone. The refusal tests therefore compare the library, the copy file or
 * both with their state before the call.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "../backup/BackupTestSupport.h"
#include "../store/StoreTestSupport.h"
#include "kit/library/backup/LibraryBackup.h"
#include "platform/foundation/AtomicFile.h"

namespace quillmere::testing_support {
namespace {

using nlohmann::json;

class LibraryImportTest : public LibraryFixture {
 protected:
  LibraryImportTest() : LibraryFixture(/*onDisk=*/true) {}

  // Encodes the published snapshot and not the tables, so a change made directly through
  // repository() is missing until rebuildAndPublish() has run.
  std::string exported() { return LibraryBackup(published()).encoded(); }
  // The optional is dereferenced unchecked, so this is only for a library that has a place for its
  // copy; the fixture is built on disk.
  std::filesystem::path copyPath() { return *LibraryServices::importSafetyCopyURL(); }
};

TEST_F(LibraryImportTest, ExportThenImportThenExportGivesTheSameFile) {
  repository().saveCustomLayout(std::nullopt, "Left", GridRect(0, 0, 6, 12));
  // saveCustomLayout() on the repository publishes nothing by itself, and the generated id is
  // looked up in the published snapshot next.
  library().rebuildAndPublish();
  const auto layoutID = published().customLayouts.begin()->first;
  auto content = makeContent({makeSlot("com.example.a", 0, layoutID.rawValue())});
  content.displayTopology = DisplayTopology{{{platform::Rect(0, 0, 1440, 900), true, std::nullopt, "Main", platform::Rect(0, 25, 1440, 875)}}};
  const auto workspace = LibraryServices::createWorkspace("Desk", content);
  const auto cycle = LibraryServices::createCycle("Mine", {layoutID, ActionID("layout.place.preset.fill")});
  LibraryServices::bindShortcut(cycle, {17, 0x1C0000});
  LibraryServices::setGestureBinding("swipeUp", {{"1", workspace}});
  LibraryServices::updatePaletteActions({layoutID, workspace, ActionID("layout.place.preset.fill")});
  // 0.25 and 0.125 are exact in binary, so rounding plays no part when the two exports are
  // compared as text.
  LibraryServices::setPalettePosition(0.25, 0.125);

  const std::string first = exported();
  const auto outcome = LibraryServices::importLibrary(first);
  EXPECT_EQ(outcome.skippedReferenceCount, 0);
  EXPECT_EQ(outcome.backupURL, copyPath());
  // Equal text means that ids, order and values all came through the import, not just the number
  // of items.
  EXPECT_EQ(exported(), first);
  EXPECT_EQ(*platform::readWholeFile(copyPath()), first) << "the safety copy holds the library as it was";
}

// A library whose last read failed publishes what it had before (here the seeded library): a safety copy
// of that would pass for the file's contents, so the import refuses and changes nothing.
TEST_F(LibraryImportTest, NoSafetyCopyAndNoImportWhenTheLibraryCouldNotBeRead) {
  ASSERT_TRUE(library().snapshotReflectsDatabase());
  // This layout is stored but not published, so a copy made from the snapshot would lack it.
  repository().saveCustomLayout(std::nullopt, "Left", GridRect(0, 0, 6, 12));
  write([](DatabaseConnection& db) { db.execute("DROP TABLE \"cycleStepRecord\""); });
  EXPECT_FALSE(library().rebuildAndPublish());
  EXPECT_FALSE(library().snapshotReflectsDatabase());
  EXPECT_THROW(LibraryServices::importLibrary(minimalBackup().dump()), LibraryImportError);
  EXPECT_FALSE(std::filesystem::exists(copyPath()));
  // minimalBackup() has no layouts, so an import that went ahead would have left no row here.
  EXPECT_EQ(count("layoutRecord"), 1) << "the library is as it was";
}

TEST_F(LibraryImportTest, SkippedReferencesAreCountedAndLogged) {
  auto doc = minimalBackup();
  // A preset that is not known is skipped and counted. A custom layout that is not in the document
  // is treated otherwise: it refuses the whole import, as the dangling case in
  // BadInputIsRefusedAndChangesNothing shows.
  doc["palette"]["actions"] = {"layout.place.preset.fill", "layout.place.preset.fromTheFuture"};
  const auto outcome = LibraryServices::importLibrary(doc.dump());
  EXPECT_EQ(outcome.skippedReferenceCount, 1);
  EXPECT_EQ(published().paletteConfig.orderedActionIDs, (std::vector<ActionID>{ActionID("layout.place.preset.fill")}));
  auto infos = log.messages(LogLevel::info);
  EXPECT_NE(std::find(infos.begin(), infos.end(),
                      "Library import skipped references to unknown actions: [\"layout.place.preset.fromTheFuture\"]"),
            infos.end());
}

TEST_F(LibraryImportTest, BadInputIsRefusedAndChangesNothing) {
  LibraryServices::createWorkspace("Keep", makeContent({makeSlot("a")}));
  // Importing the library's own export keeps "Keep" in place, so each refused case below has both
  // a library and a copy that it could damage.
  LibraryServices::importLibrary(exported());  // writes a safety copy
  const auto before = readSnapshot();
  const auto copy = *platform::readWholeFile(copyPath());

  auto dangling = minimalBackup();
  dangling["palette"]["actions"] = {"layout.place.custom.nowhere"};
  auto duplicate = minimalBackup();
  duplicate["layouts"] = {layoutJSON("layout.place.custom.A"), layoutJSON("layout.place.custom.A")};
  auto wrongType = minimalBackup();
  wrongType["behavior"]["switcherEnabled"] = "yes";
  struct Case {
    const char* what;
    std::string bytes;
    LibraryBackupError expected;
  };
  // The version 2 document has no other member and still reports its version instead of being
  // malformed, so the version is judged first. 1e999 lies beyond the largest double, about
  // 1.8e308.
  const Case cases[] = {
      {"not JSON", "<xml/>", LibraryBackupError::malformed()},
      {"version 2", R"({"version": 2})", LibraryBackupError::unsupportedVersion(2, 1)},
      {"mistyped member", wrongType.dump(), LibraryBackupError::malformed()},
      {"unknown custom layout", dangling.dump(), LibraryBackupError::danglingReference("layout.place.custom.nowhere")},
      {"duplicate id", duplicate.dump(), LibraryBackupError::duplicate("layout.place.custom.A")},
      {"infinite number", R"({"version": 1, "palette": {"customRelativeX": 1e999}})", LibraryBackupError::malformed()},
  };
  for (const auto& c : cases) {
    try {
      LibraryServices::importLibrary(c.bytes);
      // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c.what << " was imported";
    } catch (const LibraryBackupError& e) {
      EXPECT_EQ(e, c.expected) << c.what;
    }
    EXPECT_EQ(readSnapshot(), before) << c.what;
    // The old copy must survive a refusal, which means the input is checked before the copy is
    // overwritten.
    EXPECT_EQ(*platform::readWholeFile(copyPath()), copy) << c.what << ": the previous safety copy stays";
  }
}

TEST_F(LibraryImportTest, ASafetyCopyThatCannotBeWrittenStopsTheImport) {
  LibraryServices::createWorkspace("Keep", makeContent({makeSlot("a")}));
  const auto before = readSnapshot();
  std::filesystem::remove_all(copyPath().parent_path());
  // A plain file under the folder's name keeps the folder from being created. The unnamed stream
  // is closed at the end of the statement, so the file is complete before the import starts.
  std::ofstream(copyPath().parent_path()) << "a file where the folder should be";
  EXPECT_THROW(LibraryServices::importLibrary(minimalBackup().dump()), LibraryImportError);
  EXPECT_EQ(readSnapshot(), before);
  ASSERT_FALSE(log.errors().empty());
  // rfind with position 0 tests for a prefix; the rest of the message depends on the error met.
  EXPECT_EQ(log.errors().back().rfind("Library backup before import failed: ", 0), 0u);
}

TEST_F(LibraryImportTest, TheBackupsFolderIsCreatedAndTheCopyReplacedEachTime) {
  std::filesystem::remove_all(copyPath().parent_path());
  LibraryServices::importLibrary(minimalBackup().dump());
  ASSERT_TRUE(std::filesystem::exists(copyPath()));
  // The second import must save this state. The first copy held the seeded library, so a copy that
  // was not replaced would differ.
  const auto afterFirst = exported();
  LibraryServices::importLibrary(minimalBackup().dump());
  EXPECT_EQ(*platform::readWholeFile(copyPath()), afterFirst);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(copyPath().parent_path())) ++files;
  // One file after two imports: the copy keeps its name, and no temporary file stays beside it.
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace quillmere::testing_support
