// The quick and window-control handlers: full screen, minimize and close on the target window; hide,
// minimize others or all, and quit on applications. Both backends: System Events through the helper,
// Accessibility through the window object and the running application.
#include "core/backends/WindowControlBackend.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/execution/ActionExecutor.h"
#include "kit/windows/WindowUtil.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/Bundle.h"

namespace quillmere {

namespace {

// Takes the place of a window's own check when it has none, so callees can call their
// ShouldExecute without testing it for empty.
bool alwaysAllow() { return true; }

// Null covers both a platform that is not set up and a lookup that finds no application; callers
// treat the two alike.
platform::RunningApplicationRef runningApplication(pid_t pid) {
  if (!platform::Platform::installed() || !platform::Platform::current().workspace) return nullptr;
  return platform::Platform::current().workspace->runningApplication(pid);
}

ActionResult plainFailed() { return ActionResult::of(ActionResult::Outcome::failed); }

// Takes the reference by value, so the coroutine keeps the application object alive even after the
// closure that started it is gone.
platform::Task<QuitAppTarget::Outcome> terminateApplication(platform::RunningApplicationRef app) {
  auto terminate = QuitAppTarget::terminate(std::move(app));
  co_return co_await std::move(terminate);
}

}  // namespace

// Each case awaits one write on the window object, which hides the choice of backend. The result
// starts as failed, so an action value outside the three cases reports failure.
platform::Task<ActionResult> ActionExecutor::handleWindowControl(WindowControlAction action, WindowRef window) {
  if (!window) co_return plainFailed();
  WindowWriteResult result = WindowWriteResult::failed;
  switch (action) {
    case WindowControlAction::fullScreen: {
      auto write = window->toggleFullscreenWithResult();
      result = co_await std::move(write);
      break;
    }
    case WindowControlAction::minimize: {
      auto write = window->minimizeWithResult();
      result = co_await std::move(write);
      break;
    }
    case WindowControlAction::closeWindow: {
      auto write = window->closeWithResult();
      result = co_await std::move(write);
      break;
    }
  }
  const bool cancelled = co_await platform::isCancelled();
  co_return ActionResult::fromWriteResult(result, cancelled);
}

// Every case except minimizeAll needs a target window. Hide and quit act on the window's process;
// the two minimizing cases share minimizeWindows and differ only in whether a window is excluded.
platform::Task<ActionResult> ActionExecutor::handleQuick(QuickAction action, WindowRef window) {
  switch (action) {
    case QuickAction::hide: {
      if (!window) co_return plainFailed();
      const std::optional<pid_t> pid = window->pid();
      if (!pid) co_return plainFailed();
      if (WindowControlBackend::isSystemEvents()) {
        // The check travels with the operation, so the bridge can ask again whether the run is
        // still wanted.
        ShouldExecute check = window->systemEventsShouldExecute() ? window->systemEventsShouldExecute() : alwaysAllow;
        WindowWriteResult result = WindowWriteResult::failed;
        // A window with an identity is addressed by its token together with the pid. Without one,
        // the application is hidden by pid alone. If the needed operation is absent, the result
        // stays failed.
        if (const auto& identity = window->systemEventsIdentity(); identity && deps_.bridge.performWindowOp) {
          auto op = deps_.bridge.performWindowOp("hideApplication", *pid, identity->token, {}, check);
          result = co_await std::move(op);
        } else if (deps_.bridge.hideApplication) {
          auto op = deps_.bridge.hideApplication(*pid, check);
          result = co_await std::move(op);
        }
        const bool cancelled = co_await platform::isCancelled();
        co_return ActionResult::fromWriteResult(result, cancelled);
      }
      auto app = runningApplication(*pid);
      // Both a vanished application and a hide() that returns false count as failure.
      if (!app || !app->hide()) co_return plainFailed();
      co_return ActionResult::of(ActionResult::Outcome::success);
    }
    case QuickAction::minimizeOthers: {
      if (!window) co_return plainFailed();
      auto id = window->windowId();
      // Without a number the target could not be excluded and would be minimized along with the
      // others, so the action stops instead.
      if (!id) co_return plainFailed();
      auto run = minimizeWindows(id, window);
      co_return co_await std::move(run);
    }
    case QuickAction::minimizeAll: {
      // No exclusion, and the window may be null here: it only supplies a should-execute check.
      auto run = minimizeWindows(std::nullopt, window);
      co_return co_await std::move(run);
    }
    case QuickAction::quitApp: {
      if (!window) co_return plainFailed();
      // Unlike hide, quit never falls back to the frontmost application: that could quit the wrong one.
      const auto* se = window->systemEventsTarget();
      // When a System Events target exists, its pid is the only one considered. If that pid is
      // empty the action fails rather than asking the window for another.
      const std::optional<pid_t> pid = se ? se->pid : window->pid();
      if (!pid) co_return plainFailed();
      std::optional<QuitAppTarget> target;
      // Two cases build the quit here: a window with an identity, and a target that names a
      // process but no window, such as pid 500 with an empty windowID. Building it here lets the
      // quit carry the window's identity and check, which the resolver, given only a pid, could
      // not supply.
      if (window->systemEventsIdentity() || (se && se->pid && !se->windowID)) {
        auto app = runningApplication(*pid);
        if (!app) co_return plainFailed();
        QuitAppTarget quit;
        quit.processIdentifier = *pid;
        quit.bundleIdentifier = app->bundleIdentifier();
        ShouldExecute check = window->systemEventsShouldExecute() ? window->systemEventsShouldExecute() : alwaysAllow;
        // Everything is captured by value, so the closure does not depend on the window or on this
        // scope's locals.
        quit.quit = [bundle = quit.bundleIdentifier, app, identity = window->systemEventsIdentity(), pid = *pid, check] {
          return QuitAppTarget::quitAndWait(bundle, app, identity, pid, check);
        };
        target = std::move(quit);
      } else if (deps_.quitAppTargetResolver) {
        target = deps_.quitAppTargetResolver(*pid);
      }
      if (!target || !target->quit) co_return plainFailed();
      // Our own bundle identifier goes into isQuittable before anything is asked to quit. It stays
      // empty when the platform offers no bundle.
      std::optional<std::string> own;
      if (platform::Platform::installed() && platform::Platform::current().bundle) {
        own = platform::Platform::current().bundle->identifier();
      }
      if (!target->isQuittable(own)) co_return plainFailed();
      auto quit = target->quit();
      QuitAppTarget::Outcome outcome = co_await std::move(quit);
      const bool cancelled = co_await platform::isCancelled();
      co_return ActionResult::fromQuitOutcome(outcome, cancelled);
    }
  }
  co_return plainFailed();
}

// Tests for a stop before touching any window, then hands over to the injected minimizer or to the
// default one. A run stopped this early is a noOp marked "cancelled", not a failure.
platform::Task<ActionResult> ActionExecutor::minimizeWindows(std::optional<std::uint32_t> excluded, WindowRef window) {
  ShouldExecute check = alwaysAllow;
  if (window && window->isSystemEventsBacked() && window->systemEventsShouldExecute()) {
    check = window->systemEventsShouldExecute();
  }
  const bool cancelledNow = co_await platform::isCancelled();
  if (!check() || cancelledNow) {
    ActionResult stopped = ActionResult::of(ActionResult::Outcome::noOp);
    stopped.analyticsOutcome = "cancelled";
    co_return stopped;
  }
  // The injected minimizer returns nothing, so calling it counts as success.
  if (deps_.windowMinimizer) {
    deps_.windowMinimizer(excluded);
    co_return ActionResult::of(ActionResult::Outcome::success);
  }
  auto run = defaultMinimizeWindows(excluded, check);
  WindowWriteResult result = co_await std::move(run);
  const bool cancelled = co_await platform::isCancelled();
  co_return ActionResult::fromWriteResult(result, cancelled);
}

// Gathers the windows first and minimizes them afterwards, so the list does not shift as windows
// disappear. If nothing is kept, both backends report success.
platform::Task<WindowWriteResult> ActionExecutor::defaultMinimizeWindows(std::optional<std::uint32_t> excluded,
                                                                         ShouldExecute shouldExecute) {
  if (!shouldExecute()) co_return WindowWriteResult::superseded;
  std::vector<WindowInfo> kept;
  for (const WindowInfo& info : WindowUtil::windowInfos()) {
    // With windows 11, 12 and 13, 12 excluded and 13 belonging to this program, only 11 is kept.
    // An empty `excluded` drops none by number, but the program's own windows are still left out.
    if (excluded && info.id == *excluded) continue;
    if (!OwnWindowProtection::isExternal(info.pid, info.id)) continue;
    kept.push_back(info);
  }

  if (WindowControlBackend::isSystemEvents()) {
    // Shared by the whole loop so that each process is listed once: three windows of pid 500 cost
    // one listWindows call.
    WindowListCache lists;
    bool anyFailed = false;
    for (const WindowInfo& info : kept) {
      const bool cancelled = co_await platform::isCancelled();
      if (cancelled) co_return WindowWriteResult::superseded;
      auto one = minimizeSystemEventsWindow(info.id, info.pid, shouldExecute, lists);
      const WindowWriteResult result = co_await std::move(one);
      if (result == WindowWriteResult::success) continue;
      // One stubborn window does not stop the rest; the failure is remembered and reported once
      // the loop is done.
      if (result == WindowWriteResult::failed) {
        anyFailed = true;
        continue;
      }
      co_return result;  // a refusal or a supersession ends the run
    }
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled) co_return WindowWriteResult::superseded;
    co_return anyFailed ? WindowWriteResult::failed : WindowWriteResult::success;
  }

  for (const WindowInfo& info : kept) {
    const bool cancelledNow = co_await platform::isCancelled();
    if (!shouldExecute() || cancelledNow) co_return WindowWriteResult::superseded;
    // The window may have closed since the list was made, so it is looked up again by number and
    // skipped when gone.
    WindowRef found = Window::find(info.id);
    if (!found) continue;
    const std::optional<pid_t> pid = found->pid();
    // Ownership is tested again on the window actually found, first by process alone and then with
    // its present number, because the earlier test used only the listed values.
    if (OwnWindowProtection::isExternal(pid, std::nullopt) && OwnWindowProtection::isExternal(pid, found->windowId())) {
      (void)found->minimize();  // a window that refuses does not fail the action
    }
  }
  co_return WindowWriteResult::success;
}

// Finds the helper's token for a window number through its process's window list, then minimizes
// by token. The caller goes on to the next window after `failed`, but any other result short of
// success ends its loop.
platform::Task<WindowWriteResult> ActionExecutor::minimizeSystemEventsWindow(std::uint32_t windowID, pid_t pid,
                                                                             ShouldExecute shouldExecute,
                                                                             WindowListCache& windowLists) {
  bool cancelledNow = co_await platform::isCancelled();
  if (!shouldExecute() || cancelledNow) co_return WindowWriteResult::superseded;
  auto cached = windowLists.find(pid);
  if (cached == windowLists.end()) {
    // Starts as an error, so a bridge without listWindows yields `failed`.
    platform::Expected<WindowHelperWindowList, WindowWriteResult> listing =
        platform::unexpected(WindowWriteResult(WindowWriteResult::failed));
    if (deps_.bridge.listWindows) {
      auto list = deps_.bridge.listWindows(pid);
      listing = co_await std::move(list);
    }
    // Errors are cached too: a process whose listing failed is not asked again for its other
    // windows. The map keeps the iterator valid across the awaits that follow.
    cached = windowLists.emplace(pid, std::move(listing)).first;
  }
  // The listing may have taken a while, so the check and the cancellation are read again before
  // anything is minimized.
  cancelledNow = co_await platform::isCancelled();
  if (!shouldExecute() || cancelledNow) co_return WindowWriteResult::superseded;
  if (!cached->second) co_return cached->second.error();
  for (const WindowHelperWindowFacts& facts : cached->second->windows) {
    // Entries without a window number can never match and are passed over.
    if (facts.windowID && *facts.windowID == windowID) {
      if (!deps_.bridge.performWindowOp) co_return WindowWriteResult::failed;
      auto op = deps_.bridge.performWindowOp("minimizeWindow", pid, facts.token, {}, shouldExecute);
      co_return co_await std::move(op);
    }
  }
  // The window is not in its process's list, perhaps closed meanwhile; the caller counts a failure
  // and continues.
  co_return WindowWriteResult::failed;
}

// Only describes how to quit; nothing is asked to quit until the caller runs `quit`. The backend
// is chosen now, not when the closure runs. No running application gives an empty result.
std::optional<QuitAppTarget> ActionExecutor::defaultQuitAppTarget(pid_t pid) {
  auto app = runningApplication(pid);
  if (!app) return std::nullopt;
  QuitAppTarget target;
  target.processIdentifier = pid;
  target.bundleIdentifier = app->bundleIdentifier();
  if (WindowControlBackend::isSystemEvents()) {
    target.quit = [bundle = target.bundleIdentifier, app, pid] {
      return QuitAppTarget::quitAndWait(bundle, app, std::nullopt, pid, alwaysAllow);
    };
  } else {
    target.quit = [app] { return terminateApplication(app); };
  }
  return target;
}

}  // namespace quillmere
