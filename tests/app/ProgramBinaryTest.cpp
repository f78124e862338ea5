// The built program end to end: `quillmere --home DIR` starts on the simulated desktop, launches, and on
// SIGTERM, SIGINT or SIGHUP ends through its ordinary termination with status 0, leaving a library that
// the next run opens without an issue; a second copy on the same home makes the first one quit; usage
// events reach the analytics service of the settings. Every home points that service at a loopback
// server of the test. Waits are bounded and poll the child's output; the test never sleeps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sstream>

#include "app/sim/ScriptHost.h"
#include "kit/library/LibraryDatabase.h"
#include <sqlite3.h>
#include "platform/foundation/AtomicFile.h"
#include "tests/kit/analytics/LoopbackHTTPServer.h"
#include "platform/foundation/TemporaryDirectory.h"

extern char** environ;

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program built beside this test (build/app/quillmere for build/tests/test_app).
fs::path programPath() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return self.parent_path().parent_path() / "app" / "quillmere";
}

// A child process with its standard output on a pipe; killed and reaped if the test leaves early.
class Child {
 public:
  Child(const fs::path& program, const std::vector<std::string>& arguments) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // The program must not believe it runs under a test host: it would keep its library in memory.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "QUILLMERE_TEST_HOST=", 20) != 0 && std::strncmp(*e, "QUILLMERE_HOME=", 15) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Reads standard output until it holds `line` or `limit` passes.
  bool waitForLine(const std::string& line, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (output_.find(line) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[512];
      ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return output_.find(line) != std::string::npos;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  void signal(int number) { ::kill(pid_, number); }
  // The exit status once the child has ended, or none by `limit`; the rest of its output is read then.
  std::optional<int> waitForExit(std::chrono::seconds limit) {
    int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (handle < 0) return std::nullopt;
    pollfd p{handle, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(limit).count()));
    ::close(handle);
    int status = 0;
    if (ready <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    pid_ = 0;
    waitForLine("\x01never printed", std::chrono::seconds(1));  // to the end of the output
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_{0};
  int out_{-1};
  std::string output_;
};

constexpr const char* kLaunched = "[Quillmere] applicationDidFinishLaunching";

// A home whose settings send the program's usage events to `server`.
struct ProgramHome {
  analytics_testing::LoopbackHTTPServer server;
  platform::TemporaryDirectory home{"quillmere-program"};
  ProgramHome() {
    fs::create_directories(home.path() / "Preferences");
    const std::string settings =
        "{\"productAnalyticsServiceURL\": \"http://127.0.0.1:" + std::to_string(server.port()) + "\"}\n";
    EXPECT_TRUE(platform::writeFileAtomically(home.path() / "Preferences" / "com.brindlow.quillmere.json", settings));
  }
  std::vector<std::string> arguments() const { return {"--home", home.path().string()}; }
  // The program's diagnostic log, where its info lines go.
  std::string log() const {
    std::ifstream in(home.path() / "Application Support" / "Quillmere" / "Logs" / "Quillix.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST(ProgramBinary, TerminationSignalsEndTheProgramThroughItsTerminationAndTheLibraryOpensAgainCleanly) {
  const fs::path program = programPath();
  ASSERT_TRUE(fs::exists(program)) << "build the quillmere target first: " << program;
  ProgramHome setting;
  const auto& home = setting.home;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    Child child(program, setting.arguments());
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForLine(kLaunched, std::chrono::seconds(20))) << child.output();
    child.signal(signal);
    EXPECT_EQ(child.waitForExit(std::chrono::seconds(20)), std::optional<int>(0));
    EXPECT_NE(setting.log().find("[Termination] signal " + std::to_string(signal) + ": starting the program's termination"),
              std::string::npos)
        << setting.log();
  }
  const fs::path folder = home.path() / "Application Support" / "Quillmere";
  ASSERT_TRUE(fs::exists(folder / "library.sqlite"));
  auto opened = LibraryDatabase::openOnDisk(folder, 3.0, std::chrono::system_clock::now());
  EXPECT_FALSE(opened.issue.has_value());
}

// With the switcher on, the program takes the system's switching keys and records them in its defaults; a
// SIGTERM then runs the program's own termination, which gives them back: the record is gone at the end.
TEST(ProgramBinary, ASignalWhileTheSwitcherHoldsTheSystemKeysRunsTheTerminationAndGivesThemBack) {
  const fs::path program = programPath();
  ASSERT_TRUE(fs::exists(program)) << program;
  ProgramHome setting;
  const fs::path folder = setting.home.path() / "Application Support" / "Quillmere";
  const fs::path preferences = setting.home.path() / "Preferences" / "com.brindlow.quillmere.json";
  auto preferencesText = [&] {
    std::ifstream in(preferences);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  {
    Child first(program, setting.arguments());  // makes the library
    ASSERT_TRUE(first.waitForLine(kLaunched, std::chrono::seconds(20))) << first.output();
    first.signal(SIGTERM);
    ASSERT_EQ(first.waitForExit(std::chrono::seconds(20)), std::optional<int>(0));
  }
  {
    // The library's switcher setting on, as the settings' switch writes it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "library.sqlite").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE behaviorRecord SET switcherEnabled = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
  }
  Child child(program, setting.arguments());
  ASSERT_TRUE(child.waitForLine(kLaunched, std::chrono::seconds(20))) << child.output();
  // The record of the taken keys appears once the deferred launch started the switcher.
  bool taken = false;
  for (int i = 0; i < 20 && !taken; ++i) {
    taken = preferencesText().find("systemSwitcherDisabledHotKeys") != std::string::npos;
    if (!taken) child.waitForLine("\x01never printed", std::chrono::seconds(1));
  }
  EXPECT_TRUE(taken) << preferencesText();
  child.signal(SIGTERM);
  EXPECT_EQ(child.waitForExit(std::chrono::seconds(20)), std::optional<int>(0));
  const std::string log = setting.log();
  EXPECT_NE(log.find("[Switcher] running"), std::string::npos) << log;
  EXPECT_NE(log.find("[Termination] signal 15: starting the program's termination"), std::string::npos) << log;
  EXPECT_EQ(preferencesText().find("systemSwitcherDisabledHotKeys"), std::string::npos) << preferencesText();
}

TEST(ProgramBinary, ANewerCopyOnTheSameHomeMakesTheOlderOneQuitThroughItsTermination) {
  const fs::path program = programPath();
  ASSERT_TRUE(fs::exists(program)) << program;
  ProgramHome setting;
  Child older(program, setting.arguments());
  ASSERT_TRUE(older.started());
  ASSERT_TRUE(older.waitForLine(kLaunched, std::chrono::seconds(20))) << older.output();
  Child newer(program, setting.arguments());
  ASSERT_TRUE(newer.started());
  ASSERT_TRUE(newer.waitForLine(kLaunched, std::chrono::seconds(20))) << newer.output();
  const pid_t olderPid = older.pid();
  EXPECT_EQ(older.waitForExit(std::chrono::seconds(20)), std::optional<int>(0));
  // Both copies write the one log of the home: the newer asked, the older ran its termination.
  const std::string log = setting.log();
  const auto asked = log.find("[AppDelegate] Closing duplicate instance pid=" + std::to_string(olderPid));
  const auto ended = log.find("[Termination] signal 15: starting the program's termination");
  EXPECT_NE(asked, std::string::npos) << log;
  EXPECT_NE(ended, std::string::npos) << log;
  EXPECT_LT(asked, ended) << log;
  EXPECT_EQ(newer.waitForExit(std::chrono::seconds(1)), std::nullopt) << "the newer copy runs on";
  newer.signal(SIGTERM);
  EXPECT_EQ(newer.waitForExit(std::chrono::seconds(20)), std::optional<int>(0));
}

// Two copies started at the same instant on a home without a library each see the other: exactly one
// quits (the older by start time, then pid), and the one that stays runs on the library on disk.
TEST(ProgramBinary, TwoCopiesStartedTogetherOnANewHomeLeaveOneRunningOnTheLibraryFile) {
  const fs::path program = programPath();
  ASSERT_TRUE(fs::exists(program)) << program;
  ProgramHome setting;
  Child first(program, setting.arguments());
  Child second(program, setting.arguments());
  ASSERT_TRUE(first.started() && second.started());
  Child* copies[] = {&first, &second};
  Child* ended = nullptr;
  for (int round = 0; round < 30 && !ended; ++round)
    for (Child* copy : copies)
      if (!ended && copy->waitForExit(std::chrono::seconds(1)) == std::optional<int>(0)) ended = copy;
  ASSERT_NE(ended, nullptr) << "neither copy quit\n" << setting.log();
  Child& survivor = ended == &first ? second : first;
  EXPECT_EQ(survivor.waitForExit(std::chrono::seconds(3)), std::nullopt) << "both copies quit\n" << setting.log();
  ASSERT_TRUE(survivor.waitForLine(kLaunched, std::chrono::seconds(20))) << survivor.output();
  const std::string log = setting.log();
  EXPECT_EQ(log.find("Library open failed"), std::string::npos) << log;
  survivor.signal(SIGTERM);
  EXPECT_EQ(survivor.waitForExit(std::chrono::seconds(20)), std::optional<int>(0));
  const fs::path folder = setting.home.path() / "Application Support" / "Quillmere";
  ASSERT_TRUE(fs::exists(folder / "library.sqlite"));
  EXPECT_FALSE(LibraryDatabase::openOnDisk(folder, 3.0, std::chrono::system_clock::now()).issue.has_value());
}

TEST(ProgramBinary, UsageEventsReachTheAnalyticsServiceOfTheSettings) {
  const fs::path program = programPath();
  ASSERT_TRUE(fs::exists(program)) << program;
  ProgramHome setting;
  Child child(program, setting.arguments());
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitForLine(kLaunched, std::chrono::seconds(20))) << child.output();
  child.signal(SIGTERM);
  ASSERT_EQ(child.waitForExit(std::chrono::seconds(20)), std::optional<int>(0));
  const auto requests = setting.server.requests();
  ASSERT_FALSE(requests.empty()) << "no event reached the service";
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/track?ip=0&verbose=1");
  }
}

// The program is signed for its iCloud container: signed in, it syncs its library and backs it up by
// itself. The account is set by quillmere-sim on the same iCloud folder, as another computer would.
TEST(ProgramBinary, TheProgramSyncsItsLibraryAndBacksItUpToICloud) {
  const fs::path program = programPath();
  ASSERT_TRUE(fs::exists(program)) << program;
  const fs::path simulator = program.parent_path() / "quillmere-sim";
  ASSERT_TRUE(fs::exists(simulator)) << simulator;
  ProgramHome setting;
  platform::TemporaryDirectory icloud{"quillmere-icloud"};
  platform::TemporaryDirectory other{"quillmere-other"};
  ASSERT_TRUE(platform::writeFileAtomically(other.path() / "account.qms", "icloud account _alice\n"));
  {
    Child signIn(simulator, {"--home", other.path().string(), "--icloud", icloud.path().string(), (other.path() / "account.qms").string()});
    ASSERT_EQ(signIn.waitForExit(std::chrono::seconds(20)), std::optional<int>(0)) << signIn.output();
  }
  const fs::path server = icloud.path() / "iCloud.com.brindlow.quillmere" / "server.sqlite";
  ASSERT_TRUE(fs::exists(server));
  auto count = [&](const std::string& sql) {
    sqlite3* db = nullptr;
    std::int64_t n = -1;
    if (sqlite3_open_v2(server.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 1000);
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        n = sqlite3_column_int64(statement, 0);
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return n;
  };
  auto arguments = setting.arguments();
  arguments.insert(arguments.end(), {"--icloud", icloud.path().string()});
  Child child(program, arguments);
  ASSERT_TRUE(child.waitForLine(kLaunched, std::chrono::seconds(20))) << child.output();
  std::int64_t synced = 0, backups = 0;
  for (int i = 0; i < 30 && (synced <= 0 || backups <= 0); ++i) {
    synced = count("SELECT count(*) FROM records WHERE zone = 'QuillmereData'");
    backups = count("SELECT count(*) FROM records WHERE type = 'LibraryBackup'");
    if (synced <= 0 || backups <= 0) child.waitForLine("\x01never printed", std::chrono::seconds(1));
  }
  EXPECT_GT(synced, 0) << "the library's rows never reached iCloud\n" << setting.log();
  EXPECT_EQ(backups, 1) << setting.log();
  child.signal(SIGTERM);
  EXPECT_EQ(child.waitForExit(std::chrono::seconds(20)), std::optional<int>(0));
}

TEST(ProgramBinary, HelpPrintsTheUsageAndStartsNothing) {
  const fs::path program = programPath();
  ASSERT_TRUE(fs::exists(program)) << program;
  platform::TemporaryDirectory home{"quillmere-program"};
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    Child help(program, {"--home", home.path().string(), option});
    EXPECT_EQ(help.waitForExit(std::chrono::seconds(20)), std::optional<int>(0));
    EXPECT_EQ(help.output().rfind("usage: quillmere [--home DIR] [--icloud DIR]\n", 0), 0u) << help.output();
  }
  EXPECT_FALSE(fs::exists(home.path() / "Application Support")) << "nothing started";
}

// The program and the simulator are put together by the one composition root: the same services.
TEST(ProgramBinary, TheProgramAndTheSimulatorAreAssembledWithTheSameServices) {
  const fs::path program = programPath();
  ASSERT_TRUE(fs::exists(program)) << program;
  ProgramHome setting;
  std::string programServices;
  {
    Child child(program, setting.arguments());
    ASSERT_TRUE(child.started());
    const std::string prefix = "[Quillmere] services: ";
    ASSERT_TRUE(child.waitForLine(prefix, std::chrono::seconds(20))) << child.output();
    ASSERT_TRUE(child.waitForLine("workspace triggers\n", std::chrono::seconds(20))) << child.output();
    const std::string& out = child.output();
    const auto at = out.find(prefix) + prefix.size();
    programServices = out.substr(at, out.find('\n', at) - at);
    child.signal(SIGTERM);
    EXPECT_EQ(child.waitForExit(std::chrono::seconds(20)), std::optional<int>(0));
  }
  EXPECT_EQ(programServices, "window drags, shortcuts, gestures, dock lock, dock gestures, dock previews, switcher, library, permissions, workspaces, workspace triggers");

  platform::TemporaryDirectory simHome{"quillmere-program-sim"};
  std::ostringstream out, err;
  simhost::ScriptOptions options;
  options.home = simHome.path().string();
  simhost::ScriptHost host{out, err, options};
  ASSERT_TRUE(host.runLine("services", 1)) << err.str();
  EXPECT_EQ(out.str(), "services: " + programServices + "\n");
}

TEST(ProgramBinary, TheProbeSwitchAnswersAloneAndUnknownArgumentsAreRefused) {
  const fs::path program = programPath();
  ASSERT_TRUE(fs::exists(program)) << program;
  platform::TemporaryDirectory home{"quillmere-program"};
  {
    Child probe(program, {"--verbose", "--check-screen-recording"});
    EXPECT_EQ(probe.waitForExit(std::chrono::seconds(20)), std::optional<int>(0));
    EXPECT_EQ(probe.output(), "0\n");
  }
  {
    Child wrong(program, {"--home", home.path().string(), "--frobnicate"});
    EXPECT_EQ(wrong.waitForExit(std::chrono::seconds(20)), std::optional<int>(2));
    EXPECT_FALSE(fs::exists(home.path() / "Application Support")) << "nothing started";
  }
}

}  // namespace
}  // namespace quillmere
