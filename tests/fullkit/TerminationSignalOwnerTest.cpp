// The termination signal owner in a forked child: a signal that comes while the launch still holds the
// main loop (on a loaded machine, longer than the owner's wait) runs the termination once the loop turns,
// instead of ending the process with the signal; a signal that comes when the program's termination has
// begun another way leaves that termination to end the process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>

#include "ForkedChild.h"
#include "fullkit/TerminationSignalSources.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/RealMainLoop.h"

namespace quillmere::testing {
namespace {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Case {
  const char* name;
  bool terminatingAlready;  // the program's termination has begun when the signal comes
  const char* line;         // the owner's line for the signal
};

TEST(TerminationSignalOwnerTest, ASignalDuringALongLaunchOrAnotherTerminationLetsTheProgramEndItself) {
  const Case cases[] = {{"launch longer than the wait", false, "signal 15: starting the program's termination"},
                        {"termination already under way", true, "signal 15: the program's termination is under way"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TemporaryDirectory home{"quillmere-signal-owner"};
    const auto root = home.path();
    const pid_t child = forkReadyChild([&](const std::function<void()>& ready) {
      platform::RealMainLoop loop;
      std::atomic<bool> turned{false};
      std::atomic<bool> terminating{c.terminatingAlready};
      bool terminated = false;
      TerminationSignalOwner::Options options;
      options.mainLoop = &loop;
      options.mainLoopWait = std::chrono::milliseconds(100);
      options.hasMainLoopTurned = [&turned] { return turned.load(); };
      options.isTerminating = [&terminating] { return terminating.load(); };
      options.log = [root](const std::string& line) { std::ofstream(root / "owner", std::ios::app) << line << '\n'; };
      auto remove = TerminationSignalOwner::install([&terminated] { terminated = true; }, options);
      ready();
      // The launch holds the loop until the signal has come and several of the owner's waits have gone by.
      while (fileText(root / "owner").find("signal 15") == std::string::npos) ::usleep(1000);
      ::usleep(500'000);
      turned = true;
      for (int i = 0; i < 1000 && !terminated && !terminating; ++i) loop.runOnce(platform::seconds(0.01));
      remove();
      ::_exit(terminated || terminating ? 0 : 4);
    });
    ASSERT_GT(child, 0);
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << fileText(root / "owner");
    EXPECT_NE(fileText(root / "owner").find(c.line), std::string::npos) << fileText(root / "owner");
    EXPECT_EQ(fileText(root / "owner").find("did not answer"), std::string::npos) << fileText(root / "owner");
  }
}

}  // namespace
}  // namespace quillmere::testing
