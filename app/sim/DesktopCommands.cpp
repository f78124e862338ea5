// The built-in commands of quillmere-sim: displays and their desktops, the pointer, the alert sound, time
// and quitting.
#include <ostream>

#include "app/sim/UserInput.h"
#include "app/sim/ScriptHost.h"
#include "kit/vocabulary/UUID.h"
#include "platform/sim/SimPrivate.h"

namespace quillmere::simhost {

// Registers the script commands that act on the simulated machine itself: its displays, desktops,
// pointer, pasteboard, clock, sleep and screen lock. A handler checks its words and throws
// ScriptError on a bad one, then acts through the host's desktop, platform, input or loop, and
// prints where the command has a result. Handlers keep no state between calls: they capture the
// host pointer and look displays and spaces up afresh. Moving a window to a desktop, sleeping,
// locking and unlocking end by running the loop until idle, so work queued by the change can run
// before the handler returns.
void addDesktopCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  host.addCommand("display add",
                  "display add WxH [at X,Y] [scale S] [main] [uuid UUID] [name \"NAME\"] [mirrors N] [no-uuid]",
                  [h](const Args& a) {
    if (a.empty()) throw ScriptError("missing size");
    platform::Size displaySize = parseSize(a[0].text);
    std::optional<platform::Point> at;
    double scale = 2.0;
    bool makeMain = false;
    std::optional<std::string> uuid;
    std::string name;
    std::optional<uint32_t> mirrors;
    bool hasUUID = true;
    // Options may come in any order. One that needs a value but is the last word fits none of its
    // branches and falls through to the final else, so "640x480 scale" fails with unexpected
    // "scale". No display is attached until this loop and the checks after it have passed, so a
    // bad line leaves the desktop as it was.
    for (size_t i = 1; i < a.size(); ++i) {
      if (a[i].text == "uuid" && i + 1 < a.size()) {
        auto parsed = UUID::parse(a[++i].text);
        if (!parsed) throw ScriptError("\"" + a[i].text + "\" is not a UUID (XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX)");
        // The uppercase spelling is used both for the lookup and for the new display, so the
        // letter case typed in the script makes no difference here.
        uuid = parsed->uppercaseText();
        if (h->desktop().displayWithUUID(*uuid)) throw ScriptError("a display with UUID " + *uuid + " is attached already");
      } else if (a[i].text == "name" && i + 1 < a.size() && a[i + 1].quoted) {
        // An unquoted name does not reach this branch; the word "name" itself is then reported as
        // unexpected.
        name = a[++i].text;
      } else if (a[i].text == "mirrors" && i + 1 < a.size()) {
        // N is a position in the display list, not an id: "mirrors 1" takes element 0 and keeps
        // that display's id.
        const auto n = parseWholeNumber(a[++i].text, "display number", 1, static_cast<std::int64_t>(h->desktop().displays().size()));
        if (h->desktop().displays().empty()) throw ScriptError("there is no display to mirror");
        mirrors = h->desktop().displays()[static_cast<size_t>(n - 1)].id;
      } else if (a[i].text == "no-uuid") {
        hasUUID = false;
      } else if (a[i].text == "at" && i + 1 < a.size()) {
        at = parsePoint(a[++i].text);
      } else if (a[i].text == "scale" && i + 1 < a.size()) {
        scale = parseNumber(a[++i].text, "scale");
        if (scale <= 0 || scale > 16) throw ScriptError("scale must be above 0 and at most 16");
      } else if (a[i].text == "main") {
        makeMain = true;
      } else {
        throw ScriptError("unexpected \"" + a[i].text + "\"");
      }
    }
    // The menu bar and the Dock take their share: a display must keep some visible frame beside them.
    const auto& dock = h->desktop().dock();
    // A hidden Dock takes no room. Otherwise its thickness counts against the width at the left or
    // right and against the height at the bottom. With a Dock of thickness 80 at the left, a
    // display must be at least 81 wide; at the bottom, a width of 1 is enough but the height must
    // be 81 plus the menu bar.
    const double dockThickness = dock.autoHide ? 0.0 : dock.thickness;
    const double needWidth = 1 + (dock.side == sim::DockSide::bottom ? 0.0 : dockThickness);
    const double needHeight = 1 + sim::Desktop::kMenuBarHeight + (dock.side == sim::DockSide::bottom ? dockThickness : 0.0);
    if (displaySize.width < needWidth || displaySize.height < needHeight)
      throw ScriptError("display " + a[0].text + " is too small to hold a visible frame (at least " +
                        formatNumber(needWidth) + "x" + formatNumber(needHeight) + ")");
    // Tested after the loop so that the clash is found whichever of the two words comes first.
    if (uuid && !hasUUID) throw ScriptError("uuid and no-uuid exclude each other");
    // Without "at" the point is empty and the position is left to addDisplay. The UUID is moved
    // out here, so nothing below may read it.
    const uint32_t id = h->desktop().addDisplay(displaySize, at, scale, makeMain, std::move(uuid));
    // A display with no special details skips this call. If one detail was given, the others go
    // along with their defaults: an empty name, no mirrored display, a UUID present.
    if (!name.empty() || mirrors || !hasUUID) h->desktop().setDisplayDetails(id, name, mirrors, hasUUID);
  });
  host.addCommand("display remove", "display remove N", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected one display number");
    // This number is matched as the display's id, the first value on each line of "displays", not
    // as a position in the list.
    const auto n = parseWholeNumber(a[0].text, "display number", 1, UINT32_MAX);
    if (!h->desktop().removeDisplay(static_cast<uint32_t>(n))) throw ScriptError("no display " + a[0].text);
  });
  host.addCommand("displays", "displays  (one line each: N FRAME visible FRAME scale S [main] uuid UUID)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    for (const auto& d : h->desktop().displays()) {
      h->out() << d.id << ' ' << formatRect(d.frame) << " visible " << formatRect(h->desktop().visibleFrame(d)) << " scale "
           << formatNumber(d.scale) << (d.main ? " main" : "") << " uuid " << h->desktop().displayUUID(d.id).value_or("-")
           << '\n';
    }
  });
  // Desktops (Spaces): numbered 1, 2, ... on each display in the window server's order.
  host.addCommand("desktop add", "desktop add DISPLAY  (a desktop after the display's others; prints its number)",
                  [h](const Args& a) {
                    if (a.size() != 1) throw ScriptError("expected one display number");
                    const auto n = static_cast<uint32_t>(parseWholeNumber(a[0].text, "display number", 1, UINT32_MAX));
                    if (!h->desktop().display(n)) throw ScriptError("no display " + a[0].text);
                    sim::SimPrivate& spaces = h->platform().privateFunctions();
                    spaces.addSpace(n);
                    // The new desktop is the display's last, so the count read after adding is
                    // also its number: a display that had two desktops prints 3.
                    h->out() << spaces.spaces(n).size() << '\n';
                  });
  host.addCommand("desktops", "desktops  (one line per display: DISPLAY desktops N current C)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    sim::SimPrivate& spaces = h->platform().privateFunctions();
    for (const auto& d : h->desktop().displays()) {
      const auto& list = spaces.spaces(d.id);
      const std::uint64_t current = spaces.currentSpace(d.id);
      // Stays 0 if the current space is not in the list; otherwise it becomes the position counted
      // from 1.
      std::size_t at = 0;
      for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == current) at = i + 1;
      h->out() << d.id << " desktops " << list.size() << " current " << at << '\n';
    }
  });
  host.addCommand("window desktop", "window desktop WINDOW N  (the window goes to desktop N of its display)", [h](const Args& a) {
    if (a.size() != 2) throw ScriptError("expected a window and a desktop number");
    const sim::AppWindow& window = windowArg(*h, a[0]);
    const auto n = parseWholeNumber(a[1].text, "desktop number", 1, UINT32_MAX);
    sim::SimPrivate& spaces = h->platform().privateFunctions();
    // A window belongs to the display that contains the centre of its frame, so one that straddles
    // two displays goes with its middle. The loop does not stop at a match: where frames overlap,
    // the last display in the list is taken.
    const sim::Display* display = nullptr;
    for (const auto& d : h->desktop().displays())
      if (d.frame.contains(platform::Point{window.frame.midX(), window.frame.midY()})) display = &d;
    // A window whose centre lies off every display is treated as being on the first one, so the
    // error below is left for a desktop with no displays.
    if (!display && !h->desktop().displays().empty()) display = &h->desktop().displays().front();
    if (!display) throw ScriptError("no display");
    const auto& list = spaces.spaces(display->id);
    // This has to come before list[n - 1] is read. The parser has already refused numbers below 1,
    // so with two desktops 2 reads index 1 and 3 stops here.
    if (static_cast<std::size_t>(n) > list.size()) throw ScriptError("display " + std::to_string(display->id) + " has " + std::to_string(list.size()) + " desktops");
    if (!spaces.placeWindowOnSpace(window.number, list[n - 1].id)) throw ScriptError("the window cannot move there");
    h->loop().runUntilIdle();
  });
  host.addCommand("beeps", "beeps  (how many times the system alert sound has played)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    h->out() << h->platform().sound().beepCount() << '\n';
  });
  host.addCommand("pasteboard", "pasteboard  (prints the general pasteboard's plain text, or: pasteboard empty)",
                  [h](const Args& a) {
                    if (!a.empty()) throw ScriptError("unexpected arguments");
                    const auto text = h->platform().pasteboard().string();
                    // Only absent text is reported as empty; text that is present but has no
                    // characters prints a blank line.
                    if (!text) h->out() << "pasteboard empty\n";
                    else h->out() << *text << '\n';
                  });
  host.addCommand("pointer", "pointer  (where the pointer is: pointer X,Y)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    const platform::Point p = h->desktop().pointer();
    h->out() << "pointer " << formatNumber(p.x) << ',' << formatNumber(p.y) << '\n';
  });
  host.addCommand("pointer move", "pointer move X,Y  (the program's windows it leaves, enters and moves over are told)",
                  [h](const Args& a) {
                    if (a.size() != 1) throw ScriptError("expected a point");
                    h->input().movePointer(parsePoint(a[0].text));
                  });
  host.addCommand("wait", "wait SECONDS", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected seconds");
    h->loop().advance(platform::seconds(parseSeconds(a[0].text, "seconds")));
  });
  host.addCommand("machine sleep", "machine sleep SECONDS  (the machine sleeps, then wakes: uptime and timers stand still)",
                  [h](const Args& a) {
                    if (a.size() != 1) throw ScriptError("expected seconds");
                    h->platform().workspace().simulateSleep(platform::seconds(parseSeconds(a[0].text, "seconds")));
                    h->loop().runUntilIdle();
                  });
  host.addCommand("machine lock", "machine lock  (the user locks the screen)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    // A false result means there was no change of state, so the command fails instead of passing
    // as a second lock.
    if (!h->platform().lockScreen()) throw ScriptError("the screen is locked already");
    h->loop().runUntilIdle();
  });
  host.addCommand("machine unlock", "machine unlock  (the user unlocks the screen)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    if (!h->platform().unlockScreen()) throw ScriptError("the screen is not locked");
    h->loop().runUntilIdle();
  });
  // Extra words are ignored here, unlike in the other commands without arguments.
  host.addCommand("quit", "quit", [h](const Args&) { h->requestQuit(); });
}

}  // namespace quillmere::simhost
