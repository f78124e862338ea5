// Two computers on one iCloud account: two runs of the script host with homes of their own and one
// --icloud folder, one after the other, driving the program's library graph and its sync.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim/ScriptHost.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::simhost {
namespace {

// Each computer is a home folder of its own, and the icloud folder is what they share. A test can
// run the same home twice to stand for a program that is quit and started again.
class ICloudCommandsTest : public testing::Test {
 protected:
  struct Run {
    std::string out;
    std::string err;
    int code{0};
  };

  // Joins the lines into one script, runs it in a host made for this call and returns what it
  // printed with its exit code. Whatever a later call is to find must therefore have been kept in
  // the home or the icloud folder.
  Run run(const platform::TemporaryDirectory& home, const std::vector<std::string>& lines, const std::string& flavour = "full") {
    std::ostringstream out, err;
    ScriptOptions options;
    options.home = home.path().string();
    options.icloud = icloud.path().string();
    options.flavour = flavour;
    std::istringstream script([&] {
      std::string all;
      for (const auto& line : lines) all += line + "\n";
      return all;
    }());
    int code = 0;
    {
      // The host lives only in this block, so the streams are read after its destructor has run
      // and include anything written while it shuts down.
      ScriptHost host(out, err, std::move(options));
      code = host.run(script);
    }
    return Run{out.str(), err.str(), code};
  }

  platform::TemporaryDirectory icloud{"quillmere-icloud-commands"};
  platform::TemporaryDirectory macA{"quillmere-icloud-a"};
  platform::TemporaryDirectory macB{"quillmere-icloud-b"};
};

TEST_F(ICloudCommandsTest, SecondComputerTakesTheFirstOnesLibraryAndNoDefaults) {
  // The three status lines come out in script order, before the account, after it and after the
  // edit, and are read back in that order below.
  Run a = run(macA, {"wait 1", "icloud status", "icloud account _alice", "wait 2", "icloud status",
                     "library set behavior.linkedResizeEnabled true", "wait 301", "icloud status", "library summary"});
  ASSERT_EQ(a.code, 0) << a.err;
  std::istringstream lines(a.out);
  std::string before, bound, after;
  std::getline(lines, before);
  std::getline(lines, bound);
  std::getline(lines, after);
  // Without an account the new library was seeded at once; with one it is bound and current.
  EXPECT_EQ(before, "sync waiting availability unavailable(notSignedIn)");
  EXPECT_TRUE(std::regex_match(bound, std::regex("sync current availability available last \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")))
      << bound;
  EXPECT_TRUE(std::regex_match(after, std::regex("sync current availability available last .*"))) << after;
  // Keeps the summary from this word to the end, which leaves out the status lines, whose times
  // differ between the computers.
  std::string summaryA = a.out.substr(a.out.find("triggerSettingsRecord"));

  // This script names no account, yet the status must say available: the account set by the first
  // computer has to reach the second through the shared folder.
  Run b = run(macB, {"wait 2", "icloud status", "library summary"});
  ASSERT_EQ(b.code, 0) << b.err;
  EXPECT_EQ(b.out.substr(0, b.out.find('\n')).rfind("sync current availability available last ", 0), 0u) << b.out;
  EXPECT_EQ(b.out.substr(b.out.find("triggerSettingsRecord")), summaryA);
}

TEST_F(ICloudCommandsTest, OfflineEditReachesTheOtherComputerAfterTheRetry) {
  // Binds the library to the account in a run of its own, so that the edit below is made offline
  // on a library that has already synced.
  ASSERT_EQ(run(macA, {"icloud account _alice", "wait 2"}).code, 0);
  // The first status is asked for while the network is off and must show the failure. The edit is
  // not repeated once the network is back, so the second computer can get it only if the sync
  // tries again by itself during the 61 seconds.
  Run a = run(macA, {"wait 2", "icloud offline on", "library set behavior.linkedResizeEnabled true", "wait 301", "icloud status",
                     "icloud offline off", "wait 61", "icloud status"});
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_NE(a.out.find("sync failed availability available last"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("error \"The network is unavailable.\""), std::string::npos) << a.out;
  Run b = run(macB, {"wait 2", "library export \"" + (macB.path() / "b.json").string() + "\""});
  ASSERT_EQ(b.code, 0) << b.err;
  auto exported = platform::readWholeFile(macB.path() / "b.json");
  ASSERT_TRUE(exported);
  EXPECT_TRUE(std::regex_search(exported.value(), std::regex("\"linkedResizeEnabled\"\\s*:\\s*true"))) << exported.value();
}

TEST_F(ICloudCommandsTest, SyncSwitchAndTheSandboxedFlavour) {
  // Turning the sync off changes only the first part of the status; the account still counts as
  // available.
  Run a = run(macA, {"icloud account _alice", "wait 2", "icloud sync off", "icloud status", "icloud sync on", "wait 1", "icloud status"});
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_NE(a.out.find("sync off availability available"), std::string::npos) << a.out;
  Run sandboxed = run(macB, {"icloud status"}, "sandboxed");
  EXPECT_EQ(sandboxed.code, 2);
  EXPECT_NE(sandboxed.err.find("no iCloud sync"), std::string::npos) << sandboxed.err;
}

// The program's own backups, which a test process never makes, as a script asks for them: on, the first
// comes as soon as the sync is current; off, none comes a day later; on again, the overdue one comes at
// once.
TEST_F(ICloudCommandsTest, AScriptTurnsTheProgramsOwnBackupsOnAndOff) {
  // The three listings print one, one and two backups, so four dates are collected below.
  Run a = run(macA, {"icloud automatic on", "icloud account _alice", "wait 5", "icloud backups", "icloud automatic off",
                     "wait 86400", "icloud backups", "icloud automatic on", "wait 2", "icloud backups"});
  ASSERT_EQ(a.code, 0) << a.err;
  const std::regex line("[0-9A-F-]{36} (\\S+) \"Simulated Mac\" \"Quillix\" \\S+ 1");
  std::vector<std::string> dates;
  std::istringstream lines(a.out);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    // Every printed line must be a backup, so any other output fails the test here.
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    dates.push_back(m[1]);
  }
  // The waits add up to 5 + 86400 seconds, which puts the third date at 00:00:05 on the next day.
  // The last listing shows the newest backup first, then the one from second 1 again.
  EXPECT_EQ(dates, (std::vector<std::string>{"2026-01-01T00:00:01Z", "2026-01-01T00:00:01Z", "2026-01-02T00:00:05Z",
                                             "2026-01-01T00:00:01Z"}));
  Run sandboxed = run(macB, {"icloud automatic off"}, "sandboxed");
  EXPECT_NE(sandboxed.code, 0);
  EXPECT_NE(sandboxed.err.find("no iCloud sync"), std::string::npos) << sandboxed.err;
}

}  // namespace
}  // namespace quillmere::simhost
