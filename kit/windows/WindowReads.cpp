// The window object's state reads: frame, full screen, main-window state, minimum size, write capabilities
// and the title-row controls.
#include <array>
#include <string>

#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "kit/windows/SystemEventsWindowOperations.h"
#include "kit/windows/Window.h"
#include "kit/windows/WindowInternal.h"
#include "kit/windows/WindowUtil.h"
#include "platform/ax/Accessibility.h"
#include "platform/cg/WindowServer.h"

namespace quillmere {

using platform::Platform;
using platform::Point;
using platform::Rect;
using platform::Size;
using namespace window_detail;

namespace {

// An absent id answers nullopt without a query. A present one takes the single-id path of
// windowInfos, which asks the window server each time and does not filter, so off-screen windows
// and windows on unusual levels are found too.
std::optional<WindowInfo> listEntry(std::optional<std::uint32_t> id) {
  if (!id) return std::nullopt;
  auto entries = WindowUtil::windowInfos({*id});
  if (entries.empty()) return std::nullopt;
  return entries.front();
}

}  // namespace

namespace window_detail {

// Role, position and size in one exchange under the pointer time-out; a missing position or size is zero.
RoleAndFrame roleAndFrame(const AXUIElement& element) {
  static const std::array<std::string, 3> names{kRole, kPosition, kSize};
  // Starts with no role and a zero frame, and that is also what a failed exchange returns. Callers
  // therefore test the role and the frame and need no separate error path.
  RoleAndFrame out;
  auto values = AXTimeoutPolicy::withTimeout(AXTimeoutPolicy::pointerTimeout, element,
                                             [&] { return element.attributeValues(names); });
  if (!values) return out;
  if (auto it = values->find(kRole); it != values->end()) {
    if (auto s = it->second.get<std::string>()) out.role = *s;
  }
  // Position and size are judged separately: an unusable position leaves the origin at zero while
  // a good size is still taken, so a frame can be half filled.
  if (auto it = values->find(kPosition); it != values->end()) {
    if (auto p = it->second.get<Point>(); p && isSanePoint(*p)) out.frame.origin = *p;
  }
  if (auto it = values->find(kSize); it != values->end()) {
    if (auto s = it->second.get<Size>(); s && isSaneSize(*s)) out.frame.size = *s;
  }
  return out;
}

}  // namespace window_detail

// Has no error result: Rect{} means that nothing could be read, and resolveWindow,
// windowViaWindowList and setFrame compare against it. With an element, position and size are two
// reads, and one that fails leaves its half at zero.
Rect Window::frame() const {
  if (const AXUIElement* e = element()) {
    Rect f;
    if (auto p = readPoint(*e, kPosition)) f.origin = *p;
    if (auto s = readSize(*e, kSize)) f.size = *s;
    return f;
  }
  const SystemEventsTarget& target = *systemEventsTarget();
  // A known window id is looked up in the window server's list. With neither id nor pid the target
  // stands for whatever window is frontmost, so the bridge is asked. A pid without an id names no
  // particular window and gives the zero frame.
  if (target.windowID) {
    auto entry = listEntry(target.windowID);
    return entry ? entry->frame : Rect{};
  }
  if (!target.pid) {
    auto f = SystemEventsWindowOperations::current().frontmostWindowFrame();
    return f && isSaneFrame(*f) ? *f : Rect{};
  }
  return Rect{};
}

// An element answers through its full-screen attribute, and an unreadable one counts as false.
// Without an element the answer is worked out from the window list: the entry must lie on the
// normal level and cover a display.
bool Window::isFullscreen() const {
  if (isAccessibilityBacked()) {
    WindowRef holder;
    const Window& w = windowOrSelf(holder);
    return read<bool>(*w.element(), kFullScreen).value_or(false);
  }
  auto entry = listEntry(systemEventsTarget()->windowID);
  if (!entry) return false;
  auto* server = Platform::current().windowServer;
  if (!server || entry->level != server->normalWindowLevel()) return false;
  for (const Rect& display : screenDisplayBounds()) {
    // One point of difference is allowed. A window at 0, 0 of 1440 by 875 on a display of 1440 by
    // 900 misses by 25 points and does not count.
    if (isApproximatelyEqual(entry->frame, display, 1.0)) return true;
  }
  return false;
}

// A cheap guess that lets exitFullScreenTask skip the bridge call when the answer is false. It
// answers false for Accessibility windows, whose full-screen attribute can be read directly.
bool Window::systemEventsMayBeFullscreen() const {
  if (isAccessibilityBacked()) return false;
  const SystemEventsTarget& target = *systemEventsTarget();
  auto entry = listEntry(target.windowID);
  const std::vector<Rect> displays = screenDisplayBounds();
  std::optional<Rect> entryFrame;
  std::optional<int> level;
  if (entry) {
    entryFrame = entry->frame;
    level = entry->level;
  }
  const auto& ops = SystemEventsWindowOperations::current();
  auto p = systemEventsPid();
  bool result;
  // Without a pid only the entry's frame and level can be weighed against the displays. With one,
  // the other entries of the on-screen list can be consulted as well.
  if (!p) {
    result = ops.looksFullScreen(entryFrame, level, displays);
  } else {
    // Passed as a callable, so the window list is copied when mayBeFullScreen calls it and not
    // before. A missing server or list becomes an empty vector.
    auto provider = [] {
      auto* server = Platform::current().windowServer;
      if (!server) return std::vector<platform::WindowDict>{};
      auto list = server->copyWindowList(
          platform::WindowListOption::onScreenOnly | platform::WindowListOption::excludeDesktopElements,
          platform::kNullWindowID);
      return list ? std::move(*list) : std::vector<platform::WindowDict>{};
    };
    result = ops.mayBeFullScreen(entryFrame, level, *p, displays, provider);
  }
  Logger::info("[SE] full-screen check window=" + (target.windowID ? std::to_string(*target.windowID) : "nil") +
               " frame=" + (entryFrame ? describe(*entryFrame) : "unreported") +
               " level=" + (level ? std::to_string(*level) : "-") + " mayBeFullScreen=" + (result ? "true" : "false"));
  return result;
}

// Three answers are possible, and nullopt means that it could not be found out. The window's own
// main attribute decides when it can be read; otherwise the application's focused window is
// compared by window id.
std::optional<bool> Window::isMainWindow() const {
  if (isSystemEventsBacked()) return std::nullopt;
  WindowRef windowHolder;
  const Window* w = this;
  // This object may wrap an element inside a window. Its window attribute is then followed, and
  // windowHolder keeps the new object alive while w points into it.
  if (role() != std::optional<std::string>(kWindowRole)) {
    auto element = read<AXUIElement>(*this->element(), kWindow);
    if (!element) return std::nullopt;
    windowHolder = make(*element);
    w = windowHolder.get();
  }
  if (auto main = read<bool>(*w->element(), kMain)) return main;

  WindowRef app = applicationElement();
  if (!app || !app->element()) return std::nullopt;
  auto focused = read<AXUIElement>(*app->element(), kFocusedWindow);
  if (!focused) return std::nullopt;
  auto focusedId = make(*focused)->windowId();
  auto ownId = windowId();
  // Both ids must be known. Two absent ids would otherwise compare as equal and report a main
  // window without evidence.
  if (!focusedId || !ownId) return std::nullopt;
  return *focusedId == *ownId;
}

std::optional<Size> Window::minimumSize() const {
  const AXUIElement* e = element();
  if (!e) return std::nullopt;
  auto minSize = e->attribute<Size>(AXUIElement::minSizeAttribute());
  // The first attribute, when present, is final: an unusable size in it gives nullopt and does not
  // lead on to the second attribute, which is read only when the first is missing or fails.
  if (minSize && *minSize) {
    if (!isSaneSize(**minSize)) return std::nullopt;
    return **minSize;
  }
  return readSize(*e, AXUIElement::minimumSizeAttribute());
}

std::optional<Window::WriteCapabilities> Window::writeCapabilities() const {
  const AXUIElement* e = element();
  if (!e) return std::nullopt;
  WriteCapabilities capabilities;
  auto* ax = Platform::current().accessibility;
  capabilities.accessibilityTrusted = ax && ax->isProcessTrusted(false);
  WindowRef holder;
  const Window& w = windowOrSelf(holder);
  // Full screen is asked of the containing window, while the two settable flags below are asked of
  // this object's own element. The optional is stored as it is, so an unreadable state stays
  // distinct from false.
  capabilities.isFullScreen = read<bool>(*w.element(), kFullScreen);
  // A question that fails leaves the field at its initial value and does not abandon the other
  // capabilities.
  if (auto settable = e->isAttributeSettable(kPosition)) capabilities.positionSettable = *settable;
  if (auto settable = e->isAttributeSettable(kSize)) capabilities.sizeSettable = *settable;
  return capabilities;
}

Window::TitleRowControlFrames Window::titleRowControlFrames() const {
  TitleRowControlFrames out;
  const AXUIElement* e = element();
  if (!e) return out;
  // All four attributes come in one exchange, so a slow application costs one time-out here and
  // not four.
  static const std::array<std::string, 4> names{kChildren, kCloseButton, kMinimizeButton, kZoomButton};
  auto values = AXTimeoutPolicy::withTimeout(AXTimeoutPolicy::pointerTimeout, *e,
                                             [&] { return e->attributeValues(names); });
  if (!values) return out;

  // The first button with a non-empty frame wins, in the order close, minimize, zoom. A window
  // without a close button can still report its title row through one of the others.
  for (const char* button : {kCloseButton, kMinimizeButton, kZoomButton}) {
    auto it = values->find(button);
    if (it == values->end()) continue;
    const auto* buttonElement = it->second.get<platform::AXElement>();
    if (!buttonElement) continue;
    Rect f = roleAndFrame(AXUIElement(*buttonElement)).frame;
    if (!f.isEmpty()) {
      out.trafficLightButton = f;
      break;
    }
  }

  if (auto it = values->find(kChildren); it != values->end()) {
    if (const auto* list = it->second.get<std::vector<platform::AXValue>>()) {
      std::size_t looked = 0;
      for (const auto& child : *list) {
        // The counter is compared before it is raised: children 0 to 31 are examined and the 33rd
        // ends the search. Each element examined costs an exchange with the application, so a
        // window with thousands of children must not be walked whole.
        if (looked++ == 32) break;
        const auto* childElement = child.get<platform::AXElement>();
        if (!childElement) continue;
        RoleAndFrame rf = roleAndFrame(AXUIElement(*childElement));
        if (rf.role == std::optional<std::string>(kToolbarRole) && !rf.frame.isEmpty()) {
          out.toolbar = rf.frame;
          break;
        }
      }
    }
  }
  return out;
}

// Asks the window server by id, past the cache, so a window closed a moment ago is not reported
// from an older list. That query also returns off-screen entries, hence the test of isOnScreen on
// each.
bool Window::isStillOnScreen() const {
  auto id = windowId();
  if (!id) return false;
  for (const WindowInfo& entry : WindowUtil::windowInfos({*id})) {
    if (entry.isOnScreen) return true;
  }
  return false;
}

}  // namespace quillmere
