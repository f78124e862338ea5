// WorkspaceAppLaunching: what a restore needs to know of an application it waits for: whether it is
// installed, a launch request that returns at once, and how far a launched application has come
// (running, finished launching, showing a window that can be placed). LiveWorkspaceAppLauncher answers
// through the system's workspace and its running applications; other features bring launchers of their
// own. Main thread.
#pragma once

#include <string>
#include <vector>

#include "core/backends/WindowWriteResult.h"
#include "kit/workspaces/WorkspaceAXWindowFacts.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct WorkspaceAppLaunchState {
  enum class Kind { windows, refused, notRunning, stillLaunching };
  Kind kind{Kind::notRunning};
  // windows: a window qualifies, or the application has windows on another desktop.
  bool hasReadyWindow{false};
  WindowWriteResult refusal{WindowWriteResult::success};  // refused

  static WorkspaceAppLaunchState windows(bool hasReadyWindow) { return {Kind::windows, hasReadyWindow, WindowWriteResult::success}; }
  static WorkspaceAppLaunchState refused(WindowWriteResult result) { return {Kind::refused, false, result}; }
  static WorkspaceAppLaunchState notRunning() { return {Kind::notRunning, false, WindowWriteResult::success}; }
  static WorkspaceAppLaunchState stillLaunching() { return {Kind::stillLaunching, false, WindowWriteResult::success}; }
  friend bool operator==(const WorkspaceAppLaunchState&, const WorkspaceAppLaunchState&) = default;
};

class WorkspaceAppLaunching {
 public:
  virtual ~WorkspaceAppLaunching() = default;
  virtual bool isInstalled(const std::string& bundleID) = 0;
  // Fire and forget: the application starts behind the active one.
  virtual void launch(const std::string& bundleID) = 0;
  virtual platform::Task<WorkspaceAppLaunchState> launchState(std::string bundleID) = 0;
};

class LiveWorkspaceAppLauncher final : public WorkspaceAppLaunching {
 public:
  bool isInstalled(const std::string& bundleID) override;
  void launch(const std::string& bundleID) override;
  // Reads the first running application's windows through a fresh environment (other desktops not
  // listed; a window there counts as ready).
  platform::Task<WorkspaceAppLaunchState> launchState(std::string bundleID) override;
};

// Whether any window of the list can be placed: a standard window, or a dialog wider than 100 and taller
// than 50, movable, with at least one title-bar button.
bool isLaunchReadyWindow(const std::vector<WorkspaceAXWindowFacts>& windows);

}  // namespace quillmere
