// The built program end to end: `quillmere --home DIR` starts on the simulated desktop, launches, and on
// SIGTERM, SIGINT or SIGHUP ends through its ordinary termination with status 0, leaving a library that
// the next run opens without an issue; a second copy on the same home makes the first one quit; usage
// events reach the analytics service of the settings. Every home points that service at a loopback
// server of the test. Every wait is bounded: most wait for a line of the child's output; those for a file or
// record the child writes check it about once a second, reading the child's output between checks.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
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
#include "tests/app/ChildProcess.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path programPath() { return testing::builtProgram("quillmere"); }

using Child = testing::ChildProcess;

// Printed by the main loop's first turn: from then on a signal is answered at once.
constexpr const char* kRunning = "[Quillmere] main loop running";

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
    ASSERT_TRUE(child.waitFor(kRunning, std::chrono::seconds(20))) << child.output();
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
    ASSERT_TRUE(first.waitFor(kRunning, std::chrono::seconds(20))) << first.output();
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
  ASSERT_TRUE(child.waitFor(kRunning, std::chrono::seconds(20))) << child.output();
  // The record of the taken keys appears once the deferred launch started the switcher.
  bool taken = false;
  for (int i = 0; i < 20 && !taken; ++i) {
    taken = preferencesText().find("systemSwitcherDisabledHotKeys") != std::string::npos;
    if (!taken) child.readOutputFor(std::chrono::seconds(1));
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
  ASSERT_TRUE(older.waitFor(kRunning, std::chrono::seconds(20))) << older.output();
  Child newer(program, setting.arguments());
  ASSERT_TRUE(newer.started());
  ASSERT_TRUE(newer.waitFor(kRunning, std::chrono::seconds(20))) << newer.output();
  const pid_t olderPid = older.pid();
  EXPECT_EQ(older.waitForExit(std::chrono::seconds(20)), std::optional<int>(0));
  // Both copies write the one log of the home: the newer asked, the older ran its termination.
  const std::string log = setting.log();
  const auto asked = log.find("[AppDelegate] Closing duplicate instance pid=" + std::to_string(olderPid));
  const auto ended = log.find("[Termination] signal 15: starting the program's termination");
  EXPECT_NE(asked, std::string::npos) << log;
  EXPECT_NE(ended, std::string::npos) << log;
  EXPECT_LT(asked, ended) << log;
  EXPECT_EQ(log.find("; quitting"), std::string::npos) << "the newer copy quit itself\n" << log;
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
  // Once the survivor runs, both copies have looked at each other: nothing asked the survivor to quit.
  ASSERT_TRUE(survivor.waitFor(kRunning, std::chrono::seconds(20))) << survivor.output() << setting.log();
  const std::string log = setting.log();
  EXPECT_EQ(log.find("Closing duplicate instance pid=" + std::to_string(survivor.pid())), std::string::npos) << log;
  EXPECT_EQ(log.find("A newer instance runs, pid=" + std::to_string(ended->pid())), std::string::npos) << log;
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
  ASSERT_TRUE(child.waitFor(kRunning, std::chrono::seconds(20))) << child.output();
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
  ASSERT_TRUE(child.waitFor(kRunning, std::chrono::seconds(20))) << child.output();
  std::int64_t synced = 0, backups = 0;
  for (int i = 0; i < 30 && (synced <= 0 || backups <= 0); ++i) {
    synced = count("SELECT count(*) FROM records WHERE zone = 'QuillmereData'");
    backups = count("SELECT count(*) FROM records WHERE type = 'LibraryBackup'");
    if (synced <= 0 || backups <= 0) child.readOutputFor(std::chrono::seconds(1));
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
    ASSERT_TRUE(child.waitFor(prefix, std::chrono::seconds(20))) << child.output();
    ASSERT_TRUE(child.waitFor("workspace triggers\n", std::chrono::seconds(20))) << child.output();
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
