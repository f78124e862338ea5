// quillmere-sim's Dock commands: the simulated Dock (its side, display, items, preferences, restarts),
// the pointer on an icon, the gesture bubble, the Dock lock and the program's own defaults.
//
//   dock                          the Dock and its items
//   dock set side left display 2  moves the Dock (writes "orientation", posts "com.apple.dock.prefchanged")
//   dock hover com.example.Notes  the pointer to that icon's centre
//   dock bubble                   hidden, or bubble ACTION|none [launching] X,Y,W,H
//   dock lock on 2 / dock lock    the lock's defaults, and its state
#include <algorithm>
#include <ostream>

#include "app/sim/UserInput.h"
#include "app/sim/ScriptHost.h"
#include "core/services/AppPreferences.h"
#include "kit/dock/DockGestureBubbleController.h"
#include "kit/dock/DockGestureFeedbackPresenter.h"
#include "kit/dock/DockGestureService.h"
#include "kit/dock/DockLockController.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::simhost {

namespace {

// Plays the part of the user and the system towards the Dock, and prints the state that results.
// Commands change the simulated desktop, write the com.apple.dock suite and post its notification,
// or write the program's own defaults; the print functions read back the Dock, the gesture bubble
// and the lock controller. The helpers before addDockCommands turn script words into sides,
// display ids, items and values, and turn state back into text. Scripts number displays by
// position from 1 while the configuration holds ids, so displayArg and displayNumber must stay
// inverses of each other.
const char* sideName(sim::DockSide side) {
  switch (side) {
    case sim::DockSide::left: return "left";
    case sim::DockSide::right: return "right";
    case sim::DockSide::bottom: break;
  }
  return "bottom";
}

// Accepts exactly the words sideName produces, so a printed side can be typed back and a stored
// orientation has the same spelling.
sim::DockSide sideArg(const std::string& text) {
  if (text == "bottom") return sim::DockSide::bottom;
  if (text == "left") return sim::DockSide::left;
  if (text == "right") return sim::DockSide::right;
  throw ScriptError("expected bottom, left or right, not \"" + text + "\"");
}

// The display of a 1-based script number (in the desktop's display order).
uint32_t displayArg(ScriptHost& host, const std::string& text) {
  const auto& displays = host.desktop().displays();
  // The upper bound is kept at 1 or more so that the range stays valid with no displays. "1" then
  // passes the parser and gets the clearer error below; that check must come before the indexing.
  const auto n = parseWholeNumber(text, "display number", 1, static_cast<std::int64_t>(std::max<size_t>(displays.size(), 1)));
  if (displays.empty()) throw ScriptError("there are no displays");
  return displays[static_cast<size_t>(n - 1)].id;
}

// Gives the position from 1 of the display with this id, or 0 if it is not attached. With ids 7
// and 9 in the list, 9 gives 2. No real position is 0, so the printed number cannot be mistaken
// for a display.
int displayNumber(ScriptHost& host, uint32_t id) {
  const auto& displays = host.desktop().displays();
  for (size_t i = 0; i < displays.size(); ++i)
    if (displays[i].id == id) return static_cast<int>(i + 1);
  return 0;
}

// Non-application items are named by their kind alone. An application is "self" when its bundle
// identifier equals that of the application running under ownPid, so the program's icon is told
// apart by identifier and not by title. If no application has that pid, the icon counts as "app".
const char* kindName(const sim::DockItem& item, pid_t ownPid, const sim::Desktop& desktop) {
  switch (item.kind) {
    case sim::DockItemKind::folder: return "folder";
    case sim::DockItemKind::trash: return "trash";
    case sim::DockItemKind::separator: return "separator";
    case sim::DockItemKind::minimizedWindow: return "minimized";
    case sim::DockItemKind::application: break;
  }
  const sim::Application* own = desktop.application(ownPid);
  if (own && own->bundleIdentifier == item.bundleIdentifier) return "self";
  return "app";
}

// Returns null when the platform record has no defaults, so callers must test the result.
platform::UserDefaults* dockSuite(ScriptHost& host) {
  auto* defaults = host.platform().record().defaults;
  return defaults ? defaults->suite("com.apple.dock") : nullptr;
}

// Changes the stored preference and nothing else: it neither moves the Dock nor posts the
// notification. Without a Dock suite it does nothing, and the calling command still succeeds.
void writeOrientation(ScriptHost& host, platform::DefaultsValue value) {
  if (auto* suite = dockSuite(host)) suite->setSystemValue("orientation", std::move(value));
}

// Does nothing when the platform has no distributed notification centre. Write the preference
// before calling this, so that an observer reading it in response finds the new value.
void postDockPreferencesChanged(ScriptHost& host) {
  if (auto* center = host.platform().record().distributedNotifications) center->post("com.apple.dock.prefchanged");
}

// The first match wins. A title counts only for an item without a bundle identifier, so an
// application cannot be found by its title. The list is copied into a static so that the returned
// reference outlives the call; the next call on the same thread replaces the list and ends the
// life of earlier references.
const sim::DockItem& itemArg(ScriptHost& host, const std::string& id) {
  static thread_local std::vector<sim::DockItem> items;
  items = host.desktop().dockItems();
  for (const auto& item : items)
    if (item.bundleIdentifier == id || (item.bundleIdentifier.empty() && item.title == id)) return item;
  throw ScriptError("the Dock has no item \"" + id + "\"");
}

// Quoting decides the type before the text is looked at: "true" in quotes is stored as text, the
// bare word as a boolean. A bare number without a fraction becomes an integer, so 3 and 3.0 are
// both stored as the integer 3, while 2.5 stays a double.
platform::DefaultsValue valueArg(const Word& w) {
  if (w.quoted) return platform::DefaultsValue(w.text);
  if (w.text == "true") return platform::DefaultsValue(true);
  if (w.text == "false") return platform::DefaultsValue(false);
  const double number = parseNumber(w.text, "value");
  if (number == static_cast<double>(static_cast<std::int64_t>(number))) return platform::DefaultsValue(static_cast<std::int64_t>(number));
  return platform::DefaultsValue(number);
}

// Prints the header line and then the items, numbered from 1 in the desktop's order. A Dock that
// is not running has no header or items, just "dock none". A display number of 0 means that no
// attached display holds the Dock.
void printDock(ScriptHost& host) {
  sim::Desktop& d = host.desktop();
  std::ostream& out = host.out();
  if (!d.dockRunning()) {
    out << "dock none\n";
    return;
  }
  const sim::DockConfig& c = d.dock();
  const sim::Display* display = d.dockDisplay();
  out << "dock " << sideName(c.side) << " display " << (display ? displayNumber(host, display->id) : 0) << " thickness "
      << formatNumber(c.thickness) << (c.autoHide ? " autohide" : "") << " pid " << d.dockPid() << "\n";
  int i = 1;
  for (const auto& item : d.dockItems()) {
    // Items without a bundle identifier are shown by their quoted title, the same form in which
    // "dock hover" takes them.
    const std::string id = item.bundleIdentifier.empty() ? quoted(item.title) : item.bundleIdentifier;
    out << i++ << " " << kindName(item, d.ownPid(), d) << " " << id << " " << formatRect(item.frame)
        << (item.running ? " running" : "") << "\n";
  }
}

// Prints "hidden" in several cases: the gesture service has not been created, its presenter is not
// the live one, or no bubble is on show. hasShared is asked before shared, so the service is not
// touched when it does not exist.
void printBubble(ScriptHost& host) {
  std::ostream& out = host.out();
  auto* presenter = DockGestureService::hasShared()
                        ? dynamic_cast<LiveDockGestureFeedbackPresenter*>(&DockGestureService::shared().presenter())
                        : nullptr;
  if (!presenter || !presenter->isBubbleShown() || !presenter->bubble()) {
    out << "hidden\n";
    return;
  }
  const DockGestureFeedbackState& state = presenter->state();
  platform::Rect frame = presenter->bubble()->panel().frame();
  const auto screens = host.platform().record().screens ? host.platform().record().screens->screens()
                                                        : std::vector<platform::Screen>{};
  // AppKit measures panel frames upwards from the bottom of the first screen, while the Dock
  // commands print rectangles measured from the top. Flipping about that screen's upper edge
  // converts them: with an edge at 1080, a panel 50 high at y 100 prints y 930. With no screens
  // the frame is printed unflipped.
  if (!screens.empty()) frame = platform::flipRect(frame, screens.front().frame.maxY());
  out << "bubble " << (state.shown ? state.shown->rawValue() : std::string("none")) << (state.isLaunching ? " launching" : "")
      << " " << formatRect(frame) << "\n";
}

// Reads the controller's live state and not the stored defaults, so it shows what the controller
// made of the last "dock lock" settings. The guarded display prints as 0 if it is no longer
// attached.
void printLock(ScriptHost& host) {
  std::ostream& out = host.out();
  const DockLockState& s = DockLockController::shared().state();
  switch (s.kind) {
    case DockLockState::Kind::off: out << "off\n"; return;
    case DockLockState::Kind::paused: out << "paused " << toString(s.reason) << "\n"; return;
    case DockLockState::Kind::guarding:
      out << "guarding " << displayNumber(host, s.targetID) << " zones " << s.zones.size() << "\n";
      return;
  }
}

}  // namespace

void addDockCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  // "at dock ID" (a bundle identifier, or an item's title in double quotes): the centre of that Dock icon.
  host.addPosition("dock", [h](const Word& id) {
    // Unlike itemArg, this compares a quoted word with titles only, and where several items match,
    // the last one wins. An unquoted word can still match the title of an item without a bundle
    // identifier.
    std::optional<platform::Point> centre;
    for (const auto& item : h->desktop().dockItems())
      if ((!id.quoted && item.bundleIdentifier == id.text) || (item.bundleIdentifier.empty() && item.title == id.text))
        centre = item.frame.center();
    if (!centre) throw ScriptError("the Dock has no item \"" + id.text + "\"");
    return *centre;
  });
  host.addCommand("dock", "dock  (prints the Dock: dock none, or dock SIDE display N thickness T [autohide] pid P, "
                          "then I KIND ID X,Y,W,H [running] per item)",
                  [h](const Args& a) {
                    if (!a.empty()) throw ScriptError("unexpected \"" + a[0].text + "\"");
                    printDock(*h);
                  });
  host.addCommand("dock set", "dock set [side S] [display N] [thickness T] [autohide on|off]", [h](const Args& a) {
    if (a.empty()) throw ScriptError("expected what to set");
    // Edits go to a copy. If a later word is wrong, the error leaves the Dock untouched, even when
    // earlier pairs such as "side left" were valid.
    sim::DockConfig c = h->desktop().dock();
    bool sideChanged = false;
    for (size_t i = 0; i < a.size(); ++i) {
      const std::string& w = a[i].text;
      // Every option takes a value, so words are read in pairs and a lone last word is refused
      // before its value is read.
      if (i + 1 >= a.size()) throw ScriptError("missing a value after \"" + w + "\"");
      const std::string& v = a[++i].text;
      if (w == "side") {
        c.side = sideArg(v);
        sideChanged = true;
      } else if (w == "display") {
        c.displayId = displayArg(*h, v);
      } else if (w == "thickness") {
        c.thickness = parseNumber(v, "thickness");
        if (c.thickness < 0 || c.thickness > 512) throw ScriptError("thickness must be from 0 to 512");
      } else if (w == "autohide") {
        if (v != "on" && v != "off") throw ScriptError("expected on or off, not \"" + v + "\"");
        c.autoHide = v == "on";
      } else {
        throw ScriptError("unexpected \"" + w + "\"");
      }
    }
    h->desktop().setDock(c);
    // Set whenever "side" is given, even if it names the present side, so repeating it is a way to
    // post the notification again. Changes to display, thickness or autohide alone write no
    // preference.
    if (sideChanged) {
      // The Dock keeps its side in its preferences and announces every change of them.
      writeOrientation(*h, platform::DefaultsValue(std::string(sideName(c.side))));
      postDockPreferencesChanged(*h);
    }
  });
  host.addCommand("dock orientation", "dock orientation \"TEXT\"|NUMBER|none  (the stored preference only)",
                  [h](const Args& a) {
                    if (a.size() != 1) throw ScriptError("expected a text, a number or none");
                    // Only the bare word none passes a null value; "none" in quotes is stored as
                    // text like any other. The text is not checked against the known sides, so a
                    // script can store an orientation that names none of them.
                    if (!a[0].quoted && a[0].text == "none") {
                      writeOrientation(*h, platform::DefaultsValue(nullptr));
                    } else if (a[0].quoted) {
                      writeOrientation(*h, platform::DefaultsValue(a[0].text));
                    } else {
                      writeOrientation(*h, platform::DefaultsValue(parseNumber(a[0].text, "orientation")));
                    }
                  });
  host.addCommand("dock pin", "dock pin BUNDLE_ID", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected a bundle identifier");
    std::vector<std::string> pinned = h->desktop().dockPinned();
    // An identifier that is already pinned keeps its place and is not added twice; a new one goes
    // to the end.
    if (std::find(pinned.begin(), pinned.end(), a[0].text) == pinned.end()) pinned.push_back(a[0].text);
    h->desktop().setDockPinned(pinned);
  });
  host.addCommand("dock restart", "dock restart  (the Dock starts again with a new pid)",
                  [h](const Args& a) {
                    if (!a.empty()) throw ScriptError("unexpected \"" + a[0].text + "\"");
                    h->out() << "dock pid " << h->desktop().restartDock() << "\n";
                  });
  host.addCommand("dock quit", "dock quit", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected \"" + a[0].text + "\"");
    h->desktop().quitDock();
  });
  host.addCommand("dock hover", "dock hover BUNDLE_ID|\"TITLE\"  (the pointer to the item's centre)", [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected a Dock item");
    const sim::DockItem& item = itemArg(*h, a[0].text);
    // An item can be listed without having an icon on screen. Its empty frame has no useful
    // centre, so the pointer stays where it is.
    if (item.frame.isEmpty()) throw ScriptError("the Dock shows no icon for \"" + a[0].text + "\"");
    h->input().movePointer(item.frame.center());
  });
  host.addCommand("dock bubble", "dock bubble  (hidden, or bubble ACTION_ID|none [launching] X,Y,W,H)",
                  [h](const Args&) { printBubble(*h); });
  host.addCommand("dock lock", "dock lock [on N | off]  (writes the lock's defaults; alone: off, paused REASON or "
                               "guarding N zones K)",
                  [h](const Args& a) {
                    auto store = AppPreferences::defaults();
                    if (a.empty()) {
                      printLock(*h);
                      return;
                    }
                    // Checked only after the bare form has returned, so the lock's state can be
                    // printed even without the program's defaults.
                    if (!store) throw ScriptError("the program's defaults are not available");
                    if (a[0].text == "off" && a.size() == 1) {
                      // The stored display UUID and name are left in place; just the switch goes
                      // off.
                      store->set(AppPreferences::Key::dockLockEnabled, false);
                      return;
                    }
                    if (a[0].text != "on" || a.size() != 2) throw ScriptError("expected on N or off");
                    const uint32_t id = displayArg(*h, a[1].text);
                    const auto uuid = displayUUIDString(id);
                    if (uuid) {
                      store->set(AppPreferences::Key::dockLockDisplayUUID, *uuid);
                    } else {
                      // A display without a UUID must not leave the previous target's UUID behind,
                      // or the lock's defaults would pair the old UUID with the new name.
                      store->remove(AppPreferences::Key::dockLockDisplayUUID);
                    }
                    const sim::Display* display = h->desktop().display(id);
                    // The fallback name uses the id, not the number typed: if display 2 in the
                    // list has id 5 and no name, "Display 5" is stored.
                    store->set(AppPreferences::Key::dockLockDisplayName,
                               display && !display->name.empty() ? display->name : "Display " + std::to_string(id));
                    // Written last so that anything reacting to the switch finds the target's UUID
                    // and name already stored.
                    store->set(AppPreferences::Key::dockLockEnabled, true);
                  });
  host.addCommand("defaults write", "defaults write KEY true|false|NUMBER|\"TEXT\"  (the program's own defaults)",
                  [](const Args& a) {
                    if (a.size() != 2) throw ScriptError("expected a key and a value");
                    auto store = AppPreferences::defaults();
                    if (!store) throw ScriptError("the program's defaults are not available");
                    // The key is passed on as typed, with no check that the program knows it, so a
                    // misspelt key raises no error here.
                    store->set(a[0].text, valueArg(a[1]));
                  });
  host.addCommand("defaults delete", "defaults delete KEY", [](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected a key");
    auto store = AppPreferences::defaults();
    if (!store) throw ScriptError("the program's defaults are not available");
    store->remove(a[0].text);
  });
}

}  // namespace quillmere::simhost
