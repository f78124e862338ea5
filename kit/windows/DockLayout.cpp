/*
 * Derives the screen areas that belong to the Dock from the gap between each screen's full and
 * visible frames. current() serves a cached layout and refills it through measure(), which reads
 * the live screens and the Dock's side and leaves the geometry to compute(). The cache is one
 * static shared by current(), invalidateCache() and the screen-change handler, so all three have
 * to stay on the main thread. containsDockElement() bypasses it and queries Accessibility on each
 * call.
 */
#include "kit/windows/DockLayout.h"

#include <algorithm>
#include <mutex>

#include "platform/Platform.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Screens.h"
#include "platform/appkit/Workspace.h"
#include "platform/ax/Accessibility.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

using platform::Platform;
using platform::Rect;

namespace {

constexpr const char* kDockBundleIdentifier = "com.apple.dock";
// Bounds the wait for an Accessibility answer, so that an unresponsive application cannot hold up
// the hit test for long.
constexpr float kDockElementTimeout = 1.0f;

// Mirrors the y axis at the primary screen's height: the top edge, maxY with y up, becomes the new
// minY. With a primary height of 900, a strip from y 0 to 70 lands at y 830 and keeps its height
// of 70.
Rect toGlobal(const Rect& r, double primaryHeight) {
  return Rect{r.minX(), primaryHeight - r.maxY(), r.width(), r.height()};
}

// The band of `thickness` against the Dock edge of a screen (AppKit coordinates).
Rect edgeBand(const Rect& frame, DockOrientation orientation, double thickness) {
  // Each case caps the thickness at the screen's own size, so a band does not spill onto a
  // neighbouring screen.
  switch (orientation) {
    case DockOrientation::left:
      return Rect{frame.minX(), frame.minY(), std::min(frame.width(), thickness), frame.height()};
    case DockOrientation::right: {
      double w = std::min(frame.width(), thickness);
      return Rect{frame.maxX() - w, frame.minY(), w, frame.height()};
    }
    case DockOrientation::bottom:
    default:
      return Rect{frame.minX(), frame.minY(), frame.width(), std::min(frame.height(), thickness)};
  }
}

// The cache of current(): the last layout and when it was measured, on the main thread.
struct LayoutCache {
  std::optional<DockLayout> layout;
  std::optional<platform::Duration> measuredAt;  // none: the distant past
  platform::ObserverToken screensObserver;
  // Compared by address only, to notice that another notification center is in place.
  const platform::NotificationCenter* observedCenter{nullptr};
};

LayoutCache& cache() {
  static LayoutCache c;
  return c;
}

}  // namespace

std::optional<DockOrientation> DockOrientation::fromRawValue(std::string_view raw) {
  if (raw == "bottom") return bottom;
  if (raw == "left") return left;
  if (raw == "right") return right;
  return std::nullopt;
}

std::string_view DockOrientation::rawValue() const {
  switch (value_) {
    case left: return "left";
    case right: return "right";
    case bottom:
    default: return "bottom";
  }
}

DockOrientation DockOrientation::current() {
  // Any gap on the way, be it the platform, the defaults, the suite, the key or a value that is
  // not text, ends at bottom.
  if (!Platform::installed() || !Platform::current().defaults) return bottom;
  const platform::UserDefaults* dock = Platform::current().defaults->suite(kDockBundleIdentifier);
  if (!dock) return bottom;
  auto value = dock->objectForKey("orientation");
  if (!value) return bottom;
  auto text = value->getString();
  if (!text) return bottom;
  if (*text == "left") return left;
  if (*text == "right") return right;
  return bottom;
}

double DockLayout::inset(const DockScreenFrames& s, DockOrientation orientation) {
  // With a frame starting at y 0 and a visible frame starting at y 70, the bottom inset is 70. A
  // visible frame reaching past the full one gives a negative gap, which becomes 0.
  double v = 0;
  switch (orientation) {
    case DockOrientation::bottom: v = s.visibleFrame.minY() - s.frame.minY(); break;
    case DockOrientation::left: v = s.visibleFrame.minX() - s.frame.minX(); break;
    case DockOrientation::right: v = s.frame.maxX() - s.visibleFrame.maxX(); break;
  }
  return std::max(v, 0.0);
}

DockLayout DockLayout::compute(const std::vector<DockScreenFrames>& screens, DockOrientation orientation) {
  DockLayout layout;
  layout.orientation = orientation;
  if (screens.empty()) return layout;
  // The first screen must be the primary one, since its height mirrors the rectangles of all
  // screens. The empty check above has to precede front().
  const double primaryHeight = screens.front().frame.height();
  bool anyDock = false;
  for (const auto& s : screens) {
    const double i = inset(s, orientation);
    // A thinner gap does not count as a Dock, so the screen gets neither a strip nor a band while
    // another screen has one. An inset of 70 gives a strip of 70 and a band of 110 that covers the
    // strip too.
    if (i < minimumInset) continue;
    anyDock = true;
    layout.reservedStrips.push_back(toGlobal(edgeBand(s.frame, orientation, i), primaryHeight));
    layout.nearDockBands.push_back(toGlobal(edgeBand(s.frame, orientation, i + bandMargin), primaryHeight));
  }
  // No screen gives up space, as with a Dock that hides itself, so it might appear on any of them:
  // each gets a band, and reservedStrips stays empty.
  if (!anyDock) {
    for (const auto& s : screens)
      layout.nearDockBands.push_back(toGlobal(edgeBand(s.frame, orientation, bandWithoutDock), primaryHeight));
  }
  return layout;
}

DockLayout DockLayout::measure() {
  std::vector<DockScreenFrames> screens;
  // Without a platform or its screens the list stays empty, and the layout carries an orientation
  // but no areas.
  if (Platform::installed() && Platform::current().screens) {
    for (const auto& s : Platform::current().screens->screens()) screens.push_back({s.frame, s.visibleFrame});
  }
  return compute(screens, DockOrientation::current());
}

void DockLayout::invalidateCache() {
  LayoutCache& c = cache();
  // Clearing the layout is enough to force a new measurement; measuredAt counts only while a
  // layout is present.
  c.layout.reset();
  // The next call observes the installed platform's screens afresh (a test installs a new one).
  c.screensObserver.reset();
  c.observedCenter = nullptr;
}

const DockLayout& DockLayout::current() {
  LayoutCache& c = cache();
  platform::NotificationCenter* center = Platform::installed() ? Platform::current().notifications : nullptr;
  if (center != c.observedCenter) {
    // A first call, or another installed platform (tests): observe its screens and forget what was read.
    c.observedCenter = center;
    c.layout.reset();
    // The handler only drops the layout, so a burst of screen changes costs one measurement, made
    // at the next call.
    c.screensObserver = center ? center->addObserver(platform::Screens::kDidChangeScreenParametersNotification,
                                                     [](const platform::Notification&) { cache().layout.reset(); })
                               : platform::ObserverToken();
  }
  const platform::Clock* clock = Platform::installed() ? Platform::current().clock : nullptr;
  // Without a clock the time is a constant 0, so a layout measured that way does not age and lasts
  // until something resets it.
  const auto now = clock ? clock->uptime() : platform::Duration{0};
  const auto lifetime = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(cacheLifetime));
  // At exactly 5 s the layout is measured again. The returned reference points into the cache, so
  // a caller that needs the layout beyond a later call or a screen change must copy it.
  if (c.layout && c.measuredAt && now - *c.measuredAt < lifetime) return *c.layout;
  c.layout = measure();
  c.measuredAt = now;
  return *c.layout;
}

bool DockLayout::containsDockElement(platform::Point point) {
  if (!Platform::installed()) return false;
  auto& p = Platform::current();
  if (!p.workspace || !p.accessibility) return false;
  auto apps = p.workspace->runningApplications(kDockBundleIdentifier);
  if (apps.empty() || !apps.front()) return false;
  const pid_t dockPid = apps.front()->processIdentifier();
  // Asking the system-wide element finds whichever application is at the point; comparing process
  // identifiers then tells whether that is the Dock. Failures on the way read as not the Dock.
  platform::AXElement systemWide = p.accessibility->systemWide();
  p.accessibility->setMessagingTimeout(systemWide, kDockElementTimeout);
  platform::AXElement hit;
  if (p.accessibility->elementAtPosition(systemWide, static_cast<float>(point.x), static_cast<float>(point.y), hit) !=
      platform::AXError::success)
    return false;
  pid_t owner = 0;
  if (p.accessibility->pid(hit, owner) != platform::AXError::success) return false;
  return owner == dockPid;
}

}  // namespace quillmere
