// Two quillmere-sim processes on one home, as two copies of the program on one library: each setting a
// different switch keeps both, and two that start together on a new home and save workspaces at once keep
// every save. The processes are driven line by line through their standard input; every wait is bounded.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/TemporaryDirectory.h"
#include "tests/app/ChildProcess.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

fs::path simulatorPath() { return testing::builtProgram("quillmere-sim"); }

// quillmere-sim with its standard input and output on pipes.
class Simulator : public testing::ChildProcess {
 public:
  explicit Simulator(const std::vector<std::string>& arguments)
      : ChildProcess(simulatorPath(), arguments, Input::pipe) {}
  bool waitFor(const std::string& text, int times = 1) { return ChildProcess::waitFor(text, std::chrono::seconds(30), times); }
};

std::int64_t queryNumber(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::int64_t value = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
      value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

fs::path libraryFile(const platform::TemporaryDirectory& home) {
  return home.path() / "Application Support" / "Quillmere" / "library.sqlite";
}

TEST(TwoSimProcesses, EachSettingADifferentSwitchKeepsBoth) {
  ASSERT_TRUE(fs::exists(simulatorPath())) << simulatorPath();
  platform::TemporaryDirectory home("quillmere-two-sims");
  const std::vector<std::string> arguments{"--home", home.path().string()};
  // A marker line: the summary's count of behaviour rows, printed once the lines before it have run.
  const std::string marker = "behaviorRecord 1";
  Simulator first(arguments);
  ASSERT_TRUE(first.started());
  first.send("display add 1440x900\nlibrary summary\n");
  ASSERT_TRUE(first.waitFor(marker)) << first.output();
  Simulator second(arguments);
  ASSERT_TRUE(second.started());
  second.send("display add 1440x900\nlibrary summary\n");
  ASSERT_TRUE(second.waitFor(marker)) << second.output();

  // The second process has read the library before the first one's switch: its published copy is behind.
  first.send("library set behavior.linkedResizeEnabled true\nlibrary summary\n");
  ASSERT_TRUE(first.waitFor(marker, 2)) << first.output();
  second.send("library set behavior.pinchToCloseEnabled true\nlibrary summary\n");
  ASSERT_TRUE(second.waitFor(marker, 2)) << second.output();
  EXPECT_EQ(second.finish(), std::optional<int>(0)) << second.output();
  EXPECT_EQ(first.finish(), std::optional<int>(0)) << first.output();

  EXPECT_EQ(queryNumber(libraryFile(home), "SELECT pinchToCloseEnabled FROM behaviorRecord"), 1);
  EXPECT_EQ(queryNumber(libraryFile(home), "SELECT linkedResizeEnabled FROM behaviorRecord"), 1)
      << "the second process wrote over the first one's switch";
}

TEST(TwoSimProcesses, TwoStartingTogetherOnANewHomeKeepEveryWorkspaceSave) {
  ASSERT_TRUE(fs::exists(simulatorPath())) << simulatorPath();
  platform::TemporaryDirectory home("quillmere-two-sims");
  constexpr int kSaves = 15;
  std::vector<fs::path> scripts;
  for (const char* name : {"first", "second"}) {
    std::string script =
        "display add 1440x900\n"
        "app launch com.example.editor\n"
        "window open com.example.editor \"Doc\" 200,150,600,400\n";
    for (int i = 0; i < kSaves; ++i) script += "workspace save \"" + std::string(name) + "-" + std::to_string(i) + "\"\n";
    scripts.push_back(home.path() / (std::string(name) + ".qms"));
    std::ofstream(scripts.back()) << script;
  }
  const fs::path root = home.path() / "root";
  Simulator first({"--home", root.string(), scripts[0].string()});
  Simulator second({"--home", root.string(), scripts[1].string()});
  ASSERT_TRUE(first.started() && second.started());
  EXPECT_EQ(first.finish(), std::optional<int>(0)) << first.output();
  EXPECT_EQ(second.finish(), std::optional<int>(0)) << second.output();
  const fs::path file = root / "Application Support" / "Quillmere" / "library.sqlite";
  // Their standard error is discarded: what went wrong is in the log they share.
  std::ifstream log(root / "Application Support" / "Quillmere" / "Logs" / "Quillix.log");
  std::string errors;
  for (std::string line; std::getline(log, line);)
    if (line.find("[ERROR]") != std::string::npos) errors += line + "\n";
  EXPECT_EQ(queryNumber(file, "SELECT count(*) FROM workspaceRecord"), 2 * kSaves)
      << "first:\n" << first.output() << "\nsecond:\n" << second.output() << "\nerrors:\n" << errors;
  EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace quillmere
