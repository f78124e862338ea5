// Which window an action acts on: the window at a point (an Accessibility hit test, then the window list
// matched back to the owner's Accessibility windows), else the front window of the frontmost application.
// Own-window protection is asked first: a point over one of the program's protected windows resolves to
// nothing.
#include <array>
#include <limits>
#include <string>

#include "core/backends/WindowControlBackend.h"
#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/windows/SystemEventsWindowOperations.h"
#include "kit/windows/Window.h"
#include "kit/windows/WindowInternal.h"
#include "kit/windows/WindowUtil.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/EventSystem.h"

namespace quillmere {

using platform::Platform;
using platform::Point;
using platform::Rect;
using namespace window_detail;

namespace {

// Bounds the walk from a hit element to its window. Each step makes up to two exchanges, and a
// parent chain that loops back on itself would never end without a limit.
constexpr int kParentChainLimit = 20;

// The element at a point under the pointer time-out.
std::optional<AXUIElement> hitElement(Point p) {
  AXUIElement systemWide = AXUIElement::systemWide();
  auto hit = AXTimeoutPolicy::withTimeout(AXTimeoutPolicy::pointerTimeout, systemWide,
                                          [&] { return systemWide.element(p); });
  // A failed hit test and a successful one that found nothing are treated alike, and the caller
  // goes on to the window list.
  if (!hit || !*hit) return std::nullopt;
  return **hit;
}

bool isElement(const AXUIElement& e) { return axTypeID(e.object()) == kAXUIElementTypeID; }

// The tests of topmostWindowInfo(at:), without the containment.
bool isOrdinaryEntry(const WindowInfo& entry) {
  // Has to agree with WindowUtil::isOrdinaryWindow, which filters the list these entries come
  // from. Levels are whole numbers, so below 501 here and at most 500 there are the same limit.
  return entry.isOnScreen && entry.alpha > 0.01 && entry.frame.width() > 1 && entry.frame.height() > 1 &&
         entry.level < 501 && !WindowIdentity::isIgnoredOwner(entry.processName);
}

// Tells whether a should replace b as the window for the point. A window that does not contain p
// never wins, one that does beats one that does not, and between two that do the one nearer the
// front wins.
bool isPreferredContainer(const Window& a, const Rect& aFrame, const Rect& bFrame, const Window& b, Point p,
                          const std::vector<std::uint32_t>& order) {
  if (aFrame == Rect{} || !aFrame.contains(p)) return false;
  if (bFrame == Rect{} || !bFrame.contains(p)) return true;
  // The rank is the position in the front-to-back list. With order 7, 4, 9, window 4 has rank 1
  // and beats window 9 with rank 2. A window without an id or outside the list ranks last, and on
  // a tie b stays.
  auto rank = [&order](const Window& w) {
    auto id = w.windowId();
    if (!id) return std::numeric_limits<std::size_t>::max();
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i] == *id) return i;
    }
    return std::numeric_limits<std::size_t>::max();
  };
  return rank(a) < rank(b);
}

}  // namespace

WindowRef Window::getWindowUnderCursor(bool fallsBackToFrontWindow) {
  auto* events = Platform::current().events;
  // The event is made only to read its location, which is where the pointer is at that moment.
  const auto event = events ? events->makeEvent(platform::EventType::null) : std::nullopt;
  if (!event) {
    Logger::debug("No mouse event available");
    return nullptr;
  }
  const Point p = event->location;
  return OwnWindowProtection::withSnapshot(nullptr, [&] { return resolveWindow(p, fallsBackToFrontWindow); });
}

WindowRef Window::resolveWindow(Point p, bool fallsBackToFrontWindow) {
  // Checked before anything else, since the containment tests and the hit test below all work with
  // this point.
  if (!isSanePoint(p)) return nullptr;
  // Every own-window test of one resolution reads one picture of the program's windows: the caller's
  // snapshot, else one made here.
  return OwnWindowProtection::withSnapshot(nullptr, [&] { return resolveWindowInSnapshot(p, fallsBackToFrontWindow); });
}

// Tries the routes from the most exact to the least: the element under the point, the window list,
// then the front window if the caller allows it. With the System Events backend the bridge's own
// target lookup replaces the first two.
WindowRef Window::resolveWindowInSnapshot(Point p, bool fallsBackToFrontWindow) {
  if (OwnWindowProtection::isOverOwnWindow(p)) return nullptr;
  if (WindowControlBackend::isSystemEvents()) {
    if (auto target = SystemEventsWindowOperations::current().windowTarget(p)) return make(target->pid, target->windowID);
    return fallsBackToFrontWindow ? getFrontWindow() : nullptr;
  }
  WindowRef w = windowViaAXHitTest(p);
  if (!w) w = windowViaWindowList(p);
  // A window that was found but belongs to this program ends the search with nothing. Going on to
  // the front window would act on a window the user is not pointing at.
  if (w) return w->isExternal() ? w : nullptr;
  if (!fallsBackToFrontWindow) return nullptr;
  Logger::debug("Falling back to front window");
  WindowRef front = getFrontWindow();
  // A front window whose frame cannot be read is refused, because a zero frame is the sign of an
  // element that no longer answers.
  if (front && front->frame() != Rect{}) return front;
  return nullptr;
}

// First takes the short way, where the element is a window or names its window, and walks up the
// parents only if that gives no usable window.
WindowRef Window::windowViaAXHitTest(Point p) {
  auto e0 = hitElement(p);
  if (!e0) return nullptr;

  static const std::array<std::string, 2> names{kRole, kWindow};
  auto values = AXTimeoutPolicy::withTimeout(AXTimeoutPolicy::pointerTimeout, *e0,
                                             [&] { return e0->attributeValues(names); });
  std::optional<AXUIElement> candidate;
  if (values) {
    auto role = values->find(kRole);
    if (role != values->end() && role->second.get<std::string>() && *role->second.get<std::string>() == kWindowRole) {
      candidate = *e0;
    } else if (auto window = values->find(kWindow); window != values->end()) {
      if (const auto* element = window->second.get<platform::AXElement>()) candidate = AXUIElement(*element);
    }
  }
  if (candidate) {
    RoleAndFrame rf = roleAndFrame(*candidate);
    // The candidate is read again and must be of the window role with a non-zero frame. If it
    // fails, the walk below starts from the element that was hit, not from the candidate.
    if (rf.frame != Rect{} && rf.role == std::optional<std::string>(kWindowRole)) return make(*candidate);
  }

  Logger::debug("Walking up parent chain to find window...");
  AXUIElement current = *e0;
  for (int depth = 0; depth < kParentChainLimit; ++depth) {
    // The type is checked before the element is messaged, and a wrong one ends the walk.
    if (!isElement(current)) {
      Logger::debug("Invalid AXUIElement during parent traversal");
      return nullptr;
    }
    RoleAndFrame rf = roleAndFrame(current);
    if (rf.role == std::optional<std::string>(kWindowRole) && rf.frame != Rect{}) {
      Logger::debug("Found window via parent traversal");
      return make(current);
    }
    auto parent = AXTimeoutPolicy::withTimeout(AXTimeoutPolicy::pointerTimeout, current,
                                               [&] { return current.attribute<AXValue>(kParent); });
    // Reaching the top of the tree, a failed read and a parent that is not an element all end the
    // walk with nothing.
    if (!parent || !*parent || !(*parent)->is<platform::AXElement>()) return nullptr;
    current = AXUIElement(*(*parent)->get<platform::AXElement>());
  }
  return nullptr;
}

std::optional<WindowInfo> Window::topmostWindowInfo(Point p) {
  auto list = WindowUtil::onScreenWindowInfos();
  // The list runs front to back, so the first entry that contains the point is the one the user
  // sees there.
  for (const WindowInfo& entry : *list) {
    if (isOrdinaryEntry(entry) && entry.frame.contains(p)) return entry;
  }
  return std::nullopt;
}

// Turns an entry of the window list back into an Accessibility window of its owner. Three matches
// are tried in order: the same window id, a frame within 10 points, and last the frontmost window
// that contains the point.
WindowRef Window::windowViaWindowList(Point p) {
  auto hit = topmostWindowInfo(p);
  if (!hit) return nullptr;
  auto windows = makeApplication(hit->pid)->applicationWindows();
  if (!windows) {
    // The owner's windows cannot be read: try the next ordinary window at the point from another process.
    auto list = WindowUtil::onScreenWindowInfos();
    for (const WindowInfo& entry : *list) {
      if (entry.pid == hit->pid || !isOrdinaryEntry(entry) || !entry.frame.contains(p)) continue;
      auto app = makeApplication(entry.pid);
      // Candidates are tried front to back, and the first process whose windows can be read
      // supplies the list for the matches below.
      if (auto readable = app->applicationWindows()) {
        windows = std::move(readable);
        break;
      }
    }
    if (!windows) return nullptr;
  }

  for (const WindowRef& w : *windows) {
    if (w->windowId() == std::optional<std::uint32_t>(hit->id)) {
      // The id matches one window at most, so a match with a zero frame stops this pass and leaves
      // the choice to the frame comparison.
      if (w->frame() != Rect{}) return w;
      break;
    }
  }
  for (const WindowRef& w : *windows) {
    const Rect f = w->frame();
    if (isApproximatelyEqual(f, hit->frame, 10.0)) {
      if (f != Rect{}) {
        Logger::debug("Found window via fuzzy frame match");
        return w;
      }
      break;
    }
  }

  // The search below starts from front(), which needs at least one window.
  if (windows->empty()) return nullptr;
  std::vector<std::uint32_t> order;
  auto list = WindowUtil::onScreenWindowInfos();
  order.reserve(list->size());
  for (const WindowInfo& entry : *list) order.push_back(entry.id);

  // The starting window is taken untested and may not contain the point, as may every later one.
  // That is why the result is checked once more after the loop.
  WindowRef best = windows->front();
  Rect bestFrame = best->frame();
  for (std::size_t i = 1; i < windows->size(); ++i) {
    const WindowRef& w = (*windows)[i];
    const Rect f = w->frame();
    if (isPreferredContainer(*w, f, bestFrame, *best, p, order)) {
      best = w;
      bestFrame = f;
    }
  }
  if (bestFrame != Rect{} && bestFrame.contains(p)) {
    Logger::debug("Found window via z-order-aware containment fallback");
    return best;
  }
  return nullptr;
}

WindowRef Window::getFrontApplicationElement() {
  auto* workspace = Platform::current().workspace;
  if (!workspace) return nullptr;
  auto app = workspace->frontmostApplication();
  if (!app) return nullptr;
  const pid_t p = app->processIdentifier();
  // The program's own process is never a fallback target, even when it is frontmost.
  if (!OwnWindowProtection::isExternal(p, std::nullopt)) return nullptr;
  auto bundleIdentifier = app->bundleIdentifier();
  auto name = app->localizedName();
  bool ignored = false;
  if (bundleIdentifier) {
    std::string lower = *bundleIdentifier;
    // The ignored identifiers are stored in lower case, so this one is lowered before the lookup.
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ignored = WindowIdentity::ignoredFrontmostBundleIdentifiers().count(lower) > 0;
  }
  // The name is a second test for an application whose identifier is absent or not listed. It uses
  // the same normalized comparison as the window list filter.
  if (!ignored && name && !name->empty()) ignored = WindowIdentity::isIgnoredOwner(*name);
  if (ignored) {
    Logger::debug([&] {
      return "Ignored frontmost application fallback: bundleIdentifier=" + bundleIdentifier.value_or("nil") +
             ", localizedName=" + name.value_or("nil");
    });
    return nullptr;
  }
  return makeApplication(p);
}

WindowRef Window::getFrontWindow() {
  if (WindowControlBackend::isSystemEvents()) {
    const auto& ops = SystemEventsWindowOperations::current();
    if (!ops.targetPID()) return nullptr;
    if (auto front = ops.frontmostTargetWindowID()) return make(front->pid, front->windowID);
    // A target with neither pid nor window id still stands for the frontmost window: frame() asks
    // the bridge for the frontmost frame in that case.
    return make(std::nullopt, std::nullopt);
  }
  WindowRef front = getFrontApplicationElement();
  if (!front) return nullptr;
  WindowRef app = front->applicationElement();
  if (!app || !app->element()) return nullptr;
  // The window is the application's focused one. When it has none or does not answer, the result
  // is nothing, and no other window of the application is tried.
  auto focused = read<AXUIElement>(*app->element(), kFocusedWindow);
  if (!focused) return nullptr;
  return make(*focused);
}

}  // namespace quillmere
