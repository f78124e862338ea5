// quillmere-sim and window drags: the simulated user drags a window by its title bar or by one of its
// edges, press, moves a display frame apart and release, every event through the event taps, so that the
// program's window drag watcher, its layout palette and linked resizing see the drag as on a real desktop.
//
//   drag title WINDOW to X,Y                      moves the window's top-left corner to X,Y (the palette
//                                                 shows on the way and hides at the release)
//   drag title WINDOW to X,Y held                 the same, keeping the button down
//   drag title WINDOW to card N                   press, travel just past the 8-point threshold, move to
//                                                 the centre of palette card N, release
//   drag to X,Y                                   moves the held drag (the window's top-left to X,Y)
//   drag to card N                                moves the held drag's pointer to the centre of card N
//   drag drop                                     releases the held drag
//   drag edge WINDOW left|right|top|bottom to C   moves that edge to the coordinate C (x or y)
//   palette                                       "no palette", or "palette X,Y,W,H" and one line per card,
//                                                 "card N ACTION_ID X,Y,W,H" (" hovered" on the hovered
//                                                 one), N from 1, global coordinates
//
// Only `palette` prints; `windows` shows the frames afterwards.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/sim/ProgramPalette.h"
#include "app/sim/ScriptHost.h"
#include "kit/gestures/WindowDragWatcher.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/palette/PaletteCoordinator.h"
#include "kit/settings/LayoutsSettingsView.h"
#include "platform/sim/SimDrag.h"

namespace quillmere::simhost {
namespace {

using platform::MouseButton;
using platform::Point;
using platform::Rect;

constexpr double kFrame = 1.0 / 60.0;  // seconds between two drag events
constexpr double kStepLength = 20;     // points the pointer moves per event, unless the drag is very long
constexpr double kMostSteps = 1000;    // events of one drag, at most

// A drag whose button is held: the window and where the pointer took it, from its top-left corner.
struct HeldDrag {
  std::uint32_t window{0};
  Point grip;
};
struct DragRuntime {
  std::optional<HeldDrag> held;
};

// The running program's palette while it shows.
PalettePanel* visiblePalette() {
  auto coordinator = programPalette();
  if (!coordinator || !coordinator->loadedPalette() || !coordinator->loadedPalette()->isVisible()) return nullptr;
  return coordinator->loadedPalette().get();
}

void expectTo(const Args& a, std::size_t at) {
  if (a.size() <= at || a[at].text != "to" || a[at].quoted) throw ScriptError("expected \"to\"");
}

// The press must land where the simulated window server gives it to this window and this grab.
void checkGrab(ScriptHost& h, const sim::AppWindow& w, Point press, bool resizes) {
  std::optional<sim::SimDrag::Grab> grab = h.platform().events().drag().grabAt(press);
  if (!grab || grab->window != w.number || grab->resizes != resizes) {
    if (grab && grab->window != w.number)
      throw ScriptError("window " + std::to_string(grab->window) + " covers that part of window " +
                        std::to_string(w.number) + " (focus it first)");
    throw ScriptError(std::string("window ") + std::to_string(w.number) + " cannot be dragged there");
  }
}

// Moves the pointer to `to` in steps one display frame apart, the button held; the main loop runs
// between the events.
void moveHeld(ScriptHost& h, Point to) {
  auto& events = h.platform().events();
  const Point from = h.desktop().pointer();
  const double distance = std::hypot(to.x - from.x, to.y - from.y);
  // Bounded whatever the distance: a drag across the whole coordinate range still ends in a moment.
  const int steps = static_cast<int>(std::clamp(std::ceil(distance / kStepLength), 2.0, kMostSteps));
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    events.moveMouse({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    h.loop().advance(platform::seconds(kFrame));
  }
}

void press(ScriptHost& h, Point at) {
  auto& events = h.platform().events();
  events.moveMouse(at);
  h.loop().runUntilIdle();
  events.pressButton(MouseButton::left);
  h.loop().runUntilIdle();
}

// Releases the button; a palette that shows fades out before the next line.
void release(ScriptHost& h) {
  h.platform().events().releaseButton(MouseButton::left);
  h.loop().advance(platform::seconds(kFrame));
  if (visiblePalette()) h.loop().advanceUntil([] { return !visiblePalette(); }, platform::seconds(1));
}

// Press at `from`, move to `to` in steps one display frame apart, release; the events go through the taps
// and the main loop runs between them.
void pressDragRelease(ScriptHost& h, Point from, Point to) {
  press(h, from);
  moveHeld(h, to);
  release(h);
}

// The centre of card N (from 1) of the palette on screen, global coordinates.
Point cardCentre(const Word& number) {
  PalettePanel* panel = visiblePalette();
  if (!panel) throw ScriptError("no palette is shown");
  const double n = parseNumber(number.text, "card number");
  const auto frames = panel->cardGlobalFrames();
  if (n < 1 || n != std::floor(n) || n > static_cast<double>(frames.size())) {
    throw ScriptError("the palette has " + std::to_string(frames.size()) + " cards, not card " + number.text);
  }
  return frames[static_cast<std::size_t>(n) - 1].center();
}

// The title-bar press of a window, checked against the window server's grab.
Point titlePress(ScriptHost& h, const sim::AppWindow& w) {
  const Rect f = w.frame;
  // The middle of the title bar, clear of the top edge's resize band.
  const Point at{f.midX(), f.minY() + sim::SimDrag::kTitleBarHeight / 2};
  checkGrab(h, w, at, false);
  return at;
}

}  // namespace

void addDragCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  auto runtime = std::make_shared<DragRuntime>();
  host.addCommand("drag title", "drag title WINDOW to X,Y [held] | drag title WINDOW to card N", [h, runtime](const Args& a) {
    if (a.size() < 3) throw ScriptError("expected a window, \"to\" and a point or a card");
    const sim::AppWindow& w = windowArg(*h, a[0]);
    expectTo(a, 1);
    if (runtime->held) throw ScriptError("a drag is held (\"drag drop\" releases it)");
    if (a[2].text == "card" && !a[2].quoted) {
      if (a.size() != 4) throw ScriptError("expected \"card\" and a card number");
      const Point at = titlePress(*h, w);
      press(*h, at);
      // Just past the watcher's threshold, where the drag becomes a palette drag.
      moveHeld(*h, {at.x + WindowDragManager::travelThreshold + 1, at.y});
      Point target;
      try {
        target = cardCentre(a[3]);
      } catch (const ScriptError&) {
        release(*h);
        throw;
      }
      moveHeld(*h, target);
      release(*h);
      return;
    }
    const bool held = a.size() == 4 && a[3].text == "held" && !a[3].quoted;
    if (a.size() != 3 && !held) throw ScriptError("expected a point, optionally followed by \"held\"");
    const Point origin = parsePoint(a[2].text);
    const Rect f = w.frame;
    const Point at = titlePress(*h, w);
    const Point to{at.x + origin.x - f.minX(), at.y + origin.y - f.minY()};
    if (!held) {
      pressDragRelease(*h, at, to);
      return;
    }
    press(*h, at);
    moveHeld(*h, to);
    runtime->held = HeldDrag{w.number, {at.x - f.minX(), at.y - f.minY()}};
  });

  host.addCommand("drag to", "drag to X,Y | drag to card N  (moves the held drag)", [h, runtime](const Args& a) {
    if (!runtime->held) throw ScriptError("no drag is held (\"drag title WINDOW to X,Y held\" starts one)");
    if (a.size() == 2 && a[0].text == "card" && !a[0].quoted) {
      moveHeld(*h, cardCentre(a[1]));
      return;
    }
    if (a.size() != 1) throw ScriptError("expected a point or \"card N\"");
    const Point origin = parsePoint(a[0].text);
    moveHeld(*h, {origin.x + runtime->held->grip.x, origin.y + runtime->held->grip.y});
  });

  host.addCommand("drag drop", "drag drop  (releases the held drag)", [h, runtime](const Args& a) {
    if (!a.empty()) throw ScriptError("expected no arguments");
    if (!runtime->held) throw ScriptError("no drag is held");
    runtime->held.reset();
    release(*h);
  });

  host.addCommand("palette", "palette  (the palette on screen and its cards, or \"no palette\")", [h, runtime](const Args& a) {
    if (!a.empty()) throw ScriptError("expected no arguments");
    h->loop().runUntilIdle();
    PalettePanel* panel = visiblePalette();
    if (!panel || panel->window().alphaValue() <= 0) {
      h->out() << "no palette\n";
      return;
    }
    h->out() << "palette " << formatRect(panel->window().globalFrame()) << '\n';
    const auto frames = panel->cardGlobalFrames();
    const auto& hovered = panel->paletteState() ? panel->paletteState()->hoveredAction() : std::nullopt;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const Action& action = panel->activeActions()[i];
      h->out() << "card " << (i + 1) << ' ' << action.actionID().rawValue() << ' ' << formatRect(frames[i]);
      if (hovered && hovered->actionID() == action.actionID()) h->out() << " hovered";
      h->out() << '\n';
    }
  });

  host.addCommand("palette config",
                  "palette config  (the stored palette: following the mouse, position and the pane's choice, then its items)",
                  [h](const Args& a) {
                    if (!a.empty()) throw ScriptError("expected no arguments");
                    h->loop().runUntilIdle();
                    if (!LibraryEnvironment::hasCurrent()) throw ScriptError("no library is open");
                    const auto config = LibraryEnvironment::current().library().snapshotStore().paletteConfig().peek();
                    char position[64];
                    std::snprintf(position, sizeof position, "%g,%g", config.customRelativeX, config.customRelativeY);
                    h->out() << "follows-mouse " << (config.followsMouse ? "on" : "off") << " at " << position << " choice "
                             << LayoutsSettingsView::positionChoice(config).description() << '\n';
                    for (std::size_t i = 0; i < config.orderedActionIDs.size(); ++i)
                      h->out() << (i + 1) << ' ' << config.orderedActionIDs[i].rawValue() << '\n';
                  });

  host.addCommand("drag edge", "drag edge WINDOW left|right|top|bottom to COORD", [h](const Args& a) {
    if (a.size() != 4) throw ScriptError("expected a window, an edge, \"to\" and a coordinate");
    const sim::AppWindow& w = windowArg(*h, a[0]);
    const std::string& edge = a[1].text;
    expectTo(a, 2);
    const double to = parseCoordinate(a[3].text, "coordinate");
    const Rect f = w.frame;
    Point press, end;
    if (edge == "left") {
      press = {f.minX(), f.midY()};
      end = {to, press.y};
    } else if (edge == "right") {
      press = {f.maxX(), f.midY()};
      end = {to, press.y};
    } else if (edge == "top") {
      press = {f.midX(), f.minY()};
      end = {press.x, to};
    } else if (edge == "bottom") {
      press = {f.midX(), f.maxY()};
      end = {press.x, to};
    } else {
      throw ScriptError("expected left, right, top or bottom, not \"" + edge + "\"");
    }
    checkGrab(*h, w, press, true);
    pressDragRelease(*h, press, end);
  });
}

}  // namespace quillmere::simhost
