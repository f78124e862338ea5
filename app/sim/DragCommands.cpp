// quillmere-sim and window drags: the simulated user drags a window by its title bar or by one of its
// edges, press, moves a display frame apart and release, every event through the event taps, so that the
// program's window drag watcher and linked resizing see the drag as on a real desktop.
//
//   drag title WINDOW to X,Y                      moves the window's top-left corner to X,Y
//   drag edge WINDOW left|right|top|bottom to C   moves that edge to the coordinate C (x or y)
//
// Both print nothing; `windows` shows the frames afterwards.
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/sim/ScriptHost.h"
#include "platform/sim/SimDrag.h"

namespace quillmere::simhost {
namespace {

using platform::MouseButton;
using platform::Point;
using platform::Rect;

constexpr double kFrame = 1.0 / 60.0;  // seconds between two drag events
constexpr double kStepLength = 20;     // points the pointer moves per event, at most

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

// Press at `from`, move to `to` in steps one display frame apart, release; the events go through the taps
// and the main loop runs between them.
void pressDragRelease(ScriptHost& h, Point from, Point to) {
  auto& events = h.platform().events();
  events.moveMouse(from);
  h.loop().runUntilIdle();
  events.pressButton(MouseButton::left);
  h.loop().runUntilIdle();
  const double distance = std::hypot(to.x - from.x, to.y - from.y);
  const int steps = std::max(2, static_cast<int>(std::ceil(distance / kStepLength)));
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    events.moveMouse({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    h.loop().advance(platform::seconds(kFrame));
  }
  events.releaseButton(MouseButton::left);
  h.loop().advance(platform::seconds(kFrame));
}

}  // namespace

void addDragCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  host.addCommand("drag title", "drag title WINDOW to X,Y", [h](const Args& a) {
    if (a.size() != 3) throw ScriptError("expected a window, \"to\" and a point");
    const sim::AppWindow& w = windowArg(*h, a[0]);
    expectTo(a, 1);
    const Point origin = parsePoint(a[2].text);
    const Rect f = w.frame;
    // The middle of the title bar, clear of the top edge's resize band.
    const Point press{f.midX(), f.minY() + sim::SimDrag::kTitleBarHeight / 2};
    checkGrab(*h, w, press, false);
    pressDragRelease(*h, press, {press.x + origin.x - f.minX(), press.y + origin.y - f.minY()});
  });

  host.addCommand("drag edge", "drag edge WINDOW left|right|top|bottom to COORD", [h](const Args& a) {
    if (a.size() != 4) throw ScriptError("expected a window, an edge, \"to\" and a coordinate");
    const sim::AppWindow& w = windowArg(*h, a[0]);
    const std::string& edge = a[1].text;
    expectTo(a, 2);
    const double to = parseNumber(a[3].text, "coordinate");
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
