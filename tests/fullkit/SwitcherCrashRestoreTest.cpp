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
#include <thread>

#include "FullKitFixture.h"
#include "fullkit/QuillmereFull.h"
#include "fullkit/SymbolicHotKeySwitcherTakeover.h"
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
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      auto takeover = std::make_shared<SymbolicHotKeySwitcherTakeover>(
          fileFunctions(std::this_thread::get_id()), defaults(), TerminationSignalHooks::live());
      takeover->setTakenOver({SystemSwitcherShortcut::commandTab});
      char byte = 'r';
      (void)!::write(ready[1], &byte, 1);
      for (int i = 0; i < 1000; ++i) {  // ten seconds at most, then give up
        if (mainThreadAnswers) {
          loop.runUntilIdle();
          ::usleep(10'000);
        } else {
          ::sleep(10);  // a main thread that hangs
        }
      }
      ::_exit(3);
    }
    ::close(ready[1]);
    char byte = 0;
    bool ok = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return ok ? child : -1;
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
