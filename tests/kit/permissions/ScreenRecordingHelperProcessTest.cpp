/*
 * Runs real shell scripts from a temporary folder as probes, and checks how their output becomes
 * yes, no or no answer. It also covers a probe that hangs, one that is absent, and the lookup of
 * the executable inside a bundle. The last test goes through check() on a virtual loop with the
 * simulated platform installed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "kit/permissions/ScreenRecordingHelperProcess.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "tests/support/RunTask.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

class ScreenRecordingHelperProcessTest : public ::testing::Test {
 protected:
  // An executable shell script with `body`, which receives the probe switch as $1.
  fs::path script(const std::string& name, const std::string& body) {
    fs::path path = folder.path() / name;
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before it is made executable and run.
    std::ofstream(path) << "#!/bin/sh\n" << body << '\n';
    ::chmod(path.c_str(), 0755);
    return path;
  }
  platform::TemporaryDirectory folder{"quillmere-probe-test"};
};

TEST_F(ScreenRecordingHelperProcessTest, TheProbesOutputDecidesTheAnswer) {
  struct Case {
    const char* body;
    std::optional<bool> answer;
  };
  // Surrounding blanks and newlines are ignored, so "  0" with two line ends is a no, but a second
  // line spoils the answer. Text on standard error does not count. The first script prints 1 only
  // when the switch arrives as its first argument.
  const std::vector<Case> cases{
      {"[ \"$1\" = --check-screen-recording ] && echo 1", true},
      {"printf '  0\\n\\n'", false},
      {"true", std::nullopt},
      {"echo yes", std::nullopt},
      {"echo 1; echo 1", std::nullopt},
      {"echo 1 >&2; exit 3", std::nullopt},
      {"echo 0; exit 7", false},  // the exit status is not looked at
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(ScreenRecordingHelperProcess::run(script("probe" + std::to_string(n++), c.body), 2.0), c.answer);
  }
}

TEST_F(ScreenRecordingHelperProcessTest, AProbeThatHangsIsEndedAtTheTimeoutAndAMissingOneAnswersNothing) {
  // With exec the sleep takes over the shell's own process, so ending that one process leaves no
  // sleeping child behind.
  EXPECT_EQ(ScreenRecordingHelperProcess::run(script("hang", "exec sleep 30"), 0.2), std::nullopt);
  EXPECT_EQ(ScreenRecordingHelperProcess::run(folder.path() / "absent", 2.0), std::nullopt);
  // Whole seconds keep one decimal, while 0.25 keeps both of its digits.
  EXPECT_EQ(ScreenRecordingHelperProcess::describeSeconds(2.0), "2.0");
  EXPECT_EQ(ScreenRecordingHelperProcess::describeSeconds(0.25), "0.25");
}

TEST_F(ScreenRecordingHelperProcessTest, OnlyAnApplicationBundleWithItsExecutableHasAProbe) {
  // The two folders have the same layout and differ only in the extension, so that alone decides.
  // Its upper case shows that case is ignored.
  fs::create_directories(folder.path() / "Quillmere.APP/Contents/MacOS");
  fs::create_directories(folder.path() / "Quillmere/Contents/MacOS");
  std::ofstream(folder.path() / "Quillmere.APP/Contents/MacOS/Quillmere") << "";
  std::ofstream(folder.path() / "Quillmere/Contents/MacOS/Quillmere") << "";
  EXPECT_EQ(ScreenRecordingHelperProcess::executableOfBundle(folder.path() / "Quillmere.APP", "Quillmere"),
            folder.path() / "Quillmere.APP/Contents/MacOS/Quillmere");
  EXPECT_EQ(ScreenRecordingHelperProcess::executableOfBundle(folder.path() / "Quillmere", "Quillmere"), std::nullopt);
  EXPECT_EQ(ScreenRecordingHelperProcess::executableOfBundle(folder.path() / "Other.app", "Quillmere"), std::nullopt);
}

TEST_F(ScreenRecordingHelperProcessTest, CheckAnswersOnTheLoopAndStartsNothingWithoutAnExecutable) {
  platform::VirtualMainLoop loop;
  sim::Desktop desktop(loop);
  sim::SimPlatform sim(loop, desktop, sim::SimPlatform::Options{folder.path(), {"quillmere"}, std::nullopt, false});
  platform::ScopedPlatform installed(sim.record());
  EXPECT_EQ(ScreenRecordingHelperProcess::current().executableURL, std::nullopt) << "the simulated bundle has no file";

  ScreenRecordingHelperProcess none;
  // The outer optional holds a value and that value is empty, which is not the same as a plain
  // nullopt.
  EXPECT_EQ(testing::runTask(loop, none.check()), std::optional<std::optional<bool>>(std::optional<bool>()));

  ScreenRecordingHelperProcess probe{script("yes", "echo 1"), 2.0};
  EXPECT_EQ(testing::runTask(loop, probe.check()), std::optional<std::optional<bool>>(true));
  EXPECT_EQ(loop.uptime(), platform::Duration::zero()) << "virtual time waited for the real answer";
}

}  // namespace
}  // namespace quillmere
