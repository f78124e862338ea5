/*
 * Carries out one Dock gesture at a time, from a target application and an action to an outcome.
 * The target is matched against the running applications, and the decision code then launches it,
 * reopens it, unhides it or goes straight to picking a window. Launches are polled through a small
 * adapter that asks the same environment the direct path uses. Failures and cancellations travel
 * as exceptions to the outermost coroutine, which turns them into an outcome and, where fitting, a
 * toast. Since applications can quit and newer gestures can start during an await, the steps look
 * the target up again and recheck the generation afterwards.
 */
#include "kit/dock/DockGestureExecutor.h"

#include <algorithm>
#include <cctype>

#include "core/services/Logger.h"
#include "core/services/ScreenUtility.h"
#include "kit/actions/ActionDispatchService.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "platform/Platform.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/ax/Accessibility.h"

namespace quillmere {

using platform::Platform;
using platform::Task;
using Kind = DockGestureOutcome::Kind;

namespace {

// Null when no platform is installed; the callers treat that as nothing running and nothing to
// open.
platform::Workspace* workspace() { return Platform::installed() ? Platform::current().workspace : nullptr; }

std::vector<platform::RunningApplicationRef> runningApplications() {
  platform::Workspace* ws = workspace();
  return ws ? ws->runningApplications() : std::vector<platform::RunningApplicationRef>{};
}

// The first running application that matches every field the target has.
platform::RunningApplicationRef matchingApplication(const DockAppTarget& target) {
  // Without this guard a target with no identity would pass all the tests below and match the
  // first running application.
  if (!target.processIdentifier && !target.bundleURL && !target.bundleIdentifier) return nullptr;
  // Both sides are standardized before comparing, so two spellings of the same bundle location
  // still match.
  const std::optional<std::string> url =
      target.bundleURL ? std::optional<std::string>(DockItemResolver::standardizedFileURL(*target.bundleURL)) : std::nullopt;
  for (const auto& app : runningApplications()) {
    if (!app || app->isTerminated()) continue;
    if (target.processIdentifier && app->processIdentifier() != *target.processIdentifier) continue;
    if (target.bundleIdentifier && app->bundleIdentifier() != target.bundleIdentifier) continue;
    if (url) {
      auto own = app->bundleURL();
      if (!own || DockItemResolver::standardizedFileURL(*own) != *url) continue;
    }
    return app;
  }
  return nullptr;
}

// Keeps only windows whose subrole is "AXStandardWindow", minimized ones included, in the order
// the application lists them. The result is also empty when Accessibility is unavailable or the
// list cannot be read.
std::vector<AXUIElement> standardWindows(pid_t pid) {
  std::vector<AXUIElement> out;
  if (!Platform::installed() || !Platform::current().accessibility) return out;
  const AXUIElement app(Platform::current().accessibility->application(pid));
  // The timeout is set on the element before its first read, so that an unresponsive application
  // cannot hold up the main thread for long. Each window gets its own, shorter one below.
  AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::mediumTimeout, app);
  auto windows = app.attribute<std::vector<AXUIElement>>("AXWindows");
  if (!windows || !*windows) return out;
  for (const AXUIElement& w : **windows) {
    AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::shortTimeout, w);
    auto subrole = w.attribute<std::string>("AXSubrole");
    if (subrole && *subrole && **subrole == "AXStandardWindow") out.push_back(w);
  }
  return out;
}

// A Boolean, a number other than 0, or the text "1", "yes" or "true" (any letter case).
bool isTrueValue(const std::optional<platform::DefaultsValue>& value) {
  // A missing key counts as false. The typed reads are tried in turn and the first that yields a
  // value decides, so a stored number 0 is false without its text being looked at.
  if (!value) return false;
  if (auto b = value->getBool()) return *b;
  if (auto i = value->getInteger()) return *i != 0;
  if (auto d = value->getDouble()) return *d != 0;
  if (auto s = value->getString()) {
    std::string lower = *s;
    // Taking unsigned char matters: std::tolower is undefined for negative values, which a plain
    // char holding a non-ASCII byte can have.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return *s == "1" || lower == "yes" || lower == "true";
  }
  return false;
}

// A snapshot: it does not follow later changes, so code that has awaited must resolve the
// application again to learn whether it still runs.
RunningAppFacts facts(const platform::RunningApplication& app) {
  return RunningAppFacts{app.processIdentifier(), app.isHidden(), app.isFinishedLaunching(),
                         app.activationPolicy() == platform::ActivationPolicy::regular, app.localizedName()};
}

std::optional<platform::Screen> mainScreen() { return OverlayPlatform::mainScreen(); }

void presentFailedToast(const std::string& key, const std::string& english, const std::string& comment,
                        const std::string& name) {
  const std::string text = localizedFormat(key, english, comment, {platform::LocalizedArgument(name)});
  RuntimeToastPresenter::shared().present(RuntimeToastContent(RuntimeToastContent::Kind::failed, text), mainScreen());
}

// These two let the plain lambdas in launchAndWait return a Task without being coroutines
// themselves, so their bodies run at the call and not when the task is awaited.
Task<WindowWriteResult> successNow() { co_return WindowWriteResult::success; }
Task<void> nothing() { co_return; }

}  // namespace

// ---- Action sets ---------------------------------------------------------------------------------------------

const std::set<std::string>& windowDismissingActionIDs() {
  // With a window present, runProper applies these directly, without unhiding or activating the
  // application first. Bringing it forward would work against an action that puts its windows
  // away.
  static const std::set<std::string> ids{"core.window.minimize", "core.window.closeWindow", "core.quick.hide",
                                         "core.quick.quitApp", "core.quick.minimizeAll"};
  return ids;
}

// When the application is not running, these end as notRunning and do not launch it just to put a
// window away.
const std::set<std::string>& appWindowActionIDs() {
  static const std::set<std::string> ids = [] {
    auto s = windowDismissingActionIDs();
    // Kept out of the dismissing set because it leaves one window in view, so it takes the path
    // that unhides and activates the application first.
    s.insert("core.quick.minimizeOthers");
    return s;
  }();
  return ids;
}

// These also make sense with no window open: runProper then applies them to the application as a
// whole.
const std::set<std::string>& appElementActionIDs() {
  static const std::set<std::string> ids{"core.quick.hide", "core.quick.quitApp", "core.quick.minimizeAll"};
  return ids;
}

// Only applied carries an action, giving for example "applied(core.quick.hide)". The final "?" is
// reached only by a value outside the enumeration.
std::string DockGestureOutcome::description() const {
  switch (kind) {
    case Kind::applied: return "applied(" + (actionID ? actionID->rawValue() : std::string()) + ")";
    case Kind::disabled: return "disabled";
    case Kind::agentApp: return "agentApp";
    case Kind::notRunning: return "notRunning";
    case Kind::notResolvable: return "notResolvable";
    case Kind::noWindow: return "noWindow";
    case Kind::cancelled: return "cancelled";
    case Kind::refused: return "refused";
  }
  return "?";
}

// An unreadable bundle counts as an ordinary application, so runProper goes on to launch it. The
// activation policy is then not consulted until a later run finds it running.
bool isBackgroundOnlyBundle(const std::string& bundleURL) {
  platform::Workspace* ws = workspace();
  if (!ws) return false;
  auto bundle = ws->bundle(bundleURL);
  if (!bundle) return false;
  return isTrueValue(bundle->infoValue("LSUIElement")) || isTrueValue(bundle->infoValue("LSBackgroundOnly"));
}

// ---- Environment -----------------------------------------------------------------------------------------------

LiveDockAppEnvironment::LiveDockAppEnvironment()
    : helperWindows([](pid_t pid) { return SystemEventsWindowBridge::listWindows(pid); }),
      helperCommand([](std::string op, pid_t pid, std::string token, ShouldExecute shouldExecute) {
        return SystemEventsWindowBridge::enqueueWindowOpConfirmed(std::move(op), pid, std::move(token), {}, std::nullopt,
                                                                  std::move(shouldExecute));
      }) {}

WindowControlBackend LiveDockAppEnvironment::backend() { return WindowControlBackend::current(); }

Task<WindowWriteResult> LiveDockAppEnvironment::helperSessionAvailability() {
  co_return co_await SystemEventsWindowBridge::checkSessionAvailable();
}

// Empty both when nothing matches and when the match has terminated, so callers can use it as a
// liveness test.
std::optional<RunningAppFacts> LiveDockAppEnvironment::resolveRunningApplication(const DockAppTarget& target) {
  auto app = matchingApplication(target);
  if (!app) return std::nullopt;
  return facts(*app);
}

// A minimized window counts as a window on the Accessibility path. On the helper path a failed
// listing is thrown, which keeps "could not tell" apart from "has none".
Task<bool> LiveDockAppEnvironment::hasWindows(pid_t pid) {
  if (backend() == WindowControlBackend::accessibility) co_return !standardWindows(pid).empty();
  auto list = co_await helperWindows(pid);
  if (!list) throw DockRunFailure(list.error());
  // An incomplete list cannot prove that there is no window, so it is a failure even if a usable
  // entry is in it.
  if (list->isPartial) throw DockRunFailure(WindowWriteResult::failed);
  for (const auto& entry : list->windows)
    if (DockItemResolver::isUserWindow(entry)) co_return true;
  co_return false;
}

// Prefers the focused window if it is not minimized, then the first one that is not, and only then
// restores the first window. With A minimized and B and C open, focus on C picks C and focus on A
// picks B; if all three are minimized, A is restored and returned.
Task<WindowRef> LiveDockAppEnvironment::chooseWindow(pid_t pid, ShouldExecute shouldExecute) {
  // Only the helper path needs the guard: the Accessibility path below does not suspend between
  // choosing a window and restoring it.
  if (backend() != WindowControlBackend::accessibility) co_return co_await chooseHelperWindow(pid, std::move(shouldExecute));
  const std::vector<AXUIElement> windows = standardWindows(pid);
  if (!Platform::installed() || !Platform::current().accessibility) co_return nullptr;
  const AXUIElement app(Platform::current().accessibility->application(pid));
  AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::shortTimeout, app);
  std::optional<AXUIElement> focused;
  if (auto f = app.attribute<AXUIElement>("AXFocusedWindow"); f && *f) focused = **f;
  // Remembers each answer so that a window's state is read at most once, as each read is a call
  // into the other application. A failed read counts as not minimized.
  std::vector<std::optional<bool>> minimized(windows.size());
  auto isMinimized = [&](std::size_t i) {
    if (!minimized[i]) {
      AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::shortTimeout, windows[i]);
      auto m = windows[i].attribute<bool>("AXMinimized");
      minimized[i] = m && *m && **m;
    }
    return *minimized[i];
  };
  std::optional<std::size_t> chosen;
  if (focused)
    for (std::size_t i = 0; i < windows.size(); ++i)
      if (windows[i] == *focused && !isMinimized(i)) chosen = i;
  if (!chosen) {
    if (windows.empty()) co_return nullptr;
    for (std::size_t i = 0; i < windows.size() && !chosen; ++i)
      if (!isMinimized(i)) chosen = i;
    if (!chosen) chosen = 0;
  }
  // True only in the fallback where every window is minimized. The result of the write is not
  // consulted; the window is returned either way.
  if (isMinimized(*chosen)) {
    AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::shortTimeout, windows[*chosen]);
    (void)windows[*chosen].setAttribute("AXMinimized", AXValue(false));
  }
  co_return Window::make(windows[*chosen]);
}

// Same preference order as the Accessibility path, but over a helper listing, with commands
// addressed by the entry's token. Each await is followed by a check of the guard and of task
// cancellation.
Task<WindowRef> LiveDockAppEnvironment::chooseHelperWindow(pid_t pid, ShouldExecute shouldExecute) {
  auto list = co_await helperWindows(pid);
  if (!list) throw DockRunFailure(list.error());
  const bool cancelled = co_await platform::isCancelled();
  if (!shouldExecute() || cancelled) throw platform::CancellationError{};
  if (list->isPartial) throw DockRunFailure(WindowWriteResult::failed);
  if (list->windows.empty()) co_return nullptr;
  // Points into the list, which stays alive and unchanged in the coroutine frame until the entry
  // is copied below.
  const WindowHelperWindowFacts* chosen = nullptr;
  for (const auto& entry : list->windows)
    if (entry.isFocused.value_or(false)) {
      // The search ends at the first focused entry even if it is unusable. A focused panel or
      // minimized window leaves nothing chosen, and the fallback below decides.
      if (DockItemResolver::isUserWindow(entry) && !entry.isMinimized) chosen = &entry;
      break;
    }
  if (!chosen) {
    std::vector<const WindowHelperWindowFacts*> own;
    for (const auto& entry : list->windows)
      if (DockItemResolver::isUserWindow(entry)) own.push_back(&entry);
    if (own.empty()) co_return nullptr;
    for (const auto* entry : own)
      if (!entry->isMinimized) {
        chosen = entry;
        break;
      }
    // The list of user windows is known not to be empty here, so this takes the first of them when
    // all are minimized.
    if (!chosen) chosen = own.front();
  }
  // An entry without a window ID is treated as a failure and not as "no window", so no "didn't
  // open a window" toast results.
  if (!chosen->windowID) throw DockRunFailure(WindowWriteResult::failed);
  const WindowHelperWindowFacts entry = *chosen;
  if (entry.isMinimized) {
    const WindowWriteResult r = co_await helperCommand("unminimizeWindow", pid, entry.token, shouldExecute);
    const bool cancelledAfterUnminimize = co_await platform::isCancelled();
    // Cancellation is tested before the command's result, so an overtaken run ends quietly and
    // does not report a failure of a command nobody waits for any more.
    if (!shouldExecute() || cancelledAfterUnminimize) throw platform::CancellationError{};
    if (r != WindowWriteResult::success) throw DockRunFailure(r);
  }
  // Also done for a window that was never minimized: the entry comes from an earlier listing and
  // the window may have closed since.
  const WindowWriteResult valid = co_await helperCommand("validateWindow", pid, entry.token, shouldExecute);
  const bool cancelledAfterValidate = co_await platform::isCancelled();
  if (!shouldExecute() || cancelledAfterValidate) throw platform::CancellationError{};
  if (valid != WindowWriteResult::success) throw DockRunFailure(valid);
  // The entry is the copy read before any restore, so its minimized flag still shows the earlier
  // state. The guard goes with the window for its later use.
  co_return Window::make(entry, pid, shouldExecute);
}

void LiveDockAppEnvironment::openTarget(const DockAppTarget& target) {
  platform::Workspace* ws = workspace();
  if (!ws) return;
  auto match = matchingApplication(target);
  // A target tied to a process means that very process; if it has gone, nothing is opened in its
  // place.
  if (target.processIdentifier && !match) return;
  std::optional<std::string> url = target.bundleURL;
  if (!url && match) url = match->bundleURL();
  // A target with a process ID is not looked up by identifier, since that could find a different
  // copy of the application.
  if (!url && !target.processIdentifier && target.bundleIdentifier) url = ws->urlForApplication(*target.bundleIdentifier);
  if (!url) return;
  platform::OpenConfiguration configuration;
  configuration.activates = true;
  // Covers two copies sharing one identifier. If the target lies in one folder and the running
  // copy in another, opening without a new instance could merely bring the wrong copy forward. A
  // copy at the wanted location would already have matched above.
  if (!match && target.bundleIdentifier && target.bundleURL) {
    const std::string wanted = DockItemResolver::standardizedFileURL(*target.bundleURL);
    for (const auto& app : runningApplications()) {
      if (!app || app->isTerminated() || app->bundleIdentifier() != target.bundleIdentifier) continue;
      auto own = app->bundleURL();
      if (own && DockItemResolver::standardizedFileURL(*own) != wanted) configuration.createsNewApplicationInstance = true;
    }
  }
  ws->openApplicationAt(*url, configuration);
}

// ---- Applier --------------------------------------------------------------------------------------------------

LiveDockActionApplier::LiveDockActionApplier(ActionDispatchService* dispatch) : dispatch_(dispatch) {}

void LiveDockActionApplier::presentResult(const ActionResult& result) {
  if (result.outcome == ActionResult::Outcome::refusedOwnWindow || result.toastAlreadyShown) return;
  std::optional<platform::Screen> screen;
  // The toast goes to the screen where the window ended up; without a frame the presenter is given
  // no screen.
  if (result.updatedFrame) screen = ScreenUtility::screen(*result.updatedFrame);
  RuntimeToastPresenter::shared().presentActionResult(RuntimeToastContent::fromWindowActionResult(result), screen,
                                                     TriggerSource::dockGesture);
}

// Sends the action through the dispatch service and shows its toast before returning. The result
// is reduced to a Boolean, from which the executor makes applied or refused.
Task<bool> LiveDockActionApplier::apply(ActionID actionID, WindowRef window) {
  ActionExecutionRequest request;
  request.actionID = actionID;
  request.source = TriggerSource::dockGesture;
  request.window = std::move(window);
  request.recordsAnalytics = true;
  ActionDispatchService& dispatch = dispatch_ ? *dispatch_ : ActionDispatchService::shared();
  std::string failure;
  try {
    const ActionResult result = co_await dispatch.apply(std::move(request));
    presentResult(result);
    co_return result.outcome == ActionResult::Outcome::success;
  } catch (const platform::CancellationError&) {
    // Passed on so that run() reports cancelled; turning it into false would report a refusal.
    // Other standard exceptions are logged below and become false.
    throw;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  Logger::error("[DockGestures] apply failed actionID=" + actionID.rawValue() + " error=" + failure,
                "QuillmereKit/DockGestureExecutor", "apply(actionID:window:)");
  co_return false;
}

// ---- The launcher the launch waiter polls ------------------------------------------------------------------------

namespace {

// Presents one Dock target to the launch waiter. The key strings it receives are ignored, as there
// is only one application to answer for.
class DockWaitLauncher final : public WorkspaceAppLaunching {
 public:
  DockWaitLauncher(DockAppTarget target, std::shared_ptr<DockAppEnvironment> environment)
      : target_(std::move(target)), environment_(std::move(environment)) {}
  // Only a bundle URL counts: an identifier alone does not make the target launchable here.
  bool isInstalled(const std::string&) override { return target_.bundleURL.has_value(); }
  void launch(const std::string&) override { environment_->openTarget(target_); }
  Task<WorkspaceAppLaunchState> launchState(std::string) override {
    auto app = environment_->resolveRunningApplication(target_);
    if (!app) co_return WorkspaceAppLaunchState::notRunning();
    // Windows are not asked for until launching has finished, so an early failed query does not
    // end the wait.
    if (!app->isFinishedLaunching) co_return WorkspaceAppLaunchState::stillLaunching();
    try {
      const bool windows = co_await environment_->hasWindows(app->processIdentifier);
      co_return WorkspaceAppLaunchState::windows(windows);
    } catch (const DockRunFailure& f) {
      // The first failure is kept and later ones are dropped. The state returned is still
      // launching, and the shouldStop callback in launchAndWait sees the stored failure and ends
      // the wait.
      if (!failure) failure = f.result;
    } catch (const platform::CancellationError&) {
      throw;
    } catch (...) {
      if (!failure) failure = WindowWriteResult::failed;
    }
    co_return WorkspaceAppLaunchState::stillLaunching();
  }
  // Read by launchAndWait both during the wait and after it; once set it is not cleared.
  std::optional<WindowWriteResult> failure;

 private:
  DockAppTarget target_;
  std::shared_ptr<DockAppEnvironment> environment_;
};

}  // namespace

// ---- Executor --------------------------------------------------------------------------------------------------

std::shared_ptr<DockGestureExecutor> DockGestureExecutor::make(std::shared_ptr<DockAppEnvironment> environment,
                                                               std::shared_ptr<DockActionApplying> applier,
                                                               std::shared_ptr<DockGestureFeedbackPresenting> presenter,
                                                               std::function<bool()> isMonitoringAvailable) {
  // The constructor is private, so std::make_shared cannot reach it. Shared ownership is required
  // because stillCurrent() calls weak_from_this().
  std::shared_ptr<DockGestureExecutor> e(new DockGestureExecutor());
  e->environment_ = std::move(environment);
  e->applier_ = std::move(applier);
  e->presenter_ = std::move(presenter);
  e->isMonitoringAvailable_ = std::move(isMonitoringAvailable);
  // Starting values only: launchWaiter is public and can be adjusted after make().
  e->launchWaiter.timeout = 10.0;
  e->launchWaiter.awaitTimeout = 3.0;
  e->launchWaiter.moreWindowsTimeout = 10.0;
  e->launchWaiter.pollInterval = 0.1;
  return e;
}

void DockGestureExecutor::presentNoWindowsToast(const std::string& name) {
  presentFailedToast("runtimeToast.dockGestures.noWindows", "%@ has no windows to arrange",
                     "Runtime toast: Dock gesture on a menu bar or background app", name);
}

// Also used by chooseAndApply when the application has vanished or offers no window, not just
// after a launch that ran out of time.
void DockGestureExecutor::presentNoWindowOpenedToast(const std::string& name) {
  presentFailedToast("runtimeToast.dockGestures.noWindowOpened", "%@ didn\u2019t open a window",
                     "Runtime toast: the app opened by a Dock gesture showed no window in time", name);
}

// The new value is stored before the callback runs, so a listener that reads waitingTarget() sees
// it. Setting an equal target notifies nobody.
void DockGestureExecutor::setWaitingTarget(std::optional<DockAppTarget> target) {
  const bool changed = waitingTarget_ != target;
  waitingTarget_ = std::move(target);
  if (changed && onWaitingChanged) onWaitingChanged();
}

// The generation advances first, so anything started from onWaitingChanged already finds the old
// run outdated.
void DockGestureExecutor::cancelPendingRun() {
  ++generation_;
  setWaitingTarget(std::nullopt);
}

// The yes-or-no counterpart of check(). It also requires a target with a process ID to be still
// running; a target without one may not have started yet, so its absence is no objection. An empty
// isMonitoringAvailable_ means no restriction.
bool DockGestureExecutor::isCurrent(std::uint64_t generation, const DockAppTarget& target) {
  if (generation_ != generation) return false;
  if (isMonitoringAvailable_ && !isMonitoringAvailable_()) return false;
  return !target.processIdentifier || matchingApplication(target) != nullptr;
}

// The guard is handed to windows and helper commands that may outlive the executor. A weak pointer
// avoids keeping it alive, and once it is gone the guard answers false. The target is copied for
// the same reason.
DockAppEnvironment::ShouldExecute DockGestureExecutor::stillCurrent(std::uint64_t generation, const DockAppTarget& target) {
  std::weak_ptr<DockGestureExecutor> weak = weak_from_this();
  return [weak, generation, target] {
    auto self = weak.lock();
    return self && self->isCurrent(generation, target);
  };
}

// Throws a cancellation for an overtaken run and DockRunFailure when monitoring has stopped. It
// does not look at the application itself, so callers with a process ID resolve the target again
// after it.
Task<void> DockGestureExecutor::check(std::uint64_t generation) {
  const bool cancelled = co_await platform::isCancelled();
  if (generation_ != generation || cancelled) throw platform::CancellationError{};
  if (isMonitoringAvailable_ && !isMonitoringAvailable_()) throw DockRunFailure(WindowWriteResult::superseded);
}

// The single entry point, and the place where exceptions from the steps become outcomes. The
// coroutine uses this without owning it, so the caller must keep the executor alive until the task
// ends.
Task<DockGestureOutcome> DockGestureExecutor::run(std::optional<ActionID> actionID, DockAppTarget target) {
  // Comes before the disabled tests, so even a gesture with no action ends the run before it.
  cancelPendingRun();
  const std::uint64_t g = generation_;
  // Clears the waiting target only for the run that still owns it. If run 1 is overtaken by run 2,
  // the generation is 2 when run 1 finishes, and run 2's target stays in place.
  auto finish = [this, g](DockGestureOutcome outcome) {
    if (generation_ == g) setWaitingTarget(std::nullopt);
    return outcome;
  };
  if (!actionID) co_return finish({Kind::disabled, std::nullopt});
  if (isMonitoringAvailable_ && !isMonitoringAvailable_()) co_return finish({Kind::disabled, std::nullopt});
  // The handlers only record what happened, because C++ does not allow co_await inside a catch
  // block.
  std::optional<WindowWriteResult> failure;
  bool cancelled = false;
  try {
    DockGestureOutcome outcome = co_await runProper(*actionID, target, g);
    co_return finish(outcome);
  } catch (const platform::CancellationError&) {
    cancelled = true;
  } catch (const DockRunFailure& f) {
    failure = f.result;
  } catch (...) {
    failure = WindowWriteResult::failed;
  }
  const bool taskCancelled = co_await platform::isCancelled();
  // Reached only after an exception. Cancellation outranks a failure, and past this line failure
  // is certain to hold a value.
  if (cancelled || generation_ != g || taskCancelled) co_return finish({Kind::cancelled, std::nullopt});
  // A failure caused by monitoring having stopped is reported to the caller but shows no toast.
  if (isMonitoringAvailable_ && !isMonitoringAvailable_()) co_return finish({Kind::refused, std::nullopt});
  RuntimeToastPresenter::shared().presentFeedback(ActionResult::fromWriteResult(*failure, false),
                                                  TriggerSource::dockGesture);
  co_return finish({Kind::refused, std::nullopt});
}

void DockGestureExecutor::activate(pid_t pid) {
  platform::Workspace* ws = workspace();
  if (!ws) return;
  auto app = ws->runningApplication(pid);
  if (!app) return;
  // Falls back to a plain activation when the stronger request is turned down.
  if (!app->activate(platform::ActivationOptions::activateIgnoringOtherApps)) app->activate(0);
}

// Decides by three questions in turn: does the application run, has it a window, and does the
// action need one. It returns an outcome for expected dead ends and throws for failures and
// cancellation.
Task<DockGestureOutcome> DockGestureExecutor::runProper(ActionID actionID, DockAppTarget target, std::uint64_t g) {
  co_await check(g);
  setWaitingTarget(target);
  // The helper's session is checked before any window query, so its refusal is reported as such
  // and not as a missing window.
  if (environment_->backend() != WindowControlBackend::accessibility) {
    const WindowWriteResult session = co_await environment_->helperSessionAvailability();
    co_await check(g);
    if (session != WindowWriteResult::success) throw DockRunFailure(session);
  }
  auto facts = environment_->resolveRunningApplication(target);
  if (target.processIdentifier && !facts) co_return DockGestureOutcome{Kind::notRunning, std::nullopt};
  // Used in toasts: the target's own name, else the running application's, else the identifier,
  // else empty text.
  std::string displayName = target.name ? *target.name
                            : (facts && facts->localizedName) ? *facts->localizedName
                                                              : target.bundleIdentifier.value_or("");
  // Labels the one application in the waiter's lists; the launcher ignores it, so a display name
  // will do as a last resort.
  std::string launchKey = target.bundleIdentifier ? *target.bundleIdentifier
                          : target.bundleURL      ? *target.bundleURL
                                                  : displayName;
  const std::string& id = actionID.rawValue();

  if (!facts) {
    if (!target.bundleURL) co_return DockGestureOutcome{Kind::notResolvable, std::nullopt};
    // Asked before launching, because such an application would be started and then have no window
    // to arrange.
    if (isBackgroundOnlyBundle(*target.bundleURL)) {
      presentNoWindowsToast(displayName);
      co_return DockGestureOutcome{Kind::agentApp, std::nullopt};
    }
    if (appWindowActionIDs().count(id)) co_return DockGestureOutcome{Kind::notRunning, std::nullopt};
    co_return co_await launchAndWait(actionID, target, g, launchKey, false, displayName);
  }
  if (!facts->isRegular) {
    presentNoWindowsToast(displayName);
    co_return DockGestureOutcome{Kind::agentApp, std::nullopt};
  }
  pid_t pid = facts->processIdentifier;
  bool windows = co_await environment_->hasWindows(pid);
  co_await check(g);
  // The process may have quit during the window query. A target without a process ID is not tested
  // here, as later steps resolve it anew.
  if (target.processIdentifier && !environment_->resolveRunningApplication(target))
    co_return DockGestureOutcome{Kind::notRunning, std::nullopt};

  if (windowDismissingActionIDs().count(id) && windows) co_return co_await chooseAndApply(actionID, target, g, pid, 0, displayName);
  // Hiding, quitting or minimizing all with no window open acts on an element that stands for the
  // whole application.
  if (appElementActionIDs().count(id) && !windows) {
    WindowRef window;
    if (environment_->backend() == WindowControlBackend::accessibility) {
      window = Window::makeApplication(pid);
    } else {
      window = Window::make(std::optional<pid_t>(pid), std::nullopt);
      // The guard lets a helper command on this window be refused once the run is overtaken.
      if (window) window->setSystemEventsShouldExecute(Window::gatedShouldExecute(stillCurrent(g, target)));
    }
    const bool ok = co_await applier_->apply(actionID, window);
    co_await check(g);
    co_return ok ? DockGestureOutcome{Kind::applied, actionID} : DockGestureOutcome{Kind::refused, std::nullopt};
  }
  // Other actions without a window, such as arranging one, go on and ask the application to open
  // one.
  if (!windows && (id == "core.window.minimize" || id == "core.window.closeWindow" || id == "core.quick.minimizeOthers"))
    co_return DockGestureOutcome{Kind::noWindow, std::nullopt};
  if (facts->isHidden) {
    const bool taskCancelled = co_await platform::isCancelled();
    // Tested right before the side effect, so an overtaken run does not unhide an application the
    // user has moved on from.
    if (!isCurrent(g, target) || taskCancelled) throw platform::CancellationError{};
    if (environment_->backend() == WindowControlBackend::accessibility) {
      if (auto* ws = workspace())
        if (auto app = ws->runningApplication(pid)) app->unhide();
    } else {
      const WindowWriteResult r = co_await SystemEventsWindowBridge::setProcessVisible(pid, true, stillCurrent(g, target));
      if (r != WindowWriteResult::success) throw DockRunFailure(r);
    }
    co_await check(g);
    if (target.processIdentifier && !environment_->resolveRunningApplication(target))
      co_return DockGestureOutcome{Kind::notRunning, std::nullopt};
    if (id == "core.quick.minimizeOthers") windows = true;
  }
  if (windows) co_return co_await chooseAndApply(actionID, target, g, pid, 1, displayName);
  // The application runs but has no window, so opening it again is a request to show one. The wait
  // then starts in the awaiting list.
  environment_->openTarget(target);
  co_return co_await launchAndWait(actionID, target, g, launchKey, true, displayName);
}

// Variant 0: direct; 1: activate first; 2: after the wait (activate after choosing).
Task<DockGestureOutcome> DockGestureExecutor::chooseAndApply(ActionID actionID, DockAppTarget target, std::uint64_t g,
                                                             pid_t pid, int variant, std::string displayName) {
  if (variant == 1) activate(pid);
  if (variant != 0) {
    // The process may have changed since the caller looked, and after a launch the incoming pid is
    // just 0, so the pid is taken from a new lookup.
    auto facts = environment_->resolveRunningApplication(target);
    if (!facts) {
      presentNoWindowOpenedToast(displayName);
      co_return DockGestureOutcome{Kind::noWindow, std::nullopt};
    }
    pid = facts->processIdentifier;
  }
  WindowRef window = co_await environment_->chooseWindow(pid, stillCurrent(g, target));
  co_await check(g);
  if (target.processIdentifier && !environment_->resolveRunningApplication(target))
    co_return DockGestureOutcome{Kind::notRunning, std::nullopt};
  if (!window) {
    presentNoWindowOpenedToast(displayName);
    co_return DockGestureOutcome{Kind::noWindow, std::nullopt};
  }
  // Uses the pid resolved above, not the one passed in.
  if (variant == 2) activate(pid);
  const bool ok = co_await applier_->apply(actionID, window);
  // The action may already have taken effect, but an overtaken run still ends as cancelled;
  // applied comes only from a run that is still current.
  co_await check(g);
  co_return ok ? DockGestureOutcome{Kind::applied, actionID} : DockGestureOutcome{Kind::refused, std::nullopt};
}

// Waits until the target shows a window, then continues in chooseAndApply with variant 2. With
// alreadyRunning set, runProper has already asked the application to open.
Task<DockGestureOutcome> DockGestureExecutor::launchAndWait(ActionID actionID, DockAppTarget target, std::uint64_t g,
                                                            std::string launchKey, bool alreadyRunning,
                                                            std::string displayName) {
  if (presenter_) presenter_->markLaunching();
  // The launcher and the two results below live in this coroutine's frame. The callbacks refer to
  // them, so they must not be kept beyond the awaited waitForApps call.
  DockWaitLauncher launcher(target, environment_);
  std::optional<WindowWriteResult> reported;
  std::optional<WorkspaceLaunchOutcome> outcome;
  auto shouldExecute = stillCurrent(g, target);
  std::shared_ptr<DockAppEnvironment> environment = environment_;
  WorkspaceLaunchWaitCallbacks callbacks;
  callbacks.checkSession = [environment]() -> Task<WindowWriteResult> {
    return environment->backend() == WindowControlBackend::accessibility
               ? successNow()
               : environment->helperSessionAvailability();
  };
  // Ends the wait when the run is overtaken or the launcher has met a window query failure, which
  // more polling is not expected to cure.
  callbacks.shouldStop = [shouldExecute, &launcher] { return !shouldExecute() || launcher.failure.has_value(); };
  callbacks.recordRefusal = [&reported](WindowWriteResult r) { reported = r; };
  callbacks.finishApp = [&outcome](std::string, WorkspaceLaunchOutcome o) -> Task<void> {
    outcome = o;
    return nothing();
  };
  std::vector<std::string> launching, awaiting;
  (alreadyRunning ? awaiting : launching).push_back(launchKey);
  co_await launchWaiter.waitForApps(std::move(launching), std::move(awaiting), {}, launcher, callbacks);
  co_await check(g);
  // Order matters: cancellation is settled by check(), then a refusal from the waiter, then the
  // launcher's own failure, and only then is a missing window blamed on the application.
  if (reported) throw DockRunFailure(*reported);
  if (launcher.failure) throw DockRunFailure(*launcher.failure);
  // An outcome that was never delivered is empty, compares unequal to ready and is treated like a
  // launch without a window.
  if (outcome != WorkspaceLaunchOutcome::ready) {
    presentNoWindowOpenedToast(displayName);
    co_return DockGestureOutcome{Kind::noWindow, std::nullopt};
  }
  co_return co_await chooseAndApply(actionID, target, g, 0, 2, displayName);
}

}  // namespace quillmere
