// The executor's pipeline: refusals, the target, cycles, validation, full screen, the raise, the
// presentation, the run (registered per window) and the shortcut record around it.
#include "kit/execution/ActionExecutor.h"

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "kit/execution/CycleResolution.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/vocabulary/AnalyticsActionNames.h"
#include "kit/windows/ShortcutTargetPolicy.h"
#include "kit/windows/SystemEventsWindowOperations.h"
#include "platform/Platform.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/EventSystem.h"
#include "platform/runloop/Cancellation.h"

namespace quillmere {

// Rethrowing is how the dynamic type behind an exception_ptr is found. A wrapped failure gives
// back the inner error with its analytics context; anything else comes back as it was, with no
// context. The pointer must not be null, since rethrowing a null exception_ptr is undefined.
ActionExecutionFailure::Unwrapped ActionExecutionFailure::unwrap(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ActionExecutionFailure& failure) {
    return {failure.underlyingError(), failure.analyticsContext()};
  } catch (...) {
    return {error, std::nullopt};
  }
}

// Tests the error held after unwrapping, so a cancellation that execute wrapped with an analytics
// context is still recognised as one.
bool ActionExecutionFailure::Unwrapped::isCancellation() const {
  try {
    std::rethrow_exception(error);
  } catch (const platform::CancellationError&) {
    return true;
  } catch (...) {
    return false;
  }
}

const char* ActionError::what() const noexcept {
  switch (kind_) {
    case noTargetWindow: return "no target window";
    case noTargetScreen: return "no target screen";
    case missingWindowIdentifier: return "missing window identifier";
  }
  // Reached only if kind_ holds a value outside the three enumerators; the switch has no default,
  // so a compiler can still warn about a newly added case.
  return "action error";
}

namespace {

platform::Workspace* workspace() {
  // Null until a platform is installed, so callers must test the result before using it.
  return platform::Platform::installed() ? platform::Platform::current().workspace : nullptr;
}

std::optional<pid_t> frontmostPID() {
  auto* ws = workspace();
  if (!ws) return std::nullopt;
  auto front = ws->frontmostApplication();
  if (!front) return std::nullopt;
  return front->processIdentifier();
}

platform::Task<void> raiseWindow(WindowRef window) {
  // The window is a by-value parameter, so the coroutine frame keeps its own copy while suspended.
  // An empty window makes this a no-op.
  if (window) co_await window->raiseToFront();
}

// Raises the target after a shortcut and, when the record still names it, notes the new frontmost process.
platform::Task<void> raiseAfterShortcut(ActionExecutor::ShortcutRaiser raiser, WindowRef window,
                                        std::shared_ptr<ShortcutTargeting> targeting) {
  // execute spawns this task and returns without waiting, so all three arguments are held by value
  // here. The note must follow the raise, because it is the raise that changes which process is in
  // front.
  co_await raiser(window);
  if (targeting) targeting->noteRaised(window);
}

// Whether the kind raises its target before the handler runs.
bool kindRaises(const Action& action) {
  switch (action.kind()) {
    case Action::Kind::focus: return false;
    // Of the window controls only fullScreen raises first; minimize and closeWindow go to their
    // handler with the window left where it is.
    case Action::Kind::windowControl: return *action.windowControl() == WindowControlAction::fullScreen;
    case Action::Kind::quick: return *action.quick() == QuickAction::minimizeOthers;
    default: return true;
  }
}

bool leavesFullScreen(const Action& action) {
  // Covers resizes, nudges and moves as well as placements, since all of them are layout actions.
  // The fullScreen control is not included, so it reaches its handler with the window's
  // full-screen state untouched.
  return action.layout() || action.screen() || action.restore();
}

ActionResult refusedOwnWindow() {
  ActionResult r = ActionResult::of(ActionResult::Outcome::refusedOwnWindow);
  r.analyticsRefusalReason = "own_window";
  return r;
}

platform::Task<WindowWriteResult> performWindowOpLive(std::string op, pid_t pid, std::string token,
                                                      std::vector<std::int64_t> values,
                                                      ActionExecutor::ShouldExecute shouldExecute) {
  auto task = SystemEventsWindowOperations::current().enqueueWindowOpConfirmed(
      std::move(op), pid, std::move(token), std::move(values), std::nullopt, std::move(shouldExecute));
  co_return co_await std::move(task);
}

}  // namespace

// ---- Defaults ------------------------------------------------------------------------------------------

namespace {
std::function<std::optional<AnalyticsConfigurationReference>(const std::string&)>& installedConfigurationReference() {
  // One slot shared by installConfigurationReference, which fills it, and the live analytics,
  // which read it. Being local to the function, it is built on first use and does not depend on
  // the initialisation order of other statics.
  static std::function<std::optional<AnalyticsConfigurationReference>(const std::string&)> lookup;
  return lookup;
}
}  // namespace

ActionExecutor::Bridge ActionExecutor::Bridge::live() {
  Bridge bridge;
  bridge.performWindowOp = [](std::string op, pid_t pid, std::string token, std::vector<std::int64_t> values,
                              ShouldExecute shouldExecute) {
    return performWindowOpLive(std::move(op), pid, std::move(token), std::move(values), std::move(shouldExecute));
  };
  bridge.hideApplication = [](pid_t pid, ShouldExecute shouldExecute) {
    return SystemEventsWindowBridge::hideApplication(pid, std::move(shouldExecute));
  };
  bridge.listWindows = [](pid_t pid) { return SystemEventsWindowBridge::listWindows(pid); };
  return bridge;
}

ActionExecutor::Analytics ActionExecutor::Analytics::live() {
  Analytics analytics;
  auto described = [](const Action& action) {
    const PlacementSpec* p = action.placement();
    return AnalyticsAction(action.actionID(), p && p->gridRect() ? std::optional(*p->gridRect()) : std::nullopt);
  };
  analytics.analyticsName = [described](const Action& action) {
    return described(action).analyticsName().value_or("unknown");
  };
  analytics.analyticsProperties = [described](const Action& action) { return described(action).analyticsProperties(); };
  analytics.configurationReference = [](const std::string& id) -> std::optional<AnalyticsConfigurationReference> {
    // The slot is read at each call rather than copied when live() runs, so a lookup installed
    // after the shared executor was built still takes effect.
    const auto& lookup = installedConfigurationReference();
    return lookup ? lookup(id) : std::nullopt;
  };
  return analytics;
}

void ActionExecutor::Analytics::installConfigurationReference(
    std::function<std::optional<AnalyticsConfigurationReference>(const std::string& actionID)> lookup) {
  // Replaces any earlier lookup; installing an empty function makes the live
  // configurationReference answer nullopt again.
  installedConfigurationReference() = std::move(lookup);
}

Window::TargetResolution ActionExecutor::defaultTargetProvider() {
  // Stays empty when there is no platform or no event system; the policy is asked either way.
  std::optional<platform::Point> pointer;
  if (platform::Platform::installed() && platform::Platform::current().events) {
    pointer = platform::Platform::current().events->pointerLocation();
  }
  return ShortcutTargetPolicy::resolve(pointer, std::nullopt);
}

platform::Task<void> ActionExecutor::defaultShortcutRaiser(WindowRef window) { return raiseWindow(std::move(window)); }

TriggerExecutionSettings ActionExecutor::defaultTriggerSettings() { return LibraryRuntimeSnapshot::currentExecutionSettings(); }

bool ActionExecutor::defaultLinkedResizeEnabled() {
  auto snapshot = LibraryRuntimeSnapshot::current();
  // With no library snapshot loaded, linked resizing counts as off.
  return snapshot && snapshot->behavior.linkedResizeEnabled;
}

ActionExecutor::Dependencies ActionExecutor::defaultDependencies() {
  Dependencies d;
  d.focusNavigator = std::make_shared<WindowFocusNavigator>(WindowFocusNavigator::makeDefault());
  d.linkedResize = &LinkedResizeCoordinator::shared();
  d.targetProvider = defaultTargetProvider;
  d.quitAppTargetResolver = defaultQuitAppTarget;
  d.workspaceApplier = WorkspaceActionApplier::makeDefault();
  d.analytics = Analytics::live();
  d.shortcutTargeting = ShortcutTargeting::makeDefault();
  d.shortcutRaiser = defaultShortcutRaiser;
  d.bridge = Bridge::live();
  d.triggerSettings = defaultTriggerSettings;
  d.isLinkedResizeEnabled = defaultLinkedResizeEnabled;
  return d;
}

ActionExecutor::ActionExecutor(Dependencies dependencies) : deps_(std::move(dependencies)) {
  // The coordinator is the one dependency given a fallback here, so it is non-null from now on.
  // The function hooks may stay empty, which is why the pipeline tests them before calling.
  if (!deps_.linkedResize) deps_.linkedResize = &LinkedResizeCoordinator::shared();
}

ActionExecutor& ActionExecutor::shared() {
  // The executor is declared before the reset is registered, and has static storage, so the lambda
  // can use it without a capture. The static bool makes the registration happen once, however
  // often shared() is called.
  static ActionExecutor executor(defaultDependencies());
  // The window the last shortcut targeted belongs to the run that pressed it.
  static const bool registered = platform::SharedStateResets::add("ActionExecutor.shortcutTarget", [] {
    // Clears just the record; the resolver and providers stay installed, so the next shortcut
    // resolves its target as if it were the first.
    if (auto* targeting = executor.shortcutTargeting()) targeting->record.reset();
  });
  (void)registered;
  return executor;
}

// ---- Predicates ------------------------------------------------------------------------------------------

bool ActionExecutor::needsRaise(const Window& window) {
  // An unknown front process counts as a reason to raise whenever the window's own process is
  // known.
  const std::optional<pid_t> front = frontmostPID();
  if (window.isSystemEventsBacked()) {
    // Relies on a System Events backed window having a target, which is dereferenced untested.
    // Without a process id the answer is false, as there is nothing to activate.
    auto pid = window.systemEventsTarget()->pid;
    return pid && (!front || *front != *pid);
  }
  const auto pid = window.pid();
  // Being in the front process is not enough: the window must also be its main one. With process
  // 500 in front, a main window of 500 needs no raise, but a second window of 500 does. A missing
  // process id also answers true, and step 10 then finds nothing to activate.
  return window.isMainWindow() != true || !pid || !front || *front != *pid;
}

bool ActionExecutor::raisesAfterShortcut(const Action& action, TriggerSource source, ActionResult::Outcome outcome) {
  if (source != TriggerSource::keyboard || outcome != ActionResult::Outcome::success) return false;
  // minimizeOthers is the one quick action raised here, and it is raised before its handler too.
  // The fullScreen control differs: it is raised before but not after.
  if (action.quick()) return *action.quick() == QuickAction::minimizeOthers;
  return !action.focus() && !action.windowControl();
}

// ---- The pipeline ------------------------------------------------------------------------------------------

platform::Task<ActionResult> ActionExecutor::execute(ResolvedActionExecutionRequest request) {
  // Copied out before the request is moved. The inner overload receives this copy by reference and
  // rewrites it when a cycle picks its member, so both the result and a thrown failure describe
  // the action that really ran.
  std::optional<AnalyticsExecutionContext> context = request.analyticsContext;
  std::exception_ptr error;
  ActionResult result;
  try {
    auto run = execute(std::move(request), context);
    result = co_await std::move(run);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    // The error is wrapped only when there is a context to carry; otherwise callers see its
    // original type. ActionExecutionFailure::unwrap handles both forms.
    if (context) throw ActionExecutionFailure(error, *context);
    std::rethrow_exception(error);
  }
  result.analyticsContext = context;
  co_return result;
}

platform::Task<ActionResult> ActionExecutor::execute(ResolvedActionExecutionRequest request,
                                                     std::optional<AnalyticsExecutionContext>& analyticsContext) {
  const TriggerSource source = request.source;
  // A copy, because step 5 may replace it with a cycle's member; pointers such as workspaceAction
  // point into this local.
  Action action = request.action;

  // 1. Workspaces need no window.
  if (const WorkspaceAction* workspaceAction = action.workspace()) {
    const WorkspaceActionApplier& applier = deps_.workspaceApplier;
    // An absent gate function counts as available. Returning from this step also means that a
    // workspace shortcut leaves the targeting record as it was.
    if (applier.gate.isFeatureAvailable && !applier.gate.isFeatureAvailable()) {
      Logger::info("[ActionExecutor] Action suppressed: .workspace requires .workspaces feature");
      co_return ActionResult::refused(ActionResult::Outcome::noOp, "feature_unavailable");
    }
    auto run = handleWorkspace(*workspaceAction, source);
    co_return co_await std::move(run);
  }

  // 2. The target window.
  WindowRef window = request.window;
  // Must be taken before the window is filled in below: step 14 updates the record only for a
  // target that was resolved here, not for one the caller named.
  const bool requestNamedNoWindow = !window;
  if (!window) {
    Window::TargetResolution resolution = Window::TargetResolution::none();
    ShortcutTargeting* targeting = deps_.shortcutTargeting.get();
    if (source == TriggerSource::keyboard && targeting) {
      std::optional<platform::Point> pointer = targeting->pointerProvider ? targeting->pointerProvider() : std::nullopt;
      // The resolver has to see the record of the previous shortcut, so it runs before the
      // assignment below overwrites it.
      resolution = targeting->resolver ? targeting->resolver(pointer, targeting->record) : Window::TargetResolution::none();
      // Written with no window yet. If a later step refuses or fails, the record stays like this
      // and the next shortcut finds no window from this one; step 14 fills it in after a completed
      // run.
      targeting->record = ShortcutTargeting::Record{
          pointer, std::nullopt, targeting->frontmostPIDProvider ? targeting->frontmostPIDProvider() : std::nullopt};
    } else if (deps_.targetProvider) {
      // Serves the sources other than the keyboard, and the keyboard too when no shortcut
      // targeting is set.
      resolution = deps_.targetProvider();
    }
    switch (resolution.kind()) {
      case Window::TargetResolution::Kind::window: window = resolution.target(); break;
      case Window::TargetResolution::Kind::protectedWindow: co_return refusedOwnWindow();
      // Finding no window is not a refusal: the pipeline goes on with an empty window, and the
      // window-dependent steps below skip themselves.
      case Window::TargetResolution::Kind::none: break;
    }
  }

  // 3. The program's own windows.
  if (window && !window->isExternal()) co_return refusedOwnWindow();

  // 4. The action's feature.
  const ActionID id = action.actionID();
  if (auto feature = id.requiredFeature(); feature && !FeatureGate::isAvailable(*feature)) {
    Logger::info("[ActionExecutor] Action suppressed: " + id.rawValue() + " requires " + feature->name());
    co_return ActionResult::refused(ActionResult::Outcome::noOp, "feature_unavailable");
  }

  // 5. Cycles run their next member.
  bool isCycle = false;
  if (const CycleAction* cycle = action.cycle()) {
    std::optional<std::uint32_t> windowID;
    std::optional<platform::Rect> frame;
    if (window) {
      windowID = window->windowId();
      // For a System Events window the frame is left empty, so the member is chosen from the cycle
      // id and window id alone.
      if (!window->isSystemEventsBacked()) frame = window->frame();
    }
    auto member = CycleResolution::nextMemberAction(cycle->id, windowID, frame);
    if (!member) co_return ActionResult::of(ActionResult::Outcome::failed);
    // Redirects the analytics from the cycle to the chosen member. It has to happen before the
    // member is moved into action below.
    if (analyticsContext) {
      const Analytics& a = deps_.analytics;
      if (a.analyticsName) analyticsContext->resolvedFeatureKey = a.analyticsName(*member);
      analyticsContext->actionConfiguration =
          a.configurationReference ? a.configurationReference(member->actionID().rawValue()) : std::nullopt;
      analyticsContext->details = a.analyticsProperties ? a.analyticsProperties(*member) : AnalyticsProperties{};
    }
    // This overwrites the storage that cycle points into, so cycle must not be used past this
    // line.
    action = std::move(*member);
    isCycle = true;
  }

  // 6. A System Events window known only by its process takes only application-wide actions.
  if (window && window->isSystemEventsBacked() && window->pid() && !window->windowId()) {
    const QuickAction* quick = action.quick();
    // minimizeOthers is not in the list, so for such a window it fails here just as a layout does.
    const bool applicationWide = quick && (*quick == QuickAction::hide || *quick == QuickAction::minimizeAll ||
                                           *quick == QuickAction::quitApp);
    if (!applicationWide) co_return ActionResult::of(ActionResult::Outcome::failed);
  }

  // 7. The helper confirms the window it knows still exists.
  if (window && window->systemEventsIdentity()) {
    if (auto pid = window->pid(); pid && deps_.bridge.performWindowOp) {
      auto validation = deps_.bridge.performWindowOp("validateWindow", *pid, window->systemEventsIdentity()->token, {},
                                                     window->systemEventsShouldExecute());
      WindowWriteResult result = co_await std::move(validation);
      // Cancellation is read after the wait, since it may arrive while the helper is working. Even
      // a successful validation ends the run if the task was cancelled meanwhile.
      const bool cancelled = co_await platform::isCancelled();
      if (result != WindowWriteResult::success || cancelled) co_return ActionResult::fromWriteResult(result, cancelled);
    }
  }

  // 8. Frames are written outside full screen.
  if (window && leavesFullScreen(action)) {
    // The exit is awaited to its end before anything is dispatched; a failed or cancelled exit
    // stops the run, so no frame is written after it.
    auto exit = window->exitFullScreenIfNeeded();
    WindowWriteResult result = co_await std::move(exit);
    const bool cancelled = co_await platform::isCancelled();
    if (result != WindowWriteResult::success || cancelled) co_return ActionResult::fromWriteResult(result, cancelled);
  }

  // 9. The helper's own veto.
  if (window && window->isSystemEventsBacked() && window->systemEventsShouldExecute() &&
      !window->systemEventsShouldExecute()()) {
    // The check comes after the waits of steps 7 and 8, so it reflects the state after them. The
    // outcome is a no-op, while the analytics record it as cancelled.
    ActionResult vetoed = ActionResult::of(ActionResult::Outcome::noOp);
    vetoed.analyticsOutcome = "cancelled";
    co_return vetoed;
  }

  // 10. The raise.
  if (window && kindRaises(action) && needsRaise(*window)) {
    std::optional<pid_t> pid =
        window->isSystemEventsBacked() ? window->systemEventsTarget()->pid : window->pid();
    if (auto* ws = workspace(); pid && ws) {
      // If the process can't be found, the raise is skipped and the action still runs.
      if (auto app = ws->runningApplication(*pid)) {
        app->activate(0);
        // The application is activated first, then this window is brought up within it. Without an
        // element only the activation happens, and the results of both accessibility calls are
        // ignored, so a failure there does not stop the action.
        if (const AXUIElement* element = window->element()) {
          (void)element->performAction("AXRaise");
          (void)element->setAttribute("AXMain", platform::AXValue(true));
        }
      }
    }
  }

  // 11. The presentation.
  TriggerExecutionSettings settings = deps_.triggerSettings ? deps_.triggerSettings() : TriggerExecutionSettings{};
  Presentation presentation = settings.presentationPolicy(source);
  if (!FeatureGate::isAvailable(Feature::realtimeDrag)) {
    // The feature gate overrides the trigger settings: a policy asking for both animation and live
    // application ends up with neither. The gesture flag is kept, as it decides the registration
    // below.
    presentation.animates = false;
    presentation.appliesLive = false;
  }
  std::optional<ActionTaskKey> key;
  if (window && !presentation.isGestureSource) {
    auto windowID = window->windowId();
    // A window without an id is keyed by its object instead, so two different objects get separate
    // keys even if they stand for the same window on screen.
    key = windowID ? ActionTaskKey::windowID(*windowID) : ActionTaskKey::objectID(window.get());
  }

  // 12, 13. The run.
  ActionResult result;
  // Without a key, meaning a gesture source or no window, the same dispatch is awaited directly
  // and is not entered in the registry.
  if (key) {
    auto run = runRegistered(action, window, request, presentation, isCycle, *key);
    result = co_await std::move(run);
  } else {
    auto run = dispatch(action, window, request, presentation, isCycle);
    result = co_await std::move(run);
  }

  // 14. The shortcut record and the raise after a shortcut.
  const bool raises = raisesAfterShortcut(action, source, result.outcome);
  ShortcutTargeting* targeting = deps_.shortcutTargeting.get();
  if (requestNamedNoWindow && source == TriggerSource::keyboard && targeting && targeting->record) {
    // Only a window about to be raised is remembered. After a successful leftHalf the record names
    // the window; after a focus, a closeWindow or a failed layout it names none.
    targeting->record->window = raises && window ? std::optional<WindowRef>(window) : std::nullopt;
    // Read again because the raise in step 10 or the handler may have changed the front process
    // since the record was made.
    targeting->record->frontmostPID = targeting->frontmostPIDProvider ? targeting->frontmostPIDProvider() : std::nullopt;
  }
  if (raises && window && deps_.shortcutRaiser) {
    platform::MainLoop& loop = co_await platform::currentLoop();
    // The raise is spawned, so the caller gets its result without waiting for it. The shared
    // pointer passed along keeps the targeting alive until the note is made.
    platform::spawn(loop, raiseAfterShortcut(deps_.shortcutRaiser, window, deps_.shortcutTargeting));
  }
  co_return result;
}

platform::Task<ActionResult> ActionExecutor::runRegistered(Action action, WindowRef window,
                                                           ResolvedActionExecutionRequest request,
                                                           Presentation presentation, bool isCycle, ActionTaskKey key) {
  platform::MainLoop& loop = co_await platform::currentLoop();
  // The spawned task delivers its result through this promise, while its handle goes to the
  // registry. That lets the registry hold the running task as this coroutine waits on the future.
  platform::Promise<ActionResult> promise;
  auto future = promise.future();
  auto task = dispatch(std::move(action), std::move(window), std::move(request), presentation, isCycle);
  platform::TaskHandle handle = platform::spawn(loop, std::move(task), promise);
  const UUID identifier = taskRegistry_.registerTask(handle, key, loop);
  std::exception_ptr error;
  ActionResult result;
  try {
    result = co_await future;
  } catch (...) {
    // The error is kept rather than left to propagate, so that finish below runs on success and
    // failure alike. Without that, a failed run would stay registered under its key.
    error = std::current_exception();
  }
  taskRegistry_.finish(identifier, key);
  if (error) std::rethrow_exception(error);
  co_return result;
}

platform::Task<ActionResult> ActionExecutor::dispatch(Action action, WindowRef window,
                                                      ResolvedActionExecutionRequest request, Presentation presentation,
                                                      bool isCycle) {
  // Comes before the switch, so a run cancelled before its turn does not reach a handler.
  co_await platform::checkCancellation();
  switch (action.kind()) {
    case Action::Kind::layout: {
      // The handler is given a reference into action, which this coroutine owns by value and keeps
      // alive while it waits. Layouts are the one kind told whether they came from a cycle.
      auto run = performLayout(*action.layout(), window, std::move(request), presentation, isCycle);
      co_return co_await std::move(run);
    }
    case Action::Kind::screen: {
      auto run = performScreenMove(*action.screen(), window, std::move(request), presentation);
      co_return co_await std::move(run);
    }
    case Action::Kind::restore: {
      // Restoring needs just the screen and the drag-start frame from the request, so those are
      // passed instead of the whole.
      auto run = performRestore(*action.restore(), window, request.screen, presentation, request.dragStartFrame);
      co_return co_await std::move(run);
    }
    case Action::Kind::focus: {
      auto run = performFocus(*action.focus(), window);
      co_return co_await std::move(run);
    }
    case Action::Kind::windowControl: {
      auto run = handleWindowControl(*action.windowControl(), window);
      co_return co_await std::move(run);
    }
    case Action::Kind::quick: {
      auto run = handleQuick(*action.quick(), window);
      co_return co_await std::move(run);
    }
    case Action::Kind::workspace:
    // Workspaces return in step 1 and cycles are swapped for a member in step 5. A member that is
    // itself a cycle is not resolved again: it lands here and ends as failed.
    case Action::Kind::cycle: break;
  }
  co_return ActionResult::of(ActionResult::Outcome::failed);
}

}  // namespace quillmere
