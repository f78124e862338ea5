// SimWorkspace: the workspace of the simulated desktop: its applications as RunningApplication objects
// (one per process), launches by identifier with the applications' delays, opened URLs, and the workspace
// notifications posted on the main loop as the desktop changes. Sleep and wake, screen sleep and Space
// changes are the simulated user's doing (simulate*).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/appkit/Workspace.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sim/Desktop.h"

namespace quillmere::sim {

class SimProcessRegistry;

class SimWorkspace final : public platform::Workspace {
 public:
  explicit SimWorkspace(Desktop& desktop);
  ~SimWorkspace() override;

  std::vector<platform::RunningApplicationRef> runningApplications() override;
  platform::RunningApplicationRef runningApplication(pid_t pid) override;
  std::vector<platform::RunningApplicationRef> runningApplications(std::string_view bundleIdentifier) override;
  platform::RunningApplicationRef frontmostApplication() override;
  platform::RunningApplicationRef menuBarOwningApplication() override;
  std::optional<std::string> urlForApplication(std::string_view bundleIdentifier) override;
  void openApplicationAt(std::string_view bundleURL, platform::OpenConfiguration configuration) override;
  // The installed (or running) application whose URL it is: its identifier, name and declared display name.
  std::optional<platform::Bundle> bundle(std::string_view url) override;
  void openApplication(std::string_view bundleIdentifier, platform::OpenConfiguration configuration,
                       platform::OpenApplicationCompletion completion) override;
  bool openURL(std::string_view url) override;
  bool isVoiceOverEnabled() const override;
  platform::NotificationCenter& notificationCenter() override { return center_; }

  // -- The simulated user
  // "will sleep", then the machine sleeps for `duration` (the continuous clock and the date move, uptime
  // does not), then "did wake"; each on its own main-loop turn.
  void simulateSleep(Duration duration);
  void simulateScreensSleep();
  // Other copies of the program on the same home, listed after the desktop's own applications (none: only
  // those). Not owned; outlives this workspace.
  void setOtherProcesses(const SimProcessRegistry* registry) { otherProcesses_ = registry; }

 private:
  class App;
  struct PendingOpen {
    pid_t pid;
    platform::OpenApplicationCompletion completion;
  };
  platform::RunningApplicationRef object(pid_t pid);
  void onDesktopChange(const DesktopChange& change);
  void post(const char* name, pid_t pid = 0);
  void completeOpens(pid_t pid, bool launched);

  Desktop& desktop_;
  platform::NotificationCenter center_;
  DesktopSubscription subscription_;
  std::map<pid_t, std::shared_ptr<App>> objects_;
  std::vector<PendingOpen> pendingOpens_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
  const SimProcessRegistry* otherProcesses_{nullptr};
};

}  // namespace quillmere::sim
