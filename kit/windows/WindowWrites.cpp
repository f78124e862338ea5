// The window object's frame writes, the writes and commands with a reported result, and leaving full
// screen before a write.
#include <cmath>
#include <string>

#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "kit/windows/SystemEventsWindowOperations.h"
#include "kit/windows/Window.h"
#include "kit/windows/WindowInternal.h"
#include "kit/windows/WindowUtil.h"

namespace quillmere {

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Task;
using namespace window_detail;

namespace {

// Frames this close to the target count as already there, and setFrame then writes nothing.
constexpr double kNoOpTolerance = 2.0;
constexpr double kSettleTime = 0.6;        // seconds a System Events full-screen exit may take to show
constexpr double kSettleTolerance = 1.0;
constexpr double kAccessibilityExitTime = 1.5;
// At 25 ms a step, the 0.6 s wait looks at most about 24 times and the 1.5 s wait about 60 times.
constexpr platform::Duration kPollInterval = std::chrono::milliseconds(25);

std::vector<std::int64_t> integers(std::initializer_list<double> values) {
  std::vector<std::int64_t> out;
  out.reserve(values.size());
  // The bridge's operations take whole numbers. Halves go away from zero, so 10.5 becomes 11 and
  // -10.5 becomes -11.
  for (double v : values) out.push_back(roundedHalfAwayFromZero(v));
  return out;
}

double continuousSeconds() {
  const auto& p = platform::Platform::current();
  return platform::toSeconds(p.clock ? p.clock->continuous() : platform::SystemClock().continuous());
}

const SystemEventsWindowOperations& bridge() { return SystemEventsWindowOperations::current(); }

void writeEnhancedUserInterface(const WindowRef& app, bool on) {
  if (app && app->element()) (void)app->element()->setAttribute(AXUIElement::enhancedUserInterfaceAttribute(), AXValue(on));
}

bool enhancedUserInterfaceIsOn(const WindowRef& app) {
  // An application that is missing or does not answer counts as off, so setFrame then neither
  // clears the setting nor turns it on afterwards.
  if (!app || !app->element()) return false;
  return read<bool>(*app->element(), AXUIElement::enhancedUserInterfaceAttribute()).value_or(false);
}

// ---- Coroutines (free functions holding the window, see Task.h) -----------------------------------------

Task<WindowWriteResult> setFrameWithResultTask(WindowRef w, Rect target, bool sizeFirst, std::optional<Rect> current) {
  // Cleared before anything can fail, so a confirmed frame left from an earlier write is never
  // taken for the result of this one.
  WindowAccess::setConfirmedFrame(*w, std::nullopt);
  if (w->isAccessibilityBacked()) {
    w->setFrame(target, sizeFirst, false, current);
    // setFrame reports nothing back, so success on this path means that the write was issued, not
    // that the window reached the frame.
    co_return WindowWriteResult::success;
  }
  auto p = WindowAccess::systemEventsPid(*w);
  if (!p || !isSaneFrame(target)) co_return WindowWriteResult::failed;
  // A window with an identity is addressed by its token, and that route returns the frame actually
  // confirmed, which is stored on the window. Without one it is addressed by pid and window id,
  // and only the outcome comes back.
  if (const auto& identity = w->systemEventsIdentity()) {
    auto write = bridge().setWindowFrameConfirmedByToken(target, *p, identity->token, w->systemEventsShouldExecute());
    auto confirmed = co_await std::move(write);
    if (!confirmed) co_return confirmed.error();
    WindowAccess::setConfirmedFrame(*w, *confirmed);
    co_return WindowWriteResult::success;
  }
  auto write = bridge().setWindowFrameConfirmed(target, *p, w->systemEventsTarget()->windowID);
  co_return co_await std::move(write);
}

enum class Command { minimize, close, toggleFullScreen };

// One coroutine for the three commands, which differ only in the call they end in. Accessibility
// windows finish without suspending; the others wait for the bridge's answer.
Task<WindowWriteResult> commandWithResultTask(WindowRef w, Command command) {
  if (w->isAccessibilityBacked()) {
    bool done = command == Command::minimize ? w->minimize() : command == Command::close ? w->close() : w->toggleFullscreen();
    co_return done ? WindowWriteResult::success : WindowWriteResult::failed;
  }
  auto p = WindowAccess::systemEventsPid(*w);
  if (!p) co_return WindowWriteResult::failed;
  if (const auto& identity = w->systemEventsIdentity()) {
    // By token, the command travels as an operation name; by window id, each command has its own
    // bridge function. A new command must be added in both places and to the Accessibility line
    // above.
    std::string op = command == Command::minimize ? "minimizeWindow"
                     : command == Command::close  ? "closeWindow"
                                                  : "toggleFullScreen";
    auto operation = bridge().enqueueWindowOpConfirmed(std::move(op), *p, identity->token, {}, std::nullopt,
                                                       w->systemEventsShouldExecute());
    co_return co_await std::move(operation);
  }
  const auto id = w->systemEventsTarget()->windowID;
  auto operation = command == Command::minimize ? bridge().minimizeWindowConfirmed(*p, id)
                   : command == Command::close  ? bridge().closeWindowConfirmed(*p, id)
                                                : bridge().toggleFullScreenConfirmed(*p, id);
  co_return co_await std::move(operation);
}

Task<WindowWriteResult> exitFullScreenTask(WindowRef w) {
  if (w->isAccessibilityBacked()) {
    auto operation = w->leaveFullScreen();
    bool left = co_await std::move(operation);
    co_return left ? WindowWriteResult::success : WindowWriteResult::failed;
  }
  auto p = WindowAccess::systemEventsPid(*w);
  if (!p) co_return WindowWriteResult::failed;
  // When the window cannot be in full screen there is nothing to leave. This counts as success and
  // saves the bridge call.
  if (!w->systemEventsMayBeFullscreen()) co_return WindowWriteResult::success;
  // Read before the exit is requested, since the settling loop recognizes the end of full screen
  // by a change from this frame.
  const Rect before = w->frame();

  SystemEventsWindowBridge::FullScreenExit exit = SystemEventsWindowBridge::FullScreenExit::notFullScreen();
  const auto id = w->systemEventsTarget()->windowID;
  if (const auto& identity = w->systemEventsIdentity()) {
    auto operation = bridge().exitFullScreenIfNeeded(*p, identity->token, w->systemEventsShouldExecute());
    exit = co_await std::move(operation);
  } else {
    auto operation = bridge().exitFullscreenIfNeededConfirmed(*p, id);
    exit = co_await std::move(operation);
  }

  // Waiting makes sense only if the window really left full screen, and it needs an id to look the
  // window up. In the other cases the result is returned at once.
  if (exit.kind() == SystemEventsWindowBridge::FullScreenExit::Kind::left && id) {
    // Let the window settle out of full screen before the caller writes its frame.
    const double deadline = continuousSeconds() + kSettleTime;
    for (;;) {
      if (continuousSeconds() >= deadline) break;
      bool moved = false;
      for (const WindowInfo& entry : WindowUtil::windowInfos({*id})) {
        // Any change of more than one point ends the wait. A window going from 0, 0, 1440, 900 to
        // 0, 25, 1200, 800 counts as moved.
        if (!isApproximatelyEqual(entry.frame, before, kSettleTolerance)) {
          moved = true;
          break;
        }
      }
      if (moved) break;
      // A sleep ended by cancellation ends the wait as if the deadline had passed.
      const bool slept = co_await platform::sleep(kPollInterval, platform::OnCancel::Return);
      if (!slept) break;
    }
  }
  // Reaching the deadline is not a failure: the result reports the exit itself, whether or not the
  // frame was seen to change.
  co_return WindowWriteResult(exit);
}

Task<bool> leaveFullScreenTask(WindowRef w) {
  // leaveFullScreen and exitFullScreenIfNeeded hand over to each other, each for the backend it
  // does not handle itself. Changing one of the two backend tests alone could make them call each
  // other without end.
  if (w->isSystemEventsBacked()) {
    auto operation = w->exitFullScreenIfNeeded();
    WindowWriteResult r = co_await std::move(operation);
    co_return r == WindowWriteResult::success;
  }
  WindowRef holder = w->windowElement();
  const WindowRef& target = holder ? holder : w;
  auto fullScreen = read<bool>(*target->element(), kFullScreen);
  if (!fullScreen) co_return false;
  // The command below is a toggle, so it must not be sent to a window already out of full screen:
  // it would put the window into it. An unreadable state returns false for the same reason.
  if (!*fullScreen) co_return true;
  if (!w->toggleFullscreen()) co_return false;

  // Measured on the continuous clock: a change of the wall clock must not shorten or stretch the wait.
  const double deadline = continuousSeconds() + kAccessibilityExitTime;
  while (continuousSeconds() < deadline) {
    // Only a definite false ends the wait early. An attribute that cannot be read during the
    // transition is simply asked again at the next step.
    if (read<bool>(*target->element(), kFullScreen) == std::optional<bool>(false)) co_return true;
    const bool slept = co_await platform::sleep(kPollInterval, platform::OnCancel::Return);
    if (!slept) break;
  }
  // One last look after the deadline or a cancelled sleep, since the window may have left during
  // the final interval. If it cannot be read now, the exit is reported as failed.
  auto last = read<bool>(*target->element(), kFullScreen);
  if (!last) co_return false;
  co_return !*last;
}

}  // namespace

// ---- Position, size and frame -----------------------------------------------------------------------------

void Window::setPosition(Point position) {
  if (const AXUIElement* e = element()) {
    // An unusable point is refused before it reaches the application. The caller gets no error,
    // only a log line.
    if (!isSanePoint(position)) {
      Logger::info("Failed to set position for window " + e->element().description() + ": unusable position");
      return;
    }
    if (auto written = e->setAttribute(kPosition, AXValue(position)); !written) {
      Logger::info("Failed to set position for window " + e->element().description() + ": " + describe(written.error()));
    }
    return;
  }
  auto p = systemEventsPid();
  if (!p || !isSanePoint(position)) return;
  // The token route takes rounded coordinates and the execution check, while the route by window
  // id takes the point as it is.
  if (systemEventsIdentity_) {
    bridge().enqueueWindowOp("setWindowPosition", *p, systemEventsIdentity_->token, integers({position.x, position.y}),
                             systemEventsShouldExecute_);
  } else {
    bridge().setWindowPosition(position, *p, systemEventsTarget()->windowID);
  }
}

void Window::setSize(Size size) {
  if (const AXUIElement* e = element()) {
    if (!isSaneSize(size)) {
      Logger::info("Failed to set size for window " + e->element().description() + ": unusable size");
      return;
    }
    if (auto written = e->setAttribute(kSize, AXValue(size)); !written) {
      Logger::info("Failed to set size for window " + e->element().description() + ": " + describe(written.error()));
    }
    return;
  }
  auto p = systemEventsPid();
  // Without a pid there is no process to address, so the request is dropped without a log line, as
  // in setPosition.
  if (!p || !isSaneSize(size)) return;
  if (systemEventsIdentity_) {
    bridge().enqueueWindowOp("setWindowSize", *p, systemEventsIdentity_->token, integers({size.width, size.height}),
                             systemEventsShouldExecute_);
  } else {
    bridge().setWindowSize(size, *p, systemEventsTarget()->windowID);
  }
}

// Writes position and size as separate steps for an Accessibility window, but as one operation
// through the bridge. Only the first path compares with the present frame, so a bridge write is
// sent even when nothing would change.
void Window::setFrame(Rect target, bool sizeFirst, bool sizeOnly, std::optional<Rect> currentFrame) {
  if (!isSaneFrame(target)) {
    Logger::info("Failed to set frame for " + description() + ": unusable frame " + describe(target));
    return;
  }
  if (isSystemEventsBacked()) {
    auto p = systemEventsPid();
    if (!p) return;
    if (systemEventsIdentity_) {
      bridge().enqueueWindowOp("setWindowFrame", *p, systemEventsIdentity_->token,
                               integers({target.x(), target.y(), target.width(), target.height()}),
                               systemEventsShouldExecute_);
    } else {
      bridge().setWindowFrame(target, *p, systemEventsTarget()->windowID);
    }
    return;
  }

  // A frame the caller already knows saves two reads. It must be recent: if it is out of date and
  // happens to match the target, the write is skipped.
  Rect present = currentFrame && isSaneFrame(*currentFrame) ? *currentFrame : frame();
  if (present == Rect{}) {
    // A zero frame means the element went stale: find the window again before writing.
    if (!refresh()) return;
    present = frame();
    if (present == Rect{}) return;
  }
  // A target of 100, 100, 800, 600 for a window at 101, 100, 800, 599 is within the tolerance and
  // causes no write.
  if (isApproximatelyEqual(target, present, kNoOpTolerance)) return;

  WindowRef app = applicationElement();
  const bool enhanced = enhancedUserInterfaceIsOn(app);
  // The setting is turned off for the duration of the writes and restored after them. A return
  // added between the two calls would leave it off for the whole application.
  if (enhanced) writeEnhancedUserInterface(app, false);
  if (sizeFirst) setSize(target.size);
  if (!sizeOnly) setPosition(target.origin);
  // The size is written after the move, because an application may limit a size to what fits at
  // the old position. With sizeFirst it is therefore sent twice, once before the move and once
  // after.
  setSize(target.size);
  if (enhanced) writeEnhancedUserInterface(app, true);
}

Task<WindowWriteResult> Window::setFrameWithResult(Rect frame, bool sizeFirst, std::optional<Rect> currentFrame) {
  // shared_from_this gives the coroutine its own reference, so the window outlives a caller that
  // drops it during the wait. The window must already be held by a shared pointer for this to
  // work.
  return setFrameWithResultTask(shared_from_this(), frame, sizeFirst, currentFrame);
}

Task<WindowWriteResult> Window::minimizeWithResult() {
  return commandWithResultTask(shared_from_this(), Command::minimize);
}

Task<WindowWriteResult> Window::closeWithResult() { return commandWithResultTask(shared_from_this(), Command::close); }

Task<WindowWriteResult> Window::toggleFullscreenWithResult() {
  return commandWithResultTask(shared_from_this(), Command::toggleFullScreen);
}

Task<WindowWriteResult> Window::exitFullScreenIfNeeded() { return exitFullScreenTask(shared_from_this()); }

Task<bool> Window::leaveFullScreen() { return leaveFullScreenTask(shared_from_this()); }

}  // namespace quillmere
