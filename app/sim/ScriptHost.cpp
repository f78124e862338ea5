#include "app/sim/ScriptHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

#include "kit/analytics/AnalyticsServiceSettings.h"
#include "kit/library/icloud/CloudBackupAvailability.h"

namespace quillmere::simhost {

using platform::Point;
using platform::Rect;
using platform::Size;

ScriptHost::ScriptHost(std::ostream& out, std::ostream& err, ScriptOptions options)
    : out_(out), err_(err), options_(std::move(options)) {
  sim::SimPlatform::Options platformOptions;
  if (!options_.home.empty()) {
    platformOptions.root = options_.home;
  } else if (auto root = platform::FileLocations::rootFromEnvironment()) {
    platformOptions.root = root.value();
  } else {
    scratchHome_ = std::make_unique<platform::TemporaryDirectory>("quillmere-sim");
    platformOptions.root = scratchHome_->path();
    err_ << "quillmere-sim: " << root.error().description() << "; the program's files go to "
         << scratchHome_->path().string() << " for this run\n";
  }
  platform_ = std::make_unique<sim::SimPlatform>(loop_, desktop_, std::move(platformOptions));
  platform_->ownApplication().setTerminationHandler([this] { requestQuit(); });
  if (!options_.icloud.empty()) platform_->cloud().setRoot(options_.icloud);
  if (options_.flavour == "full") {
    // The full flavour is signed for the program's iCloud container.
    platform_->ownApplication().setEntitlement("com.apple.developer.icloud-container-identifiers",
                                               platform::DefaultsValue(std::vector<std::string>{kICloudContainerIdentifier}));
    platform_->ownApplication().setEntitlement("com.apple.developer.icloud-services",
                                               platform::DefaultsValue(std::vector<std::string>{"CloudKit"}));
  }
  installed_ = std::make_unique<platform::ScopedPlatform>(platform_->record());
  if (!options_.analyticsURL.empty()) {
    AnalyticsServiceSettings::setServiceURLOverride(options_.analyticsURL);
    analyticsSession_ = std::make_unique<AnalyticsHTTPSession>(loop_);
    analyticsInstalled_ = std::make_unique<AnalyticsHTTPSession::ScopedShared>(*analyticsSession_);
  }
  registerAllCommands(*this);
}

ScriptHost::~ScriptHost() {
  stopProgram();
  if (analyticsSession_) {
    // Events still in flight get a bounded real time to arrive; their verdicts are logged, the rest lost.
    analyticsSession_->waitForRequestsInFlight(std::chrono::seconds(2));
    loop_.runUntilIdle();
    analyticsInstalled_.reset();
    analyticsSession_.reset();
    AnalyticsServiceSettings::setServiceURLOverride(std::nullopt);
  }
  // Uninstall before the interfaces go.
  installed_.reset();
  platform_.reset();
}

void ScriptHost::addCommand(std::string words, std::string usage, Handler handler) {
  Command c;
  std::istringstream in(words);
  for (std::string w; in >> w;) c.words.push_back(w);
  c.usage = std::move(usage);
  c.handler = std::move(handler);
  commands_[words] = std::move(c);
}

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
  programStarted_ = true;
  if (startProgram_) startProgram_();
  // The deferred start and whatever the launch handed to the next turn.
  loop_.runUntilIdle();
}

void ScriptHost::stopProgram() {
  if (!programStarted_ || programStopped_) return;
  programStopped_ = true;
  if (stopProgram_) stopProgram_();
  loop_.runUntilIdle();
}

bool ScriptHost::runLine(const std::string& line, int lineNumber) {
  try {
    startProgram();
    auto words = tokenize(line);
    if (words.empty()) return true;
    const Command* best = nullptr;
    for (const auto& [key, command] : commands_) {
      if (command.words.size() > words.size()) continue;
      bool match = true;
      for (size_t k = 0; k < command.words.size() && match; ++k)
        match = !words[k].quoted && words[k].text == command.words[k];
      if (match && (!best || command.words.size() > best->words.size())) best = &command;
    }
    if (!best) throw ScriptError("unknown command \"" + words[0].text + "\" (see --help)");
    Args args(words.begin() + static_cast<std::ptrdiff_t>(best->words.size()), words.end());
    try {
      best->handler(args);
    } catch (const ScriptError& e) {
      throw ScriptError(std::string(e.what()) + " (usage: " + best->usage + ")");
    }
    loop_.runUntilIdle();
    return true;
  } catch (const std::exception& e) {
    err_ << "line " << lineNumber << ": " << e.what() << '\n';
    err_.flush();
    return false;
  }
}

int ScriptHost::run(std::istream& script) {
  int exitCode = 0;
  int lineNumber = 0;
  for (std::string line; !quit_ && std::getline(script, line);) {
    ++lineNumber;
    if (!runLine(line, lineNumber)) exitCode = 2;
    out_.flush();
  }
  try {
    startProgram();  // an empty script still starts and stops the program
    stopProgram();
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
    if (matches == 0) throw ScriptError("no window \"" + w.text + "\"");
    if (matches > 1) throw ScriptError("title \"" + w.text + "\" matches " + std::to_string(matches) + " windows");
    return *found;
  }
  double n = parseNumber(w.text, "window");
  if (n < 1 || n > UINT32_MAX || n != static_cast<double>(static_cast<uint32_t>(n)))
    throw ScriptError("bad window \"" + w.text + "\"");
  const sim::AppWindow* found = h.desktop().window(static_cast<uint32_t>(n));
  if (!found) throw ScriptError("no window " + w.text);
  return *found;
}

double parseNumber(const std::string& text, const char* what) {
  if (text.empty()) throw ScriptError(std::string("missing ") + what);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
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
  if (!text.empty() && text.back() == sep) parts.push_back("");
  return parts;
}
}  // namespace

Point parsePoint(const std::string& text) {
  auto p = split(text, ',');
  if (p.size() != 2) throw ScriptError("bad point \"" + text + "\", expected X,Y");
  return {parseNumber(p[0], "x"), parseNumber(p[1], "y")};
}

Size parseSize(const std::string& text) {
  auto p = split(text, 'x');
  if (p.size() != 2) throw ScriptError("bad size \"" + text + "\", expected WxH");
  Size s{parseNumber(p[0], "width"), parseNumber(p[1], "height")};
  if (s.width <= 0 || s.height <= 0) throw ScriptError("size \"" + text + "\" must be positive");
  return s;
}

Rect parseRect(const std::string& text) {
  auto p = split(text, ',');
  if (p.size() != 4) throw ScriptError("bad frame \"" + text + "\", expected X,Y,W,H");
  return Rect{parseNumber(p[0], "x"), parseNumber(p[1], "y"), parseNumber(p[2], "width"),
              parseNumber(p[3], "height")};
}

std::string formatNumber(double value) {
  if (value == 0) value = 0;  // no "-0"
  if (std::fabs(value - std::round(value)) < 1e-9) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", std::round(value));
    return buf;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", value);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

std::string formatRect(const Rect& r) {
  return formatNumber(r.x()) + "," + formatNumber(r.y()) + "," + formatNumber(r.width()) + "," +
         formatNumber(r.height());
}

}  // namespace quillmere::simhost
