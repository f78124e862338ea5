// Running a Dock gesture's action on the application whose icon it was made on. DockGestureExecutor
// decides, from the target and the action, whether the application must be launched, unhidden or
// activated, whether it has a window to act on and which, and hands the action and the window to a
// DockActionApplying, which runs it through the action dispatch service. A newer run, or
// cancelPendingRun(), advances the generation, and every step of a run checks it again after each await,
// so an overtaken run stops at its next check and sends no further window commands.
//
// DockAppEnvironment is the access to other applications and their windows (also used by the Dock preview
// cards and the switcher); LiveDockAppEnvironment reads Accessibility or the window helper, by backend.
// Main thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "core/backends/WindowHelperWindowList.h"
#include "core/backends/WindowWriteResult.h"
#include "kit/dock/DockGestureFeedbackPresenter.h"
#include "kit/dock/DockItemResolver.h"
#include "kit/execution/ActionResult.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/windows/Window.h"
#include "kit/workspaces/WorkspaceLaunchWaiter.h"
#include "platform/foundation/Expected.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class ActionDispatchService;

// A window-helper failure, thrown through a run.
struct DockRunFailure : std::exception {
  explicit DockRunFailure(WindowWriteResult r) : result(r) {}
  WindowWriteResult result;
  const char* what() const noexcept override { return "dock run failure"; }
};

struct RunningAppFacts {
  pid_t processIdentifier{0};
  bool isHidden{false};
  bool isFinishedLaunching{false};
  bool isRegular{false};
  std::optional<std::string> localizedName;
  friend bool operator==(const RunningAppFacts&, const RunningAppFacts&) = default;
};

class DockAppEnvironment {
 public:
  using ShouldExecute = std::function<bool()>;
  virtual ~DockAppEnvironment() = default;
  virtual WindowControlBackend backend() = 0;
  virtual platform::Task<WindowWriteResult> helperSessionAvailability() = 0;
  virtual std::optional<RunningAppFacts> resolveRunningApplication(const DockAppTarget& target) = 0;
  // Throws DockRunFailure.
  virtual platform::Task<bool> hasWindows(pid_t pid) = 0;
  // Throws DockRunFailure or a cancellation.
  virtual platform::Task<WindowRef> chooseWindow(pid_t pid, ShouldExecute shouldExecute) = 0;
  virtual void openTarget(const DockAppTarget& target) = 0;
};

class LiveDockAppEnvironment final : public DockAppEnvironment {
 public:
  using HelperWindows = std::function<platform::Task<platform::Expected<WindowHelperWindowList, WindowWriteResult>>(pid_t)>;
  using HelperCommand =
      std::function<platform::Task<WindowWriteResult>(std::string op, pid_t pid, std::string token, ShouldExecute)>;

  LiveDockAppEnvironment();

  WindowControlBackend backend() override;
  platform::Task<WindowWriteResult> helperSessionAvailability() override;
  std::optional<RunningAppFacts> resolveRunningApplication(const DockAppTarget& target) override;
  platform::Task<bool> hasWindows(pid_t pid) override;
  platform::Task<WindowRef> chooseWindow(pid_t pid, ShouldExecute shouldExecute) override;
  void openTarget(const DockAppTarget& target) override;

  // The primitives, replaceable in tests.
  HelperWindows helperWindows;
  HelperCommand helperCommand;

 private:
  platform::Task<WindowRef> chooseHelperWindow(pid_t pid, ShouldExecute shouldExecute);
};

// A menu-bar or background-only bundle: a true "LSUIElement", else a true "LSBackgroundOnly".
bool isBackgroundOnlyBundle(const std::string& bundleURL);

class DockActionApplying {
 public:
  virtual ~DockActionApplying() = default;
  // True only when the action's result is a success; never throws.
  virtual platform::Task<bool> apply(ActionID actionID, WindowRef window) = 0;
};

class LiveDockActionApplier final : public DockActionApplying {
 public:
  explicit LiveDockActionApplier(ActionDispatchService* dispatch = nullptr);
  platform::Task<bool> apply(ActionID actionID, WindowRef window) override;
  // The result's toast, unless it refused an own window or already showed one.
  static void presentResult(const ActionResult& result);

 private:
  ActionDispatchService* dispatch_;  // none: the shared service
};

struct DockGestureOutcome {
  enum class Kind : std::uint8_t { applied, disabled, agentApp, notRunning, notResolvable, noWindow, cancelled, refused };
  Kind kind{Kind::disabled};
  std::optional<ActionID> actionID;  // applied
  std::string description() const;
  friend bool operator==(const DockGestureOutcome&, const DockGestureOutcome&) = default;
};

// The actions that act on a window that must already exist, and those that bring none forward.
const std::set<std::string>& windowDismissingActionIDs();
const std::set<std::string>& appWindowActionIDs();
const std::set<std::string>& appElementActionIDs();

class DockGestureExecutor : public std::enable_shared_from_this<DockGestureExecutor> {
 public:
  static std::shared_ptr<DockGestureExecutor> make(std::shared_ptr<DockAppEnvironment> environment,
                                                   std::shared_ptr<DockActionApplying> applier,
                                                   std::shared_ptr<DockGestureFeedbackPresenting> presenter,
                                                   std::function<bool()> isMonitoringAvailable);

  platform::Task<DockGestureOutcome> run(std::optional<ActionID> actionID, DockAppTarget target);
  void cancelPendingRun();
  bool isWaiting() const { return waitingTarget_.has_value(); }
  const std::optional<DockAppTarget>& waitingTarget() const { return waitingTarget_; }
  std::function<void()> onWaitingChanged;
  WorkspaceLaunchWaiter launchWaiter;

  static void presentNoWindowsToast(const std::string& name);
  static void presentNoWindowOpenedToast(const std::string& name);

 private:
  DockGestureExecutor() = default;
  struct Run;
  void setWaitingTarget(std::optional<DockAppTarget> target);
  bool isCurrent(std::uint64_t generation, const DockAppTarget& target);
  DockAppEnvironment::ShouldExecute stillCurrent(std::uint64_t generation, const DockAppTarget& target);
  platform::Task<void> check(std::uint64_t generation);
  platform::Task<DockGestureOutcome> runProper(ActionID actionID, DockAppTarget target, std::uint64_t generation);
  platform::Task<DockGestureOutcome> chooseAndApply(ActionID actionID, DockAppTarget target, std::uint64_t generation,
                                                    pid_t pid, int variant, std::string displayName);
  platform::Task<DockGestureOutcome> launchAndWait(ActionID actionID, DockAppTarget target, std::uint64_t generation,
                                                   std::string launchKey, bool alreadyRunning, std::string displayName);
  void activate(pid_t pid);

  std::shared_ptr<DockAppEnvironment> environment_;
  std::shared_ptr<DockActionApplying> applier_;
  std::shared_ptr<DockGestureFeedbackPresenting> presenter_;
  std::function<bool()> isMonitoringAvailable_;
  std::uint64_t generation_{0};
  std::optional<DockAppTarget> waitingTarget_;
};

}  // namespace quillmere
