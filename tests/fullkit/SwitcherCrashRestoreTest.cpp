// The switcher keys after the process is ended from outside: a forked child takes the keys over and is
// then signalled. A catchable signal restores them before the child ends with that same signal; a kill
// that cannot be caught leaves the record, from which the next launch restores them. The "system" whose
// hot keys the child switches is a folder of files, so that both processes see it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#include "ForkedChild.h"
#include "FullKitFixture.h"
#include "fullkit/QuillmereFull.h"
#include "fullkit/SymbolicHotKeySwitcherTakeover.h"
#include "fullkit/TerminationSignalSources.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere::testing {
namespace {

class SwitcherCrashRestoreTest : public FullKitTest {
 protected:
  // Hot key `key` is off while its file reads "0"; every call also appends a line to the call log,
  // "<key> <on> <main|queue>".
  SymbolicHotKeyFunctions fileFunctions(std::thread::id mainThread) {
    SymbolicHotKeyFunctions f;
    auto root = home.path();
    f.setEnabled = [root, mainThread](std::int32_t key, bool on) -> std::int32_t {
      std::ofstream(root / ("hotkey-" + std::to_string(key)), std::ios::trunc) << (on ? "1" : "0");
      std::ofstream(root / "calls", std::ios::app)
          << key << ' ' << on << ' ' << (std::this_thread::get_id() == mainThread ? "main" : "queue") << '\n';
      return 0;
    };
    f.isEnabled = [root](std::int32_t key) { return keyState(root, key); };
    return f;
  }
  static bool keyState(const std::filesystem::path& root, std::int32_t key) {
    std::ifstream in(root / ("hotkey-" + std::to_string(key)));
    std::string state;
    return !(in >> state) || state != "0";
  }
  std::vector<std::string> calls() const {
    std::ifstream in(home.path() / "calls");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool recordOnDisk() {
    auto path = sim.defaults().standard().filePath();
    std::ifstream in(*path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find(SymbolicHotKeySwitcherTakeover::recordKey) != std::string::npos;
  }

  // Forks a child that takes command-tab over, says so through a pipe, then either blocks its main
  // thread or keeps running its main loop; answers the child's pid once it has taken over.
  pid_t startChild(bool mainThreadAnswers) {
    return forkTakenOver([&](const std::function<void()>& ready) {
      auto takeover = std::make_shared<SymbolicHotKeySwitcherTakeover>(
          fileFunctions(std::this_thread::get_id()), defaults(), TerminationSignalHooks::live());
      takeover->setTakenOver({SystemSwitcherShortcut::commandTab});
      ready();
      for (int i = 0; i < 1000; ++i) {  // ten seconds at most, then give up
        if (mainThreadAnswers) {
          loop.runUntilIdle();
          ::usleep(10'000);
        } else {
          ::sleep(10);  // a main thread that hangs
        }
      }
    });
  }

  // Forks a child that runs `body`, which calls `ready` once it has taken the keys over.
  static pid_t forkTakenOver(const std::function<void(const std::function<void()>& ready)>& body) {
    return forkReadyChild(body);
  }

  static int endOf(pid_t child, int signal) {
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  }
};

TEST_F(SwitcherCrashRestoreTest, ATerminationSignalRestoresTheKeysThenEndsTheProcessWithIt) {
  struct Case {
    const char* name;
    int signal;
    bool mainThreadAnswers;
    const char* restoredOn;
  };
  const Case cases[] = {
      {"SIGTERM, main thread running", SIGTERM, true, "main"},
      {"SIGINT, main thread blocked", SIGINT, false, "queue"},
      {"SIGHUP, main thread blocked", SIGHUP, false, "queue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(home.path() / "calls");
    pid_t child = startChild(c.mainThreadAnswers);
    ASSERT_GT(child, 0);
    EXPECT_FALSE(keyState(home.path(), 1));
    EXPECT_TRUE(recordOnDisk());

    int status = endOf(child, c.signal);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_TRUE(keyState(home.path(), 1));
    EXPECT_TRUE(keyState(home.path(), 2));
    std::string on = std::string(" 1 ") + c.restoredOn;
    EXPECT_EQ(calls(), (std::vector<std::string>{"1 0 main", "2 0 main", "1" + on, "2" + on}));
    EXPECT_FALSE(recordOnDisk());
  }
}

// How the main thread of a child under the program's signal owner behaves after the first signal.
enum class MainThread {
  terminates,          // runs the ordinary termination (the will-terminate observers), then exits 0
  hangsInTermination,  // answers, then never finishes the termination
  blocked,             // never answers
};

class SignalOwnerTest : public SwitcherCrashRestoreTest {
 protected:
  // Forks a child that installs the signal owner, takes command-tab over (releasing it again first when
  // `releaseOnce`), and says so through a pipe; the owner's lines go to the file "owner".
  pid_t startOwnedChild(MainThread mode, bool releaseOnce = false) {
    return forkTakenOver([&](const std::function<void()>& ready) {
      bool terminating = false;
      auto root = home.path();
      auto remove = installLoggedSignalOwner(loop, root, terminating);
      auto takeover = std::make_shared<SymbolicHotKeySwitcherTakeover>(
          fileFunctions(std::this_thread::get_id()), defaults(), TerminationSignalHooks::live());
      takeover->installTerminationObserver(sim.notifications());
      if (releaseOnce) {
        takeover->setTakenOver({SystemSwitcherShortcut::commandTab});
        takeover->setTakenOver({});
        std::filesystem::remove(root / "calls");
      }
      takeover->setTakenOver({SystemSwitcherShortcut::commandTab});
      ready();
      // A main thread that hangs stays hung: a signal interrupts pause() and it waits again.
      auto hang = [] {
        for (int i = 0; i < 100; ++i) ::pause();
        ::_exit(4);
      };
      for (int i = 0; i < 1000; ++i) {  // ten seconds at most, then give up
        if (mode == MainThread::blocked) hang();
        loop.runUntilIdle();
        if (terminating && mode == MainThread::hangsInTermination) hang();
        if (terminating) {
          sim.notifications().post(SymbolicHotKeySwitcherTakeover::willTerminateNotification);
          remove();
          ::_exit(0);
        }
        ::usleep(10'000);
      }
    });
  }
  std::vector<std::string> ownerLines() const {
    std::ifstream in(home.path() / "owner");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(SignalOwnerTest, ASignalRunsTheOrdinaryTerminationWhichRestoresTheKeys) {
  for (bool releasedBefore : {false, true}) {
    SCOPED_TRACE(releasedBefore ? "after an earlier take-over and release" : "first take-over");
    std::filesystem::remove(home.path() / "calls");
    std::filesystem::remove(home.path() / "owner");
    pid_t child = startOwnedChild(MainThread::terminates, releasedBefore);
    ASSERT_GT(child, 0);
    EXPECT_FALSE(keyState(home.path(), 1));
    int status = endOf(child, SIGTERM);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " without its termination";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"1 0 main", "2 0 main", "1 1 main", "2 1 main"}));
    EXPECT_FALSE(recordOnDisk());
    EXPECT_EQ(ownerLines(), std::vector<std::string>{"signal 15: starting the program's termination"});
  }
}

TEST_F(SignalOwnerTest, WhenTheTerminationCannotRunTheKeysAreRestoredAndTheSignalEndsTheProcess) {
  struct Case {
    const char* name;
    MainThread mode;
    int signals;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a second signal during the termination", MainThread::hangsInTermination, 2,
       {"signal 15: starting the program's termination",
        "signal 15 during the termination: restoring the system hot keys on the signal queue and ending the "
        "process without it",
        "signal 15: ending the process"}},
      {"a main loop that does not answer", MainThread::blocked, 1,
       {"signal 15: starting the program's termination",
        "signal 15: the main loop did not answer within 300 ms; restoring the system hot keys on the signal queue "
        "and ending the process without it",
        "signal 15: ending the process"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(home.path() / "calls");
    std::filesystem::remove(home.path() / "owner");
    pid_t child = startOwnedChild(c.mode);
    ASSERT_GT(child, 0);
    if (c.signals == 2) {
      ::kill(child, SIGTERM);
      // The second signal only once the first has reached the main loop.
      for (int i = 0; i < 500 && ownerLines().empty(); ++i) ::usleep(10'000);
    }
    int status = endOf(child, SIGTERM);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(calls(), (std::vector<std::string>{"1 0 main", "2 0 main", "1 1 queue", "2 1 queue"}));
    EXPECT_FALSE(recordOnDisk());
    EXPECT_EQ(ownerLines(), c.lines);
  }
}

TEST_F(SwitcherCrashRestoreTest, AfterAKillTheNextLaunchRestoresTheKeys) {
  pid_t child = startChild(/*mainThreadAnswers=*/false);
  ASSERT_GT(child, 0);
  int status = endOf(child, SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_FALSE(keyState(home.path(), 1));
  EXPECT_TRUE(recordOnDisk());

  // The next launch: the simulated system still has what the killed run switched off.
  sim.hotKeys().setSymbolicHotKeyEnabled(1, false);
  sim.hotKeys().setSymbolicHotKeyEnabled(2, false);
  defaults().synchronize();
  QuillmereFull::Environment environment;
  environment.loader = &priv();
  environment.defaults = &defaults();
  environment.notifications = &sim.notifications();
  environment.signalHooks = {[](std::function<void()>) { return std::function<void()>([] {}); }};
  QuillmereFull::activate(environment);

  EXPECT_EQ(sim.hotKeys().isSymbolicHotKeyEnabled(1), true);
  EXPECT_EQ(sim.hotKeys().isSymbolicHotKeyEnabled(2), true);
  EXPECT_EQ(defaults().objectForKey(SymbolicHotKeySwitcherTakeover::recordKey), std::nullopt);
  EXPECT_FALSE(recordOnDisk());
}

}  // namespace
}  // namespace quillmere::testing
