/*
 * Runs quillmere-sim's library commands against a host on a temporary home and checks the printed
 * text, the backup files and the shortcuts registered as a result. The fixture numbers the lines,
 * passes them to one host that lives for the whole test, and collects output and errors in two
 * streams. Backups go through files in that home, so a test can alter one between export and
 * import. A refused import is judged by the summaries taken before and after it, which must be
 * equal.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/sim/ScriptHost.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::simhost {
namespace {

class LibraryStoreCommandsTest : public testing::Test {
 protected:
  bool run(const std::string& line) { return host.runLine(line, ++lineNumber); }
  // Hands over the output since the last call and empties the stream, so the next check sees later
  // commands alone. Errors are not touched: they pile up until a test clears them.
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }
  std::string file(const char* name) { return (home.path() / name).string(); }
  // Static because it runs in the initializer of host, before the fixture is complete.
  static ScriptOptions options(const platform::TemporaryDirectory& dir) {
    ScriptOptions o;
    o.home = dir.path().string();
    return o;
  }

  // The order of these members matters: host is built from the folder and both streams, and is
  // destroyed before them.
  platform::TemporaryDirectory home{"quillmere-library-store-commands"};
  std::ostringstream out, err;
  ScriptHost host{out, err, options(home)};
  int lineNumber{0};
};

TEST_F(LibraryStoreCommandsTest, ASeededLibraryInSummary) {
  ASSERT_TRUE(run("library summary")) << err.str();
  // The whole text is compared, so a change to the seeded rows, or to the tables and their order,
  // has to be repeated here.
  EXPECT_EQ(take(),
            "triggerSettingsRecord 1\nbehaviorRecord 1\npaletteLayoutPrefRecord 1\nlayoutRecord 0\ncycleRecord 12\n"
            "cycleStepRecord 51\nworkspaceRecord 0\nworkspaceSlotRecord 0\nshortcutBindingRecord 34\n"
            "gestureBindingRecord 0\ngestureLevelRecord 2\npaletteRecord 1\npaletteItemRecord 12\n");
}

TEST_F(LibraryStoreCommandsTest, ExportImportExportGivesTheSameFile) {
  ASSERT_TRUE(run("library export \"" + file("first.quillmere-library.json") + "\"")) << err.str();
  EXPECT_EQ(take(), "");
  ASSERT_TRUE(run("library import \"" + file("first.quillmere-library.json") + "\"")) << err.str();
  // A search that may match at position 0 alone, which makes it a prefix test; the rest of the
  // line, after the safety copy's label, is left open.
  EXPECT_EQ(take().rfind("library imported, 0 skipped references, safety copy ", 0), 0u);
  ASSERT_TRUE(run("library export \"" + file("second.quillmere-library.json") + "\"")) << err.str();
  // Byte for byte: a time of export or an unstable order of rows in the file would fail here.
  EXPECT_EQ(*platform::readWholeFile(file("first.quillmere-library.json")),
            *platform::readWholeFile(file("second.quillmere-library.json")));
}

TEST_F(LibraryStoreCommandsTest, ABadFileIsRefusedAndTheLibraryStays) {
  ASSERT_TRUE(run("library summary"));
  const std::string before = take();
  ASSERT_TRUE(platform::writeFileAtomically(file("bad.json"), "{\"version\": 7}"));
  EXPECT_FALSE(run("library import \"" + file("bad.json") + "\""));
  EXPECT_NE(err.str().find("unsupported version 7 (expected 1)"), std::string::npos) << err.str();
  ASSERT_TRUE(run("library summary"));
  EXPECT_EQ(take(), before);
}

// What is not a regular file, or is larger than a backup may be, is refused before it is read whole: a
// device would exhaust memory and a FIFO with no writer would never answer.
TEST_F(LibraryStoreCommandsTest, OnlyARegularFileOfABackupsSizeIsRead) {
  ASSERT_TRUE(run("library summary"));
  const std::string before = take();
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
  {
    std::ofstream big(file("big.json"), std::ios::binary);
    // One byte written at offset 67,108,864 gives a file of 67,108,865 bytes, one more than 64
    // MiB, without writing the bytes before it.
    big.seekp(64 * 1024 * 1024);
    big << ' ';
  }
  const struct {
    std::string file;
    const char* message;
  } cases[] = {{"/dev/zero", "not a regular file"},
               {file("fifo"), "not a regular file"},
               {home.path().string(), "not a regular file"},
               {file("big.json"), "larger than 64 MiB"}};
  for (const auto& c : cases) {
    // Three cases expect the same message, so an error left from the case before would hide a
    // missing one.
    err.str("");
    EXPECT_FALSE(run("library import \"" + c.file + "\"")) << c.file;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << c.file << ": " << err.str();
  }
  ASSERT_TRUE(run("library summary"));
  EXPECT_EQ(take(), before);
}

TEST_F(LibraryStoreCommandsTest, TheDefaultShortcutsReachTheRegistrar) {
  ASSERT_TRUE(run("library summary"));
  auto names = host.platform().hotKeys().press(36, 0xC0000);  // control-option-return
  EXPECT_EQ(names, (std::vector<std::string>{"layout.place.preset.fill"}));
  EXPECT_TRUE(host.platform().hotKeys().press(48, 0x100000).empty()) << "the switcher is off by default";
}

TEST_F(LibraryStoreCommandsTest, AnImportReachesTheShortcutsOfTheRunningProgram) {
  // One library graph serves the run: the imported binding is projected into the registrar at once.
  ASSERT_TRUE(run("library export \"" + file("mine.quillmere-library.json") + "\"")) << err.str();
  auto backup = nlohmann::json::parse(*platform::readWholeFile(file("mine.quillmere-library.json")));
  backup["shortcuts"]["layout.place.preset.leftHalf"] = {{"keyCode", 6}, {"modifierFlags", 0xC0000}};  // control-option-z
  ASSERT_TRUE(platform::writeFileAtomically(file("edited.quillmere-library.json"), backup.dump()));
  ASSERT_TRUE(run("library import \"" + file("edited.quillmere-library.json") + "\"")) << err.str();
  // Drops the import's own line, so that the listing below holds the shortcuts alone.
  take();
  ASSERT_TRUE(run("shortcuts"));
  const std::string listed = take();
  EXPECT_NE(listed.find("ctrl+opt+z layout.place.preset.leftHalf\n"), std::string::npos) << listed;
  // Equality with a list of one name also shows that no second action answers to the same keys.
  EXPECT_EQ(host.platform().hotKeys().press(6, 0xC0000), (std::vector<std::string>{"layout.place.preset.leftHalf"}));
}

TEST_F(LibraryStoreCommandsTest, ABehaviourSetIsWhatTheNextExportHolds) {
  ASSERT_TRUE(run("library set behavior.linkedResizeEnabled true")) << err.str();
  ASSERT_TRUE(run("library export \"" + file("set.quillmere-library.json") + "\"")) << err.str();
  auto backup = nlohmann::json::parse(*platform::readWholeFile(file("set.quillmere-library.json")));
  // Compared as a JSON boolean: the number 1 or the text "true" in the export would not be equal.
  EXPECT_EQ(backup["behavior"]["linkedResizeEnabled"], true);
}

}  // namespace
}  // namespace quillmere::simhost
