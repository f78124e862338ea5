/*
 * Answers window-control requests, one JSON object per line, by acting on the simulated desktop
 * and handing back one JSON line plus the virtual time to wait before it is delivered. handleLine
 * parses the request, builds a Session for it and picks the branch for its op; the Session checks
 * the console and the permissions and finds the process or window. Refusals travel as a thrown
 * Failure, which handleLine turns into an error answer. Settings are held by reference, so a
 * change made while a request runs is seen by its last check.
 */
#include "platform/sim/SimWindowHelper.h"

#include <cmath>
#include <regex>

#include <nlohmann/json.hpp>

namespace quillmere::sim {

namespace {

using nlohmann::json;

// Thrown to abandon a request from any depth. `session` marks a locked console, which handleLine
// reports with an extra "helperError" field so that it can be told apart from other -2700 errors.
struct Failure {
  std::int64_t number;
  std::string message;
  bool session{false};
};

[[noreturn]] void fail(std::int64_t number, std::string message) { throw Failure{number, std::move(message)}; }

bool sameFrame(const Rect& a, const Rect& b) {
  auto near = [](double x, double y) { return (x - y) * (x - y) < 4; };
  return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) && near(a.height(), b.height());
}

json frameJSON(const Rect& r) { return json::array({r.x(), r.y(), r.width(), r.height()}); }

// Seconds since the clock's epoch. Tokens carry this value through JSON text and byToken compares
// it exactly, so listing and checking must both take it from here.
double launchStamp(const Application& app) {
  return std::chrono::duration<double>(app.launchDate.time_since_epoch()).count();
}

bool isFiniteNumber(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

class Session {
 public:
  Session(Desktop& desktop, const SimWindowHelper::Settings& settings) : desktop_(desktop), settings_(settings) {}

  void check() const {
    if (settings_.consoleLocked)
      throw Failure{-2700, "The console session is locked or its availability could not be determined.", true};
  }
  // One Apple event to System Events.
  void event() const {
    // The checks run in a fixed order, so with both permissions refused the answer is -1743, not
    // -25211.
    check();
    if (!settings_.automationPermitted) fail(-1743, "Not authorized to send Apple events to System Events.");
    if (!settings_.accessibilityPermitted)
      fail(-25211, "System Events got an error: Quillmere is not allowed assistive access. (-25211)");
  }

  const Application& process(std::int64_t pid) const {
    event();
    const Application* app = desktop_.application(static_cast<pid_t>(pid));
    if (!app || app->terminated) fail(-1728, "The application is not running.");
    return *app;
  }

  // Resolves strictly: a token that no longer fits is an error, with no fallback to another
  // window. The shape is checked before the process is looked up. The null number that listWindows
  // writes for an ambiguous window fails the integer test here, so such a window cannot be
  // addressed by token.
  const AppWindow& byToken(std::int64_t pid, const std::string& token) const {
    json t = json::parse(token, nullptr, false);
    if (!t.is_array() || t.size() != 3 || !t[0].is_number_integer() || t[0].get<std::int64_t>() <= 0 ||
        !isFiniteNumber(t[1]) || t[1].get<double>() <= 0 || !t[2].is_number_integer() || t[2].get<std::int64_t>() <= 0)
      fail(-1728, "The window identity is invalid. Read the windows again.");
    const Application& app = process(pid);
    // A process that got the same pid after a relaunch has another launch time, so its
    // predecessor's tokens are refused.
    if (t[0].get<std::int64_t>() != pid || t[1].get<double>() != launchStamp(app))
      fail(-1728, "The window identity is no longer available. Read the windows again.");
    const AppWindow* w = desktop_.window(static_cast<uint32_t>(t[2].get<std::int64_t>()));
    if (!w || w->pid != pid) fail(-1728, "The original window no longer exists.");
    return *w;
  }

  // Resolves loosely: the first window whose frame matches `from` wins, and with a missing,
  // malformed or unmatched frame the first window of the application is taken. It fails only when
  // the process is unavailable or has no window.
  const AppWindow& byFrame(std::int64_t pid, const json& from) const {
    process(pid);
    auto windows = desktop_.windowsOf(static_cast<pid_t>(pid));
    if (windows.empty()) fail(-1728, "The application has no window.");
    if (from.is_array() && from.size() == 4 && std::all_of(from.begin(), from.end(), isFiniteNumber) &&
        from[2].get<double>() > 0) {
      Rect wanted{from[0].get<double>(), from[1].get<double>(), from[2].get<double>(), from[3].get<double>()};
      for (const AppWindow* w : windows)
        if (sameFrame(w->frame, wanted)) return *w;
    }
    return *windows.front();
  }

  json listWindows(std::int64_t pid) const {
    const Application& app = process(pid);
    if (app.faults.failsWindowListing) fail(-10000, "The application's windows could not be read.");
    json windows = json::array();
    auto all = desktop_.windowsOf(static_cast<pid_t>(pid));
    for (const AppWindow* w : all) {
      // The count includes the window itself, so 1 means its frame is unique. Windows at (0, 0,
      // 800, 600) and (1, 1, 800, 600) both count 2, and both get a null number in "windowID" and
      // in the token.
      int sameFrames = 0;
      for (const AppWindow* o : all) sameFrames += sameFrame(o->frame, w->frame) ? 1 : 0;
      json number = sameFrames == 1 ? json(w->number) : json(nullptr);
      json facts = {
          {"token", json::array({pid, launchStamp(app), number}).dump()},
          {"windowID", number},
          {"role", w->role},
          {"subrole", w->subrole.empty() ? json(nullptr) : json(w->subrole)},
          {"title", w->title},
          {"frame", frameJSON(w->frame)},
          {"isMinimized", w->minimized},
          {"isFullScreen", w->fullScreen},
          {"isFocused", app.focusedWindow == w->number},
          {"isMovable", w->rules.positionSettable},
          {"isResizable", w->rules.sizeSettable},
          {"hasCloseButton", (w->buttons & kCloseButton) != 0},
          {"hasMinimizeButton", (w->buttons & kMinimizeButton) != 0},
          {"hasZoomButton", (w->buttons & kZoomButton) != 0},
      };
      // Windows without a positive area are left out of the answer, but they have already counted
      // towards the frame matches of the others.
      if (!(w->frame.width() > 0) || !(w->frame.height() > 0)) continue;
      windows.push_back(std::move(facts));
    }
    return json{{"windows", windows}, {"isPartial", false}};
  }

 private:
  Desktop& desktop_;
  const SimWindowHelper::Settings& settings_;
};

}  // namespace

void SimWindowHelper::handleLine(const std::string& line, const Answer& answer) {
  if (line.find_first_not_of(" \t\r\f\v") == std::string::npos) return;
  // Parsing without exceptions yields a discarded value for bad input, which is not an object and
  // so ends in the -50 answer below.
  json request = json::parse(line, nullptr, false);
  if (!request.is_object()) {
    if (settings_.answers) answer(json{{"id", nullptr}, {"ok", false}, {"error", -50}, {"message", "Not a JSON request."}}.dump() + "\n", Duration(0));
    return;
  }
  std::string op = request.contains("op") && request["op"].is_string() ? request["op"].get<std::string>() : "";
  // With answers switched off the request is dropped here, before its operation has any effect on
  // the desktop.
  if (!settings_.answers) return;

  json id = request.contains("id") ? request["id"] : json(nullptr);
  Session session(desktop_, settings_);
  // Declared outside the try block so that a wait already begun also applies to an error answer.
  Duration delay{0};
  json reply = {{"id", id}, {"ok", true}, {"events", json::array()}};
  try {
    const json pidValue = request.contains("pid") ? request["pid"] : json(nullptr);
    // Evaluated only by the operations that need a pid, so the others work without one.
    auto pid = [&]() -> std::int64_t {
      if (!pidValue.is_number_integer()) fail(-50, "Missing pid.");
      return pidValue.get<std::int64_t>();
    };
    json values = request.contains("values") ? request["values"] : json::array();
    // The mere presence of "token" selects strict lookup: a null or empty one is an error and does
    // not fall back to "from".
    bool hasToken = request.contains("token");
    auto target = [&]() -> const AppWindow& {
      if (hasToken) {
        if (!request["token"].is_string() || request["token"].get<std::string>().empty())
          fail(-50, "Invalid window identity.");
        return session.byToken(pid(), request["token"].get<std::string>());
      }
      return session.byFrame(pid(), request.contains("from") ? request["from"] : json(nullptr));
    };
    auto valuesOf = [&](std::size_t count) {
      if (!values.is_array() || values.size() != count || !std::all_of(values.begin(), values.end(), isFiniteNumber))
        fail(-50, "Invalid frame values.");
      std::vector<double> v;
      for (const auto& x : values) v.push_back(x.get<double>());
      return v;
    };
    // Only a literal false turns this off; a missing key, null or 0 leaves it true.
    bool mayBeFullScreen = !(request.contains("mayBeFullScreen") && request["mayBeFullScreen"] == false);
    // Leaves full screen first; answers whether it did, and the wait that takes.
    auto leaveFullScreen = [&](const AppWindow& w) {
      // A window whose pending state is full screen counts as well as one already there.
      if (!mayBeFullScreen || !(w.fullScreen || w.fullScreenPending == true)) return false;
      session.event();
      desktop_.setFullScreen(w.number, false);
      delay = std::max(delay, w.rules.fullScreenDelay + platform::seconds(0.15));
      return true;
    };

    // "version" and "ping" are answered even while the console is locked. This is the one
    // difference between "ping" and "checkSessionAvailable", whose shared branch does nothing
    // more.
    if (op != "version" && op != "ping") session.check();
    if (op == "version") {
      if (!settings_.version) fail(-1708, "Unknown op version.");
      reply["value"] = *settings_.version;
    } else if (op == "ping" || op == "checkSessionAvailable") {
    } else if (op == "listWindows") {
      if (!pidValue.is_number_integer() || pidValue.get<std::int64_t>() <= 0) fail(-50, "Missing pid.");
      reply["windows"] = session.listWindows(pid());
    } else if (op == "prepareProcess") {
      session.process(pid());
    } else if (op == "setWindowFrame" || op == "setWindowPosition" || op == "setWindowSize") {
      // Values are checked before the window is looked up or taken out of full screen, so a
      // malformed request changes nothing.
      auto v = valuesOf(op == "setWindowFrame" ? 4 : 2);
      const AppWindow& w = target();
      // The write may run after this call has returned, so it keeps the number and looks the
      // window up again instead of holding the reference.
      uint32_t number = w.number;
      bool left = leaveFullScreen(w);
      session.event();
      bool readback = request.value("readback", false);
      Desktop* desktop = &desktop_;
      // As System Events does, each attribute is written in turn and one the application does not let
      // change stops the write with an error (the attributes written before it stay written).
      auto write = [desktop, number, op, v, readback]() -> const char* {
        auto position = [&]() -> const char* {
          const AppWindow* w = desktop->window(number);
          if (w && !w->rules.positionSettable && w->frame.origin == platform::Point{v[0], v[1]}) return nullptr;  // nothing to write
          if (!w || !w->rules.positionSettable) return "position";
          desktop->requestWindowPosition(number, {v[0], v[1]});
          return nullptr;
        };
        // `at` is the index of the width in `v`: 0 for setWindowSize with [w, h], 2 for
        // setWindowFrame with [x, y, w, h]. As with the position, a fixed size is accepted if it
        // exactly equals the current one.
        auto size = [&](std::size_t at) -> const char* {
          const AppWindow* w = desktop->window(number);
          if (w && !w->rules.sizeSettable && w->frame.size == platform::Size{v[at], v[at + 1]}) return nullptr;
          if (!w || !w->rules.sizeSettable) return "size";
          desktop->requestWindowSize(number, {v[at], v[at + 1]});
          return nullptr;
        };
        if (op == "setWindowPosition") return position();
        if (op == "setWindowSize") return size(0);
        // The order decides what remains after a refusal. With readback the position is written
        // first, so a refused size leaves the window moved; without it a refused size leaves the
        // window where it was, and the size is written again after the move.
        if (readback) {
          if (const char* refused = position()) return refused;
          return size(2);
        }
        if (const char* refused = size(2)) return refused;
        if (const char* refused = position()) return refused;
        return size(2);
      };
      auto refusal = [](const char* attribute) {
        fail(-2700, std::string("System Events got an error: Can’t set ") + attribute + " of window.");
      };
      if (left) {
        // The write lands once the window is out of full screen, just before the answer leaves; what it
        // would refuse is refused now.
        if (op != "setWindowSize" && !w.rules.positionSettable) refusal("position");
        if (op != "setWindowPosition" && !w.rules.sizeSettable) refusal("size");
        // The result of the late write is dropped, since the answer has been settled by then; that
        // is why the rules are tested above.
        desktop_.loop().after(delay, [write] { write(); });
        // The window has not been moved yet, so the frame is the desktop's prediction. The other
        // branch reports the frame the window really has after the write.
        if (hasToken && op == "setWindowFrame")
          reply["frame"] = frameJSON(desktop_.constrainedFrame(w, Rect{v[0], v[1], v[2], v[3]}));
      } else {
        if (const char* refused = write()) refusal(refused);
        if (hasToken && op == "setWindowFrame") reply["frame"] = frameJSON(desktop_.window(number)->frame);
      }
    } else if (op == "validateWindow") {
      if (!hasToken) fail(-50, "Missing strict window identity.");
      reply["frame"] = frameJSON(target().frame);
    } else if (op == "exitFullScreenIfNeeded") {
      reply["value"] = leaveFullScreen(target()) ? 1 : 0;
    } else if (op == "enterFullScreenIfNeeded") {
      if (!hasToken) fail(-50, "Missing strict window identity.");
      const AppWindow& w = target();
      session.event();
      // A window already in full screen is answered at once, with no delay.
      if (!w.fullScreen) {
        if (!desktop_.setFullScreen(w.number, true)) fail(-2700, "The fullscreen state could not be read.");
        delay = w.rules.fullScreenDelay + platform::seconds(0.15);
      }
    } else if (op == "toggleFullScreen") {
      const AppWindow& w = target();
      session.event();
      // The toggle adds no delay, so its answer does not wait for the transition.
      desktop_.setFullScreen(w.number, !w.fullScreen);
    } else if (op == "minimizeWindow" || op == "unminimizeWindow") {
      const AppWindow& w = target();
      session.event();
      bool minimize = op == "minimizeWindow";
      if (minimize) desktop_.minimizeWindow(w.number); else desktop_.unminimizeWindow(w.number);
      // The state is read straight after the request, so the desktop has to apply it within the
      // call for this to succeed.
      if (desktop_.window(w.number)->minimized != minimize)
        fail(-2700, minimize ? "The window did not minimize." : "The window did not unminimize.");
    } else if (op == "closeWindow") {
      const AppWindow& w = target();
      session.event();
      if (!(w.buttons & kCloseButton)) fail(-1728, "The window has no close button.");
      desktop_.closeWindow(w.number);
    } else if (op == "raiseWindow") {
      const AppWindow& w = target();
      session.event();
      desktop_.focusWindow(w.number);
      if (desktop_.frontmostPid() != w.pid) fail(-2700, "The application did not become frontmost.");
    } else if (op == "hideApplication") {
      session.process(pid());
      desktop_.requestApplicationHidden(static_cast<pid_t>(pid()), true);
    } else if (op == "setProcessVisible") {
      // The value is visibility while the desktop call takes hiddenness, so 0 hides and 1 shows.
      // Anything else, including true or false, is refused before the process is looked up.
      if (!values.is_array() || values.size() != 1 || !(values[0] == 0 || values[0] == 1) ||
          !pidValue.is_number_integer() || pidValue.get<std::int64_t>() <= 0)
        fail(-50, "Invalid visibility request.");
      session.process(pid());
      desktop_.requestApplicationHidden(static_cast<pid_t>(pid()), values[0] == 0);
    } else if (op == "quitApplication") {
      std::string bundleID = request.contains("bundleID") && request["bundleID"].is_string()
                                 ? request["bundleID"].get<std::string>()
                                 : std::string();
      static const std::regex identifier("^[A-Za-z0-9.-]+$");
      // Without a token, quitting needs just an unlocked console; with one, the window lookup also
      // demands the Automation and Accessibility permissions.
      session.check();
      if (!std::regex_match(bundleID, identifier)) fail(-50, "Not a bundle identifier.");
      if (hasToken) {
        const AppWindow& w = target();
        // The window's owner must carry the requested identifier, so a token of one application
        // cannot quit another.
        const Application* owner = desktop_.application(w.pid);
        if (!owner || owner->bundleIdentifier != bundleID) fail(-50, "The quit target does not own this window.");
      }
      // An application that is not running is a success with nothing to do.
      if (const Application* app = desktop_.runningApplication(bundleID)) desktop_.requestQuit(app->pid);
    } else {
      fail(-1708, "Unknown op " + op + ".");
    }
    // A console that became locked during the operation turns the answer into a session failure,
    // though what was done to the desktop stays done.
    if (op != "version" && op != "ping") session.check();
  } catch (const Failure& f) {
    // The reply is built anew, so fields set before the failure, such as "frame", do not leak into
    // the error answer.
    reply = {{"id", id}, {"ok", false}, {"error", f.number}, {"message", f.message}, {"events", json::array()}};
    if (f.session) reply["helperError"] = "sessionUnavailable";
  }
  std::string text;
  try {
    // dump throws on text that is not valid UTF-8, which a window title could contain. The
    // fallback holds just the parsed id and fixed text, so it can be written.
    text = reply.dump() + "\n";
  } catch (const json::exception&) {
    text = json{{"id", id}, {"ok", false}, {"error", -2700}, {"message", "The answer could not be written."}}.dump() + "\n";
  }
  answer(std::move(text), delay);
}

}  // namespace quillmere::sim
