// ActionExecutor: the single road from an action request to a change of a window, an application or a
// whole workspace. It refuses what must not run (the program's own windows, actions whose feature is off),
// finds the target window when the request names none, resolves a cycle to its next member, validates and
// prepares the target (the helper's check, leaving full screen), raises it, decides how the change is
// presented, and runs the handler of the action's kind; every path ends in one ActionResult.
//
//   ActionResult r = co_await ActionExecutor::shared().execute(request);   // throws only as noted below
//
// Runs with a target window (from sources other than gestures) are separate tasks registered under the
// window's key, so a newer action on the same window cancels the older one. `execute` throws only for a
// run cancelled before its handler started and for ActionError, wrapped in ActionExecutionFailure when
// the run has an analytics context.
//
// The services it calls are members, fixed at construction; the defaults are the live ones, and those of
// subsystems not built yet (analytics, toasts, the workspace engine) record and show nothing. Main loop.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/WindowHelperWindowList.h"
#include "core/backends/WindowWriteResult.h"
#include "kit/execution/Action.h"
#include "kit/execution/ActionRequest.h"
#include "kit/execution/ActionResult.h"
#include "kit/execution/ActionTaskRegistry.h"
#include "kit/execution/FrameExecutor.h"
#include "kit/execution/FramePlanner.h"
#include "kit/execution/LinkedResizeCoordinator.h"
#include "kit/execution/ShortcutTargeting.h"
#include "kit/execution/WorkspaceActionApplier.h"
#include "kit/vocabulary/AnalyticsConfiguration.h"
#include "kit/windows/QuitAppTarget.h"
#include "kit/windows/TriggerExecutionSettings.h"
#include "kit/windows/Window.h"
#include "kit/windows/WindowFocusNavigator.h"
#include "platform/foundation/Expected.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class ActionExecutor {
 public:
  using TargetProvider = std::function<Window::TargetResolution()>;
  using QuitAppTargetResolver = std::function<std::optional<QuitAppTarget>(pid_t)>;
  using WindowMinimizer = std::function<void(std::optional<std::uint32_t> excluded)>;
  using ShortcutRaiser = std::function<platform::Task<void>(WindowRef)>;
  using ShouldExecute = std::function<bool()>;

  // The System Events bridge's operations the executor calls itself.
  struct Bridge {
    // (op, pid, token, values, should-execute): "validateWindow", "hideApplication", "minimizeWindow".
    std::function<platform::Task<WindowWriteResult>(std::string, pid_t, std::string, std::vector<std::int64_t>,
                                                    ShouldExecute)>
        performWindowOp;
    std::function<platform::Task<WindowWriteResult>(pid_t, ShouldExecute)> hideApplication;
    std::function<platform::Task<platform::Expected<WindowHelperWindowList, WindowWriteResult>>(pid_t)> listWindows;
    static Bridge live();
  };

  // What product analytics knows of actions, for the rewrite of a cycle's context.
  struct Analytics {
    std::function<std::string(const Action&)> analyticsName;
    std::function<AnalyticsProperties(const Action&)> analyticsProperties;
    std::function<std::optional<AnalyticsConfigurationReference>(const std::string& actionID)> configurationReference;
    static Analytics live();
  };

  // The six presentation flags of a run (see TriggerPresentationPolicy), as the handlers receive them.
  using Presentation = TriggerPresentationPolicy;

  // Every member is filled by defaultDependencies(); a test replaces what it needs.
  struct Dependencies {
    std::shared_ptr<WindowFocusNavigator> focusNavigator;
    FramePlanner planner;
    FrameExecutor executor;
    LinkedResizeCoordinator* linkedResize{nullptr};
    TargetProvider targetProvider;
    QuitAppTargetResolver quitAppTargetResolver;
    WorkspaceActionApplier workspaceApplier;
    WindowMinimizer windowMinimizer;  // absent: the default minimizing
    Analytics analytics;
    std::shared_ptr<ShortcutTargeting> shortcutTargeting;  // null: keyboard runs use targetProvider
    ShortcutRaiser shortcutRaiser;
    Bridge bridge;
    // The library's trigger settings (the presentations of the three trigger families).
    std::function<TriggerExecutionSettings()> triggerSettings;
    // Whether the library turns linked resizing on.
    std::function<bool()> isLinkedResizeEnabled;
  };
  static Dependencies defaultDependencies();

  explicit ActionExecutor(Dependencies dependencies);
  ActionExecutor(const ActionExecutor&) = delete;
  ActionExecutor& operator=(const ActionExecutor&) = delete;

  // The process-wide executor, made on first use with the defaults.
  static ActionExecutor& shared();

  // Runs the request; the result carries the request's analytics context (rewritten for a cycle).
  platform::Task<ActionResult> execute(ResolvedActionExecutionRequest request);
  // The pipeline; `analyticsContext` is the run's copy, rewritten in place when a cycle resolves.
  platform::Task<ActionResult> execute(ResolvedActionExecutionRequest request,
                                       std::optional<AnalyticsExecutionContext>& analyticsContext);

  // By kind, after the pipeline's checks. Throws CancellationError when the run was cancelled first.
  platform::Task<ActionResult> dispatch(Action action, WindowRef window, ResolvedActionExecutionRequest request,
                                        Presentation presentation, bool isCycle);

  // The kind handlers.
  platform::Task<ActionResult> performLayout(LayoutAction action, WindowRef window, ResolvedActionExecutionRequest request,
                                             Presentation presentation, bool isCycle);
  platform::Task<ActionResult> performScreenMove(ScreenAction action, WindowRef window,
                                                 ResolvedActionExecutionRequest request, Presentation presentation);
  platform::Task<ActionResult> performFocus(FocusAction action, WindowRef window);
  platform::Task<ActionResult> performRestore(RestoreAction action, WindowRef window, std::optional<platform::Screen> screen,
                                              Presentation presentation, std::optional<platform::Rect> dragStartFrame);
  platform::Task<ActionResult> handleWorkspace(WorkspaceAction action, TriggerSource source);
  platform::Task<ActionResult> handleWindowControl(WindowControlAction action, WindowRef window);
  platform::Task<ActionResult> handleQuick(QuickAction action, WindowRef window);
  platform::Task<ActionResult> minimizeWindows(std::optional<std::uint32_t> excluded, WindowRef window);
  platform::Task<WindowWriteResult> defaultMinimizeWindows(std::optional<std::uint32_t> excluded,
                                                           ShouldExecute shouldExecute);
  using WindowListCache = std::map<pid_t, platform::Expected<WindowHelperWindowList, WindowWriteResult>>;
  platform::Task<WindowWriteResult> minimizeSystemEventsWindow(std::uint32_t windowID, pid_t pid,
                                                               ShouldExecute shouldExecute, WindowListCache& windowLists);

  // Whether the window must be brought forward before its action runs.
  static bool needsRaise(const Window& window);
  // Whether a successful keyboard run activates its target afterwards.
  static bool raisesAfterShortcut(const Action& action, TriggerSource source, ActionResult::Outcome outcome);

  // The window under the pointer (the program's own windows refused), or the front window without one.
  static Window::TargetResolution defaultTargetProvider();
  static std::optional<QuitAppTarget> defaultQuitAppTarget(pid_t pid);
  static platform::Task<void> defaultShortcutRaiser(WindowRef window);
  static TriggerExecutionSettings defaultTriggerSettings();
  static bool defaultLinkedResizeEnabled();

  ActionTaskRegistry& taskRegistry() { return taskRegistry_; }
  const Dependencies& dependencies() const { return deps_; }
  ShortcutTargeting* shortcutTargeting() const { return deps_.shortcutTargeting.get(); }

 private:
  platform::Task<ActionResult> runRegistered(Action action, WindowRef window, ResolvedActionExecutionRequest request,
                                             Presentation presentation, bool isCycle, ActionTaskKey key);

  ActionTaskRegistry taskRegistry_;
  Dependencies deps_;
};

}  // namespace quillmere
