#include "platform/foundation/FileLocations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;

// Sets or unsets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
 public:
  void set(const char* name, const char* value) {
    remember(name);
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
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
    for (const auto& [n, v] : saved_) {
      if (n == name) return;
    }
    const char* current = std::getenv(name);
    saved_.emplace_back(name, current ? std::optional<std::string>(current) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(FileLocationsTest, TheRootFollowsTheEnvironmentInOrder) {
  struct Case {
    const char* quillmereHome;
    const char* xdgDataHome;
    const char* home;
    const char* expected;
  };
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
  EXPECT_EQ(*root, (fs::current_path() / "some/where").lexically_normal());
  EXPECT_TRUE(FileLocations("rel").root().is_absolute());
}

TEST(FileLocationsTest, FoldersAreNamedUnderTheRootAndCreatedOnDemand) {
  TemporaryDirectory temp;
  FileLocations files(temp / "root");
  EXPECT_EQ(files.applicationSupportPath(), temp / "root" / "Application Support");
  EXPECT_EQ(files.applicationScriptsPath(), temp / "root" / "Application Scripts" / "com.brindlow.quillmere");
  EXPECT_EQ(files.preferencesPath(), temp / "root" / "Preferences");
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
  std::ofstream(temp / "Application Support") << "not a folder";
  FileLocations files(temp.path());
  auto support = files.applicationSupportDirectory();
  ASSERT_FALSE(support);
  EXPECT_EQ(support.error().path, files.applicationSupportPath());
  EXPECT_NE(support.error().description().find("Application Support"), std::string::npos);
  std::ofstream(temp / "blocker") << "x";
  EXPECT_FALSE(FileLocations::createDirectories(temp / "blocker" / "below"));
}

TEST(TemporaryDirectoryTest, IsRemovedWithItsContentsAndMovesOwnership) {
  fs::path kept;
  {
    TemporaryDirectory temp("td");
    kept = temp.path();
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_EQ(kept.filename().string().rfind("td-", 0), 0u);
    fs::create_directories(temp / "a" / "b");
    std::ofstream(temp / "a" / "b" / "f") << "x";
    fs::permissions(temp / "a", fs::perms::owner_read | fs::perms::owner_exec);  // a read-only folder inside
    TemporaryDirectory moved = std::move(temp);
    EXPECT_TRUE(temp.path().empty());  // NOLINT: the moved-from state on purpose
    EXPECT_EQ(moved.path(), kept);
  }
  EXPECT_FALSE(fs::exists(kept));
  TemporaryDirectory a, b;
  fs::path aPath = a.path();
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
  EXPECT_EQ(count, 1);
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
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(readWholeFile(temp / "nothing"));
}

}  // namespace
}  // namespace quillmere::platform
