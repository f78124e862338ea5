// quillmere-sim commands for the simulated user's trackpad and mouse gestures: each moves the pointer to
// the point and sends the gesture's canonical event sequence through the tap chain, 10 ms apart on the
// virtual clock. `hold MODIFIERS` keeps modifier keys down (for the hot-key mouse road and every `key`)
// until `release`.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sim/ScriptHost.h"
#include "app/sim/UserInput.h"
#include "platform/cg/Event.h"
#include "platform/sim/SimGestures.h"

namespace quillmere::simhost {

namespace {

using platform::EventFlags;
using platform::EventPhase;

// Limits what modifierFlags() returns to these five keys. The commands save, compare and restore
// modifier state through this mask, so another flag bit in that state neither counts as a held key
// nor gets written back.
constexpr uint64_t kModifierMask =
    EventFlags::control | EventFlags::option | EventFlags::shift | EventFlags::command | EventFlags::function;

// "ctrl+opt+shift+cmd+fn" in any order, each once.
uint64_t parseModifiers(const std::string& text) {
  static constexpr std::pair<std::string_view, uint64_t> kNames[] = {
      {"ctrl", EventFlags::control}, {"opt", EventFlags::option},     {"shift", EventFlags::shift},
      {"cmd", EventFlags::command},  {"fn", EventFlags::function},
  };
  // Reports an empty argument by itself; the loop below would otherwise reject it as an unknown
  // modifier with an empty name.
  if (text.empty()) throw ScriptError("missing modifiers");
  uint64_t flags = 0;
  std::size_t start = 0;
  // Splits on '+' and handles the last part inside the loop: "cmd+shift" gives "cmd" with the plus
  // at 3, then restarts at 4 and gives "shift", where no plus is found and the loop ends. A stray
  // plus, as in "ctrl+" or "ctrl++opt", yields an empty part, which matches no name and throws.
  for (;;) {
    const std::size_t plus = text.find('+', start);
    std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    // Makes the names case-insensitive, so "Cmd" works. The unsigned char parameter matters
    // because std::tolower is undefined for negative values other than EOF, which a plain char
    // above 127 can be.
    std::transform(part.begin(), part.end(), part.begin(), [](unsigned char c) { return std::tolower(c); });
    auto m = std::find_if(std::begin(kNames), std::end(kNames), [&](const auto& e) { return e.first == part; });
    if (m == std::end(kNames))
      throw ScriptError("bad modifiers \"" + text + "\": \"" + part + "\" is not a modifier (ctrl, opt, shift, cmd, fn)");
    // The flags gathered so far double as the record of names already seen, so "opt+opt" fails on
    // its second part.
    if (flags & m->second) throw ScriptError("bad modifiers \"" + text + "\": " + part + " given twice");
    flags |= m->second;
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return flags;
}

// Reads "at X,Y" at a[i] and moves the pointer there.
void moveTo(ScriptHost& h, const Args& a, std::size_t i) {
  // The size test comes first, so neither a[i] nor a[i + 1] is read past the end. The point is
  // parsed before the move is sent, so a malformed one throws with the pointer still where it was.
  if (a.size() <= i + 1 || a[i].text != "at") throw ScriptError("expected \"at X,Y\"");
  h.platform().events().moveMouse(parsePoint(a[i + 1].text));
}

// Builds a new GestureScript for every use, on the host's own event source and loop. Whatever must
// last from one command to the next is therefore kept elsewhere, as the held pinch is.
sim::GestureScript script(ScriptHost& h) { return sim::GestureScript(h.platform().events(), h.loop()); }

void report(ScriptHost& h, const std::string& what, bool passed) {
  // A gesture the program took for itself never reaches the application under the pointer.
  h.out() << what << (passed ? ": passed on" : ": taken") << "\n";
}

}  // namespace

// Registration only stores the handlers; events flow when a script line runs one. The gesture
// handlers check their words before sending the first event, so a mistyped line throws without
// leaving half a gesture behind. Keep that order when adding a command.
void addGestureCommands(ScriptHost& host) {
  // The handlers run after this function has returned, so they capture this pointer by value. The
  // host has to outlive them.
  ScriptHost* h = &host;
  // A pinch whose fingers are still down (`pinch ... held`), with the modifier state to put back at its end.
  struct HeldPinch {
    uint64_t modifiersBefore{0};
    // True only if the pinch itself pressed extra keys. Otherwise its end leaves the modifiers
    // alone.
    bool modifiersAdded{false};
  };
  // Shared ownership keeps this state alive after the function returns, and lets the handler
  // change it although its captures are const. An empty optional means that no pinch is held.
  auto heldPinch = std::make_shared<std::optional<HeldPinch>>();

  host.addCommand("swipe",
                  "swipe left|right|up|down|up-left|up-right|down-left|down-right at X,Y [with MODIFIERS]  (a two-finger "
                  "trackpad swipe)",
                  [h](const Args& a) {
                    if (a.size() != 3 && a.size() != 5) throw ScriptError("expected a direction and \"at X,Y\"");
                    struct Direction {
                      const char* name;
                      double dx, dy;
                    };
                    // Negative y is up. The diagonals use 85 on each axis because 85 times the
                    // square root of 2 is about 120, so all eight swipes cover nearly the same
                    // distance.
                    static constexpr Direction kDirections[] = {
                        {"left", -120, 0},     {"right", 120, 0},     {"up", 0, -120},         {"down", 0, 120},
                        {"up-left", -85, -85}, {"up-right", 85, -85}, {"down-left", -85, 85}, {"down-right", 85, 85}};
                    auto d = std::find_if(std::begin(kDirections), std::end(kDirections),
                                          [&](const Direction& x) { return a[0].text == x.name; });
                    if (d == std::end(kDirections)) throw ScriptError("bad direction \"" + a[0].text + "\"");
                    uint64_t with = 0;
                    if (a.size() == 5) {
                      if (a[3].text != "with") throw ScriptError("expected \"with MODIFIERS\"");
                      with = parseModifiers(a[4].text);
                    }
                    moveTo(*h, a, 1);
                    auto s = script(*h);
                    const uint64_t before = h->platform().events().modifierFlags() & kModifierMask;
                    // Sends a modifier change only if `with` adds a key that isn't already down.
                    // With shift held, "with shift+cmd" sets shift and cmd, then line's end puts
                    // back shift alone; "with shift" changes nothing. The pointer has already
                    // moved by now, so that move precedes the added keys.
                    if (with & ~before) s.setModifiers(before | with);
                    const bool passed = s.swipe(d->dx, d->dy);
                    if (with & ~before) s.setModifiers(before);
                    report(*h, "swipe " + a[0].text, passed);
                  });

  host.addCommand("pinch",
                  "pinch open|close at X,Y [second-stage] [held] [with MODIFIERS] | pinch end  (a two-finger trackpad "
                  "pinch; closing over a tab or a sheet closes it while pinch to close is on; held keeps the fingers "
                  "down until pinch end)",
                  [h, heldPinch](const Args& a) {
    if (a.size() == 1 && a[0].text == "end") {
      if (!*heldPinch) throw ScriptError("no pinch is held");
      auto s = script(*h);
      // Lifts the fingers where the pointer is now, since `pinch end` takes no point. The result
      // covers this last sample alone; the earlier ones were reported when the pinch was held.
      const bool passed = s.magnifySample(0, EventPhase::ended);
      if ((*heldPinch)->modifiersAdded) s.setModifiers((*heldPinch)->modifiersBefore);
      heldPinch->reset();
      report(*h, "pinch end", passed);
      return;
    }
    if (a.size() < 3) throw ScriptError("expected open|close and \"at X,Y\"");
    if (a[0].text != "open" && a[0].text != "close") throw ScriptError("bad pinch \"" + a[0].text + "\"");
    // One pinch at a time: a second one would overwrite the saved modifier state, and the first
    // could no longer be put back.
    if (*heldPinch) throw ScriptError("a pinch is held (\"pinch end\" lifts it)");
    // The optional words are read in a fixed order, `next` pointing at the first unread one. For
    // "close at 5,5 held with cmd", `next` goes from 3 to 4 at "held", and the six words equal
    // next + 2, so "with cmd" must end the line.
    std::size_t next = 3;
    const bool secondStage = a.size() > next && a[next].text == "second-stage";
    if (secondStage) ++next;
    const bool held = a.size() > next && a[next].text == "held";
    if (held) ++next;
    uint64_t with = 0;
    if (a.size() > next) {
      if (a[next].text != "with" || a.size() != next + 2) throw ScriptError("expected \"second-stage\", \"held\" or \"with MODIFIERS\"");
      with = parseModifiers(a[next + 1].text);
    }
    moveTo(*h, a, 1);
    const double sign = a[0].text == "open" ? 1 : -1;
    auto s = script(*h);
    const uint64_t before = h->platform().events().modifierFlags() & kModifierMask;
    if (with & ~before) s.setModifiers(before | with);
    // Non-short-circuit &= sends every sample even after one was taken, so the sequence stays
    // complete; `passed` ends true only if none was taken. The first stage adds up to 0.1 in size,
    // and the second stage adds another 0.3 around its rest.
    bool passed = s.magnifySample(0, EventPhase::began);
    passed &= s.magnifySample(0.05 * sign, EventPhase::changed);
    passed &= s.magnifySample(0.05 * sign, EventPhase::changed);
    if (secondStage) {
      // The session that the first stage started measures the pinch afresh: the fingers go on until the
      // direction is recognised again, rest, then move on past the second stage's distance.
      passed &= s.magnifySample(0.05 * sign, EventPhase::changed);
      passed &= s.magnifySample(0.05 * sign, EventPhase::changed);
      s.pause(std::chrono::milliseconds(150));
      passed &= s.magnifySample(0.1 * sign, EventPhase::changed);
      passed &= s.magnifySample(0.1 * sign, EventPhase::changed);
    }
    if (held) {
      // The fingers stay down with the modifiers they began with; `pinch end` lifts them.
      *heldPinch = HeldPinch{before, (with & ~before) != 0};
      report(*h, "pinch " + a[0].text + " held", passed);
      return;
    }
    passed &= s.magnifySample(0, EventPhase::ended);
    // Comes after the ended sample, so the added keys stay down for the whole pinch.
    if (with & ~before) s.setModifiers(before);
    report(*h, "pinch " + a[0].text, passed);
  });

  host.addCommand("mouse move",
                  "mouse move DX,DY [steps N]  (the simulated user moves the mouse by DX,DY in N equal moves, 10 ms "
                  "apart; with the gesture hot key held this is a hot-key mouse swipe, slow with many steps)",
                  [h](const Args& a) {
                    if (a.size() != 1 && a.size() != 3) throw ScriptError("expected DX,DY [steps N]");
                    const platform::Point by = parsePoint(a[0].text);
                    int steps = 1;
                    if (a.size() == 3) {
                      if (a[1].text != "steps") throw ScriptError("expected \"steps N\"");
                      const double n = parseNumber(a[2].text, "steps");
                      // The range is tested before the cast, because converting a double too large
                      // for int is undefined. The last test rejects fractions such as 2.5.
                      if (n < 1 || n > 1000 || n != static_cast<int>(n)) throw ScriptError("steps must be a whole number from 1 to 1000");
                      steps = static_cast<int>(n);
                    }
                    auto s = script(*h);
                    bool passed = true;
                    // Relative moves from wherever the pointer is, hence no "at X,Y". "100,0 steps
                    // 4" sends four moves of 25,0.
                    for (int i = 0; i < steps; ++i) passed &= s.moveBy(by.x / steps, by.y / steps);
                    report(*h, "mouse move", passed);
                  });

  host.addCommand("rotate", "rotate cw|ccw at X,Y", [h](const Args& a) {
    if (a.size() != 3 || (a[0].text != "cw" && a[0].text != "ccw")) throw ScriptError("expected cw|ccw and \"at X,Y\"");
    moveTo(*h, a, 1);
    const double sign = a[0].text == "ccw" ? 1 : -1;  // counter-clockwise is positive
    report(*h, "rotate " + a[0].text, script(*h).rotate({3 * sign, 3 * sign, 3 * sign}));
  });

  host.addCommand("force-click", "force-click at X,Y", [h](const Args& a) {
    if (a.size() != 2) throw ScriptError("expected \"at X,Y\"");
    moveTo(*h, a, 0);
    report(*h, "force-click", script(*h).forceClick());
  });

  host.addCommand("hold", "hold MODIFIERS  (keeps modifier keys down until release; they join every key)",
                  [h](const Args& a) {
                    if (a.size() != 1) throw ScriptError("expected modifiers");
                    const uint64_t held = h->platform().events().modifierFlags() & kModifierMask;
                    // Adds to the keys already down: "hold cmd" followed by "hold shift" leaves
                    // both held.
                    script(*h).setModifiers(held | parseModifiers(a[0].text));
                  });

  host.addCommand("release", "release  (lets go of the held modifier keys)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("expected nothing after release");
    // Lets go of all held modifiers at once, and sends no change when none is down.
    if (h->platform().events().modifierFlags() & kModifierMask) script(*h).setModifiers(0);
  });

  host.addCommand("scroll", "scroll up|down N at X,Y  (N mouse-wheel steps; over the program's own window, what it shows there scrolls)", [h](const Args& a) {
    if (a.size() != 4 || (a[0].text != "up" && a[0].text != "down")) throw ScriptError("expected up|down N \"at X,Y\"");
    const double n = parseNumber(a[1].text, "step count");
    if (n < 1 || n > 100 || n != static_cast<int>(n)) throw ScriptError("bad step count \"" + a[1].text + "\" (1 to 100)");
    const int lines = a[0].text == "up" ? 1 : -1;
    // Wheel steps over the pointer: the window server sends them to the window there (over one of the
    // program's, what it shows there scrolls a line of 40 points a step).
    moveTo(*h, a, 2);
    // Lets the main loop finish the work that the pointer's arrival caused before the first wheel
    // step.
    h->loop().runUntilIdle();
    auto s = script(*h);
    bool passed = true;
    // A step counts as passed on only if the taps let it through and it did not land in one of the
    // program's own windows. Every step is sent, whatever became of the earlier ones.
    for (int i = 0; i < static_cast<int>(n); ++i) passed &= s.wheel(lines) && !h->input().reachedProgram();
    report(*h, "scroll " + a[0].text, passed);
  });

  host.addCommand("click", "click left|right|middle at X,Y  (in the program's own window there, that window is clicked)",
                  [h](const Args& a) {
    if (a.size() != 3) throw ScriptError("expected a button and \"at X,Y\"");
    const std::string& button = a[0].text;
    if (button != "left" && button != "right" && button != "middle") throw ScriptError("bad button \"" + button + "\"");
    // Checked here because the left and right buttons don't go through moveTo, which would
    // otherwise catch it.
    if (a[1].text != "at") throw ScriptError("expected \"at X,Y\"");
    const platform::Point at = parsePoint(a[2].text);
    bool passed;
    // The middle click takes no point, so the pointer has to be moved first. The other two buttons
    // hand the point to the simulated user's click.
    if (button == "middle") {
      moveTo(*h, a, 1);
      passed = script(*h).middleClick();
    } else {
      passed = h->input().click(at, button == "left" ? platform::MouseButton::left : platform::MouseButton::right);
    }
    report(*h, "click " + button, passed);
  });
}

}  // namespace quillmere::simhost
