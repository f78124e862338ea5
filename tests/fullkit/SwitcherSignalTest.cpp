// The program's termination signal with the real switcher: a forked child owns the termination signals,
// runs the switcher with the full flavour's takeover, which takes Command-Tab and Command-grave, and lets
// them go again (or keeps them); a SIGTERM then still runs the child's own termination, which ends it
// with status 0, instead of ending it with the signal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "ForkedChild.h"
#include "FullKitFixture.h"
#include "fullkit/TerminationSignalSources.h"
#include "kit/switcher/SwitcherService.h"

namespace quillmere::testing {
namespace {

using platform::HotKeyShortcut;

class SwitcherSignalTest : public FullKitTest {
 protected:
  // A child that owns the signals, takes the keys with the switcher, lets them go when `letsGo`, says it
  // is ready through a pipe and then runs its loop until its termination runs.
  pid_t startChild(bool letsGo) {
    return forkReadyChild([&](const std::function<void()>& ready) { runChild(letsGo, ready); });
  }

  void runChild(bool letsGo, const std::function<void()>& ready) {
    bool terminating = false;
    auto root = home.path();
    auto remove = installLoggedSignalOwner(loop, root, terminating);
    QuillmereFull::activate();
    sim.hotKeys().setShortcut(HotKeyShortcut(48, HotKeyShortcut::commandFlag), "switcher.allWindows");
    sim.hotKeys().setShortcut(HotKeyShortcut(50, HotKeyShortcut::commandFlag), "switcher.appWindows");
    bool enabled = true;
    auto d = SwitcherService::Dependencies::live({}, {}, {}, [&enabled] { return enabled; });
    d.rendersWindows = false;
    d.gestureFeedback = nullptr;
    d.isRunAllowed = [] { return true; };
    d.loop = &loop;
    auto service = SwitcherService::make(std::move(d));
    service->start();
    loop.runUntilIdle();
    const bool taken = sim.hotKeys().isSymbolicHotKeyEnabled(1) == std::optional<bool>(false);
    if (letsGo) {
      enabled = false;
      service->updateState();
    }
    std::ofstream(root / "state") << taken << ' ' << (sim.hotKeys().isSymbolicHotKeyEnabled(1) == std::optional<bool>(true));
    ready();
    for (int i = 0; i < 1000; ++i) {  // ten seconds at most, then give up
      loop.runUntilIdle();
      if (terminating) {
        service->stop();
        remove();
        ::_exit(0);
      }
      ::usleep(10'000);
    }
  }
  std::string file(const char* name) const {
    std::ifstream in(home.path() / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(SwitcherSignalTest, ASignalRunsTheTerminationWhileTheSwitcherHoldsTheKeysAndAfterItLetGo) {
  for (bool letsGo : {false, true}) {
    SCOPED_TRACE(letsGo ? "after the switcher let go" : "while the switcher holds the keys");
    std::filesystem::remove(home.path() / "owner");
    const pid_t child = startChild(letsGo);
    ASSERT_GT(child, 0);
    EXPECT_EQ(file("state"), letsGo ? "1 1" : "1 0");  // taken; given back only after letting go
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " without its termination";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(file("owner"), "signal 15: starting the program's termination\n");
  }
}

}  // namespace
}  // namespace quillmere::testing
