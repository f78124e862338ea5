// quillmere-sim starts the program through its delegate before the first line and ends it through the
// termination sequence: the library survives between runs, a damaged one is kept and told, switcher keys
// left off by a crashed run come back on, and get-URL events reach the delegate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "core/services/Logger.h"
#include "fullkit/SymbolicHotKeySwitcherTakeover.h"
#include "kit/execution/AXWindowChangeObserver.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere::simhost {
namespace {

namespace fs = std::filesystem;

// Runs the simulated program in-process over a temporary home folder, in two ways. Some tests hand
// a whole script to runScript and compare the standard output it returns; the others build a
// ScriptHost themselves and feed it single lines, so they can look into its desktop, defaults, hot
// keys and clocks while it is alive. The home belongs to the fixture: hosts built one after
// another in a test share the files under it, and each test gets a new one.
class ProgramCommandsTest : public testing::Test {
 protected:
  // Runs `script` in a fresh host over the shared home; answers standard output.
  std::string runScript(const std::string& script, int* exitCode = nullptr) {
    // The streams are declared before the host that writes to them, so they outlive it.
    std::ostringstream out, err;
    ScriptOptions o;
    o.home = home.path().string();
    ScriptHost host(out, err, o);
    std::istringstream in(script);
    int code = host.run(in);
    if (exitCode) *exitCode = code;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns a string.
    EXPECT_TRUE(err.str().empty()) << err.str();
    return out.str();
  }
  fs::path folder() const { return home.path() / "Application Support" / "Quillmere"; }

  platform::TemporaryDirectory home{"quillmere-program-commands"};
  // The pointer at 400,300 lies inside the window, which spans 200 to 800 across and 150 to 550
  // down. The second "windows" comes after "quit" and would print another window line if it ran.
  const std::string pressAndQuit =
      "display add 1440x900\n"
      "app launch com.example.editor\n"
      "window open com.example.editor \"Doc\" 200,150,600,400\n"
      "pointer move 400,300\n"
      "key ctrl+opt+left\n"
      "wait 1\n"
      "windows\n"
      "quit\n"
      "windows\n";
};

TEST_F(ProgramCommandsTest, TheLoginOptionStartsTheProgramAsALoginItem) {
  // Logger, streams and host are built anew in each pass, so the message of the first pass cannot
  // satisfy the second.
  for (bool atLogin : {false, true}) {
    Logger::Options lo;
    lo.debuggerAttached = true;  // keeps the in-memory history
    lo.echoToStandardOutput = false;
    Logger logger(std::move(lo));
    Logger::ScopedShared shared(logger);
    std::ostringstream out, err;
    ScriptOptions o;
    o.home = home.path().string();
    o.launchedAtLogin = atLogin;
    {
      // The host ends with the inner block; the logger stands outside it, so its history can still
      // be read below.
      ScriptHost host(out, err, o);
      ASSERT_TRUE(host.runLine("display add 1440x900", 1)) << err.str();
      host.startProgram();  // the launch follows the desktop's set-up
    }
    const std::string expected = std::string("[AppDelegate] Launched at login: ") + (atLogin ? "true" : "false");
    bool found = false;
    for (const auto& entry : logger.history()) found = found || entry.message == expected;
    EXPECT_TRUE(found) << expected;
  }
}

TEST_F(ProgramCommandsTest, ALibraryWrittenByOneRunOpensCleanlyInTheNext) {
  int code = -1;
  std::string first = runScript(pressAndQuit, &code);
  EXPECT_EQ(code, 0);
  // The window opened at 200,150 with 600x400 ends in the left half: x 0 and width 1440 / 2 = 720,
  // from y 24 down to 24 + 812 = 836.
  EXPECT_EQ(first, "1\n1 com.example.editor \"Doc\" 0,24,720,812 focused\n") << "nothing runs after quit";
  ASSERT_TRUE(fs::exists(folder() / "library.sqlite"));
  std::string second = runScript(pressAndQuit, &code);
  // A library problem is told on standard output, as the damaged-library test shows, so identical
  // text also means that none was reported.
  EXPECT_EQ(second, first) << "no library issue in the second run";
}

TEST_F(ProgramCommandsTest, TheProgramWatchesTheWindowsOfTheApplicationsItActsOn) {
  std::ostringstream out, err;
  ScriptOptions o;
  o.home = home.path().string();
  ScriptHost host(out, err, o);
  int number = 0;
  for (const char* line : {"display add 1440x900", "app launch com.example.editor",
                           "window open com.example.editor \"Doc\" 200,150,600,400",
                           "action layout.place.preset.leftHalf"})
    ASSERT_TRUE(host.runLine(line, ++number)) << err.str();
  // Stays 0 when no running application matches, which stops the test before the observer is asked
  // about a meaningless pid.
  pid_t editor = 0;
  for (const auto* app : host.desktop().runningApplications())
    if (app->bundleIdentifier == "com.example.editor") editor = app->pid;
  ASSERT_NE(editor, 0);
  // The program's own observer: a move of that application's windows empties the cached window list.
  EXPECT_TRUE(AXWindowChangeObserver::shared().isObserving(editor));
}

TEST_F(ProgramCommandsTest, ADamagedLibraryIsKeptReplacedAndToldInTheAlert) {
  // The folder has to exist first, since an ofstream creates the file but not its parent
  // directories.
  fs::create_directories(folder());
  // The stream is a temporary, so the text is flushed and the file closed at the end of this
  // statement, before the program opens it.
  std::ofstream(folder() / "library.sqlite") << "not a database";
  std::string out = runScript("wait 1\nalert answer \"OK\"\nquit\n");
  EXPECT_NE(out.find("library: the library file was damaged"), std::string::npos) << out;
  EXPECT_NE(out.find("alert: "), std::string::npos) << out;
  EXPECT_NE(out.find("[OK] [Show in Finder] -> OK"), std::string::npos) << out;
  int damagedCopies = 0;
  for (const auto& entry : fs::directory_iterator(folder())) {
    // rfind with position 0 matches only at the start of the name, so this skips the replacement
    // library.sqlite and anything else without the prefix.
    if (entry.path().filename().string().rfind("library-damaged-", 0) != 0) continue;
    ++damagedCopies;
    std::ifstream in(entry.path());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "not a database");
  }
  EXPECT_EQ(damagedCopies, 1);
}

TEST_F(ProgramCommandsTest, SwitcherKeysLeftOffByACrashedRunComeBackOnAtLaunch) {
  std::ostringstream out, err;
  ScriptOptions o;
  o.home = home.path().string();
  ScriptHost host(out, err, o);
  // What a run killed while holding command-tab leaves: the key off and the record naming it.
  auto& defaults = host.platform().defaults().standard();
  // The record and the disabled key must both be in place before startProgram, and both name key
  // 1.
  defaults.set(SymbolicHotKeySwitcherTakeover::recordKey, platform::DefaultsValue(platform::DefaultsValue::Array{1}));
  host.platform().hotKeys().setSymbolicHotKeyEnabled(1, false);
  ASSERT_TRUE(host.runLine("display add 1440x900", 1)) << err.str();
  host.startProgram();  // the launch follows the desktop's set-up
  // Comparing with an engaged optional also fails when the key's state is unknown.
  EXPECT_EQ(host.platform().hotKeys().isSymbolicHotKeyEnabled(1), std::optional<bool>(true));
  EXPECT_FALSE(defaults.objectForKey(SymbolicHotKeySwitcherTakeover::recordKey).has_value());
}

TEST_F(ProgramCommandsTest, TheSandboxedFlavourLeavesTheSwitcherKeysAlone) {
  std::ostringstream out, err;
  ScriptOptions o;
  o.home = home.path().string();
  o.flavour = "sandboxed";
  ScriptHost host(out, err, o);
  host.platform().defaults().standard().set(SymbolicHotKeySwitcherTakeover::recordKey,
                                            platform::DefaultsValue(platform::DefaultsValue::Array{1}));
  host.platform().hotKeys().setSymbolicHotKeyEnabled(1, false);
  ASSERT_TRUE(host.runLine("display add 1440x900", 1)) << err.str();
  EXPECT_EQ(host.platform().hotKeys().isSymbolicHotKeyEnabled(1), std::optional<bool>(false));
}

TEST_F(ProgramCommandsTest, MachineSleepMovesTheContinuousClockButNotUptime) {
  std::ostringstream out, err;
  ScriptOptions o;
  o.home = home.path().string();
  ScriptHost host(out, err, o);
  const auto uptime = host.loop().uptime();
  const auto continuous = host.loop().continuous();
  EXPECT_TRUE(host.runLine("machine sleep 3600", 1)) << err.str();
  // Exact equality holds only because running a line does not itself advance the uptime.
  EXPECT_EQ(host.loop().uptime(), uptime);
  EXPECT_EQ(host.loop().continuous() - continuous, platform::seconds(3600));
  // A negative or absent duration makes runLine answer false.
  EXPECT_FALSE(host.runLine("machine sleep -1", 2));
  EXPECT_FALSE(host.runLine("machine sleep", 3));
}

TEST_F(ProgramCommandsTest, OpenURLTakesOneArgument) {
  std::ostringstream out, err;
  ScriptOptions o;
  o.home = home.path().string();
  ScriptHost host(out, err, o);
  EXPECT_TRUE(host.runLine("open-url quillmere://workspace/apply?id=1", 1)) << err.str();
  // The quotes make the three words one argument, and the line is accepted although the text is no
  // URL: the count decides here, not the form. No argument or two are refused.
  EXPECT_TRUE(host.runLine("open-url \"not a url\"", 2)) << err.str();
  EXPECT_FALSE(host.runLine("open-url", 3));
  EXPECT_FALSE(host.runLine("open-url a b", 4));
}

}  // namespace
}  // namespace quillmere::simhost
