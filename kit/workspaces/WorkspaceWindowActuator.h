// WorkspaceWindowActuator: the one road through which a workspace apply changes other applications'
// windows and the applications themselves: frames, minimise and restore, raise, hide, show and quit,
// native full screen, and moves between desktops. It acts on inventory snapshots and resolves each to the
// live window (full flavour) or the window helper's token (sandboxed flavour) through the run's
// environment at the moment of the write; the backend is chosen at every call.
//
//   auto actuator = makeWorkspaceWindowActuator(environment);
//   actuator->setExecutionAllowed([weakRun] { ... });       // an apply run stops further writes
//   WorkspaceFrameWriteResult r = co_await actuator->setFrame(target, snapshot, screen);
//
// An operation that is not allowed when it starts (the task cancelled, or `executionAllowed` false) sends
// nothing. The waits sleep on the main loop and end with false at their deadlines, never with an error.
// Main thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/backends/WindowWriteResult.h"
#include "kit/execution/FrameExecutor.h"
#include "kit/workspaces/WorkspaceSpacesService.h"
#include "kit/workspaces/WorkspaceWindowEnvironment.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct WorkspaceFrameWriteResult {
  enum class Kind { applied, windowUnavailable, cancelled };
  Kind kind{Kind::cancelled};
  FrameExecutor::ApplyOutcome outcome;  // applied

  static WorkspaceFrameWriteResult applied(FrameExecutor::ApplyOutcome outcome) { return {Kind::applied, std::move(outcome)}; }
  static WorkspaceFrameWriteResult windowUnavailable() { return {Kind::windowUnavailable, {}}; }
  static WorkspaceFrameWriteResult cancelled() { return {Kind::cancelled, {}}; }
  friend bool operator==(const WorkspaceFrameWriteResult& a, const WorkspaceFrameWriteResult& b) {
    return a.kind == b.kind && (a.kind != Kind::applied || a.outcome == b.outcome);
  }
};

class WorkspaceWindowActuating {
 public:
  using ShouldExecute = std::function<bool()>;
  using RefusalHandler = std::function<void(WindowWriteResult)>;

  virtual ~WorkspaceWindowActuating() = default;

  // An apply run's hooks: whether writes are still allowed, and where refused or failed writes go.
  virtual void setExecutionAllowed(ShouldExecute executionAllowed) = 0;
  virtual void setRefusalHandler(RefusalHandler refusalHandler) = 0;
  // Whether writes are allowed now (the caller checks its own task's cancellation too).
  virtual bool canExecute() const = 0;

  virtual platform::Task<WorkspaceFrameWriteResult> setFrame(platform::Rect frame, WorkspaceWindowSnapshot window,
                                                             std::optional<WorkspaceScreenSnapshot> screen) = 0;
  virtual platform::Task<bool> minimizeWindow(WorkspaceWindowSnapshot window) = 0;
  virtual platform::Task<bool> unminimizeWindow(WorkspaceWindowSnapshot window) = 0;
  virtual platform::Task<void> raiseWindow(WorkspaceWindowSnapshot window) = 0;
  // System Events only: the named helper operation on the window.
  virtual platform::Task<WindowWriteResult> runHelperWindowOp(std::string operation, WorkspaceWindowSnapshot window) = 0;
  virtual platform::Task<bool> unhideAppIfHidden(WorkspaceWindowSnapshot window) = 0;
  // System Events: "enterFullScreenIfNeeded" or "exitFullScreenIfNeeded".
  virtual platform::Task<bool> runFullScreenCommand(std::string operation, WorkspaceWindowSnapshot window) = 0;
  // Full flavour: enters (true) or leaves native full screen and waits until the frame holds still.
  virtual platform::Task<bool> setFullScreen(bool fullScreen, WorkspaceWindowSnapshot window) = 0;
  virtual platform::Task<bool> hideApp(pid_t pid) = 0;
  virtual platform::Task<bool> unhideApp(pid_t pid) = 0;
  virtual platform::Task<bool> quitApp(pid_t pid) = 0;
  // The one space the window is on; none with System Events, without a desktop service or window id, or
  // on none or several.
  virtual std::optional<std::uint64_t> currentSpace(const WorkspaceWindowSnapshot& window) const = 0;
  // Asks for the move and watches it for `moveTimeout`.
  virtual platform::Task<bool> moveWindow(WorkspaceWindowSnapshot window, std::uint64_t spaceID) = 0;
};

class LiveWorkspaceWindowActuator final : public WorkspaceWindowActuating {
 public:
  using RunFullscreenCommand = std::function<platform::Task<WindowWriteResult>(
      std::string operation, pid_t pid, std::string token, ShouldExecute shouldExecute)>;

  struct Configuration {
    std::shared_ptr<WorkspaceWindowEnvironment> environment;
    FrameExecutor executor{WindowHistory::shared(), 2.0};
    WorkspaceSpacesService* spaces{nullptr};  // not owned: the installed desktop service, or none
    double moveTimeout{0.2};
    ShouldExecute executionAllowed;  // empty: always allowed
    RefusalHandler refusalHandler;   // empty: nothing
    RunFullscreenCommand runFullscreenCommand;
  };

  explicit LiveWorkspaceWindowActuator(Configuration configuration);

  void setExecutionAllowed(ShouldExecute executionAllowed) override;
  void setRefusalHandler(RefusalHandler refusalHandler) override;
  bool canExecute() const override;

  platform::Task<WorkspaceFrameWriteResult> setFrame(platform::Rect frame, WorkspaceWindowSnapshot window,
                                                     std::optional<WorkspaceScreenSnapshot> screen) override;
  platform::Task<bool> minimizeWindow(WorkspaceWindowSnapshot window) override;
  platform::Task<bool> unminimizeWindow(WorkspaceWindowSnapshot window) override;
  platform::Task<void> raiseWindow(WorkspaceWindowSnapshot window) override;
  platform::Task<WindowWriteResult> runHelperWindowOp(std::string operation, WorkspaceWindowSnapshot window) override;
  platform::Task<bool> unhideAppIfHidden(WorkspaceWindowSnapshot window) override;
  platform::Task<bool> runFullScreenCommand(std::string operation, WorkspaceWindowSnapshot window) override;
  platform::Task<bool> setFullScreen(bool fullScreen, WorkspaceWindowSnapshot window) override;
  platform::Task<bool> hideApp(pid_t pid) override;
  platform::Task<bool> unhideApp(pid_t pid) override;
  platform::Task<bool> quitApp(pid_t pid) override;
  std::optional<std::uint64_t> currentSpace(const WorkspaceWindowSnapshot& window) const override;
  platform::Task<bool> moveWindow(WorkspaceWindowSnapshot window, std::uint64_t spaceID) override;

  const Configuration& configuration() const { return configuration_; }

  // The action a workspace frame write records: the workspace "window-<id>" with empty content.
  static Action frameWriteAction(std::int64_t windowOrSnapshotID);

 private:
  // The predicate handed to bridge operations: the task's token not cancelled and the run allowing.
  ShouldExecute shouldExecute(platform::CancellationToken token) const;
  void refuse(WindowWriteResult result) const;
  platform::Task<WorkspaceFrameWriteResult> setFrameThroughHelper(platform::Rect frame, WorkspaceWindowSnapshot window,
                                                                  std::optional<WorkspaceScreenSnapshot> screen);
  platform::Task<WorkspaceFrameWriteResult> setFrameThroughAccessibility(platform::Rect frame,
                                                                         WorkspaceWindowSnapshot window,
                                                                         std::optional<WorkspaceScreenSnapshot> screen);
  // Checks `condition` every 50 ms for up to `seconds`; false at the deadline or when cancelled.
  platform::Task<bool> waitUntil(std::function<bool()> condition, double seconds);

  Configuration configuration_;
};

// The actuator of an apply run or an undo: the shared window history with a 2-point tolerance, the
// installed desktop service, a 0.2 s move watch, every write allowed, refusals ignored, and the window
// helper's confirmed operation for full screen.
std::shared_ptr<WorkspaceWindowActuating> makeWorkspaceWindowActuator(std::shared_ptr<WorkspaceWindowEnvironment> environment);
using WorkspaceWindowActuatorFactory =
    std::function<std::shared_ptr<WorkspaceWindowActuating>(std::shared_ptr<WorkspaceWindowEnvironment>)>;

// Whether x, y, width and height each differ by at most 2 points.
bool framesMatch(const platform::Rect& a, const platform::Rect& b);
// "App — Title", or the application name alone for no title or an empty one.
std::string slotDisplayName(const std::string& appName, const std::optional<std::string>& title);

}  // namespace quillmere
