// Two quillmere-sim processes on one home, as two copies of the program on one library: each setting a
// different switch keeps both, and two that start together on a new home and save workspaces at once keep
// every save. The processes are driven line by line through their standard input; every wait is bounded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/TemporaryDirectory.h"

extern char** environ;

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path simulatorPath() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return self.parent_path().parent_path() / "app" / "quillmere-sim";
}

// quillmere-sim with its standard input and output on pipes; killed and reaped if the test leaves early.
class Simulator {
 public:
  explicit Simulator(const std::vector<std::string>& arguments) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv{simulatorPath().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // Not under a test host, which would keep the library in memory.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "QUILLMERE_TEST_HOST=", 20) != 0 && std::strncmp(*e, "QUILLMERE_HOME=", 15) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Simulator() {
    closeInput();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  bool started() const { return pid_ > 0; }
  void send(const std::string& lines) {
    std::size_t done = 0;
    while (done < lines.size()) {
      ssize_t n = ::write(in_, lines.data() + done, lines.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  void closeInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }
  // Reads standard output until `text` has appeared `times` times in all, or 30 s have passed.
  bool waitFor(const std::string& text, int times = 1) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (occurrences(text) < times) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[512];
      ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return occurrences(text) >= times;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  // The exit status after the input is closed.
  std::optional<int> finish() {
    closeInput();
    waitFor("\x01never printed");
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& output() const { return output_; }

 private:
  int occurrences(const std::string& text) const {
    int n = 0;
    for (auto at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) ++n;
    return n;
  }

  pid_t pid_{0};
  int in_{-1};
  int out_{-1};
  std::string output_;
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
  EXPECT_EQ(queryNumber(file, "SELECT count(*) FROM workspaceRecord"), 2 * kSaves)
      << "first:\n" << first.output() << "\nsecond:\n" << second.output();
}

}  // namespace
}  // namespace quillmere
