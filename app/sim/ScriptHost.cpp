/*
 * Reads a script one line at a time, splits the line into words, finds the registered command they
 * name and runs its handler against the simulated desktop, then turns the virtual loop until it is
 * idle. The constructor installs the platform, analytics and event dispatch for the process, and
 * the destructor takes them down in an order that keeps each one alive while another still refers
 * to it. The program itself starts at the first non-empty line that is not desktop set-up, and two
 * flags keep its start and stop to one each. Failures travel as exceptions to runLine, which
 * prints them and answers false, and run turns that into exit code 2.
 */
#include "app/sim/ScriptHost.h"

#include "app/sim/UserInput.h"
#include "platform/ui/EventDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <set>
#include <sstream>

#include "kit/analytics/AnalyticsServiceSettings.h"
#include "kit/library/icloud/CloudBackupAvailability.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/windows/SaneGeometry.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere::simhost {

using platform::Point;
using platform::Rect;
using platform::Size;

ScriptHost::ScriptHost(std::ostream& out, std::ostream& err, ScriptOptions options)
    : out_(out), err_(err), options_(std::move(options)) {
  // The run answers for the symbols and texts it asks for, not for what came before it in the process.
  platform::ui::Image::clearMissingSymbolNames();
  platform::Localizer::clearKeysWithoutText();
  AppMetadataCache::shared().forgetAll();
  sim::SimPlatform::Options platformOptions;
  // The root comes from the option first, then from the environment, and only when neither gives
  // one from a scratch folder.
  if (!options_.home.empty()) {
    platformOptions.root = options_.home;
  } else if (auto root = platform::FileLocations::rootFromEnvironment()) {
    platformOptions.root = root.value();
  } else {
    // Held in a member declared before platform_, so the folder object outlives the platform that
    // writes under it.
    scratchHome_ = std::make_unique<platform::TemporaryDirectory>("quillmere-sim");
    platformOptions.root = scratchHome_->path();
    err_ << "quillmere-sim: " << root.error().description() << "; the program's files go to "
         << scratchHome_->path().string() << " for this run\n";
  }
  platformOptions.launchedAtLogin = options_.launchedAtLogin;
  platform_ = std::make_unique<sim::SimPlatform>(loop_, desktop_, std::move(platformOptions));
  // Terminating only raises quit_: the line being run still finishes, and run then reads no
  // further line.
  platform_->ownApplication().setTerminationHandler([this] { requestQuit(); });
  if (!options_.icloud.empty()) platform_->cloud().setRoot(options_.icloud);
  if (options_.flavour == "full") {
    // The full flavour is signed for the program's iCloud container.
    platform_->ownApplication().setEntitlement("com.apple.developer.icloud-container-identifiers",
                                               platform::DefaultsValue(std::vector<std::string>{kICloudContainerIdentifier}));
    platform_->ownApplication().setEntitlement("com.apple.developer.icloud-services",
                                               platform::DefaultsValue(std::vector<std::string>{"CloudKit"}));
  }
  // Installed only after the root, the iCloud folder and the entitlements are set, so code that
  // asks for the process's platform finds those already in place.
  installed_ = std::make_unique<platform::ScopedPlatform>(platform_->record());
  if (!options_.analyticsURL.empty()) {
    AnalyticsServiceSettings::setServiceURLOverride(options_.analyticsURL);
    analyticsSession_ = std::make_unique<AnalyticsHTTPSession>(loop_);
    analyticsInstalled_ = std::make_unique<AnalyticsHTTPSession::ScopedShared>(*analyticsSession_);
  }
  dispatch_ = std::make_unique<platform::ui::ScopedEventDispatch>(platform_->events());
  input_ = std::make_unique<UserInput>(*this);
  // Comes last because handlers reach the platform and the input through the host, and both
  // accessors dereference pointers filled in above.
  registerAllCommands(*this);
}

ScriptHost::~ScriptHost() {
  // Must come first, since the program's stop function and the loop turns after it may still use
  // the platform, the dispatch and the analytics session. After a finished run this does nothing,
  // as run has already stopped the program.
  stopProgram();
  if (analyticsSession_) {
    // Events still in flight get a bounded real time to arrive; their verdicts are logged, the rest lost.
    analyticsSession_->waitForRequestsInFlight(std::chrono::seconds(2));
    // The session was built on this loop, so whatever it has queued there runs while the session
    // still exists.
    loop_.runUntilIdle();
    // The installed handle refers to the session object, so it goes before the session does.
    analyticsInstalled_.reset();
    analyticsSession_.reset();
    AnalyticsServiceSettings::setServiceURLOverride(std::nullopt);
  }
  // Uninstall before the interfaces go.
  dispatch_.reset();
  installed_.reset();
  platform_.reset();
}

void ScriptHost::addCommand(std::string words, std::string usage, Handler handler) {
  Command c;
  std::istringstream in(words);
  for (std::string w; in >> w;) c.words.push_back(w);
  c.usage = std::move(usage);
  c.handler = std::move(handler);
  // The key is the text as registered, so registering the same words again replaces the earlier
  // command.
  commands_[words] = std::move(c);
}

// Outside quotes a word ends only at a space, tab or carriage return. A quote or # in the middle
// of a word is therefore an ordinary character: a#b is one word, while a #b is the word a and a
// comment. A closing quote ends its word at once, so "a"b gives two words.
std::vector<Word> ScriptHost::tokenize(const std::string& line) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    char ch = line[i];
    if (ch == ' ' || ch == '\t' || ch == '\r') {
      ++i;
      continue;
    }
    if (ch == '#') break;
    Word w;
    if (ch == '"') {
      w.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          w.text += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          w.text += line[i++];
        }
      }
      if (!closed) throw ScriptError("unterminated quoted text");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w.text += line[i++];
    }
    words.push_back(std::move(w));
  }
  return words;
}

void ScriptHost::setProgram(std::function<void()> start, std::function<void()> stop) {
  startProgram_ = std::move(start);
  stopProgram_ = std::move(stop);
}

void ScriptHost::startProgram() {
  if (programStarted_) return;
  // Set before the call, so that a start function that comes back here, for instance by running a
  // line, does not start the program twice.
  programStarted_ = true;
  if (startProgram_) startProgram_();
  // The deferred start and whatever the launch handed to the next turn.
  loop_.runUntilIdle();
}

void ScriptHost::stopProgram() {
  // A program that never started has nothing to stop, and a second call returns here, which lets
  // both run and the destructor call this freely.
  if (!programStarted_ || programStopped_) return;
  programStopped_ = true;
  if (stopProgram_) stopProgram_();
  loop_.runUntilIdle();
}

void ScriptHost::addPosition(std::string name, PositionResolver resolve) { positions_[std::move(name)] = std::move(resolve); }

namespace {

// The desktop as it is before the program launches: displays, applications and their windows. A
// script's leading lines of these run before the launch, as on a real machine, where the program starts
// on a desktop that already has them.
bool isDesktopSetUp(const std::vector<std::string>& commandWords) {
  // The whole command must match, not just its first word: "window open" may run before the
  // launch, while any other window command starts the program.
  static const std::set<std::vector<std::string>> setUp = {
      {"display", "add"}, {"app", "install"}, {"app", "launch"}, {"app", "fault"}, {"window", "open"}, {"window", "fault"}};
  return setUp.count(commandWords) > 0;
}

}  // namespace

bool ScriptHost::runLine(const std::string& line, int lineNumber) {
  try {
    auto words = tokenize(line);
    // Blank and comment-only lines return before the start below, so they can stand among the
    // desktop set-up lines without launching the program.
    if (words.empty()) return true;
    const Command* best = nullptr;
    // Tries every command and keeps the longest match. For "selector filter all" both "selector"
    // and "selector filter" fit, and the two-word one wins with "all" as its argument. A quoted
    // word never matches a command word.
    for (const auto& [key, command] : commands_) {
      if (command.words.size() > words.size()) continue;
      bool match = true;
      for (size_t k = 0; k < command.words.size() && match; ++k)
        match = !words[k].quoted && words[k].text == command.words[k];
      if (match && (!best || command.words.size() > best->words.size())) best = &command;
    }
    // An unknown command starts the program too, before it is refused below. The start comes
    // before positions are resolved, so a resolver can ask about what the program shows.
    if (!best || !isDesktopSetUp(best->words)) startProgram();
    // "at NAME ARG": a named position, resolved now.
    for (std::size_t i = best ? best->words.size() : 0; i + 2 < words.size(); ++i) {
      if (words[i].quoted || words[i].text != "at" || words[i + 1].quoted) continue;
      auto position = positions_.find(words[i + 1].text);
      // A name nobody registered is left alone, so "at 10,20" followed by more words reaches the
      // handler unchanged.
      if (position == positions_.end()) continue;
      const Point p = position->second(words[i + 2]);
      // The point goes back in as text, so the handler parses it like one typed in the script.
      // With a resolver answering 40,12.5, "at dock-card 2" becomes "at 40,12.5": the name's word
      // is overwritten and the argument's word erased.
      words[i + 1] = Word{formatNumber(p.x) + "," + formatNumber(p.y), false};
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    if (!best) throw ScriptError("unknown command \"" + words[0].text + "\" (see --help)");
    Args args(words.begin() + static_cast<std::ptrdiff_t>(best->words.size()), words.end());
    try {
      best->handler(args);
    } catch (const ScriptError& e) {
      // Only a ScriptError gains the usage text; any other exception passes to the outer catch
      // with its own message.
      throw ScriptError(std::string(e.what()) + " (usage: " + best->usage + ")");
    }
    // Work the handler deferred runs before the lookups are checked, so a missing symbol or text
    // it asks for is reported against this line and not a later one.
    loop_.runUntilIdle();
    checkLookups();
    return true;
  } catch (const std::exception& e) {
    err_ << "line " << lineNumber << ": " << e.what() << '\n';
    err_.flush();
    return false;
  }
}

namespace {

// The names of `found` not yet in `reported`, joined by commas; they join `reported`.
std::string newNames(const std::vector<std::string>& found, std::vector<std::string>& reported) {
  std::string names;
  for (const std::string& name : found) {
    if (std::find(reported.begin(), reported.end(), name) != reported.end()) continue;
    // Recorded inside the loop, so a name repeated in `found` is also listed once: found a, b, a
    // with b already reported gives just "a".
    reported.push_back(name);
    names += (names.empty() ? "" : ", ") + name;
  }
  return names;
}

}  // namespace

// Both lists are gathered before anything is thrown, so one message can carry both problems. Each
// name fails only the first line that brings it up; later lines that ask for it again pass.
void ScriptHost::checkLookups() {
  const std::string symbols = newNames(platform::ui::Image::missingSymbolNames(), reportedMissingSymbols_);
  const std::string keys = newNames(platform::Localizer::keysWithoutText(), reportedKeysWithoutText_);
  std::string problem;
  if (!symbols.empty()) problem = "the program asked for symbols without a drawing: " + symbols;
  if (!keys.empty()) problem += (problem.empty() ? "" : "; ") + std::string("the program showed keys the string table has no text for: ") + keys;
  if (!problem.empty()) throw ScriptError(problem);
}

int ScriptHost::run(std::istream& script) {
  int exitCode = 0;
  int lineNumber = 0;
  // quit_ is tested before the read, so nothing after a quit is read. A failed line does not end
  // the run; it only fixes the exit code at 2.
  for (std::string line; !quit_ && std::getline(script, line);) {
    ++lineNumber;
    if (!runLine(line, lineNumber)) exitCode = 2;
    out_.flush();
  }
  try {
    startProgram();  // an empty script still starts and stops the program
    stopProgram();
    // Stopping the program can ask for symbols and texts as well, and no line is left to report
    // them.
    checkLookups();
  } catch (const std::exception& e) {
    err_ << "quillmere-sim: " << e.what() << '\n';
    exitCode = 2;
  }
  out_.flush();
  return exitCode;
}

std::string ScriptHost::help() const {
  std::ostringstream os;
  os << "quillmere-sim commands (one a line; # starts a comment):\n";
  for (const auto& [key, command] : commands_) os << "  " << command.usage << '\n';
  return os.str();
}

const sim::AppWindow& windowArg(ScriptHost& h, const Word& w) {
  if (w.quoted) {
    const sim::AppWindow* found = nullptr;
    int matches = 0;
    for (const sim::AppWindow* candidate : h.desktop().windows())
      if (candidate->title == w.text) {
        found = candidate;
        ++matches;
      }
    if (matches == 0) throw ScriptError("no window " + quoted(w.text));
    // A title shared by several windows is refused, not settled by picking one; the window number
    // tells them apart.
    if (matches > 1) throw ScriptError("title " + quoted(w.text) + " matches " + std::to_string(matches) + " windows");
    return *found;
  }
  // The range keeps the cast to 32 bits below exact and rules out 0.
  const auto n = parseWholeNumber(w.text, "window", 1, UINT32_MAX);
  const sim::AppWindow* found = h.desktop().window(static_cast<uint32_t>(n));
  if (!found) throw ScriptError("no window " + w.text);
  return *found;
}

double parseNumber(const std::string& text, const char* what) {
  if (text.empty()) throw ScriptError(std::string("missing ") + what);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it can't use, so "12px" leaves `end` short of the text's
  // end and is refused. It also reads "inf" and "nan" and turns 1e999 into infinity, which the
  // finite check catches.
  if (end != text.c_str() + text.size() || !std::isfinite(v))
    throw ScriptError(std::string("bad ") + what + " \"" + text + "\"");
  return v;
}

namespace {
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  // getline yields no empty part after a final separator. Adding it makes "1,2," three parts, so
  // parsePoint refuses it instead of reading 1,2.
  if (!text.empty() && text.back() == sep) parts.push_back("");
  return parts;
}
}  // namespace

double parseCoordinate(const std::string& text, const char* what) {
  const double v = parseNumber(text, what);
  // The bound itself is allowed: exactly 1e9 or -1e9 passes.
  if (std::fabs(v) > kMaximumWindowCoordinate)
    throw ScriptError(std::string(what) + " \"" + text + "\" is beyond 1e9 either way");
  return v;
}

double parseSeconds(const std::string& text, const char* what) {
  const double v = parseNumber(text, what);
  if (v < 0) throw ScriptError(std::string(what) + " must not be negative");
  if (v > kMaximumScriptSeconds) throw ScriptError(std::string(what) + " \"" + text + "\" is above 1e9 seconds");
  return v;
}

std::int64_t parseWholeNumber(const std::string& text, const char* what, std::int64_t least, std::int64_t most) {
  const double v = parseNumber(text, what);
  // Compared as doubles before any conversion: 1e300 or 1.5 never reach the cast.
  if (v != std::floor(v) || v < static_cast<double>(least) || v > static_cast<double>(most))
    throw ScriptError(std::string("bad ") + what + " \"" + text + "\" (a whole number from " + std::to_string(least) +
                      " to " + std::to_string(most) + ")");
  return static_cast<std::int64_t>(v);
}

Point parsePoint(const std::string& text) {
  auto p = split(text, ',');
  if (p.size() != 2) throw ScriptError("bad point \"" + text + "\", expected X,Y");
  return {parseCoordinate(p[0], "x"), parseCoordinate(p[1], "y")};
}

Size parseSize(const std::string& text) {
  auto p = split(text, 'x');
  if (p.size() != 2) throw ScriptError("bad size \"" + text + "\", expected WxH");
  Size s{parseCoordinate(p[0], "width"), parseCoordinate(p[1], "height")};
  // Zero is refused along with negatives, so callers always get a size with some area.
  if (s.width <= 0 || s.height <= 0) throw ScriptError("size \"" + text + "\" must be positive");
  return s;
}

Rect parseRect(const std::string& text) {
  auto p = split(text, ',');
  if (p.size() != 4) throw ScriptError("bad frame \"" + text + "\", expected X,Y,W,H");
  return Rect{parseCoordinate(p[0], "x"), parseCoordinate(p[1], "y"), parseCoordinate(p[2], "width"),
              parseCoordinate(p[3], "height")};
}

// The escapes for quotes and backslashes are the ones tokenize undoes, so such text can be put
// back into a script line as one word.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, the bytes of a UTF-8 letter are negative and would pass for control
    // bytes below 0x20; as unsigned they are copied through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      // A title is outside data: a newline or an escape sequence must not forge output lines.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string formatNumber(double value) {
  if (value == 0) value = 0;  // no "-0"
  char buf[64];
  // Beyond 1e15 a double has no fraction digits worth printing, and "%.0f" of 1e300 would need 302 bytes.
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return buf;
  }
  // Absorbs the small error arithmetic leaves behind: 119.9999999999 is within 1e-9 of 120 and
  // prints as "120".
  if (std::fabs(value - std::round(value)) < 1e-9) {
    std::snprintf(buf, sizeof buf, "%.0f", std::round(value));
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.3f", value);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

// Writes the four numbers in the order parseRect reads them.
std::string formatRect(const Rect& r) {
  return formatNumber(r.x()) + "," + formatNumber(r.y()) + "," + formatNumber(r.width()) + "," +
         formatNumber(r.height());
}

}  // namespace quillmere::simhost
