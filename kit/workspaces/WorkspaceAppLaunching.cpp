/*
 * Starts applications without bringing them forward and reports how far a launch has come. The
 * state combines the running-application record with a window read in an environment made for that
 * call. Nothing is kept between calls, so a caller that polls gets a fresh answer each time.
 */
#include "kit/workspaces/WorkspaceAppLaunching.h"

#include <algorithm>

#include "kit/workspaces/WorkspaceWindowEnvironment.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"

namespace quillmere {

bool isLaunchReadyWindow(const std::vector<WorkspaceAXWindowFacts>& windows) {
  return std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w.isPlaceableWindow(); });
}

bool LiveWorkspaceAppLauncher::isInstalled(const std::string& bundleID) {
  auto* workspace = platform::Platform::current().workspace;
  return workspace && workspace->urlForApplication(bundleID).has_value();
}

void LiveWorkspaceAppLauncher::launch(const std::string& bundleID) {
  auto* workspace = platform::Platform::current().workspace;
  // An application that cannot be found is skipped without an error; isInstalled makes the same
  // lookup beforehand.
  if (!workspace || !workspace->urlForApplication(bundleID)) return;
  platform::OpenConfiguration configuration;
  configuration.activates = false;
  workspace->openApplication(bundleID, configuration, nullptr);
}

platform::Task<WorkspaceAppLaunchState> LiveWorkspaceAppLauncher::launchState(std::string bundleID) {
  auto* workspace = platform::Platform::current().workspace;
  if (!workspace) co_return WorkspaceAppLaunchState::notRunning();
  const std::vector<platform::RunningApplicationRef> running = workspace->runningApplications(bundleID);
  // Only the first running instance is looked at, even if several share the bundle id.
  if (running.empty() || !running.front()) co_return WorkspaceAppLaunchState::notRunning();
  const platform::RunningApplicationRef& app = running.front();
  if (!app->isFinishedLaunching()) co_return WorkspaceAppLaunchState::stillLaunching();
  const pid_t pid = app->processIdentifier();
  LiveWorkspaceWindowEnvironment environment;
  const WorkspaceAppRead read = co_await environment.readWindows(pid, false);
  switch (read.kind) {
    case WorkspaceAppRead::Kind::facts:
      if (isLaunchReadyWindow(read.windows)) co_return WorkspaceAppLaunchState::windows(true);
      // The read was complete but found no placeable window, so the flag now depends on windows on
      // other desktops.
      co_return WorkspaceAppLaunchState::windows(environment.hasOtherDesktopWindows(pid));
    case WorkspaceAppRead::Kind::partial:
      // A partial read can prove that a ready window exists but not that none does, so without one
      // the launch counts as unfinished.
      if (isLaunchReadyWindow(read.windows)) co_return WorkspaceAppLaunchState::windows(true);
      co_return WorkspaceAppLaunchState::stillLaunching();
    case WorkspaceAppRead::Kind::refused: co_return WorkspaceAppLaunchState::refused(read.refusal);
    case WorkspaceAppRead::Kind::timedOut: co_return WorkspaceAppLaunchState::stillLaunching();
  }
  co_return WorkspaceAppLaunchState::stillLaunching();
}

}  // namespace quillmere
