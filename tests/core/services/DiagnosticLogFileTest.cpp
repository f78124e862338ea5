/*
 * Checks the diagnostic log file on a real temporary folder: appending, cutting long lines,
 * rolling over to one previous generation, reading back and clearing. Sizes are in bytes and
 * include the newline added to each line, which is what most of the small limits here turn on. The
 * file object keeps a running size and opens its file at the first append, so several tests
 * prepare files on disk before that call. Clearing leaves a marker file that holds the time of the
 * clear.
 */
#include "core/services/DiagnosticLogFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Gives a visible text for a file that cannot be read, so that a missing file never passes for an
// empty one.
std::string read(const fs::path& path) {
  auto text = platform::readWholeFile(path);
  return text ? *text : std::string("<missing>");
}

class DiagnosticLogFileTest : public ::testing::Test {
 protected:
  fs::path logs() const { return folder / "Logs"; }
  platform::TemporaryDirectory folder;
};

// Constructing the object touches nothing on disk. The size is 8 because both three-letter lines
// gain a newline.
TEST_F(DiagnosticLogFileTest, FirstAppendCreatesTheFolderAndFileAndTracksTheSize) {
  DiagnosticLogFile file(logs());
  EXPECT_FALSE(fs::exists(logs()));
  file.append("one");
  file.append("two");
  EXPECT_EQ(read(file.fileURL()), "one\ntwo\n");
  EXPECT_EQ(file.size(), 8);
}

// With a limit of 10, the newline leaves 9 bytes for text. In the third case the line has 11
// bytes, so the tail would start at byte 2, inside the first euro sign; it moves on to byte 3 and
// keeps 8 bytes. In the last case all 9 tail bytes are continuation bytes, so nothing but the
// newline remains.
TEST_F(DiagnosticLogFileTest, OverlongLinesKeepTheirTailFromACharacterBoundary) {
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  };
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  const Case cases[] = {
      {"line of limit - 1 stays whole", std::string(9, 'a'), std::string(9, 'a') + "\n"},
      {"line of the limit keeps its last 9 bytes", "0123456789", "123456789\n"},
      {"tail starting inside a character moves to the next one", euro + euro + euro + "ab", euro + euro + "ab\n"},
      {"only continuation bytes left gives an empty line", "ab" + std::string(9, '\x80'), "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TemporaryDirectory dir;
    DiagnosticLogFile file(dir.path(), 10);
    file.append(c.line);
    EXPECT_EQ(read(file.fileURL()), c.expected);
  }
}

// The cap applies to the text before the marker, so a stored line can be longer than the cap. In
// the third case the euro sign covers bytes cap - 1 to cap + 1; cutting at the cap would split it,
// so the cut moves back one byte and 3 + 1 bytes are reported as cut.
TEST_F(DiagnosticLogFileTest, AnOverlongLineIsCutWithAMarkerAtACharacterBoundary) {
  const std::size_t cap = DiagnosticLogFile::maximumLineLength;
  const std::string euro = "\xE2\x82\xAC";
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"a line of the cap stays whole", std::string(cap, 'a'), std::string(cap, 'a') + "\n"},
      {"one byte more is cut", std::string(cap + 1, 'a'), std::string(cap, 'a') + " [... 1 bytes cut]\n"},
      {"a character across the cut goes whole", std::string(cap - 1, 'a') + euro + "b",
       std::string(cap - 1, 'a') + " [... 4 bytes cut]\n"},
      {"six hundred thousand bytes", std::string(600'000, 'z'),
       std::string(cap, 'z') + " [... " + std::to_string(600'000 - cap) + " bytes cut]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TemporaryDirectory dir;
    DiagnosticLogFile file(dir.path());
    file.append(c.line);
    EXPECT_EQ(read(file.fileURL()), c.expected);
  }
}

// Long lines (a pasted link, a huge title) take at most a small share of the file: two of them leave the
// lines before them in the log.
TEST_F(DiagnosticLogFileTest, TwoHugeLinesLeaveTheEarlierLinesInTheLog) {
  DiagnosticLogFile file(logs());
  for (int i = 0; i < 100; ++i) file.append("line " + std::to_string(i));
  file.append(std::string(10'000'000, 'x'));
  file.append(std::string(10'000'000, 'y'));
  // No previous file means that no roll-over took place, so the hundred short lines must still be
  // at the start of the current file.
  EXPECT_FALSE(fs::exists(file.previousFileURL()));
  const std::string text = read(file.fileURL());
  EXPECT_EQ(text.rfind("line 0\nline 1\n", 0), 0u);
  EXPECT_LT(text.size(), 3 * DiagnosticLogFile::maximumLineLength);
}

// The test is on the size after the write: 10 + 10 = 20 still fits, 20 + 5 does not. The later
// line needs 16 bytes, and 5 + 16 = 21 rolls the file again. There is one older generation, so the
// first two lines are then gone, and read() joins the previous file and the current one in that
// order.
TEST_F(DiagnosticLogFileTest, RollsOverWhenTheNextLineWouldPassTheLimit) {
  DiagnosticLogFile file(logs(), 20);
  file.append("123456789");   // 10 bytes
  file.append("abcdefghi");   // 20 bytes: exactly the limit, no roll-over
  file.append("next");        // would pass it
  EXPECT_EQ(read(file.previousFileURL()), "123456789\nabcdefghi\n");
  EXPECT_EQ(read(file.fileURL()), "next\n");
  file.append(std::string(15, 'q'));  // rolls again, replacing the older generation
  EXPECT_EQ(read(file.previousFileURL()), "next\n");
  EXPECT_EQ(file.read(), "next\n" + std::string(15, 'q') + "\n");
}

TEST_F(DiagnosticLogFileTest, AFullFileFromAnEarlierRunRollsOverAtTheFirstAppend) {
  fs::create_directories(logs());
  ASSERT_TRUE(platform::writeFileAtomically(logs() / "Quillix.log", std::string(20, 'o')).hasValue());
  ASSERT_TRUE(platform::writeFileAtomically(logs() / "Quillix.previous.log", "ancient\n").hasValue());
  // The existing 20 bytes already fill the limit, so the first append moves them over the older
  // generation before it writes.
  DiagnosticLogFile file(logs(), 20);
  file.append("fresh");
  EXPECT_EQ(read(file.previousFileURL()), std::string(20, 'o'));
  EXPECT_EQ(read(file.fileURL()), "fresh\n");
}

// The first append to an existing file asks whether the file is already full, not whether the line
// fits: 15 is below 20, so 11 more bytes are written and the file reaches 26. From then on the
// usual check applies and the next line rolls the file.
TEST_F(DiagnosticLogFileTest, AFileBelowTheLimitTakesTheFirstLineEvenPastItThenRolls) {
  fs::create_directories(logs());
  ASSERT_TRUE(platform::writeFileAtomically(logs() / "Quillix.log", std::string(15, 'o')).hasValue());
  DiagnosticLogFile file(logs(), 20);
  file.append("0123456789");
  EXPECT_EQ(read(file.fileURL()), std::string(15, 'o') + "0123456789\n");
  file.append("x");
  EXPECT_EQ(read(file.fileURL()), "x\n");
  EXPECT_EQ(read(file.previousFileURL()), std::string(15, 'o') + "0123456789\n");
}

// A limit of 1 has room for the newline alone, so no text could be kept and no file is made.
TEST_F(DiagnosticLogFileTest, TinyLimitsWriteNothing) {
  for (std::int64_t limit : {0, 1}) {
    DiagnosticLogFile file(logs(), limit);
    file.append("x");
    EXPECT_FALSE(fs::exists(file.fileURL()));
  }
}

// A plain file stands where the folder should be, so it cannot be created. No handle is kept after
// the failure, which lets the next append try the whole opening again.
TEST_F(DiagnosticLogFileTest, UnwritableFolderDropsTheLineAndTriesAgainLater) {
  ASSERT_TRUE(platform::writeFileAtomically(folder / "Logs", "a file where the folder goes").hasValue());
  DiagnosticLogFile file(logs());
  file.append("lost");
  EXPECT_FALSE(file.hasOpenHandle());
  fs::remove(folder / "Logs");
  file.append("kept");
  EXPECT_EQ(read(file.fileURL()), "kept\n");
}

TEST_F(DiagnosticLogFileTest, ReadSkipsMissingAndNonUtf8Files) {
  DiagnosticLogFile file(logs());
  EXPECT_EQ(file.read(), "");
  fs::create_directories(logs());
  // The byte FF never occurs in UTF-8, so the previous file is left out as a whole and the current
  // one is still returned.
  ASSERT_TRUE(platform::writeFileAtomically(file.previousFileURL(), "old\xFF\n").hasValue());
  file.append("new");
  EXPECT_EQ(file.read(), "new\n");
}

TEST_F(DiagnosticLogFileTest, ClearDeletesTheLogsAndWritesTheMarker) {
  // With a limit of 8, "first" takes 6 bytes and "second" 7, so the second line rolls the file.
  // Both generations then exist for clear() to delete.
  DiagnosticLogFile file(logs(), 8);
  file.append("first");
  file.append("second");
  // A quarter of a second has an exact binary form, so the time survives the trip through decimal
  // text and can be compared for equality.
  auto when = std::chrono::system_clock::time_point(1767225600s + 250ms);
  ASSERT_TRUE(file.clear(when).hasValue());
  EXPECT_FALSE(fs::exists(file.fileURL()));
  EXPECT_FALSE(fs::exists(file.previousFileURL()));
  EXPECT_EQ(read(file.clearMarkerURL()), "1767225600.25");
  EXPECT_EQ(file.readLastClearDate(), when);
  file.append("after");
  EXPECT_EQ(read(file.fileURL()), "after\n");
}

TEST_F(DiagnosticLogFileTest, ClearWithoutLogsCreatesTheFolderAndMarkerOnly) {
  DiagnosticLogFile file(logs());
  ASSERT_TRUE(file.clear(std::chrono::system_clock::time_point(1767225600s)).hasValue());
  // Whole seconds keep one decimal in the marker.
  EXPECT_EQ(read(file.clearMarkerURL()), "1767225600.0");
  EXPECT_FALSE(fs::exists(file.fileURL()));
}

// The whole text must be the number: a trailing newline or a leading space is enough to reject it,
// and so is "nan". A rejected marker reads the same as a missing one, as no date.
TEST_F(DiagnosticLogFileTest, MarkerMustBeAPlainNumber) {
  DiagnosticLogFile file(logs());
  fs::create_directories(logs());
  for (const char* text : {"1767225600.0\n", " 1767225600", "soon", "", "nan"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(platform::writeFileAtomically(file.clearMarkerURL(), text).hasValue());
    EXPECT_EQ(file.readLastClearDate(), std::nullopt);
  }
  EXPECT_EQ(DiagnosticLogFile(folder / "none").readLastClearDate(), std::nullopt);
}

TEST_F(DiagnosticLogFileTest, LogsDirectoryIsNoneInATestHost) { EXPECT_EQ(DiagnosticLogFile::logsDirectory(), std::nullopt); }

}  // namespace
}  // namespace quillmere
