// The window commands (close, minimize, toggle full screen) and bringing a window to the front.
#include <string>

#include "core/services/Logger.h"
#include "kit/windows/SystemEventsWindowOperations.h"
#include "kit/windows/Window.h"
#include "kit/windows/WindowActivator.h"
#include "kit/windows/WindowInternal.h"

namespace quillmere {

using platform::Task;
using namespace window_detail;

namespace {

const SystemEventsWindowOperations& bridge() { return SystemEventsWindowOperations::current(); }

// The element a command's log lines name: the target's, or the window's own when the target has none.
std::string elementText(const Window& target, const Window& window) {
  const AXUIElement* e = target.element() ? target.element() : window.element();
  return e ? e->element().description() : window.description();
}

// The System Events road of the three commands: hand the operation to the bridge without waiting. A
// window without a process to address cannot be commanded, and says so.
bool systemEventsCommand(const Window& w, const char* op,
                         void (*byID)(const SystemEventsWindowOperations&, pid_t, std::optional<std::uint32_t>)) {
  auto p = WindowAccess::systemEventsPid(w);
  if (!p) return false;
  // A window with an identity token is addressed by that token, and the operation goes by name
  // together with the window's shouldExecute check. Without a token the typed call addresses it by
  // process and optional window id.
  if (const auto& identity = w.systemEventsIdentity()) {
    bridge().enqueueWindowOp(op, *p, identity->token, {}, w.systemEventsShouldExecute());
  } else {
    // The dereference relies on a window that has a System Events process id also having a target.
    byID(bridge(), *p, w.systemEventsTarget()->windowID);
  }
  // True means the operation was handed over, not that the window has changed.
  return true;
}

// On failure the description of the Accessibility error is left in `error` for the caller's log
// line; on success `error` stays untouched.
bool press(const AXUIElement& button, std::string& error) {
  auto pressed = button.performAction(kPressAction);
  if (pressed) return true;
  error = describe(pressed.error());
  return false;
}

// Takes the window by value, so the coroutine frame keeps it alive while the bridge's answer is
// awaited. Accessibility windows go through WindowActivator; the others go to the bridge, by token
// when they have one and by window id otherwise.
Task<WindowWriteResult> raiseToFrontTask(WindowRef w) {
  if (w->isAccessibilityBacked()) {
    WindowActivator::shared().activate(*w, false);
    // activate() returns no result, so the frontmost process is read just for the log (-1 for
    // none) and this road answers success whichever process it is.
    auto front = frontmostPid();
    Logger::info("[Window] raise of " + w->description() +
                     " after the shortcut via Accessibility; frontmost pid=" + std::to_string(front ? *front : -1),
                 __builtin_FILE(), "raiseToFront()");
    co_return WindowWriteResult::success;
  }
  auto p = WindowAccess::systemEventsPid(*w);
  if (!p) co_return WindowWriteResult::failed;
  const auto windowID = w->systemEventsTarget()->windowID;
  // Without a window id there is nothing to compare, so the window counts as in front: the token
  // road then sends validateWindow, and the other road returns success at once.
  bool inFront = !windowID;
  if (!inFront) {
    // Both process and window id must match the bridge's frontmost target. When the bridge reports
    // no target, the window counts as not in front and the raise is sent.
    auto front = bridge().frontmostTargetWindowID();
    inFront = front && front->pid == *p && front->windowID == *windowID;
  }
  // A window with a token goes to the bridge even when it is in front, so the result comes from
  // the bridge and not from the comparison above.
  if (const auto& identity = w->systemEventsIdentity()) {
    auto operation = bridge().enqueueWindowOpConfirmed(inFront ? "validateWindow" : "raiseWindow", *p, identity->token,
                                                       {}, std::nullopt, w->systemEventsShouldExecute());
    co_return co_await std::move(operation);
  }
  if (inFront) co_return WindowWriteResult::success;
  auto operation = bridge().raiseWindowConfirmed(*p, windowID);
  WindowWriteResult result = co_await std::move(operation);
  Logger::info("[Window] raise of " + w->description() + " after the shortcut via the window control script: " +
                   std::string(result.name()),
               __builtin_FILE(), "raiseToFront()");
  if (result != WindowWriteResult::success) {
    Logger::warning("[Window] raise of " + w->description() + " after the shortcut failed: " + std::string(result.name()),
                    __builtin_FILE(), "raiseToFront()");
  }
  co_return result;
}

}  // namespace

// shared_from_this() needs a window already owned by a shared_ptr. The task shares that ownership,
// so the caller may drop its own reference while the raise runs.
Task<WindowWriteResult> Window::raiseToFront() { return raiseToFrontTask(shared_from_this()); }

// Works by pressing the close button. True means the press was accepted, not that the window is
// gone: an application may still ask about unsaved changes.
bool Window::close() {
  if (isSystemEventsBacked()) {
    return systemEventsCommand(*this, "closeWindow", [](const SystemEventsWindowOperations& ops, pid_t p,
                                                        std::optional<std::uint32_t> id) { ops.closeWindow(p, id); });
  }
  // `target` may refer to the object that `holder` owns, so `holder` has to stay in scope for as
  // long as `target` is used.
  WindowRef holder = windowElement();
  const Window& target = holder ? *holder : *this;
  if (!target.element()) {
    Logger::info("Close button is unavailable for window " + elementText(target, *this), __builtin_FILE(), "close()");
    return false;
  }
  // Reads the attribute straight from the element first; closeButtonElement() is asked just when
  // that read yields nothing.
  std::optional<AXUIElement> button = read<AXUIElement>(*target.element(), kCloseButton);
  if (!button) button = target.closeButtonElement();
  if (!button) {
    Logger::info("Close button is unavailable for window " + elementText(target, *this), __builtin_FILE(), "close()");
    return false;
  }
  std::string error;
  if (!press(*button, error)) {
    Logger::info("Failed to press close button for window " + elementText(target, *this) + ": " + error,
                 __builtin_FILE(), "close()");
    return false;
  }
  return true;
}

// Prefers writing the minimized attribute and falls back to pressing the minimize button when the
// attribute is not settable or the write fails. It is no toggle: a window already minimized stays
// so and the call succeeds.
bool Window::minimize() {
  if (isSystemEventsBacked()) {
    return systemEventsCommand(*this, "minimizeWindow", [](const SystemEventsWindowOperations& ops, pid_t p,
                                                           std::optional<std::uint32_t> id) { ops.minimizeWindow(p, id); });
  }
  WindowRef holder = windowElement();
  const Window& target = holder ? *holder : *this;
  const std::string element = elementText(target, *this);
  if (!target.element()) {
    Logger::info("Minimize is unavailable for window " + element, __builtin_FILE(), "minimize()");
    return false;
  }
  const AXUIElement& e = *target.element();
  // An unreadable state counts as not minimized, so the command goes ahead.
  const bool isMinimized = read<bool>(e, kMinimized).value_or(false);
  // A failed query counts as not settable, which leads to the button road.
  auto settableRead = e.isAttributeSettable(kMinimized);
  const bool settable = settableRead && *settableRead;
  const std::optional<AXUIElement> button = target.minimizeButtonElement();

  // Must come before the write and the press, so that a repeated command succeeds without touching
  // the window.
  if (isMinimized) return true;
  std::string error;
  if (!settable) {
    if (!button) {
      Logger::info("Minimize is unavailable for window " + element, __builtin_FILE(), "minimize()");
      return false;
    }
    if (!press(*button, error)) {
      Logger::info("Failed to press minimize button for window " + element + ": " + error, __builtin_FILE(), "minimize()");
      return false;
    }
    return true;
  }
  auto written = e.setAttribute(kMinimized, AXValue(true));
  if (written) return true;
  Logger::info("Failed to set AXMinimized for window " + element + ": " + describe(written.error()), __builtin_FILE(),
               "minimize()");
  // The write error is already logged, so a window without a button fails here with no second
  // line.
  if (!button) return false;
  if (!press(*button, error)) {
    Logger::info("Failed to press minimize button for window " + element + ": " + error, __builtin_FILE(), "minimize()");
    return false;
  }
  return true;
}

// Writes the opposite of the current full screen state, with the zoom button as the fallback when
// the attribute is not settable or the write fails.
bool Window::toggleFullscreen() {
  if (isSystemEventsBacked()) {
    return systemEventsCommand(*this, "toggleFullScreen",
                               [](const SystemEventsWindowOperations& ops, pid_t p, std::optional<std::uint32_t> id) {
                                 ops.toggleFullScreen(p, id);
                               });
  }
  WindowRef holder = windowElement();
  const Window& target = holder ? *holder : *this;
  const std::string element = elementText(target, *this);
  if (!target.element()) {
    Logger::info("Fullscreen is unavailable for window " + element, __builtin_FILE(), "toggleFullscreen()");
    return false;
  }
  const AXUIElement& e = *target.element();
  const auto state = read<bool>(e, AXUIElement::fullScreenAttribute());
  // True becomes false and false becomes true; an unreadable state becomes true, so the command
  // then asks to enter full screen.
  const bool desired = state ? !*state : true;
  auto settable = e.isAttributeSettable(AXUIElement::fullScreenAttribute());
  const std::optional<AXUIElement> zoom = target.zoomButtonElement();
  std::string error;

  // Dereferences `zoom`, so each call must come after a check that the button exists.
  auto pressZoom = [&] {
    if (!press(*zoom, error)) {
      Logger::info("Failed to press zoom button for window " + element + ": " + error, __builtin_FILE(),
                   "toggleFullscreen()");
      return false;
    }
    return true;
  };

  // The button road ignores `desired`: what the press does is up to the application.
  if (!settable || !*settable) {
    if (zoom) return pressZoom();
    Logger::info("Fullscreen is unavailable for window " + element, __builtin_FILE(), "toggleFullscreen()");
    return false;
  }
  auto written = e.setAttribute(AXUIElement::fullScreenAttribute(), AXValue(desired));
  if (written) return true;
  Logger::info("Failed to set AXFullScreen for window " + element + ": " + describe(written.error()), __builtin_FILE(),
               "toggleFullscreen()");
  if (zoom) return pressZoom();
  return false;
}

}  // namespace quillmere
