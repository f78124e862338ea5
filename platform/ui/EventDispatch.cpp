#include "platform/ui/EventDispatch.h"

#include <algorithm>

#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/cg/KeyCodes.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/KeyPath.h"
#include "platform/ui/MenuBarExtra.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

namespace {

OwnApplication* ownApplication() { return Platform::installed() ? Platform::current().ownApplication : nullptr; }

bool programIsActive() {
  const OwnApplication* app = ownApplication();
  return !app || app->isActive();
}

Point localIn(const Window& window, Point global) {
  const Rect g = window.globalFrame();
  return {global.x - g.minX(), global.y - g.minY()};
}


KeyEvent keyEventOf(const Event& e) {
  // The modifiers the user holds; a key's own flags (the function and keypad bits of arrows) stay out.
  const uint64_t flags = e.flags & ~intrinsicKeyFlags(e.keyCode()) & modifiers::deviceIndependentMask;
  KeyEvent key = e.unicodeString.empty() ? KeyEvent::named(keyNameForCode(e.keyCode()), flags, e.isAutorepeat())
                                         : KeyEvent::typing(e.unicodeString);
  key.keyCode = e.keyCode();
  key.modifierFlags = flags;
  key.isRepeat = e.isAutorepeat();
  key.isDown = e.type == EventType::keyDown;
  key.timestamp = Duration(e.timestamp);
  return key;
}

std::optional<MouseEvent> mouseEventOf(const Event& e, const Window& window) {
  MouseEvent m;
  switch (e.type) {
    case EventType::leftMouseDown: m.type = MouseEvent::Type::down; break;
    case EventType::leftMouseUp: m.type = MouseEvent::Type::up; break;
    case EventType::leftMouseDragged: m.type = MouseEvent::Type::dragged; break;
    case EventType::rightMouseDown: m.type = MouseEvent::Type::down; m.button = MouseButton::right; break;
    case EventType::rightMouseUp: m.type = MouseEvent::Type::up; m.button = MouseButton::right; break;
    case EventType::rightMouseDragged: m.type = MouseEvent::Type::dragged; m.button = MouseButton::right; break;
    case EventType::mouseMoved: m.type = MouseEvent::Type::moved; break;
    // The other buttons have no handling in the view layer.
    default: return std::nullopt;
  }
  m.location = localIn(window, e.location);
  m.clickCount = static_cast<int>(std::max<int64_t>(1, e.integerField(EventField::mouseEventClickState)));
  m.modifierFlags = e.flags & modifiers::deviceIndependentMask;
  m.timestamp = Duration(e.timestamp);
  return m;
}

ScrollPhase scrollPhaseOf(uint32_t phase) {
  if (phase & EventPhase::began) return ScrollPhase::began;
  if (phase & EventPhase::changed) return ScrollPhase::changed;
  if (phase & EventPhase::ended) return ScrollPhase::ended;
  if (phase & EventPhase::cancelled) return ScrollPhase::cancelled;
  if (phase & EventPhase::mayBegin) return ScrollPhase::mayBegin;
  return ScrollPhase::none;
}

// Whether an application-modal alert is up that `window` is not part of (the alert, or what hangs on it):
// such a window refuses clicks and keys until it is answered.
bool refusedByModalAlert(Window& window) {
  AlertWindow* modal = AlertWindow::applicationModal();
  return modal && &window.rootPresenter() != modal && &window != MenuWindow::tracking();
}

bool sendKey(const Event& e) {
  const KeyEvent key = keyEventOf(e);
  // The open menu's window, else the key window; while an application-modal alert is up, the alert.
  Window* window = Window::keyEventTarget(programIsActive());
  if (window && refusedByModalAlert(*window)) window = AlertWindow::applicationModal();
  if (e.type == EventType::flagsChanged) {
    if (window) window->sendFlagsChanged(e.flags & modifiers::deviceIndependentMask);
    return window != nullptr;
  }
  // Without a window for it, an open menu and the main menu still have the key.
  return window ? window->sendKey(key) : deliverKey(key, nullptr);
}

// A mouse-down about to reach `window`: false when it only brings the window forward.
bool pressGoesThrough(Window& window, const MouseEvent& down) {
  OwnApplication* app = ownApplication();
  const bool active = programIsActive();
  // Only a click that could make the panel key is a first click: one that never becomes key (the Dock's
  // previews, a guide beside another application's window) takes every click as it comes.
  const bool firstMouse = !active && window.isPanel() && !window.isKeyWindow() && window.canBecomeKeyWindow();
  // A click on a window of the program in the background brings the program forward; a non-activating
  // panel leaves the frontmost application as it is.
  const bool activates = !active && app && !(window.styleMask() & kNonactivatingPanel);
  if (activates) app->activate(true);
  // A window the press makes key, or brings forward with the program, comes to the front of its level.
  if (window.canBecomeKeyWindow() && (activates || !window.isKeyWindow())) window.orderFront();
  if (!firstMouse) return true;
  PlatformView* view = window.viewAt(down.location);
  if (view && view->acceptsFirstMouse()) return true;
  if (window.canBecomeKeyWindow()) window.makeKey();
  return false;
}

}  // namespace

bool EventDispatch::sendEvent(const Event& event, uint32_t number) {
  if (event.isKeyEvent()) return sendKey(event);
  Window* window = Window::withNumber(number);
  // The pointer over no window of the program reaches it only while it tracks a menu: the menu takes it.
  if (!window && number == 0) window = MenuWindow::tracking();
  if (!window) return false;
  if (refusedByModalAlert(*window) && event.type != EventType::mouseMoved) return true;
  if (event.type == EventType::scrollWheel) {
    ScrollEvent s;
    s.location = localIn(*window, event.location);
    if (event.isContinuousScroll()) {
      s.deltaX = event.scrollingDeltaX;
      s.deltaY = event.scrollingDeltaY;
    } else {
      // A wheel step scrolls a line; rolled up (positive), the content moves down.
      s.deltaX = static_cast<double>(event.lineDeltaX()) * kWheelLinePoints;
      s.deltaY = static_cast<double>(event.lineDeltaY()) * kWheelLinePoints;
      s.precise = false;
    }
    s.phase = scrollPhaseOf(event.phase);
    s.modifierFlags = event.flags & modifiers::deviceIndependentMask;
    return window->sendScroll(s);
  }
  const std::optional<MouseEvent> mouse = mouseEventOf(event, *window);
  if (!mouse) return false;
  if (mouse->type == MouseEvent::Type::down && !tracksPointer() && !pressGoesThrough(*window, *mouse)) return true;
  return window->sendMouse(*mouse);
}

bool EventDispatch::sendStatusItemEvent(const Event& event, std::size_t item, Rect itemFrame) {
  const auto& extras = MenuBarExtra::all();
  if (event.type != EventType::leftMouseDown || item >= extras.size()) return false;
  return extras[item]->press(itemFrame);
}

namespace {

// The pointer crossed into or out of the window: told where it is (on exit, where it last was inside), so that
// the views it was over hear of it.
void sendCrossing(uint32_t number, Point global, MouseEvent::Type type) {
  Window* window = Window::withNumber(number);
  if (!window) return;
  MouseEvent e;
  e.type = type;
  e.location = localIn(*window, global);
  window->sendMouse(e);
}

}  // namespace

void EventDispatch::pointerEntered(uint32_t number, Point global) { sendCrossing(number, global, MouseEvent::Type::entered); }

void EventDispatch::pointerExited(uint32_t number, Point global) { sendCrossing(number, global, MouseEvent::Type::exited); }

bool EventDispatch::takesKeysWhileInactive() const { return Window::keyEventTarget(false) != nullptr; }

bool EventDispatch::tracksMenu() const {
  if (MenuWindow::tracking()) return true;
  for (const TransientSurface* surface : TransientSurface::frontToBack())
    if (surface->kind() == TransientSurface::Kind::menu) return true;
  return false;
}

bool EventDispatch::tracksPointer() const { return MenuWindow::tracking() != nullptr; }

ScopedEventDispatch::ScopedEventDispatch(EventSystem& events)
    : events_(events), previous_(events.setApplicationEvents(&dispatch_)) {}

ScopedEventDispatch::~ScopedEventDispatch() { events_.setApplicationEvents(previous_); }

}  // namespace quillmere::platform::ui
