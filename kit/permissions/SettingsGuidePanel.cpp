/*
 * Sizes, places and animates a floating panel that hangs under another window's frame.
 * guideFrame() turns that frame into the panel's place, and contentHeight() measures the content
 * for it in a host that is never on screen. fly() records a Flight and starts a repeating timer
 * whose ticks run advanceFlight() until it lands. cancelFlight() drops both together, and every
 * method that takes over the panel calls it first.
 */
#include "kit/permissions/SettingsGuidePanel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/appearance/MotionPreference.h"
#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

using platform::Rect;
namespace ui = platform::ui;

namespace {
Rect centred(platform::Size size, platform::Point centre) {
  return {centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height};
}
// min(max(value, low), max(low, high)): the low edge wins when the range is empty.
double clampToRange(double value, double low, double high) { return std::min(std::max(value, low), std::max(low, high)); }
}  // namespace

SettingsGuidePanel::SettingsGuidePanel(ui::View rootView, std::function<void()> onInteraction)
    : ui::Window(Rect{0, 0, initialWidth, minimumHeight}, ui::kNonactivatingPanel, true),
      prefersReducedMotion([] { return MotionPreference::reduceMotion(); }),
      now([] { return platform::toSeconds(platform::Platform::current().mainLoop->clock().uptime()); }),
      onInteraction_(std::move(onInteraction)),
      measuringHost_(std::make_unique<ui::ViewHost>(rootView)) {
  setOpaque(false);
  setBackgroundColor(ui::Color::clear());
  setHasShadow(true);
  setMovableByWindowBackground(false);
  setHidesOnDeactivate(false);
  setLevel(ui::kFloatingWindowLevel);
  setCollectionBehavior(ui::collection::canJoinAllSpaces | ui::collection::fullScreenAuxiliary);
  setContentRootView(std::move(rootView));
  setContentSize({initialWidth, contentHeight(initialWidth)});
}

// A timer callback that still holds the shared cell then finds null instead of a dead panel.
SettingsGuidePanel::~SettingsGuidePanel() { *self_ = nullptr; }

double SettingsGuidePanel::contentHeight(double width) {
  const platform::Size needed = measuringHost_->sizeThatFits(ui::ProposedSize(width, measuringHeightLimit));
  return std::max(needed.height, minimumHeight);
}

void SettingsGuidePanel::mouseDownWillBeHandled(const ui::MouseEvent&) {
  if (onInteraction_) onInteraction_();
}

void SettingsGuidePanel::makeKeyAndOrderFront() {
  // It never becomes key; being asked to is an interaction like a click.
  if (onInteraction_) onInteraction_();
  ui::Window::makeKeyAndOrderFront();
}

// The flight ends first, because a landing tick would order the closed panel to the front again.
void SettingsGuidePanel::close() {
  cancelFlight();
  ui::Window::close();
}

// The first listed screen that touches the rectangle wins, even if another holds more of it.
Rect SettingsGuidePanel::screenFrame(const Rect& rect) {
  for (const platform::Screen& screen : platform::Platform::current().screens->screens())
    if (screen.frame.intersects(rect)) return screen.visibleFrame;
  return rect;
}

// Width comes first because the height depends on it. On a visible frame of 1440 x 900 at the
// origin, settings at x 300, y 200, 700 wide and content 92 high give 476 x 92 at (524, 108). With
// settings at y 50, y would be -42 and is raised to 10, so the panel then overlaps the window.
Rect SettingsGuidePanel::guideFrame(const Rect& s) {
  const Rect area = screenFrame(s);
  const double width = std::min(std::max(s.width() - sidebarOffset, minimumWidth), area.width() - 2 * screenMargin);
  const double height = contentHeight(width);
  const double x = clampToRange(s.minX() + sidebarOffset, area.minX() + screenMargin, area.maxX() - screenMargin - width);
  const double y = clampToRange(s.minY() - height, area.minY() + screenMargin, area.maxY() - screenMargin - height);
  return {x, y, width, height};
}

void SettingsGuidePanel::showNearLaunchRect(const Rect& r) {
  cancelFlight();
  // A cancelled flight may have left the panel partly transparent.
  setAlphaValue(1);
  const double w = frame().width();
  const double h = contentHeight(w);
  setFrame(centred({std::max(r.width(), flightStartScale * w), std::max(r.height(), flightStartScale * h)}, r.center()));
  orderFrontRegardless();
}

void SettingsGuidePanel::fly(const Rect& r, const Rect& settingsFrame) {
  cancelFlight();
  const Rect target = guideFrame(settingsFrame);
  // With no launch rectangle to start from, or with reduced motion, the panel goes straight to its
  // place.
  if (r.isEmpty() || (prefersReducedMotion && prefersReducedMotion())) {
    setFrame(target);
    setAlphaValue(1);
    orderFrontRegardless();
    return;
  }
  const Rect start = centred(
      {std::max(r.width(), flightStartScale * target.width()), std::max(r.height(), flightStartScale * target.height())},
      r.center());
  setFrame(start);
  setAlphaValue(flightStartAlpha);
  orderFrontRegardless();
  flight_ = Flight{start, target, now()};
  // The timer holds only a weak reference, so a tick after the panel's end does nothing.
  std::weak_ptr<SettingsGuidePanel*> weak = self_;
  flightTimer_ = platform::Platform::current().mainLoop->every(platform::seconds(flightFrameInterval), [weak] {
    if (auto self = weak.lock(); self && *self) (*self)->advanceFlight();
  });
}

// Frame and opacity stay as the last tick left them; callers set both.
void SettingsGuidePanel::cancelFlight() {
  flightTimer_.cancel();
  flight_.reset();
}

void SettingsGuidePanel::advanceFlight() {
  if (!flight_) return;
  const double t = std::max(0.0, (now() - flight_->startTime) / flightDuration);
  // A tick due at the end lands, though whole nanoseconds of 1/60 s fall a little short of it.
  if (t >= 1 - 1e-6) {
    // Copied out because cancelFlight() destroys the flight that holds it.
    const Rect end = flight_->end;
    cancelFlight();
    setFrame(end);
    setAlphaValue(1);
    orderFrontRegardless();
    return;
  }
  // Fast at first, slow at the end: t = 0.5 gives 0.875, and so an opacity of 0.9875.
  const double e = 1 - std::pow(1 - t, 3);
  setFrame(flightFrame(flight_->start, flight_->end, e));
  setAlphaValue(flightStartAlpha + (1 - flightStartAlpha) * e);
}

Rect SettingsGuidePanel::flightFrame(const Rect& a, const Rect& b, double p) {
  const double q = 1 - p;
  const double width = q * a.width() + p * b.width();
  const double height = q * a.height() + p * b.height();
  const double distance = std::hypot(b.midX() - a.midX(), b.midY() - a.midY());
  // The lift is zero at both ends and greatest halfway. Its peak is a fifth of the distance, kept
  // within 40 to 120: 100 points apart gives 40, 500 gives 100, 1000 gives 120.
  const double lift = std::min(std::max(0.2 * distance, 40.0), 120.0) * std::sin(std::numbers::pi * p);
  const platform::Point centre{q * a.midX() + p * b.midX(), q * a.midY() + p * b.midY() + lift};
  return centred({width, height}, centre);
}

}  // namespace quillmere
