// quillmere-sim commands for applications and their windows: launch, quit, faults, open, close, focus,
// minimise, move, resize, full screen, and the window listing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "app/sim/ScriptHost.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {

namespace {

// Turns a bundle identifier into a running application or ends the command with an error, so
// callers need no null check. The reference is to the desktop's own record, not a copy.
const sim::Application& runningApp(ScriptHost& h, const std::string& bundleIdentifier) {
  const sim::Application* app = h.desktop().runningApplication(bundleIdentifier);
  if (!app) throw ScriptError(bundleIdentifier + " is not running");
  return *app;
}


// The program's own visible window of that (quoted) title, when no other application's window has it:
// the windows of other applications keep their titles first.
platform::ui::Window* programWindowArg(ScriptHost& h, const Word& w) {
  // An unquoted word is not treated as a title here. Null is no error: the caller then looks the
  // word up among the other applications' windows.
  if (!w.quoted) return nullptr;
  for (const sim::AppWindow* candidate : h.desktop().windows())
    if (candidate->title == w.text) return nullptr;
  // Hidden windows of the program are passed over, so an invisible one does not make a title
  // ambiguous. Two visible ones with the same title are an error rather than a silent choice of
  // the first.
  platform::ui::Window* found = nullptr;
  int matches = 0;
  for (platform::ui::Window* candidate : platform::ui::Window::allWindows())
    if (candidate->isVisible() && candidate->title() == w.text) {
      found = candidate;
      ++matches;
    }
  if (matches > 1)
    throw ScriptError("title " + quoted(w.text) + " matches " + std::to_string(matches) + " of the program's windows");
  // Still null when nothing matched, which callers treat as "not one of ours".
  return found;
}

// On entry i is at the keyword, on return at its value, so the caller's own ++i then steps to the
// next word. With "delay 2" at indexes 1 and 2, i goes from 1 to 2 and the loop goes on at 3.
double secondsArg(const Args& a, size_t& i, const char* what) {
  if (i + 1 >= a.size()) throw ScriptError(std::string("missing ") + what);
  return parseSeconds(a[++i].text, what);
}

// BUNDLE_ID [name "NAME"] [delay SECONDS], and with `windows` any number of [window "TITLE" X,Y,W,H].
sim::AppSpec appSpec(const Args& a, bool windows) {
  // The windows flag decides whether the word "window" is known at all; without it that word ends
  // in the "unexpected" error below.
  if (a.empty()) throw ScriptError("missing bundle identifier");
  sim::AppSpec spec;
  spec.bundleIdentifier = a[0].text;
  if (spec.bundleIdentifier.empty()) throw ScriptError("empty bundle identifier");
  for (size_t i = 1; i < a.size(); ++i) {
    // A trailing "name" with no value fails this test and is reported as unexpected, whereas a
    // trailing "delay" gets its own "missing delay" message from secondsArg.
    if (a[i].text == "name" && i + 1 < a.size()) {
      spec.name = a[++i].text;
    } else if (a[i].text == "delay") {
      spec.launchDelay = platform::seconds(secondsArg(a, i, "delay"));
    } else if (windows && a[i].text == "window") {
      // Both words after "window" must exist before either is read: with "window" at index 1 the
      // list needs at least 4 words.
      if (i + 2 >= a.size()) throw ScriptError("window needs a title and a frame");
      sim::WindowSpec window;
      window.title = a[++i].text;
      window.frame = parseRect(a[++i].text);
      // The index has moved on to the frame word by now, so the message quotes the frame and not
      // the title.
      if (window.frame.isEmpty()) throw ScriptError("frame \"" + a[i].text + "\" must have a positive size");
      spec.windows.push_back(std::move(window));
    } else {
      throw ScriptError("unexpected \"" + a[i].text + "\"");
    }
  }
  return spec;
}

// One fault word (with its value) of the window rules; false when the word is not one of them.
bool ruleWord(const Args& a, size_t& i, sim::WindowRules& rules, ScriptHost& h, const sim::AppWindow* window) {
  // A reference into the argument list and not to a[i] as such, so it still names the keyword
  // after i has moved to the value.
  const std::string& word = a[i].text;
  // Moves the caller's i to the value it returns. After a successful call i is therefore at the
  // last word used, which the callers' loops and the spans of "app fault" rely on.
  auto value = [&](const char* what) -> const std::string& {
    if (i + 1 >= a.size()) throw ScriptError(std::string("missing ") + what);
    return a[++i].text;
  };
  if (word == "min") {
    rules.minimumSize = parseSize(value("minimum size"));
  } else if (word == "max") {
    rules.maximumSize = parseSize(value("maximum size"));
  } else if (word == "step") {
    rules.sizeStep = parseSize(value("size step"));
  } else if (word == "max-frame") {
    const std::string& v = value("max frame");
    if (v == "off") {
      // Clears the limit altogether, which is not the same as storing an empty rectangle.
      rules.maxFrame.reset();
    } else if (v == "visible") {
      // With a window, "visible" means the display that window is on; without one, as for an
      // application's defaults, it means the main display. The same words can thus give different
      // rectangles to different windows.
      const sim::Display* d = window ? h.desktop().displayFor(window->frame) : h.desktop().mainDisplay();
      if (!d) throw ScriptError("no display for the visible frame");
      // The rectangle is worked out now and stored as plain numbers, so it does not follow a later
      // change of the display.
      rules.maxFrame = h.desktop().visibleFrame(*d);
    } else {
      rules.maxFrame = parseRect(v);
    }
  } else if (word == "fixed-position") {
    rules.positionSettable = false;
  } else if (word == "fixed-size") {
    rules.sizeSettable = false;
  } else if (word == "fullscreen-delay") {
    rules.fullScreenDelay = platform::seconds(secondsArg(a, i, "full-screen delay"));
  } else if (word == "refuse-writes" || word == "refuse-actions") {
    const std::string& text = value("error code");
    // Read as a double so that range and wholeness can be tested before the cast: -5 passes, while
    // -1.5 fails because its floor is -2.
    const double code = parseNumber(text, "error code");
    // Compared as doubles first: the cast of 1e300 or 1.5 would be undefined or lossy.
    if (code > 0 || code < INT32_MIN || code != std::floor(code))
      throw ScriptError("error code must be a negative whole number");
    (word == "refuse-writes" ? rules.refuseWrites : rules.refuseActions) = static_cast<int32_t>(code);
  } else if (word == "accept") {
    // Zero stands for no refusal, so this one word undoes both refuse-writes and refuse-actions.
    rules.refuseWrites = 0;
    rules.refuseActions = 0;
  } else {
    // Here i has not moved, so the caller can still quote the unknown word.
    return false;
  }
  // Checked as soon as either limit is set, against the other as it stands then, so the order of
  // words matters. With a maximum of 800x600 in force, "min 900x700 max 1000x800" fails at min,
  // while "max 1000x800 min 900x700" passes. Equal limits are allowed.
  if ((word == "min" || word == "max") && rules.maximumSize &&
      (rules.minimumSize.width > rules.maximumSize->width || rules.minimumSize.height > rules.maximumSize->height))
    throw ScriptError("min " + formatNumber(rules.minimumSize.width) + "x" + formatNumber(rules.minimumSize.height) +
                      " is above max " + formatNumber(rules.maximumSize->width) + "x" +
                      formatNumber(rules.maximumSize->height));
  return true;
}

// Shared by the help of "app fault" and "window fault", which both read these words through
// ruleWord; a word added there belongs here too.
constexpr const char* kRuleWords =
    "[min WxH] [max WxH] [step WxH] [max-frame X,Y,W,H|visible|off] [fixed-position] [fixed-size] "
    "[fullscreen-delay SECONDS] [refuse-writes CODE] [refuse-actions CODE] [accept]";

}  // namespace

// Each handler gets only the words after the command's name, so a[0] is the bundle identifier or
// the window. Misuse and refusals by the desktop both end a handler with a ScriptError.
void addAppCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table

  host.addCommand("app launch", "app launch BUNDLE_ID [name \"NAME\"] [delay SECONDS]", [h](const Args& a) {
    // No windows are accepted here; a script opens them with "window open" or lists them in "app
    // install".
    sim::AppSpec spec = appSpec(a, false);
    if (h->desktop().runningApplication(spec.bundleIdentifier))
      throw ScriptError(spec.bundleIdentifier + " is already running");
    h->desktop().launchApplication(std::move(spec));
  });

  host.addCommand("app install",
                  "app install BUNDLE_ID [name \"NAME\"] [delay SECONDS] [window \"TITLE\" X,Y,W,H]...  (an "
                  "application the program can launch; its windows open when its launch finishes)",
                  [h](const Args& a) {
                    sim::AppSpec spec = appSpec(a, true);
                    // Differs from "app launch", which leaves this setting at its default.
                    spec.activateOnLaunch = false;
                    h->desktop().installApplication(std::move(spec));
                  });

  host.addCommand("app quit", "app quit BUNDLE_ID", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected one bundle identifier");
    const sim::Application& app = runningApp(*h, a[0].text);
    if (!h->desktop().quitApplication(app.pid)) throw ScriptError(a[0].text + " cannot be quit");
  });

  // The user hides the application (its windows leave the screen) or shows it again.
  for (const bool hide : {true, false}) {
    const std::string words = hide ? "app hide" : "app unhide";
    // The flag is copied into the handler because the loop variable is gone by the time a script
    // runs the command.
    host.addCommand(words, words + " BUNDLE_ID", [h, hide](const Args& a) {
      if (a.size() != 1) throw ScriptError("expected one bundle identifier");
      const sim::Application& app = runningApp(*h, a[0].text);
      if (!h->desktop().setApplicationHidden(app.pid, hide)) throw ScriptError(a[0].text + " cannot be " + (hide ? "hidden" : "shown"));
      // Work that the change has queued on the loop finishes before the script's next line, so
      // that line sees the settled state.
      h->loop().runUntilIdle();
    });
  }

  host.addCommand("app activate", "app activate BUNDLE_ID", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected one bundle identifier");
    const sim::Application& app = runningApp(*h, a[0].text);
    if (!h->desktop().activateApplication(app.pid)) throw ScriptError(a[0].text + " cannot be activated");
  });

  host.addCommand("app fault",
                  std::string("app fault BUNDLE_ID [latency SECONDS] [unresponsive|responsive] [list-fails|list-works] ") +
                      kRuleWords,
                  [h](const Args& a) {
                    // A bundle identifier alone would change nothing, so at least one fault word
                    // is required.
                    if (a.size() < 2) throw ScriptError("expected a bundle identifier and faults");
                    const sim::Application& app = runningApp(*h, a[0].text);
                    // The words are applied to copies, so an unknown word or a bad value found in
                    // the loop below throws before the desktop has been changed.
                    sim::AppFaults faults = app.faults;
                    sim::WindowRules rules = app.defaultRules;
                    // Window words are applied to each open window's own rules too, word by word.
                    std::vector<std::pair<size_t, size_t>> ruleSpans;
                    for (size_t i = 1; i < a.size(); ++i) {
                      const std::string& word = a[i].text;
                      if (word == "latency") {
                        faults.latency = platform::seconds(secondsArg(a, i, "latency"));
                      } else if (word == "unresponsive") {
                        faults.answersAccessibility = false;
                      } else if (word == "responsive") {
                        faults.answersAccessibility = true;
                      } else if (word == "list-fails" || word == "list-works") {
                        // The window helper's listing of this application (the sandboxed flavour's read).
                        faults.failsWindowListing = word == "list-fails";
                      } else {
                        // Kept because ruleWord moves i to the word's value. Spans include both
                        // ends: in "ID min 300x200 fixed-size" the first is 1 to 2 and the second
                        // 3 to 3.
                        size_t start = i;
                        // No window is passed, so "max-frame visible" gives the defaults the main
                        // display's visible frame.
                        if (!ruleWord(a, i, rules, *h, nullptr)) throw ScriptError("unexpected \"" + word + "\"");
                        ruleSpans.push_back({start, i});
                        // Refused writes are kept in the application's faults as well as in the
                        // window rules, so both must be set and cleared together. The code for
                        // refused actions lives in the rules only.
                        if (word == "refuse-writes") faults.refuseWrites = rules.refuseWrites;
                        if (word == "accept") faults.refuseWrites = 0;
                      }
                    }
                    h->desktop().setApplicationFaults(app.pid, faults);
                    // These defaults are what "window open" starts from, so windows opened later
                    // take on the same faults.
                    h->desktop().setDefaultWindowRules(app.pid, rules);
                    for (const sim::AppWindow* w : h->desktop().windowsOf(app.pid)) {
                      // Starts from the window's own rules and not from the new defaults, so a
                      // limit given earlier by "window fault" stays unless this command names it.
                      sim::WindowRules own = w->rules;
                      for (auto [start, end] : ruleSpans) {
                        // A fresh copy, since ruleWord moves the index it is given and the span
                        // must stay intact for the next window.
                        size_t i = start;
                        // Passing the window makes "max-frame visible" use the display it is on.
                        // The words were all recognised in the first pass, so the result is not
                        // looked at.
                        ruleWord(a, i, own, *h, w);
                      }
                      h->desktop().setWindowRules(w->number, own);
                    }
                  });

  host.addCommand("window open",
                  "window open BUNDLE_ID \"TITLE\" X,Y,W,H [min WxH] [tabs N]  (tabs: a strip of N tabs \"TITLE 1\" to "
                  "\"TITLE N\" right below the title bar, each with a close button)",
                  [h](const Args& a) {
                    if (a.size() < 3) throw ScriptError("expected a bundle identifier, a title and a frame");
                    const sim::Application& app = runningApp(*h, a[0].text);
                    sim::WindowSpec spec;
                    spec.title = a[1].text;
                    spec.frame = parseRect(a[2].text);
                    if (spec.frame.isEmpty()) throw ScriptError("frame \"" + a[2].text + "\" must have a positive size");
                    // A new window inherits the faults set on its application; a "min" given here
                    // changes this window's copy only.
                    sim::WindowRules rules = app.defaultRules;
                    int tabs = 0;
                    for (size_t i = 3; i < a.size(); ++i) {
                      if (a[i].text == "min" && i + 1 < a.size()) {
                        rules.minimumSize = parseSize(a[++i].text);
                        // A smaller inherited maximum would contradict the new minimum, so the
                        // command refuses instead of opening the window.
                        if (rules.maximumSize && (rules.minimumSize.width > rules.maximumSize->width ||
                                                  rules.minimumSize.height > rules.maximumSize->height))
                          throw ScriptError("min " + a[i].text + " is above the application's max");
                      } else if (a[i].text == "tabs" && i + 1 < a.size()) {
                        const double n = parseNumber(a[++i].text, "tabs");
                        // The range test comes first, so the cast only sees values from 1 to 50. A
                        // value such as 2.5 becomes 2, differs from n and is refused.
                        if (n < 1 || n > 50 || n != static_cast<int>(n)) throw ScriptError("tabs must be a whole number from 1 to 50");
                        tabs = static_cast<int>(n);
                      } else {
                        throw ScriptError("unexpected \"" + a[i].text + "\"");
                      }
                    }
                    spec.rules = rules;
                    // Copied because the specification is moved away in the next statement, while
                    // the tab titles still need the name.
                    const std::string title = spec.title;
                    uint32_t number = h->desktop().openWindow(app.pid, std::move(spec));
                    // Zero is the desktop's answer when no window was opened, so it must not reach
                    // the tab group or the output.
                    if (!number) throw ScriptError(a[0].text + " cannot open a window");
                    if (tabs > 0) {
                      std::vector<std::string> titles;
                      // Numbered from 1: "Notes" with tabs 3 gives "Notes 1", "Notes 2" and "Notes
                      // 3".
                      for (int t = 1; t <= tabs; ++t) titles.push_back(title + " " + std::to_string(t));
                      h->desktop().addTabGroup(number, titles);
                    }
                    // The same number stands first on the window's line in the "windows" listing.
                    h->out() << number << '\n';
                  });

  host.addCommand("window tabs", "window tabs WINDOW  (prints each tab as N \"TITLE\" X,Y,W,H [selected], in global coordinates)",
                  [h](const Args& a) {
                    if (a.size() != 1) throw ScriptError("expected one window");
                    const sim::AppWindow& w = windowArg(*h, a[0]);
                    // Counts from 1 in the order the desktop returns the tabs, matching the
                    // numbers "window open" puts in the titles. A window without tabs prints
                    // nothing.
                    int n = 0;
                    for (const sim::UIElement* tab : h->desktop().tabs(w.number))
                      h->out() << ++n << ' ' << quoted(tab->title) << ' ' << formatRect(tab->frame)
                               << (tab->selected ? " selected" : "") << '\n';
                  });

  host.addCommand("window sheet", "window sheet WINDOW \"TITLE\"  (the application shows a sheet with a Close button)",
                  [h](const Args& a) {
                    if (a.size() != 2) throw ScriptError("expected a window and a title");
                    const sim::AppWindow& w = windowArg(*h, a[0]);
                    if (!h->desktop().addSheet(w.number, a[1].text)) throw ScriptError("the window cannot show a sheet");
                  });

  host.addCommand("window close", "window close WINDOW", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected one window");
    h->desktop().closeWindow(windowArg(*h, a[0]).number);
  });

  host.addCommand("window focus", "window focus WINDOW", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected one window");
    if (!h->desktop().focusWindow(windowArg(*h, a[0]).number)) throw ScriptError("the window cannot take focus");
  });

  host.addCommand("window minimize", "window minimize WINDOW", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected one window");
    // The lookup has already thrown for an unknown window, so a false result here is reported as
    // the full-screen case.
    if (!h->desktop().minimizeWindow(windowArg(*h, a[0]).number))
      throw ScriptError("a full-screen window cannot be minimised");
  });

  host.addCommand("window unminimize", "window unminimize WINDOW", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected one window");
    h->desktop().unminimizeWindow(windowArg(*h, a[0]).number);
  });

  host.addCommand("window move", "window move WINDOW X,Y", [h](const Args& a) {
    if (a.size() != 2) throw ScriptError("expected a window and a point");
    const sim::AppWindow& w = windowArg(*h, a[0]);
    h->desktop().moveWindow(w.number, parsePoint(a[1].text));
  });

  host.addCommand("window resize", "window resize WINDOW WxH  (the program's own windows as the user drags their corner)",
                  [h](const Args& a) {
    if (a.size() != 2) throw ScriptError("expected a window and a size");
    // The program's own windows are toolkit windows and take a different path from those of
    // simulated applications. They are tried first, and the loop then runs until idle so that the
    // new layout is in place before the next line.
    if (platform::ui::Window* own = programWindowArg(*h, a[0])) {
      own->userResize(parseSize(a[1].text));
      h->loop().runUntilIdle();
      return;
    }
    const sim::AppWindow& w = windowArg(*h, a[0]);
    h->desktop().resizeWindow(w.number, parseSize(a[1].text));
  });

  host.addCommand("window frame", "window frame WINDOW  (prints where the window is: X,Y,W,H, the program's own windows too)",
                  [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected a window");
    // The own window's frame is asked for in global coordinates, so both branches print positions
    // a script can compare.
    if (platform::ui::Window* own = programWindowArg(*h, a[0])) {
      h->out() << formatRect(own->globalFrame()) << '\n';
      return;
    }
    h->out() << formatRect(windowArg(*h, a[0]).frame) << '\n';
  });

  host.addCommand("window fullscreen", "window fullscreen WINDOW [on|off]",
                  [h](const Args& a) {
                    if (a.empty() || a.size() > 2) throw ScriptError("expected a window and on or off");
                    const sim::AppWindow& w = windowArg(*h, a[0]);
                    // Without a second word the command enters full screen.
                    bool on = true;
                    if (a.size() == 2) {
                      if (a[1].text != "on" && a[1].text != "off") throw ScriptError("expected on or off");
                      on = a[1].text == "on";
                    }
                    // The request can be refused, and the script then stops with an error instead
                    // of going on with a window in the wrong state.
                    if (!h->desktop().setFullScreen(w.number, on)) throw ScriptError("the window cannot do that now");
                  });

  host.addCommand("window fault", std::string("window fault WINDOW ") + kRuleWords, [h](const Args& a) {
    if (a.size() < 2) throw ScriptError("expected a window and faults");
    const sim::AppWindow& w = windowArg(*h, a[0]);
    // Works on a copy of the current rules, so limits not named here stay. The copy is stored only
    // after every word has been read, and a bad word therefore leaves the window as it was.
    sim::WindowRules rules = w.rules;
    for (size_t i = 1; i < a.size(); ++i)
      if (!ruleWord(a, i, rules, *h, &w)) throw ScriptError("unexpected \"" + a[i].text + "\"");
    h->desktop().setWindowRules(w.number, rules);
  });

  host.addCommand("windows", "windows",
                  [h](const Args& a) {
                    if (!a.empty()) throw ScriptError("unexpected arguments");
                    // Read once before the loop and compared with each window's number to mark the
                    // focused one.
                    auto key = h->desktop().keyWindow();
                    for (const sim::AppWindow* w : h->desktop().windows()) {
                      const sim::Application* app = h->desktop().application(w->pid);
                      h->out() << w->number << ' ' << app->bundleIdentifier << ' ' << quoted(w->title) << ' '
                               << formatRect(w->frame) << (w->minimized ? " minimized" : "")
                               << (w->fullScreen ? " fullscreen" : "") << (app->hidden ? " hidden" : "")
                               << (key == w->number ? " focused" : "");
                      // Sheets are added to their window's line, as many as it has, which is why
                      // the line is ended only after this loop.
                      for (const sim::UIElement& e : w->elements)
                        if (e.role == "AXSheet") h->out() << " sheet " << quoted(e.title);
                      h->out() << '\n';
                    }
                  });
}

}  // namespace quillmere::simhost
