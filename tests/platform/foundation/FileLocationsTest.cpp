/*
 * Runs the file layer against the real file system: choosing the data root from the environment,
 * creating folders with private modes, owning a temporary tree, replacing files atomically,
 * reading with a bound, and clearing what a killed process left. Tests that write do so inside a
 * TemporaryDirectory, so expected paths are built from it rather than spelled out. The environment
 * and the umask belong to the whole process, so the tests that change them put them back. Failures
 * are looked for in the returned values, and a result is asserted before it is dereferenced where
 * a failure is plausible.
 */
#include "platform/foundation/FileLocations.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;

// Sets or unsets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
 public:
  // A null value unsets the variable, while "" sets it to an empty string; the root rules are
  // tested with both.
  void set(const char* name, const char* value) {
    // Must come before the change: afterwards getenv would return the test's own value.
    remember(name);
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Being a destructor, this also runs when a failed ASSERT returns early from the test, so later
  // tests still see the original environment.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  void remember(const char* name) {
    // The first saved value wins. If HOME is "/a" and a test sets "/b" and then "/c", the second
    // call finds HOME already saved and "/a" is what comes back.
    for (const auto& [n, v] : saved_) {
      if (n == name) return;
    }
    const char* current = std::getenv(name);
    // Copies the text, because a later setenv may invalidate the pointer getenv returned.
    saved_.emplace_back(name, current ? std::optional<std::string>(current) : std::nullopt);
  }
  // Holds one entry per variable name; nullopt means it was unset, so it is unset again rather
  // than left empty.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(FileLocationsTest, TheRootFollowsTheEnvironmentInOrder) {
  struct Case {
    const char* quillmereHome;
    const char* xdgDataHome;
    const char* home;
    const char* expected;
  };
  // Each row falls through to the next source when the earlier one is null, empty or, for
  // XDG_DATA_HOME, relative. QUILLMERE_HOME is taken as the root itself, whereas the other two get
  // a "quillmere" folder appended. The last row shows normalisation: "/q/../r/" becomes "/r/", and
  // the trailing slash matters because fs::path treats "/r/" and "/r" as different.
  const Case cases[] = {
      {"/q", "/xdg", "/home/u", "/q"},
      {nullptr, "/xdg", "/home/u", "/xdg/quillmere"},
      {"", "/xdg", "/home/u", "/xdg/quillmere"},           // empty is unset
      {nullptr, nullptr, "/home/u", "/home/u/.local/share/quillmere"},
      {nullptr, "", "/home/u", "/home/u/.local/share/quillmere"},
      {nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/quillmere"},  // XDG: relative is invalid
      {"/q/../r/", nullptr, "/home/u", "/r/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.quillmereHome ? c.quillmereHome : "-") + " " + (c.xdgDataHome ? c.xdgDataHome : "-"));
    // Declared inside the loop so that the environment is restored before the next row sets its
    // own.
    ScopedEnvironment env;
    env.set("QUILLMERE_HOME", c.quillmereHome);
    env.set("XDG_DATA_HOME", c.xdgDataHome);
    env.set("HOME", c.home);
    auto root = FileLocations::rootFromEnvironment();
    ASSERT_TRUE(root);
    EXPECT_EQ(*root, fs::path(c.expected));
  }
}

TEST(FileLocationsTest, ARelativeHomeIsMadeAbsolute) {
  ScopedEnvironment env;
  env.set("QUILLMERE_HOME", "some/where");
  auto root = FileLocations::rootFromEnvironment();
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->is_absolute());
  // A relative root is resolved against the working directory, so the expectation is computed at
  // run time.
  EXPECT_EQ(*root, (fs::current_path() / "some/where").lexically_normal());
  EXPECT_TRUE(FileLocations("rel").root().is_absolute());
}

TEST(FileLocationsTest, FoldersAreNamedUnderTheRootAndCreatedOnDemand) {
  TemporaryDirectory temp;
  FileLocations files(temp / "root");
  EXPECT_EQ(files.applicationSupportPath(), temp / "root" / "Application Support");
  EXPECT_EQ(files.applicationScriptsPath(), temp / "root" / "Application Scripts" / "com.brindlow.quillmere");
  EXPECT_EQ(files.preferencesPath(), temp / "root" / "Preferences");
  EXPECT_EQ(files.temporaryPath(), temp / "root" / "Temporary");
  // Has to stand before the Directory calls below, which create the root along with their own
  // folder.
  EXPECT_FALSE(fs::exists(temp / "root"));  // naming touches nothing

  auto support = files.applicationSupportDirectory();
  auto scripts = files.applicationScriptsDirectory();
  auto preferences = files.preferencesDirectory();
  ASSERT_TRUE(support && scripts && preferences);
  EXPECT_TRUE(fs::is_directory(*support));
  EXPECT_TRUE(fs::is_directory(*scripts));
  EXPECT_TRUE(fs::is_directory(*preferences));
  EXPECT_TRUE(files.applicationSupportDirectory());  // existing is fine
}

TEST(FileLocationsTest, AFileInTheWayIsAnErrorValue) {
  TemporaryDirectory temp;
  // The unnamed stream is destroyed at the end of the statement, so the file is closed and on disk
  // before the next call looks at it.
  std::ofstream(temp / "Application Support") << "not a folder";
  FileLocations files(temp.path());
  auto support = files.applicationSupportDirectory();
  ASSERT_FALSE(support);
  EXPECT_EQ(support.error().path, files.applicationSupportPath());
  EXPECT_NE(support.error().description().find("Application Support"), std::string::npos);
  std::ofstream(temp / "blocker") << "x";
  // The parent here is a regular file, so nothing can be created beneath it.
  EXPECT_FALSE(FileLocations::createDirectories(temp / "blocker" / "below"));
}

// Under any umask the folders the program makes, parents included, are its own alone; a folder that was
// there keeps its mode.
TEST(FileLocationsTest, NewFoldersArePrivateWhateverTheUmask) {
  // A plain mkdir with 0777 would give 0777 under mask 0 and 0755 under 022, but already 0700
  // under 077. The first two masks therefore show that the mode is asked for explicitly.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    // The trace prints the mask in decimal: 022 appears as 18 and 077 as 63.
    SCOPED_TRACE(mask);
    TemporaryDirectory temp;
    ::chmod(temp.path().c_str(), 0755);
    // The umask is restored before the first ASSERT, so a failure cannot leak the changed mask
    // into later tests.
    const mode_t previous = ::umask(mask);
    FileLocations files(temp / "root");
    auto support = files.applicationSupportDirectory();
    auto scripts = files.applicationScriptsDirectory();
    auto preferences = files.preferencesDirectory();
    auto temporary = files.temporaryDirectory();
    auto deep = FileLocations::createDirectories(temp / "root" / "Application Support" / "Quillmere" / "Backups");
    ::umask(previous);
    ASSERT_TRUE(support && scripts && preferences && temporary && deep);
    // Includes the parents made along the way, such as "Application Scripts" and "Quillmere",
    // since an open parent would expose the names inside it.
    for (const fs::path& folder : {temp / "root", *support, temp / "root" / "Application Scripts", *scripts, *preferences, *temporary,
                                   temp / "root" / "Application Support" / "Quillmere", *deep}) {
      struct stat info {};
      ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
      // The mask 07777 drops the file type but keeps setuid, setgid and sticky, so a stray special
      // bit fails as well.
      EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }
    struct stat outer {};
    ::stat(temp.path().c_str(), &outer);
    EXPECT_EQ(outer.st_mode & 07777, 0755u) << "an existing folder is left as it is";
  }
}

TEST(TemporaryDirectoryTest, IsRemovedWithItsContentsAndMovesOwnership) {
  // Declared outside the block so the path can still be checked once the owner is gone.
  fs::path kept;
  {
    TemporaryDirectory temp("td");
    kept = temp.path();
    EXPECT_TRUE(fs::is_directory(kept));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(kept.filename().string().rfind("td-", 0), 0u);
    fs::create_directories(temp / "a" / "b");
    std::ofstream(temp / "a" / "b" / "f") << "x";
    // Without write permission on "a", an ordinary user cannot unlink "b" from it, so the removal
    // has to give the permission back first.
    fs::permissions(temp / "a", fs::perms::owner_read | fs::perms::owner_exec);  // a read-only folder inside
    TemporaryDirectory moved = std::move(temp);
    // Both objects end with this block; the empty path leaves the moved-from one with no directory
    // to remove.
    EXPECT_TRUE(temp.path().empty());  // NOLINT: the moved-from state on purpose
    EXPECT_EQ(moved.path(), kept);
  }
  EXPECT_FALSE(fs::exists(kept));
  TemporaryDirectory a, b;
  fs::path aPath = a.path();
  // Move assignment must remove the directory that a owned before taking over b's, or the old one
  // would stay on disk.
  a = std::move(b);
  EXPECT_FALSE(fs::exists(aPath));
}

TEST(AtomicFileTest, ReplacesWholeAndLeavesNoTemporary) {
  TemporaryDirectory temp;
  ASSERT_TRUE(writeFileAtomically(temp / "f.json", "old"));
  ASSERT_TRUE(writeFileAtomically(temp / "f.json", "new contents"));
  EXPECT_EQ(*readWholeFile(temp / "f.json"), "new contents");
  int count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(temp.path())) ++count;
  // One entry is f.json itself; a temporary left beside it would make two.
  EXPECT_EQ(count, 1);
}

// A file written again in place keeps the permissions it had (an export made private stays private); a
// new one takes 0644 less the umask.
TEST(AtomicFileTest, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
  // Rows with an existing mode expect it back unchanged: 0644 under 077 stays 0644, though a new
  // file there would be 0600. The last row shows that new file, 0644 & ~077 = 0600.
  const struct {
    std::optional<mode_t> existing;
    mode_t umask;
    mode_t expected;
  } cases[] = {{0600, 022, 0600}, {0640, 022, 0640}, {0644, 077, 0644}, {std::nullopt, 022, 0644}, {std::nullopt, 077, 0600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << "existing " << c.existing.value_or(0) << ", umask " << c.umask);
    TemporaryDirectory temp;
    const fs::path file = temp / "export.json";
    if (c.existing) {
      ASSERT_TRUE(writeFileAtomically(file, "old"));
      // Set by chmod, which ignores the umask, so the starting mode does not depend on how the
      // test program was launched.
      ASSERT_EQ(::chmod(file.c_str(), *c.existing), 0);
    }
    // Only the write under test runs with the row's umask, and the old one returns before any
    // ASSERT can leave the loop.
    const mode_t previous = ::umask(c.umask);
    const auto written = writeFileAtomically(file, "new");
    ::umask(previous);
    ASSERT_TRUE(written);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.expected) << std::oct << (status.st_mode & 07777);
    EXPECT_EQ(*readWholeFile(file), "new");
  }
}

TEST(AtomicFileTest, FailuresAreValuesAndLeaveNothingBehind) {
  TemporaryDirectory temp;
  auto missingFolder = writeFileAtomically(temp / "missing" / "f", "x");
  ASSERT_FALSE(missingFolder);
  EXPECT_EQ(missingFolder.error().code, std::errc::no_such_file_or_directory);
  // Renaming over a folder fails after the temporary was written: it must be cleaned up.
  fs::create_directories(temp / "dir" / "inner");
  auto overFolder = writeFileAtomically(temp / "dir", "x");
  ASSERT_FALSE(overFolder);
  int count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(temp.path())) ++count;
  // The iterator does not descend, so the one entry is "dir". Neither the folder "missing" nor a
  // temporary was left.
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(readWholeFile(temp / "nothing"));
}

// An accepted name is a dot, a non-empty file name, ".tmp-", a positive process id, a dash and a
// number. The last ".tmp-" counts, so ".a.tmp-b.tmp-9-1" belongs to 9. An id too large for pid_t
// or with a letter in it, like "7x", gives no owner.
TEST(AtomicFileTest, TemporaryNamesAreRecognised) {
  const struct {
    const char* name;
    std::optional<pid_t> owner;
  } cases[] = {{".library.json.tmp-1234-0", 1234},
               {".a.tmp-7-12", 7},
               {".a.tmp-b.tmp-9-1", 9},
               {"a.tmp-7-12", std::nullopt},
               {"..tmp-7-12", std::nullopt},
               {".a.tmp-7-", std::nullopt},
               {".a.tmp--1", std::nullopt},
               {".a.tmp-0-1", std::nullopt},
               {".a.tmp-99999999999-1", std::nullopt},
               {".a.tmp-7x-1", std::nullopt},
               {".a.json", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(temporaryOwner(c.name), c.owner) << c.name;
}

// A kill during a write leaves its temporary: the next start removes those of processes that are gone and
// nothing else.
TEST(AtomicFileTest, StaleTemporariesOfEndedProcessesAreRemoved) {
  TemporaryDirectory temp;
  // Forking and then waiting yields the id of a process known to have ended. The wait matters:
  // until it is reaped, an ended child still holds its id.
  pid_t gone = ::fork();
  // _exit leaves without flushing the stdio buffers copied from the parent or running the test
  // program's exit handlers.
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string stale = ".f.json.tmp-" + std::to_string(gone) + "-3";
  const std::string mine = ".f.json.tmp-" + std::to_string(::getpid()) + "-1";
  // The parent is another process that is still running, so its temporary may belong to a write in
  // progress.
  const std::string live = ".f.json.tmp-" + std::to_string(::getppid()) + "-2";
  for (const std::string& name : {stale, mine, live, std::string("f.json"), std::string("notes.tmp-1-1")})
    std::ofstream(temp / name) << "x";
  // Carries the ended process's id in a matching name, so only its being a folder saves it.
  fs::create_directories(temp / (".d.tmp-" + std::to_string(gone) + "-4"));
  EXPECT_EQ(removeStaleTemporaries(temp.path()), 1u);
  EXPECT_FALSE(fs::exists(temp / stale));
  for (const std::string& name : {mine, live, std::string("f.json"), std::string("notes.tmp-1-1")})
    EXPECT_TRUE(fs::exists(temp / name)) << name;
  EXPECT_TRUE(fs::is_directory(temp / (".d.tmp-" + std::to_string(gone) + "-4"))) << "only files are removed";
  EXPECT_EQ(removeStaleTemporaries(temp / "missing"), 0u);
}

TEST(AtomicFileTest, AReadOfOutsideFilesTakesOnlyRegularFilesAndStopsPastTheLimit) {
  TemporaryDirectory temp;
  ASSERT_TRUE(writeFileAtomically(temp / "f", "0123456789"));
  EXPECT_EQ(*readRegularFile(temp / "f", 10), "0123456789");
  // The extra byte lets a caller tell a text that fills the limit from one that exceeds it: with
  // limit 4, five bytes mean too long, while ten bytes under limit 10 mean it fits.
  EXPECT_EQ(*readRegularFile(temp / "f", 4), "01234") << "the limit and one byte more";
  // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    NotARegularFile kind;
    const char* description;
  };
  // /dev/zero has no end, and a folder can be opened but not read as a file; each must be refused
  // by its type, not by its contents.
  for (const Case& c : {Case{temp / "fifo", NotARegularFile::special, "is a pipe, a device or a socket, not a file"},
                        Case{"/dev/zero", NotARegularFile::special, "is a pipe, a device or a socket, not a file"},
                        Case{temp.path(), NotARegularFile::folder, "is a folder, not a file"}}) {
    auto read = readRegularFile(c.path, 10);
    ASSERT_FALSE(read) << c.path;
    EXPECT_EQ(read.error().code, make_error_code(c.kind)) << c.path;
    EXPECT_TRUE(isNotARegularFile(read.error().code));
    EXPECT_EQ(read.error().description(), "open \"" + c.path.string() + "\": " + c.description);
  }
  EXPECT_EQ(readRegularFile(temp / "missing", 10).error().code, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(isNotARegularFile(readRegularFile(temp / "missing", 10).error().code));
}

}  // namespace
}  // namespace quillmere::platform
