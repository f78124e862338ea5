/*
 * Turns left-button events into window moves and resizes on the desktop. A press is hit-tested
 * once and stored as a grab holding the press point and the window's frame at that moment. Later
 * drags compute a fresh position or frame from that stored start and write it to the desktop,
 * until a release clears the grab. Drags without a grab do nothing.
 */
#include "platform/sim/SimDrag.h"

#include <algorithm>
#include <cmath>

namespace quillmere::sim {

using platform::EventType;

namespace {

// A length between the window's limits, snapped down to its steps above the minimum; never below 1.
double limitedLength(double value, double minimum, std::optional<double> maximum, double step) {
  double v = value;
  if (maximum) v = std::min(v, *maximum);
  // The minimum is applied after the maximum, so it wins if the two conflict.
  v = std::max(v, minimum);
  // Steps count from the minimum: with minimum 100 and step 10, 137 becomes 130. The small addend
  // keeps a quotient such as 2.9999999999 from losing a whole step to rounding.
  if (step > 0) v = minimum + std::floor((v - minimum) / step + 1e-9) * step;
  return std::max(v, 1.0);
}

bool isDraggable(const Desktop& desktop, const AppWindow& w) {
  return desktop.isOnScreen(w) && !w.minimized && !w.fullScreen && !w.fullScreenPending;
}

}  // namespace

std::optional<SimDrag::Grab> SimDrag::grabAt(Point p) const {
  // Whatever lies exactly under the pointer and is not another application's window covers the rest: the
  // program's own windows, the menu bar, the Dock.
  if (auto under = desktop_.windowAt(p)) {
    const bool application = desktop_.window(under->number) != nullptr;
    if (!application && !under->desktopElement) return std::nullopt;
  }
  for (const AppWindow* w : desktop_.windows()) {
    // A skipped window does not block the search; one behind it can still be grabbed.
    if (!isDraggable(desktop_, *w)) continue;
    const Rect& f = w->frame;
    const bool inBand = p.x >= f.minX() - kEdgeBand && p.x <= f.maxX() + kEdgeBand && p.y >= f.minY() - kEdgeBand &&
                        p.y <= f.maxY() + kEdgeBand;
    if (!inBand) continue;
    uint8_t edges = 0;
    if (w->rules.sizeSettable) {
      if (std::abs(p.x - f.minX()) <= kEdgeBand) edges |= kLeftEdge;
      if (std::abs(p.x - f.maxX()) <= kEdgeBand) edges |= kRightEdge;
      if (std::abs(p.y - f.minY()) <= kEdgeBand) edges |= kTopEdge;
      if (std::abs(p.y - f.maxY()) <= kEdgeBand) edges |= kBottomEdge;
    }
    // Edges are tested before the title bar, so on a resizable window with its top at 100, a press
    // at y 103 resizes and one at y 110 moves.
    if (edges) return Grab{w->number, true, edges, p, f};
    if (f.contains(p) && p.y < f.minY() + kTitleBarHeight) return Grab{w->number, false, 0, p, f};
    return std::nullopt;  // the window's content (or its band outside a fixed-size window)
  }
  return std::nullopt;
}

Rect SimDrag::resizedFrame(const Grab& grab, const AppWindow& window, Point p) {
  const Rect& s = grab.startFrame;
  const WindowRules& r = window.rules;
  const double dx = p.x - grab.pressPoint.x;
  const double dy = p.y - grab.pressPoint.y;
  std::optional<double> maxW, maxH;
  if (r.maximumSize) {
    maxW = r.maximumSize->width;
    maxH = r.maximumSize->height;
  }
  double x = s.x(), y = s.y(), w = s.width(), h = s.height();
  if (grab.edges & (kLeftEdge | kRightEdge)) {
    const bool left = grab.edges & kLeftEdge;
    w = limitedLength(left ? s.width() - dx : s.width() + dx, r.minimumSize.width, maxW, r.sizeStep.width);
    // Derived from the limited width so the right edge stays put: a frame from 100 to 400 with
    // minimum width 100, dragged right by 250, gets width 100 and x 300.
    if (left) x = s.maxX() - w;
  }
  if (grab.edges & (kTopEdge | kBottomEdge)) {
    const bool top = grab.edges & kTopEdge;
    h = limitedLength(top ? s.height() - dy : s.height() + dy, r.minimumSize.height, maxH, r.sizeStep.height);
    if (top) y = s.maxY() - h;
  }
  return Rect{x, y, w, h};
}

void SimDrag::handle(const platform::Event& event) {
  switch (event.type) {
    case EventType::leftMouseDown:
      // A press that hits nothing also clears any earlier grab.
      grab_ = grabAt(event.location);
      return;
    case EventType::leftMouseDragged: {
      if (!grab_) return;
      const AppWindow* w = desktop_.window(grab_->window);
      if (!w) {
        grab_.reset();
        return;
      }
      if (grab_->resizes) {
        desktop_.setWindowFrame(w->number, resizedFrame(*grab_, *w, event.location));
        return;
      }
      Point origin{grab_->startFrame.x() + event.location.x - grab_->pressPoint.x,
                   grab_->startFrame.y() + event.location.y - grab_->pressPoint.y};
      // The title bar never goes under the menu bar of the display the pointer is on.
      if (const Display* d = desktop_.displayAt(event.location))
        origin.y = std::max(origin.y, d->frame.minY() + Desktop::kMenuBarHeight);
      desktop_.moveWindow(w->number, origin);
      return;
    }
    case EventType::leftMouseUp:
      grab_.reset();
      return;
    default:
      return;
  }
}

}  // namespace quillmere::sim
