/*
 * Carries out single changes to windows and applications: frame, minimized and full-screen state,
 * visibility, desktop and quitting. Most operations have two ways, chosen at each call: through
 * the System Events helper, which finds the window by a token, or directly through accessibility
 * and the running application. Both look the window up in the shared environment by its snapshot
 * id. Writes are preceded by a test of the task's cancellation and the run's permission hook, and
 * refusals that matter to the whole run go to the refusal handler. Where a change takes effect
 * late, the code polls until it shows or a time limit passes.
 */
#include "kit/workspaces/WorkspaceWindowActuator.h"

#include <cmath>
#include <sstream>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "kit/execution/WindowScreen.h"
#include "kit/windows/SaneGeometry.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/ax/Accessibility.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

namespace se = SystemEventsWindowBridge;
using platform::Rect;

namespace {

// Times are in seconds; the tolerance at the end is in points.
constexpr double kShortWait = 0.5;
constexpr double kPollStep = 0.05;
constexpr double kMovePollStep = 0.005;
constexpr double kFullScreenLimit = 3.0;
// After a requested change, success is not accepted before the settle time, and the frame must
// also have held still for the steady time.
constexpr double kFullScreenSettle = 0.75;
constexpr double kFullScreenSteady = 0.15;
constexpr double kHelperTolerance = 2.0;

double uptimeSeconds() { return platform::toSeconds(platform::Platform::current().mainLoop->clock().uptime()); }

platform::RunningApplicationRef runningApplication(pid_t pid) {
  auto* workspace = platform::Platform::current().workspace;
  return workspace ? workspace->runningApplication(pid) : nullptr;
}

// These results concern the whole session, so every further window would meet them too.
// runFullScreenCommand reports only these and keeps other failures to the one window.
bool isSessionWideRefusal(WindowWriteResult result) {
  return result == WindowWriteResult::automationNotPermitted || result == WindowWriteResult::sessionUnavailable ||
         result == WindowWriteResult::accessibilityNotPermitted || result == WindowWriteResult::scriptMissing;
}

bool isAccessibilityTrusted() {
  auto* ax = platform::Platform::current().accessibility;
  return ax && ax->isProcessTrusted(false);
}

// Strictly within `tolerance`, or at the target's origin and each side short of it by at most 20 points.
FrameExecutor::Classification classifyHelperReadBack(const Rect& readBack, const Rect& target, const Rect& before) {
  // With a wanted width of 800, a width of 785 is accepted as 15 points short, while 815 is not: a
  // window may fall short, as one that resizes in steps does, but not overshoot.
  const auto near = [](double a, double b) { return std::abs(a - b) < kHelperTolerance; };
  const auto sideMeets = [&](double actual, double wanted) {
    return near(actual, wanted) || (actual < wanted && wanted - actual <= FrameExecutor::shortfallAllowance);
  };
  // The target is tested before the old frame, so a window that was already in place counts as
  // matched and not as unchanged.
  if (isApproximatelyEqual(readBack, target, kHelperTolerance)) return FrameExecutor::Classification::matched;
  if (near(readBack.minX(), target.minX()) && near(readBack.minY(), target.minY()) &&
      sideMeets(readBack.width(), target.width()) && sideMeets(readBack.height(), target.height()))
    return FrameExecutor::Classification::matched;
  // Neither the target nor a near miss: still at the old frame means the write had no effect,
  // anything else that it worked in part.
  if (isApproximatelyEqual(readBack, before, kHelperTolerance)) return FrameExecutor::Classification::unchanged;
  return FrameExecutor::Classification::partial;
}

std::string spaceList(const std::vector<std::uint64_t>& spaces) {
  std::string out = "[";
  for (std::size_t i = 0; i < spaces.size(); ++i) out += (i ? ", " : "") + std::to_string(spaces[i]);
  return out + "]";
}

}  // namespace

// The limit itself still matches: a difference of 2 points is equal, 2.5 is not. A NaN in either
// frame makes the comparison false.
bool framesMatch(const Rect& a, const Rect& b) {
  constexpr double tolerance = 2.0;
  return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
         std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

std::string slotDisplayName(const std::string& appName, const std::optional<std::string>& title) {
  return windowLabel(appName, title);
}

// The environment must be the one the snapshots were read into, because the actuator finds its
// windows there by snapshot id.
std::shared_ptr<WorkspaceWindowActuating> makeWorkspaceWindowActuator(std::shared_ptr<WorkspaceWindowEnvironment> environment) {
  LiveWorkspaceWindowActuator::Configuration configuration;
  configuration.environment = std::move(environment);
  configuration.spaces = WorkspaceSpaces::service();
  configuration.runFullscreenCommand = [](std::string operation, pid_t pid, std::string token,
                                          WorkspaceWindowActuating::ShouldExecute shouldExecute) {
    return se::enqueueWindowOpConfirmed(std::move(operation), pid, std::move(token), {}, std::nullopt,
                                        std::move(shouldExecute));
  };
  return std::make_shared<LiveWorkspaceWindowActuator>(std::move(configuration));
}

LiveWorkspaceWindowActuator::LiveWorkspaceWindowActuator(Configuration configuration)
    : configuration_(std::move(configuration)) {}

// To be set before the first write: without a hook, canExecute allows everything.
void LiveWorkspaceWindowActuator::setExecutionAllowed(ShouldExecute executionAllowed) {
  configuration_.executionAllowed = std::move(executionAllowed);
}

void LiveWorkspaceWindowActuator::setRefusalHandler(RefusalHandler refusalHandler) {
  configuration_.refusalHandler = std::move(refusalHandler);
}

bool LiveWorkspaceWindowActuator::canExecute() const {
  return !configuration_.executionAllowed || configuration_.executionAllowed();
}

// Combines the task's cancellation with the run's hook in one predicate that can be passed along
// with a request. The hook is copied when the predicate is made, so replacing it later does not
// affect a write already under way.
WorkspaceWindowActuating::ShouldExecute LiveWorkspaceWindowActuator::shouldExecute(platform::CancellationToken token) const {
  // The run's hook, not the actuator, decides: an actuator that outlives its run finds itself not allowed.
  return [token, allowed = configuration_.executionAllowed] { return !token.isCancelled() && (!allowed || allowed()); };
}

void LiveWorkspaceWindowActuator::refuse(WindowWriteResult result) const {
  if (configuration_.refusalHandler) configuration_.refusalHandler(result);
}

// The id serves only as a label for the write: window 42 gives the action id "window-42", with
// empty workspace content.
Action LiveWorkspaceWindowActuator::frameWriteAction(std::int64_t windowOrSnapshotID) {
  return Action(WorkspaceAction{"window-" + std::to_string(windowOrSnapshotID), WorkspaceContent{}});
}

// ---- Frames ---------------------------------------------------------------------------------------------

platform::Task<WorkspaceFrameWriteResult> LiveWorkspaceWindowActuator::setFrame(Rect frame, WorkspaceWindowSnapshot window,
                                                                                std::optional<WorkspaceScreenSnapshot> screen) {
  // The window writes' own bound, checked before either way is taken: the helper way hands frames to the
  // bridge directly, and the other would move the window before refusing the size. The window is left
  // alone and its slot ends not reached.
  if (!isSaneFrame(frame)) {
    Logger::info("[Workspace] Frame not written: unusable frame for window " +
                 std::to_string(window.windowID.value_or(0)));
    // Applied here means that the result carries an outcome; the failure is in its write result.
    // The refusal handler is not called, since an unusable frame concerns this window alone.
    co_return WorkspaceFrameWriteResult::applied(
        {window.frame, FrameExecutor::Classification::unchanged, std::nullopt, WindowWriteResult::failed});
  }
  if (WindowControlBackend::isSystemEvents()) co_return co_await setFrameThroughHelper(frame, std::move(window), std::move(screen));
  co_return co_await setFrameThroughAccessibility(frame, std::move(window), std::move(screen));
}

platform::Task<WorkspaceFrameWriteResult> LiveWorkspaceWindowActuator::setFrameThroughHelper(
    Rect frame, WorkspaceWindowSnapshot window, std::optional<WorkspaceScreenSnapshot> screen) {
  // The facts hold the token by which the helper finds the window; without them it cannot be
  // addressed.
  std::optional<WindowHelperWindowFacts> facts = configuration_.environment->helperWindowFacts(window.snapshotID);
  if (!facts) {
    refuse(WindowWriteResult::failed);
    co_return WorkspaceFrameWriteResult::windowUnavailable();
  }
  const platform::CancellationToken token = co_await platform::currentCancellation();
  if (token.isCancelled() || !canExecute()) co_return WorkspaceFrameWriteResult::cancelled();
  // The frame returned is the one read back after the write, which may differ from the one asked
  // for.
  auto written = co_await se::setWindowFrameConfirmed(frame, window.pid, facts->token, shouldExecute(token));
  if (!written) {
    const WindowWriteResult failure = written.error();
    if (failure != WindowWriteResult::success) refuse(failure);
    // Superseded means the request was overtaken or no longer allowed, so it is answered as
    // cancelled and not as a failed window.
    if (failure == WindowWriteResult::superseded) co_return WorkspaceFrameWriteResult::cancelled();
    co_return WorkspaceFrameWriteResult::applied(
        {window.frame, FrameExecutor::Classification::unchanged, std::nullopt, failure});
  }
  const Rect readBack = *written;
  const FrameExecutor::Classification classification = classifyHelperReadBack(readBack, frame, window.frame);
  // The history is keyed by window id and needs the screen's visible frame, so without either one
  // nothing is recorded.
  if (window.windowID && screen) {
    WindowHistory& history = configuration_.executor.history();
    // The older restore frame is kept while the window still stands where the last recorded layout
    // put it. For example, a window moved from A to B by a layout and now to C keeps A; if it was
    // dragged from B to D first, D becomes the new restore frame.
    if (!history.restoreFrame(*window.windowID) || !history.lastLayoutRecordMatches(*window.windowID, window.frame))
      history.recordRestoreFrame(window.frame, *window.windowID);
    history.record(frameWriteAction(*window.windowID), *window.windowID, readBack, window.frame, screen->visibleFrame, {});
  }
  co_return WorkspaceFrameWriteResult::applied({readBack, classification, std::nullopt, WindowWriteResult::success});
}

platform::Task<WorkspaceFrameWriteResult> LiveWorkspaceWindowActuator::setFrameThroughAccessibility(
    Rect frame, WorkspaceWindowSnapshot window, std::optional<WorkspaceScreenSnapshot> screen) {
  WindowRef live = configuration_.environment->window(window.snapshotID);
  if (!live) co_return WorkspaceFrameWriteResult::windowUnavailable();
  // An empty frame is taken as one not read yet, so the window gets one refresh before it is given
  // up.
  if (live->frame() == Rect{} && !live->refresh()) co_return WorkspaceFrameWriteResult::windowUnavailable();
  // The screen is the requested one if it is still connected, otherwise the one the window is on,
  // otherwise the first in the list. With no screen at all there is no area to plan in.
  std::optional<platform::Screen> target;
  if (screen) target = screen->matchingScreen();
  if (!target) target = WindowScreen::screen(live, std::nullopt);
  if (!target) {
    const std::vector<platform::Screen> all = WindowScreen::screens();
    if (!all.empty()) target = all.front();
  }
  if (!target) co_return WorkspaceFrameWriteResult::windowUnavailable();
  const FramePlanner::FramePlan plan{frame, live->frame(), safeFrame(*target)};
  // A window without a window id is labelled by its snapshot id instead.
  const Action action = frameWriteAction(window.windowID ? static_cast<std::int64_t>(*window.windowID) : window.snapshotID);
  std::optional<FrameExecutor::ApplyOutcome> outcome =
      co_await configuration_.executor.apply(plan, live, action, *target, false, false, false, false);
  // No outcome means that the write was abandoned. A write that failed still has an outcome, and
  // its write result is left for the caller to judge; refuse is not called here.
  if (!outcome) co_return WorkspaceFrameWriteResult::cancelled();
  co_return WorkspaceFrameWriteResult::applied(std::move(*outcome));
}

// ---- Windows --------------------------------------------------------------------------------------------

platform::Task<WindowWriteResult> LiveWorkspaceWindowActuator::runHelperWindowOp(std::string operation,
                                                                                 WorkspaceWindowSnapshot window) {
  // Common path of minimizing, un-minimizing and raising through the helper. A run that may no
  // longer write gets superseded without a call to the refusal handler; any other result but
  // success is reported to it.
  const platform::CancellationToken token = co_await platform::currentCancellation();
  if (token.isCancelled() || !canExecute()) co_return WindowWriteResult::superseded;
  // Stands when the environment has no helper facts for the window, which is then reported as
  // failed.
  WindowWriteResult result = WindowWriteResult::failed;
  if (std::optional<WindowHelperWindowFacts> facts = configuration_.environment->helperWindowFacts(window.snapshotID))
    result = co_await se::enqueueWindowOpConfirmed(std::move(operation), window.pid, facts->token, {}, std::nullopt,
                                                   shouldExecute(token));
  if (result != WindowWriteResult::success) refuse(result);
  co_return result;
}

platform::Task<bool> LiveWorkspaceWindowActuator::minimizeWindow(WorkspaceWindowSnapshot window) {
  if (WindowControlBackend::isSystemEvents())
    co_return co_await runHelperWindowOp("minimizeWindow", std::move(window)) == WindowWriteResult::success;
  WindowRef live = configuration_.environment->window(window.snapshotID);
  // Awaited before the test, so that no suspension lies between asking for permission and the
  // write itself.
  const bool cancelled = co_await platform::isCancelled();
  if (!live || cancelled || !canExecute()) co_return false;
  co_return live->minimize();
}

platform::Task<bool> LiveWorkspaceWindowActuator::unminimizeWindow(WorkspaceWindowSnapshot window) {
  if (WindowControlBackend::isSystemEvents())
    co_return co_await runHelperWindowOp("unminimizeWindow", std::move(window)) == WindowWriteResult::success;
  WindowRef live = configuration_.environment->window(window.snapshotID);
  const bool cancelled = co_await platform::isCancelled();
  if (!live || !live->element() || cancelled || !canExecute()) co_return false;
  (void)live->element()->setAttribute("AXMinimized", AXValue(false));  // the wait decides
  // The window must read as not minimized and also have a frame again. A failed read keeps the
  // wait going, while an attribute without a value counts as not minimized. The capture by value
  // keeps the window alive across the polls.
  const auto restored = [live] {
    auto minimized = live->element()->attribute<bool>("AXMinimized");
    return minimized && !minimized->value_or(false) && live->frame() != Rect{};
  };
  co_return co_await waitUntil(restored, kShortWait);
}

// Gives no result: raising is a best effort, and in helper mode a refusal still reaches the
// refusal handler.
platform::Task<void> LiveWorkspaceWindowActuator::raiseWindow(WorkspaceWindowSnapshot window) {
  if (WindowControlBackend::isSystemEvents()) {
    (void)co_await runHelperWindowOp("raiseWindow", std::move(window));
    co_return;
  }
  WindowRef live = configuration_.environment->window(window.snapshotID);
  const bool cancelled = co_await platform::isCancelled();
  if (!live || cancelled || !canExecute()) co_return;
  std::optional<pid_t> pid = live->pid();
  if (!pid) co_return;
  // The application comes forward first; then the window is raised among its windows and made the
  // main one.
  if (platform::RunningApplicationRef app = runningApplication(*pid)) app->activate(0);
  if (const AXUIElement* element = live->element()) {
    (void)element->performAction("AXRaise");
    (void)element->setAttribute("AXMain", AXValue(true));
  }
}

platform::Task<bool> LiveWorkspaceWindowActuator::unhideAppIfHidden(WorkspaceWindowSnapshot window) {
  if (WindowControlBackend::isSystemEvents()) {
    const platform::CancellationToken token = co_await platform::currentCancellation();
    if (token.isCancelled() || !canExecute()) co_return false;
    const WindowWriteResult result = co_await se::setProcessVisible(window.pid, true, shouldExecute(token));
    if (result != WindowWriteResult::success) refuse(result);
    co_return result == WindowWriteResult::success;
  }
  platform::RunningApplicationRef app = runningApplication(window.pid);
  const bool cancelled = co_await platform::isCancelled();
  if (!app || cancelled || !canExecute()) co_return false;
  // The request's own answer is not used. Success means that within half a second the application
  // is no longer hidden and the window has a frame again, so a frame write can follow.
  app->unhide();
  WindowRef live = configuration_.environment->window(window.snapshotID);
  const auto shown = [app, live] { return !app->isHidden() && live && live->frame() != Rect{}; };
  co_return co_await waitUntil(shown, kShortWait);
}

platform::Task<bool> LiveWorkspaceWindowActuator::waitUntil(std::function<bool()> condition, double seconds) {
  // The condition is tested before the deadline, so it is tested at least once, even with a limit
  // of zero. With 0.5 seconds and steps of 0.05 that makes about eleven tests at most.
  const double deadline = uptimeSeconds() + seconds;
  while (true) {
    if (condition()) co_return true;
    if (uptimeSeconds() >= deadline) co_return false;
    // A cancelled run stops waiting at once instead of spinning until the deadline.
    const bool slept = co_await platform::sleep(platform::seconds(kPollStep), platform::OnCancel::Return);
    if (!slept) co_return false;
  }
}

// ---- Full screen ----------------------------------------------------------------------------------------

platform::Task<bool> LiveWorkspaceWindowActuator::runFullScreenCommand(std::string operation,
                                                                       WorkspaceWindowSnapshot window) {
  const platform::CancellationToken token = co_await platform::currentCancellation();
  if (token.isCancelled() || !canExecute()) co_return false;
  std::optional<WindowHelperWindowFacts> facts = configuration_.environment->helperWindowFacts(window.snapshotID);
  // Without the helper's token or an injected command nothing is sent, and the caller sees a plain
  // failure.
  if (!facts || !configuration_.runFullscreenCommand) co_return false;
  const WindowWriteResult result =
      co_await configuration_.runFullscreenCommand(std::move(operation), window.pid, facts->token, shouldExecute(token));
  if (isSessionWideRefusal(result)) refuse(result);
  // A command that succeeded still counts as failed if the run was cancelled or refused meanwhile,
  // so that the caller does not go on to the next step.
  co_return result == WindowWriteResult::success && !token.isCancelled() && canExecute();
}

// Writes the full-screen attribute if needed, then polls until the window reports the wanted state
// with a steady frame. The animation changes the frame for a while after the attribute is set, so
// the attribute alone does not prove that the window has arrived.
platform::Task<bool> LiveWorkspaceWindowActuator::setFullScreen(bool fullScreen, WorkspaceWindowSnapshot window) {
  const platform::CancellationToken token = co_await platform::currentCancellation();
  const auto allowed = [this, &token] { return !token.isCancelled() && canExecute(); };
  if (!allowed()) co_return false;
  // Missing permission would fail every window, so it is reported to the run and not only returned
  // as false.
  if (!isAccessibilityTrusted()) {
    refuse(WindowWriteResult::accessibilityNotPermitted);
    co_return false;
  }
  WindowRef live = configuration_.environment->window(window.snapshotID);
  if (!live || !live->element()) co_return false;
  const AXUIElement element = *live->element();
  auto owner = element.pid();
  // The element must still belong to the process in the snapshot, or the write would reach another
  // application's window.
  if (!owner || *owner != window.pid) co_return false;
  auto state = element.attribute<bool>(AXUIElement::fullScreenAttribute());
  // A window whose full-screen state cannot be read, or that has no such attribute, is left alone.
  if (!state || !*state) co_return false;
  const double start = uptimeSeconds();
  double settle = 0;
  // A window already in the wanted state is not written and has no settle time, but its frame must
  // still prove steady below.
  if (**state != fullScreen) {
    if (!allowed()) co_return false;
    if (!element.setAttribute(AXUIElement::fullScreenAttribute(), AXValue(fullScreen))) {
      // Asked again after the failed write, to tell a permission withdrawn meanwhile, which stops
      // the run, from a failure of this window alone.
      if (!isAccessibilityTrusted()) refuse(WindowWriteResult::accessibilityNotPermitted);
      co_return false;
    }
    settle = kFullScreenSettle;
  }
  std::optional<Rect> candidate;
  double stableSince = 0;
  while (true) {
    if (!allowed()) co_return false;
    auto nowState = element.attribute<bool>(AXUIElement::fullScreenAttribute());
    auto position = element.attribute<platform::Point>("AXPosition");
    auto size = element.attribute<platform::Size>("AXSize");
    // A missing state is read as the opposite of the wanted one, so it never passes. Empty sizes
    // and non-finite coordinates can turn up in the middle of a transition and are not accepted
    // either.
    const bool valid = nowState && nowState->value_or(!fullScreen) == fullScreen && position && *position && size &&
                       *size && (*size)->width > 0 && (*size)->height > 0 && std::isfinite((*position)->x) &&
                       std::isfinite((*position)->y) && std::isfinite((*size)->width) && std::isfinite((*size)->height);
    const double now = uptimeSeconds();
    if (!valid) {
      // One bad reading ends the steady stretch; the next good one starts a new one.
      candidate.reset();
    } else {
      const Rect frame{(*position)->x, (*position)->y, (*size)->width, (*size)->height};
      // The comparison is with the first frame of the stretch, not the previous one, so a slow
      // drift adds up and restarts the clock once it leaves the 2 points.
      if (!candidate || !isApproximatelyEqual(frame, *candidate, 2.0)) {
        candidate = frame;
        // Example: a window still since 0.40 seconds has been steady long enough at 0.55 but is
        // accepted only from 0.75, the settle time. One that comes to rest at 0.90 is accepted
        // from about 1.05.
        stableSince = now;
      } else if (now - start >= settle && now - stableSince >= kFullScreenSteady) {
        co_return canExecute() && !token.isCancelled();
      }
    }
    // The limit runs from before the write and covers the whole wait; tested after the reading, it
    // lets a last good one still succeed.
    if (now - start >= kFullScreenLimit) co_return false;
    const bool slept = co_await platform::sleep(platform::seconds(kPollStep), platform::OnCancel::Return);
    if (!slept) co_return false;
  }
}

// ---- Applications ---------------------------------------------------------------------------------------

platform::Task<bool> LiveWorkspaceWindowActuator::hideApp(pid_t pid) {
  const platform::CancellationToken token = co_await platform::currentCancellation();
  const bool allowed = !token.isCancelled() && canExecute();
  platform::RunningApplicationRef app = runningApplication(pid);
  // False also when the application is already hidden, as nothing was changed. A caller that needs
  // to tell this from a refusal asks its own gate, as the undo does.
  if (!allowed || !app || app->isHidden()) co_return false;
  if (!WindowControlBackend::isSystemEvents()) {
    app->hide();
    co_return true;
  }
  const WindowWriteResult result = co_await se::hideApplication(pid, shouldExecute(token));
  if (result != WindowWriteResult::success) refuse(result);
  co_return result == WindowWriteResult::success;
}

platform::Task<bool> LiveWorkspaceWindowActuator::unhideApp(pid_t pid) {
  const platform::CancellationToken token = co_await platform::currentCancellation();
  if (token.isCancelled() || !canExecute()) co_return false;
  if (!WindowControlBackend::isSystemEvents()) {
    platform::RunningApplicationRef app = runningApplication(pid);
    // Gives the answer to the request at once, without waiting for the windows to appear, unlike
    // unhideAppIfHidden.
    co_return app && app->unhide();
  }
  const WindowWriteResult result = co_await se::setProcessVisible(pid, true, shouldExecute(token));
  if (result != WindowWriteResult::success) refuse(result);
  co_return result == WindowWriteResult::success;
}

platform::Task<bool> LiveWorkspaceWindowActuator::quitApp(pid_t pid) {
  const platform::CancellationToken token = co_await platform::currentCancellation();
  if (token.isCancelled() || !canExecute()) co_return false;
  platform::RunningApplicationRef app = runningApplication(pid);
  if (!app) co_return false;
  // The result is that of the request; nothing here waits for the process to end, as an
  // application may still ask about unsaved work.
  if (!WindowControlBackend::isSystemEvents()) co_return app->terminate();
  // The helper is given the bundle identifier along with the process id, so an application without
  // one cannot be quit this way.
  std::optional<std::string> bundleID = app->bundleIdentifier();
  if (!bundleID) co_return false;
  const WindowWriteResult result = co_await se::quitApplication(pid, *bundleID, shouldExecute(token));
  if (result != WindowWriteResult::success) refuse(result);
  co_return result == WindowWriteResult::success;
}

// ---- Desktops -------------------------------------------------------------------------------------------

std::optional<std::uint64_t> LiveWorkspaceWindowActuator::currentSpace(const WorkspaceWindowSnapshot& window) const {
  // None means unknown: in helper mode, without the desktop service, or for a window without an
  // id.
  if (WindowControlBackend::isSystemEvents() || !configuration_.spaces || !window.windowID) return std::nullopt;
  const std::vector<std::uint64_t> spaces = configuration_.spaces->spaceIDs(*window.windowID);
  // A window shown on several desktops, or on none, has no single current one. The undo then
  // leaves the desktop out of its comparison.
  if (spaces.size() != 1) return std::nullopt;
  return spaces.front();
}

platform::Task<bool> LiveWorkspaceWindowActuator::moveWindow(WorkspaceWindowSnapshot window, std::uint64_t spaceID) {
  WorkspaceSpacesService* spaces = configuration_.spaces;
  if (WindowControlBackend::isSystemEvents() || !spaces || !window.windowID) co_return false;
  const std::uint32_t id = *window.windowID;
  const std::string what = "window " + std::to_string(id) + " to space " + std::to_string(spaceID);
  // Taken before the request, so the logged time and the limit include the call itself.
  const double start = uptimeSeconds();
  // A true answer only means that the request was issued; whether the window has moved is found
  // out by the polling below.
  if (!spaces->moveWindow(id, spaceID)) {
    Logger::info("[WorkspaceSpaces] move failed: " + what + " (request not issued)");
    co_return false;
  }
  const std::vector<std::uint64_t> target{spaceID};
  while (true) {
    // The list must hold the target and nothing else: a window on the target and also on another
    // desktop has not arrived yet.
    if (spaces->spaceIDs(id) == target) {
      const double elapsed = uptimeSeconds() - start;
      Logger::info("[WorkspaceSpaces] moved " + what + " (" + std::to_string(std::llround(elapsed * 1000)) + " ms)");
      co_return true;
    }
    // Tested after the position, so that even a limit of zero leaves one look at the result.
    if (uptimeSeconds() - start >= configuration_.moveTimeout) break;
    // A cancelled run stops watching at once and reports the move as failed.
    const bool slept = co_await platform::sleep(platform::seconds(kMovePollStep), platform::OnCancel::Return);
    if (!slept) break;
  }
  Logger::info("[WorkspaceSpaces] move failed: " + what + " (still on " + spaceList(spaces->spaceIDs(id)) +
               " after 200 ms)");
  co_return false;
}

}  // namespace quillmere
