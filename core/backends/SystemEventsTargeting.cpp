// Window-list targeting of the System Events road: the frontmost target, the window at a point, and the
// full-screen suspicion that decides a request's "mayBeFullScreen".
#include <cmath>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/WindowServer.h"

namespace quillmere::SystemEventsWindowBridge {

namespace {

using platform::WindowDict;
using platform::WindowKey;
using platform::WindowListOption;

// The limit is inclusive: 100 and 101 match, 100 and 101.5 do not. A NaN on either side compares
// false.
bool within1(double a, double b) { return std::fabs(a - b) <= 1.0; }

// A missing key and a value that yields no integer both come back as none, so callers treat the
// two cases alike.
std::optional<std::int64_t> integerKey(const WindowDict& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end()) return std::nullopt;
  return it->second.integer();
}

std::optional<Rect> boundsKey(const WindowDict& entry) {
  auto it = entry.find(WindowKey::bounds);
  if (it == entry.end()) return std::nullopt;
  const auto* d = it->second.dictionary();
  if (!d) return std::nullopt;
  auto get = [&](const char* k) -> std::optional<double> {
    auto v = d->find(k);
    if (v == d->end()) return std::nullopt;
    return v->second;
  };
  auto x = get("X"), y = get("Y"), w = get("Width"), h = get("Height");
  // All four numbers are required; a partly filled dictionary counts as no bounds at all rather
  // than as a rectangle with zeros in it.
  if (!x || !y || !w || !h) return std::nullopt;
  return Rect{*x, *y, *w, *h};
}

// Falls back to 0 without an installed platform or window server, so the geometry tests below
// still work on plain values.
int normalWindowLevel() {
  if (platform::Platform::installed() && platform::Platform::current().windowServer)
    return platform::Platform::current().windowServer->normalWindowLevel();
  return 0;
}

// None means the list could not be read, as opposed to a list that is empty. The callers take the
// first matching entry as the frontmost one, so the order of the list must be kept.
std::optional<std::vector<WindowDict>> onScreenList() {
  auto* server = platform::Platform::current().windowServer;
  if (!server) return std::nullopt;
  return server->copyWindowList(WindowListOption::onScreenOnly | WindowListOption::excludeDesktopElements,
                                platform::kNullWindowID);
}

pid_t ownPID() { return platform::Platform::current().ownApplication->processIdentifier(); }

// The frame lies within the display with one point of slack on every side.
bool liesWithin(const Rect& f, const Rect& d) {
  return f.minX() >= d.minX() - 1 && f.maxX() <= d.maxX() + 1 && f.minY() >= d.minY() - 1 && f.maxY() <= d.maxY() + 1;
}

// The frame spans a display's width and reaches its bottom edge.
bool spansToBottom(const Rect& f, const Rect& d) {
  return within1(f.minX(), d.minX()) && within1(f.width(), d.width()) && within1(f.maxY(), d.maxY());
}

}  // namespace

std::optional<pid_t> frontmostTargetPID() {
  auto app = platform::Platform::current().workspace->frontmostApplication();
  if (!app) {
    Logger::warning("[SE] skipped \u2014 no frontmost application", __FILE__, "frontmostTargetPID()");
    return std::nullopt;
  }
  if (app->processIdentifier() == ownPID()) {
    Logger::warning("[SE] skipped \u2014 Quillmere itself is frontmost", __FILE__, "frontmostTargetPID()");
    return std::nullopt;
  }
  return app->processIdentifier();
}

std::optional<pid_t> targetPID() { return frontmostTargetPID(); }

// Takes the first layer 0 entry of the frontmost process. None when that process is this program,
// when the list is unreadable, or when no entry fits.
std::optional<std::pair<pid_t, WindowID>> frontmostTargetWindowID() {
  auto pid = frontmostTargetPID();
  if (!pid) return std::nullopt;
  auto list = onScreenList();
  if (!list) return std::nullopt;
  for (const auto& entry : *list) {
    // A missing key gives an empty optional, which is unequal to any number, so incomplete entries
    // are skipped here as well.
    if (integerKey(entry, WindowKey::ownerPID) != *pid || integerKey(entry, WindowKey::layer) != 0) continue;
    auto number = integerKey(entry, WindowKey::number);
    // The range test must come before the cast; a number outside 32 bits would otherwise wrap
    // round to some other window's id.
    if (!number || *number < 0 || *number > UINT32_MAX) continue;
    // The first entry can be just the title strip of a full-screen window, so the id is mapped to
    // the window it belongs to.
    return std::make_pair(*pid, canonicalWindowID(static_cast<WindowID>(*number), *list, displayBounds()));
  }
  return std::nullopt;
}

// Unlike frontmostTargetPID(), this also answers when the program itself is frontmost, and it logs
// nothing.
std::optional<Rect> frontmostWindowFrame() {
  auto app = platform::Platform::current().workspace->frontmostApplication();
  if (!app) return std::nullopt;
  return frontWindowInfo(app->processIdentifier());
}

std::optional<Rect> frontWindowInfo(pid_t pid) {
  auto list = onScreenList();
  if (!list) return std::nullopt;
  for (const auto& entry : *list) {
    if (integerKey(entry, WindowKey::ownerPID) != pid || integerKey(entry, WindowKey::layer) != 0) continue;
    // An entry with unreadable bounds does not end the search; the next window of the process may
    // still answer.
    if (auto bounds = boundsKey(entry)) return bounds;
  }
  return std::nullopt;
}

// Empty when there is no window server or the displays cannot be read. The full-screen tests then
// find no display to match, and a known frame is not suspected.
std::vector<Rect> displayBounds() {
  auto* server = platform::Platform::current().windowServer;
  if (!server) return {};
  auto displays = server->activeDisplays();
  if (!displays) return {};
  std::vector<Rect> bounds;
  for (std::uint32_t id : displays.value()) bounds.push_back(server->displayBounds(id));
  return bounds;
}

// Keeps the order of the list and drops every entry that lacks a field or whose numbers do not fit
// the target types.
std::vector<NormalLayerWindow> normalLayerWindows(const std::vector<WindowDict>& entries) {
  std::vector<NormalLayerWindow> windows;
  for (const auto& entry : entries) {
    if (integerKey(entry, WindowKey::layer) != 0) continue;
    auto number = integerKey(entry, WindowKey::number);
    auto pid = integerKey(entry, WindowKey::ownerPID);
    auto bounds = boundsKey(entry);
    if (!number || !pid || !bounds || *number < 0 || *number > UINT32_MAX || *pid < INT32_MIN || *pid > INT32_MAX)
      continue;
    windows.push_back({static_cast<WindowID>(*number), static_cast<pid_t>(*pid), *bounds});
  }
  return windows;
}

bool looksFullScreen(const std::optional<Rect>& frame, const std::optional<std::int64_t>& layer,
                     const std::vector<Rect>& displays) {
  // Unknown geometry counts as suspicious: the answer means "may be", so missing data must not
  // rule full screen out.
  if (!frame || !layer) return true;
  if (*layer != normalWindowLevel()) return false;
  const Rect& f = *frame;
  for (const Rect& d : displays) {
    if (!liesWithin(f, d)) continue;
    // Width is not compared, so a window of full height that fills only half the display is
    // suspected too.
    if (within1(f.height(), d.height())) return true;
    if (within1(f.minY(), d.minY())) return true;
    // Allows a gap of up to 44 points at the top. On a 1440x900 display at the origin, a window at
    // y 25 with height 875 ends at 900 and is suspected; with height 800 it ends at 825 and is
    // not.
    if (within1(f.width(), d.width()) && within1(f.maxY(), d.maxY()) && f.minY() - d.minY() <= 44) return true;
  }
  return false;
}

// Tests for a strip sitting directly on the window's top edge. Example on a 1440x900 display:
// strip (0, 0, 1440, 52) and window (0, 52, 1440, 848) match, since the strip ends at 52 and the
// window at 900.
bool isFullScreenTitleStrip(const Rect& strip, const Rect& window, const std::vector<Rect>& displays) {
  bool onTop = within1(strip.minX(), window.minX()) && within1(strip.width(), window.width()) &&
               within1(strip.maxY(), window.minY()) && strip.height() <= 160;
  if (!onTop) return false;
  for (const Rect& d : displays) {
    if (spansToBottom(window, d) && strip.minY() >= d.minY() - 1 && strip.minY() - d.minY() <= 44) return true;
  }
  return false;
}

// Adds the case looksFullScreen() misses: a window whose top lies more than 44 points down because
// a separate title strip is above it.
bool mayBeFullScreen(const std::optional<Rect>& frame, const std::optional<std::int64_t>& layer, pid_t pid,
                     const std::vector<Rect>& displays, const std::function<std::vector<WindowDict>()>& windowList) {
  if (looksFullScreen(frame, layer, displays)) return true;
  // Frame and layer both hold values from here on, because looksFullScreen() answers true when
  // either is missing.
  if (*layer != normalWindowLevel()) return false;
  const Rect& f = *frame;
  bool spans = false;
  for (const Rect& d : displays) spans = spans || spansToBottom(f, d);
  if (!spans) return false;
  // The list is fetched only for a frame that spans a display to its bottom, and at most once.
  // Without a provider the answer is false.
  for (const auto& w : normalLayerWindows(windowList ? windowList() : std::vector<WindowDict>{})) {
    if (w.pid == pid && isFullScreenTitleStrip(w.frame, f, displays)) return true;
  }
  return false;
}

// Maps a title strip's id to the taller window of the same process that it belongs to. An id that
// is not in the list, or has no such window, comes back unchanged.
WindowID canonicalWindowID(WindowID id, const std::vector<WindowDict>& entries, const std::vector<Rect>& displays) {
  auto windows = normalLayerWindows(entries);
  const NormalLayerWindow* s = nullptr;
  for (const auto& w : windows)
    if (w.id == id) {
      s = &w;
      break;
    }
  if (!s) return id;
  for (const auto& w : windows) {
    // Strictly taller, so a full-screen window is never exchanged for another of equal height.
    if (w.id == id || w.pid != s->pid || !(w.frame.height() > s->frame.height())) continue;
    // The strip may overlay the window or sit directly above it; both layouts are accepted.
    if (!(w.frame.contains(s->frame) || within1(w.frame.minY(), s->frame.maxY()))) continue;
    if (!within1(w.frame.minX(), s->frame.minX()) || !within1(w.frame.width(), s->frame.width())) continue;
    // Layer 0 can be passed as a constant because normalLayerWindows() kept only entries of that
    // layer.
    if (looksFullScreen(w.frame, 0, displays) || isFullScreenTitleStrip(s->frame, w.frame, displays)) return w.id;
  }
  return id;
}

std::optional<std::pair<pid_t, WindowID>> windowTarget(const Point& point) {
  if (OwnWindowProtection::hit(point).kind() == OwnWindowProtection::Hit::Kind::protectedWindow) return std::nullopt;
  auto list = onScreenList();
  if (!list) return std::nullopt;
  auto ignored = OwnWindowProtection::ignoredWindowIDs();
  pid_t own = ownPID();
  auto* workspace = platform::Platform::current().workspace;
  for (const auto& entry : *list) {
    auto pid = integerKey(entry, WindowKey::ownerPID);
    auto number = integerKey(entry, WindowKey::number);
    auto bounds = boundsKey(entry);
    if (!pid || !number || !bounds || *number < 0 || *number > UINT32_MAX) continue;
    if (!bounds->contains(point)) continue;
    auto windowID = static_cast<WindowID>(*number);
    // Tested before the layer, so an own window on any layer blocks the point unless it is on the
    // ignored list.
    if (*pid == own) {
      if (ignored.count(windowID)) continue;
      return std::nullopt;  // one of the program's own windows covers the point
    }
    // Windows of other programs on other layers are looked through, and the search goes on to what
    // lies beneath them.
    if (integerKey(entry, WindowKey::layer) != 0) continue;
    auto app = workspace->runningApplication(static_cast<pid_t>(*pid));
    // Processes that are not running applications with the regular activation policy are passed
    // over in the same way.
    if (!app || app->activationPolicy() != platform::ActivationPolicy::regular) continue;
    return std::make_pair(static_cast<pid_t>(*pid), canonicalWindowID(windowID, *list, displayBounds()));
  }
  return std::nullopt;
}

}  // namespace quillmere::SystemEventsWindowBridge
