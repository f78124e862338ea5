// WorkspaceTriggerSystem: the switch that turns automatic workspace restores on at launch and off at
// termination, and the wiring between the system's notifications and the trigger coordinator. Started, it
// connects the workspace session to the live displays, starts the coordinator once, watches wake, sleep,
// lock, unlock and display changes, application launches and terminations, catalogue changes and
// execution availability, and keeps the window-open observer on the coordinator's watch list as the
// workspace in use and its dormancy change. Stopping ends every observer and any restore offer; the
// coordinator keeps its state for the life of the system.
//
//   WorkspaceTriggerSystem::shared().start(launchedAtLogin);   // the delegate's "Workspace triggers" phase
//   WorkspaceTriggerSystem::shared().coordinator().explicitRestoreDidRun();
//
// Main loop. Every handler holds the system weakly; a catalogue change posted by a library graph other
// than the live one is ignored.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/workspaces/WorkspaceTriggerCoordinator.h"
#include "kit/workspaces/WorkspaceWakeWatcher.h"
#include "kit/workspaces/WorkspaceWindowOpenObserver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

class WorkspaceSession;

// What the launch and terminate handlers read of the notification's running application.
struct WorkspaceApplicationEvent {
  pid_t pid{0};
  std::optional<std::string> bundleID;
  bool isRegular{false};
  friend bool operator==(const WorkspaceApplicationEvent&, const WorkspaceApplicationEvent&) = default;
};

class WorkspaceTriggerSystem {
 public:
  // What the system reaches besides the coordinator; live() is the running program's.
  struct Dependencies {
    std::function<WorkspaceSession&()> session;
    std::function<std::vector<CatalogAction>()> workspaces;
    std::function<DisplayTopology()> currentTopology;
    // The display restore picker's candidates follow the displays and the catalogue; an offer ends.
    std::function<void()> refreshPickerCandidates;
    std::function<void(const std::string& reason)> dismissPicker;
    // Makes the window-open observer (the live one watches the installed platform).
    std::function<std::unique_ptr<WorkspaceWindowOpenObserver>(WorkspaceWindowOpenObserver::Handler)> makeWindowObserver;
    static Dependencies live();
  };

  static constexpr const char* kStopReason = "triggers stopped";

  WorkspaceTriggerSystem(std::shared_ptr<WorkspaceTriggerEnvironment> environment,
                         std::shared_ptr<WorkspaceTriggerScheduler> scheduler, Dependencies dependencies,
                         platform::MainLoop& loop);
  ~WorkspaceTriggerSystem();
  WorkspaceTriggerSystem(const WorkspaceTriggerSystem&) = delete;
  WorkspaceTriggerSystem& operator=(const WorkspaceTriggerSystem&) = delete;

  // Made on first use over the live environment, the live scheduler and the installed platform.
  static WorkspaceTriggerSystem& shared();
  static bool hasShared();
  // A restore the user asked for ran: the shared system's coordinator counts these displays as handled.
  // Nothing while no shared system exists (its coordinator would start from the displays then anyway).
  static void noteExplicitRestore();
  // Stops and drops the shared system (the simulator between scripted runs, scenario tests).
  static void resetShared();

  void start(bool launchedAtLogin);
  void stop();

  WorkspaceTriggerCoordinator& coordinator() { return *coordinator_; }
  bool isRunning() const { return isRunning_; }
  const std::set<std::string>& knownWorkspaceIDs() const { return knownWorkspaceIDs_; }
  const WorkspaceWakeWatcher* wakeWatcher() const { return wakeWatcher_.get(); }
  const WorkspaceWindowOpenObserver* windowObserver() const { return windowObserver_.get(); }
  std::size_t observerCount() const { return tokens_.size(); }

  // The rest of each "workspace.place." action id; other actions give nothing.
  static std::set<std::string> workspaceIDs(const std::vector<CatalogAction>& actions);
  // The running application of a notification's user info; none without one.
  static std::optional<WorkspaceApplicationEvent> applicationEvent(const platform::Notification& notification);

 private:
  using Handler = void (WorkspaceTriggerSystem::*)(const std::optional<WorkspaceApplicationEvent>&);
  void addObserver(platform::NotificationCenter& center, const std::string& name, Handler handler);
  void refreshWindowObserver();
  void refreshKnownWorkspaces();
  void refreshDisplaySignature();
  void trackSessionChanges();
  void handleSystemEvent(WorkspaceSystemEvent event);
  void handleWindowOpened(pid_t pid, std::optional<std::uint32_t> windowID);
  void handleApplicationLaunched(const std::optional<WorkspaceApplicationEvent>& event);
  void handleApplicationTerminated(const std::optional<WorkspaceApplicationEvent>& event);
  void handleCatalogChange(const std::optional<WorkspaceApplicationEvent>& event);
  void handleAvailabilityChange(const std::optional<WorkspaceApplicationEvent>& event);
  std::set<std::string> currentActionIDs() const;

  std::unique_ptr<WorkspaceTriggerCoordinator> coordinator_;
  std::unique_ptr<WorkspaceWakeWatcher> wakeWatcher_;
  std::unique_ptr<WorkspaceWindowOpenObserver> windowObserver_;
  std::vector<platform::ObserverToken> tokens_;
  bool isRunning_{false};
  std::set<std::string> knownWorkspaceIDs_;
  Dependencies dependencies_;
  platform::MainLoop& loop_;
  platform::Tracker sessionTracker_;
  std::shared_ptr<WorkspaceTriggerSystem*> self_{std::make_shared<WorkspaceTriggerSystem*>(this)};
};

}  // namespace quillmere
