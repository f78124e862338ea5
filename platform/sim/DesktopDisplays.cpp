// sim::Desktop's displays: attaching, removing, moving and describing them, their UUIDs, the display
// under a point or a rectangle, visible frames, and bringing back windows left on no display.
#include "platform/sim/Desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quillmere::sim {

namespace {

// Keeps the display list and answers geometric questions about it. The first entry is the primary
// display, while the main display is whichever carries the main flag, so the two can differ.
// Adding, removing and moving update the list before sending events, so listeners see the new
// arrangement. Removing and moving then bring stranded windows and the pointer back to the main
// display.
double distanceToRect(Point p, const Rect& r) {
  // Zero when the point lies within the rectangle's span on that axis. For a span of 0 to 100 and
  // a point at 130, the terms are -130, 0 and 30, giving 30; with a dy of 40 the distance is 50.
  double dx = std::max({r.minX() - p.x, 0.0, p.x - r.maxX()});
  double dy = std::max({r.minY() - p.y, 0.0, p.y - r.maxY()});
  return std::hypot(dx, dy);
}

}  // namespace

// ---- Displays -------------------------------------------------------------------------------------------

uint32_t Desktop::addDisplay(Size size, std::optional<Point> at, double scale, bool makeMain,
                             std::optional<std::string> uuid) {
  Display d;
  d.id = nextDisplayId_++;
  d.uuid = std::move(uuid);
  Point origin{0, 0};
  if (at) {
    origin = *at;
  } else if (!displays_.empty()) {
    // Placed to the right of the rightmost display, top-aligned with the primary.
    double right = 0;
    // Displays ending at 1440 and 3360 put the new one at x 3360.
    for (const auto& other : displays_) right = std::max(right, other.frame.maxX());
    origin = {right, 0};
  }
  d.frame = Rect{origin, size};
  d.scale = scale;
  // The first display is main whatever the caller asked, and this must be worked out before the
  // push below makes the list non-empty.
  d.main = makeMain || displays_.empty();
  uint32_t previousMain = 0;
  // Clears the flag elsewhere so only one display is main, and remembers the old one for its own
  // change event.
  if (makeMain)
    for (auto& other : displays_) {
      if (other.main) previousMain = other.id;
      other.main = false;
    }
  displays_.push_back(d);
  // Each display gets two consecutive system window numbers; braces guarantee the increments run
  // left to right.
  systemWindows_.push_back({d.id, nextSystemWindowNumber_++, nextSystemWindowNumber_++});
  // The pointer is centred on the main display the first time, and again if it lies on no display.
  // The push above ensures mainDisplay() is not null.
  if (!pointerPlaced_ || !displayAt(pointer_)) {
    pointerPlaced_ = true;
    pointer_ = mainDisplay()->frame.center();
  }
  notify({DesktopEvent::displayAdded, 0, 0, d.id, kDisplayAddFlag | (d.main && displays_.size() > 1 ? kDisplaySetMainFlag : 0)});
  if (previousMain) notify({DesktopEvent::displayChanged, 0, 0, previousMain, kDisplaySetMainFlag});
  return d.id;
}

bool Desktop::removeDisplay(uint32_t id) {
  auto it = std::find_if(displays_.begin(), displays_.end(), [&](const Display& d) { return d.id == id; });
  if (it == displays_.end()) return false;
  // Copied out first, because the erase invalidates the iterator.
  bool wasMain = it->main;
  displays_.erase(it);
  std::erase_if(systemWindows_, [&](const SystemWindows& s) { return s.display == id; });
  if (dock_.displayId == id) dock_.displayId = 0;
  // The main role passes to the first remaining display, before the events and before
  // rehomeWindows needs a main display.
  if (wasMain && !displays_.empty()) displays_.front().main = true;
  notify({DesktopEvent::displayRemoved, 0, 0, id, kDisplayRemoveFlag});
  if (wasMain && !displays_.empty())
    notify({DesktopEvent::displayChanged, 0, 0, displays_.front().id, kDisplaySetMainFlag});
  rehomeWindows();
  return true;
}

bool Desktop::setDisplayDetails(uint32_t id, std::string name, std::optional<uint32_t> mirrors, bool hasUUID) {
  for (auto& d : displays_) {
    if (d.id != id) continue;
    d.name = std::move(name);
    d.mirrors = mirrors;
    d.hasUUID = hasUUID;
    return true;
  }
  return false;
}

bool Desktop::moveDisplay(uint32_t id, Point origin) {
  // The primary display's top-left is the origin of the global space; it cannot move.
  if (displays_.empty() || displays_.front().id == id) return false;
  for (auto& d : displays_) {
    if (d.id != id) continue;
    d.frame.origin = origin;
    notify({DesktopEvent::displayChanged, 0, 0, id, kDisplayMovedFlag});
    rehomeWindows();
    return true;
  }
  return false;
}

bool Desktop::setRefreshRate(uint32_t id, double hertz) {
  for (auto& d : displays_) {
    if (d.id != id) continue;
    d.refreshRate = hertz;
    notify({DesktopEvent::displayChanged, 0, 0, id, kDisplaySetModeFlag});
    return true;
  }
  return false;
}

const Display* Desktop::display(uint32_t id) const {
  for (const auto& d : displays_)
    if (d.id == id) return &d;
  return nullptr;
}

std::string Desktop::displayUUIDFromId(uint32_t id) {
  char text[40];
  // The id fills the last twelve digits in uppercase hex: 26 ends in 00000000001A. The 36
  // characters and terminator fit the buffer.
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012X", id);
  return text;
}

std::optional<std::string> Desktop::displayUUID(uint32_t id) const {
  const Display* d = display(id);
  // hasUUID false hides even a UUID given when the display was added.
  if (!d || !d->hasUUID) return std::nullopt;
  return d->uuid ? *d->uuid : displayUUIDFromId(id);
}

const Display* Desktop::displayWithUUID(std::string_view uuid) const {
  for (const auto& d : displays_)
    if (displayUUID(d.id) == uuid) return &d;
  return nullptr;
}

const Display* Desktop::primaryDisplay() const { return displays_.empty() ? nullptr : &displays_.front(); }

const Display* Desktop::mainDisplay() const {
  for (const auto& d : displays_)
    if (d.main) return &d;
  return primaryDisplay();
}

const Display* Desktop::displayAt(Point p) const {
  for (const auto& d : displays_)
    if (d.frame.contains(p)) return &d;
  return nullptr;
}

const Display* Desktop::displayFor(const Rect& r) const {
  const Display* best = nullptr;
  double bestArea = 0;
  for (const auto& d : displays_) {
    Rect common = d.frame.intersection(r);
    double area = common.width() * common.height();
    // Strictly greater, so equal overlaps go to the earlier display. A window with 3000 square
    // points on one display and 7000 on another belongs to the second.
    if (area > bestArea) {
      bestArea = area;
      best = &d;
    }
  }
  if (best) return best;
  // With no overlap, the display nearest the rectangle's centre is chosen; null is returned only
  // when there are no displays.
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const auto& d : displays_) {
    double distance = distanceToRect(r.center(), d.frame);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &d;
    }
  }
  return best;
}

Rect Desktop::menuBarFrame(const Display& display) const {
  return Rect{display.frame.x(), display.frame.y(), display.frame.width(), kMenuBarHeight};
}

Rect Desktop::visibleFrame(const Display& display) const {
  Rect r = display.frame;
  Rect v{r.x(), r.y() + kMenuBarHeight, r.width(), r.height() - kMenuBarHeight};
  const Display* dockOn = dockDisplay();
  if (dockOn && dockOn->id == display.id && !dock_.autoHide) {
    // Clamped so that an oversized dock leaves an empty area rather than a negative size.
    double t = std::clamp(dock_.thickness, 0.0, dock_.side == DockSide::bottom ? v.height() : v.width());
    switch (dock_.side) {
      case DockSide::bottom: v.size.height -= t; break;
      // Origin and width change together to keep the right edge fixed: a dock of 80 on a 1440 wide
      // display at x 0 leaves x 80, width 1360.
      case DockSide::left: v.origin.x += t; v.size.width -= t; break;
      case DockSide::right: v.size.width -= t; break;
    }
  }
  return v;
}

void Desktop::rehomeWindows() {
  const Display* main = mainDisplay();
  // After the last display is removed there is nowhere to go, so windows and pointer stay as they
  // are.
  if (!main) return;
  Rect home = visibleFrame(*main);
  for (auto& entry : windows_) {
    AppWindow& w = entry.second;
    bool onSome = std::any_of(displays_.begin(), displays_.end(), [&](const Display& d) { return d.frame.intersects(w.frame); });
    // Any overlap with a display is enough to leave a window alone; only fully stranded ones move,
    // to the top-left of the main display's visible frame, at their old size.
    if (onSome) continue;
    setFrame(w, Rect{home.origin, w.frame.size});
  }
  if (!displayAt(pointer_)) movePointer(main->frame.center());
}

}  // namespace quillmere::sim
