// ScriptHost: runs quillmere-sim scripts, one command a line, against a simulated desktop on a virtual
// clock. Commands live in a table so each feature can add its own (see addCommand).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/analytics/AnalyticsHTTPSession.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeys.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::platform::ui {
class ScopedEventDispatch;
}

namespace quillmere::simhost {

class UserInput;

// A command's arguments: the words after the command's own words, quotes removed from quoted words.
struct Word {
  std::string text;
  bool quoted{false};
};
using Args = std::vector<Word>;

// Thrown by a command handler for a bad line; the host prints "line N: <message>".
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ScriptOptions {
  std::string home;              // ROOT of the program's files; empty: the environment decides
  std::string flavour{"full"};  // "full" or "sandboxed"
  // The analytics service's base address (scheme, host, port); empty: the run sends no analytics.
  std::string analyticsURL;
  // The folder of the iCloud stand-in's containers; empty: ROOT/CloudKit. Two runs on one folder are two
  // computers on one account.
  std::string icloud;
  // The desktop starts the program as a login item.
  bool launchedAtLogin{false};
};

class ScriptHost {
 public:
  using Handler = std::function<void(const Args&)>;

  ScriptHost(std::ostream& out, std::ostream& err, ScriptOptions options = {});
  ~ScriptHost();

  // Registers a command of one or more words ("display add"); the longest matching prefix wins.
  void addCommand(std::string words, std::string usage, Handler handler);

  // Registers a named position: in any line, "at NAME ARG" becomes "at X,Y" with the point `resolve`
  // answers for ARG when the line runs ("at dock-card 2", "at dock com.example.editor").
  using PositionResolver = std::function<platform::Point(const Word& argument)>;
  void addPosition(std::string name, PositionResolver resolve);

  // Runs every line; answers the exit code: 0 when every line ran, 2 when any line failed.
  int run(std::istream& script);
  // Runs one line; false (and a message on the error stream) when it failed.
  bool runLine(const std::string& line, int lineNumber);
  bool quitRequested() const { return quit_; }
  void requestQuit() { quit_ = true; }

  // How the program starts and stops (ProgramCommands.cpp): it starts before the first line that is not
  // the desktop's leading set-up (displays, applications, their windows) and
  // stops once, at `quit`, at the end of the script or when the host ends.
  void setProgram(std::function<void()> start, std::function<void()> stop);
  void startProgram();
  void stopProgram();
  bool programStarted() const { return programStarted_; }

  std::string help() const;
  platform::VirtualMainLoop& loop() { return loop_; }
  sim::Desktop& desktop() { return desktop_; }
  // Every platform interface over the desktop; installed as the process's Platform while the host lives.
  sim::SimPlatform& platform() { return *platform_; }
  std::ostream& out() { return out_; }
  const ScriptOptions& options() const { return options_; }
  // The simulated user's pointer and keyboard: events posted to the desktop.
  UserInput& input() { return *input_; }

  // Splits a line into words; double quotes group a word (backslash escapes a quote). Throws ScriptError.
  static std::vector<Word> tokenize(const std::string& line);

 private:
  struct Command {
    std::vector<std::string> words;
    std::string usage;
    Handler handler;
  };

  std::ostream& out_;
  std::ostream& err_;
  ScriptOptions options_;
  platform::VirtualMainLoop loop_;
  sim::Desktop desktop_{loop_};
  // A private folder for the program's files when neither --home nor the environment names one.
  std::unique_ptr<platform::TemporaryDirectory> scratchHome_;
  std::unique_ptr<sim::SimPlatform> platform_;
  std::unique_ptr<platform::ScopedPlatform> installed_;
  // Analytics requests of the run, when --analytics-url named a service.
  std::unique_ptr<AnalyticsHTTPSession> analyticsSession_;
  std::unique_ptr<AnalyticsHTTPSession::ScopedShared> analyticsInstalled_;
  // The program's windows receive what the window server sends them.
  std::unique_ptr<platform::ui::ScopedEventDispatch> dispatch_;
  std::unique_ptr<UserInput> input_;
  std::map<std::string, Command> commands_;
  std::map<std::string, PositionResolver> positions_;
  bool quit_{false};
  std::function<void()> startProgram_;
  std::function<void()> stopProgram_;
  bool programStarted_{false};
  bool programStopped_{false};
  // The symbol names without a drawing and the keys without a text the run has already complained of.
  std::vector<std::string> reportedMissingSymbols_;
  std::vector<std::string> reportedKeysWithoutText_;
  // Throws ScriptError naming the symbols without a drawing and the keys without a text the program asked
  // for since the last check: each symbol would draw the missing-symbol square, each key show as written.
  void checkLookups();
};

// Each feature's commands live in their own file and are registered here, in this order (Commands.cpp).
void registerAllCommands(ScriptHost& host);
void addDesktopCommands(ScriptHost& host);
void addAppCommands(ScriptHost& host);  // applications and their windows
void addInputCommands(ScriptHost& host);  // keys typed by the simulated user

// Argument parsing helpers shared by the command files; each throws ScriptError with a clear message.
// Numbers from a script are bounded where they are read, so that no later conversion or loop can overflow
// or run away: coordinates and sizes within +-1e9 (the windows' own bound), durations from 0 to 1e9 s,
// counts and indexes whole numbers.
inline constexpr double kMaximumScriptSeconds = 1e9;
double parseNumber(const std::string& text, const char* what);  // any finite number
double parseCoordinate(const std::string& text, const char* what);  // within +-1e9
double parseSeconds(const std::string& text, const char* what);  // 0 ... 1e9
// A whole number from `least` to `most` ("display remove 1.5" is refused).
std::int64_t parseWholeNumber(const std::string& text, const char* what, std::int64_t least, std::int64_t most);
platform::Point parsePoint(const std::string& text);  // X,Y
platform::Size parseSize(const std::string& text);    // WxH
platform::Rect parseRect(const std::string& text);    // X,Y,W,H
// Text in double quotes for echoing: quotes and backslashes escaped, control bytes as \xNN.
std::string quoted(const std::string& text);
// A WINDOW argument: a window number, or a title in double quotes that names exactly one window.
const sim::AppWindow& windowArg(ScriptHost& host, const Word& word);
std::string formatNumber(double value);               // integers without a fraction, else up to 3 places
std::string formatRect(const platform::Rect& r);      // X,Y,W,H
// A key with its modifiers: "ctrl+opt+shift+cmd+fn+KEY", modifiers in any order, each once.
struct KeyCombo {
  uint16_t keyCode{0};
  uint64_t modifiers{0};
};
KeyCombo parseKeyCombo(const std::string& text);
// A shortcut in the form parseKeyCombo reads ("ctrl+opt+cmd+1").
std::string keyComboText(const platform::HotKeyShortcut& shortcut);

}  // namespace quillmere::simhost
