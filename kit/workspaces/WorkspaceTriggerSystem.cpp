/*
 * Carries system, application, catalogue and session changes to the trigger coordinator between
 * start() and stop(). Notifications pass through the closure made by addObserver() to a member
 * handler, which updates the session or the coordinator and then gives the window observer the
 * coordinator's current watch list. The wake watcher and the window observer call their handlers
 * directly, and changes in the session come back through a tracker on a later turn of the loop.
 * These callbacks hold only a weak pointer to self_, whose target the destructor clears.
 */
#include "kit/workspaces/WorkspaceTriggerSystem.h"

#include "kit/workspaces/WorkspaceSharedServices.h"

#include "core/services/ExecutionAvailability.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/library/store/SnapshotSenders.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/workspaces/CurrentDisplayTopology.h"
#include "kit/workspaces/LiveWorkspaceTriggerEnvironment.h"
#include "kit/workspaces/WorkspaceCatalogSource.h"
#include "kit/workspaces/WorkspaceDisplayPicker.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/Platform.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/NotificationCenter.h"

namespace quillmere {

namespace {

// Hands out the owning pointer itself, by reference, so hasShared() and noteExplicitRestore() can
// look at it without creating a system, and resetShared() can empty it for shared() to fill again.
std::unique_ptr<WorkspaceTriggerSystem>& sharedSystem() {
  static std::unique_ptr<WorkspaceTriggerSystem> system;
  return system;
}

}  // namespace

WorkspaceTriggerSystem::Dependencies WorkspaceTriggerSystem::Dependencies::live() {
  Dependencies d;
  d.session = []() -> WorkspaceSession& { return WorkspaceSession::shared(); };
  d.workspaces = [] { return WorkspaceCatalogSource::workspaceActions(); };
  d.currentTopology = [] { return currentDisplayTopology(); };
  d.refreshPickerCandidates = [] { LiveWorkspaceTriggerEnvironment::refreshPickerCandidates(); };
  d.dismissPicker = [](const std::string& reason) { LiveWorkspaceTriggerEnvironment::dismissPicker(reason); };
  d.makeWindowObserver = [](WorkspaceWindowOpenObserver::Handler handler) {
    return std::make_unique<WorkspaceWindowOpenObserver>(std::move(handler));
  };
  return d;
}

WorkspaceTriggerSystem::WorkspaceTriggerSystem(std::shared_ptr<WorkspaceTriggerEnvironment> environment,
                                               std::shared_ptr<WorkspaceTriggerScheduler> scheduler,
                                               Dependencies dependencies, platform::MainLoop& loop)
    : coordinator_(std::make_unique<WorkspaceTriggerCoordinator>(std::move(environment), std::move(scheduler), loop)),
      dependencies_(std::move(dependencies)),
      loop_(loop) {}

// The target of self_ is cleared before the tracker and the tokens go. A callback still queued on
// the loop, or run during the teardown, then finds an expired weak pointer or a null target and
// returns without touching members.
WorkspaceTriggerSystem::~WorkspaceTriggerSystem() {
  *self_ = nullptr;
  sessionTracker_.cancel();
  tokens_.clear();
}

WorkspaceTriggerSystem& WorkspaceTriggerSystem::shared() {
  WorkspaceSharedServices::registerReset();
  auto& system = sharedSystem();
  if (!system) {
    platform::MainLoop& loop = *platform::Platform::current().mainLoop;
    system = std::make_unique<WorkspaceTriggerSystem>(std::make_shared<LiveWorkspaceTriggerEnvironment>(),
                                                      std::make_shared<LiveWorkspaceTriggerScheduler>(loop),
                                                      Dependencies::live(), loop);
  }
  return *system;
}

bool WorkspaceTriggerSystem::hasShared() { return sharedSystem() != nullptr; }

void WorkspaceTriggerSystem::noteExplicitRestore() {
  if (auto& system = sharedSystem()) system->coordinator().explicitRestoreDidRun();
}

void WorkspaceTriggerSystem::resetShared() {
  if (auto& system = sharedSystem()) {
    // The destructor does not dismiss the picker, so stop() has to come first to end an open
    // offer. It returns at once when the system was not running.
    system->stop();
    system.reset();
  }
}

std::set<std::string> WorkspaceTriggerSystem::workspaceIDs(const std::vector<CatalogAction>& actions) {
  std::set<std::string> ids;
  const std::string_view prefix = ActionID::workspacePrefix;
  for (const auto& action : actions) {
    const std::string& id = action.id.rawValue();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. "workspace.place.abc" gives "abc", and an id with the prefix further along is skipped.
    if (id.rfind(prefix, 0) == 0) ids.insert(id.substr(prefix.size()));
  }
  return ids;
}

std::optional<WorkspaceApplicationEvent> WorkspaceTriggerSystem::applicationEvent(const platform::Notification& notification) {
  const auto* app = notification.info<platform::RunningApplicationRef>(platform::Workspace::kApplicationKey);
  // The lookup can find nothing, or find a reference that is itself empty; both give no event.
  // addObserver() calls this for catalogue and availability notifications too, whose handlers
  // ignore the result.
  if (!app || !*app) return std::nullopt;
  WorkspaceApplicationEvent event;
  event.pid = (*app)->processIdentifier();
  event.bundleID = (*app)->bundleIdentifier();
  event.isRegular = (*app)->activationPolicy() == platform::ActivationPolicy::regular;
  return event;
}

// These are full action ids, prefix included, unlike the shortened ones from workspaceIDs(). The
// session and knownWorkspaceIDs_ both work with this form, so the two must not be mixed.
std::set<std::string> WorkspaceTriggerSystem::currentActionIDs() const {
  std::set<std::string> ids;
  if (!dependencies_.workspaces) return ids;
  for (const auto& action : dependencies_.workspaces()) ids.insert(action.id.rawValue());
  return ids;
}

void WorkspaceTriggerSystem::start(bool launchedAtLogin) {
  if (isRunning_) return;
  // Set before the wiring, because refreshWindowObserver() does nothing while it is false, and
  // because a start() made from inside one of the calls below must return at once.
  isRunning_ = true;
  // The session function is the one dependency called without a test for being set, so hand-made
  // Dependencies must supply it. The others may be left empty.
  WorkspaceSession& session = dependencies_.session();

  // Whether the workspace in use is on its own displays; an unknown workspace, or one saved without
  // displays, counts as matching.
  session.displaysMatchInUse = [workspaces = dependencies_.workspaces, topology = dependencies_.currentTopology](
                                   const std::string& workspaceID) {
    // Both functions are captured by copy and not through the system, so the session can keep
    // calling this after the system is gone. Catalogue and displays are read again on each call.
    const auto actions = workspaces ? workspaces() : std::vector<CatalogAction>{};
    return workspaceMatchesDisplays(workspaceID, actions, topology ? topology().displays : std::vector<DisplayTopology::DisplayInfo>{});
  };
  // The session stores full action ids; it compares the ids it is given with the stored one as it is.
  session.restorePersistedState(currentActionIDs());
  // Comes after the predicate and the restored state are in place, so a dormancy refresh made here
  // can draw on both, and before the coordinator starts, so it meets a settled session.
  refreshDisplaySignature();

  coordinator_->start(launchedAtLogin);

  std::weak_ptr<WorkspaceTriggerSystem*> weak = self_;
  wakeWatcher_ = std::make_unique<WorkspaceWakeWatcher>([weak](WorkspaceSystemEvent event) {
    if (auto self = weak.lock(); self && *self) (*self)->handleSystemEvent(event);
  });
  wakeWatcher_->start();
  if (dependencies_.makeWindowObserver)
    windowObserver_ = dependencies_.makeWindowObserver([weak](pid_t pid, std::optional<std::uint32_t> windowID) {
      if (auto self = weak.lock(); self && *self) (*self)->handleWindowOpened(pid, windowID);
    });

  auto& installed = platform::Platform::current();
  if (installed.workspace) {
    auto& center = installed.workspace->notificationCenter();
    addObserver(center, platform::Workspace::kDidLaunchApplication, &WorkspaceTriggerSystem::handleApplicationLaunched);
    addObserver(center, platform::Workspace::kDidTerminateApplication, &WorkspaceTriggerSystem::handleApplicationTerminated);
  }
  // The baseline for refreshKnownWorkspaces(), taken before the catalogue observer is added. With
  // an empty set, the first catalogue change would report every existing workspace as returned.
  knownWorkspaceIDs_ = currentActionIDs();
  if (installed.notifications) {
    addObserver(*installed.notifications, std::string(ActionCatalog::didChangeNotification), &WorkspaceTriggerSystem::handleCatalogChange);
    addObserver(*installed.notifications, ExecutionAvailabilityController::didChangeNotification,
                &WorkspaceTriggerSystem::handleAvailabilityChange);
  }
  // Asked again because a stop() made from within the calls above clears the flag; tracking must
  // not begin for a system that has already stopped.
  if (isRunning_) {
    trackSessionChanges();
    refreshWindowObserver();
  }
}

void WorkspaceTriggerSystem::stop() {
  if (!isRunning_) return;
  // Cleared first, so a refresh that the tracker has already posted finds it false, leaves the
  // window observer alone and does not arm the tracker again.
  isRunning_ = false;
  if (wakeWatcher_) wakeWatcher_->stop();
  wakeWatcher_.reset();
  if (windowObserver_) windowObserver_->stop();
  windowObserver_.reset();
  tokens_.clear();
  sessionTracker_.cancel();
  if (dependencies_.dismissPicker) dependencies_.dismissPicker(kStopReason);
}

void WorkspaceTriggerSystem::addObserver(platform::NotificationCenter& center, const std::string& name, Handler handler) {
  std::weak_ptr<WorkspaceTriggerSystem*> weak = self_;
  tokens_.push_back(center.addObserver(name, [weak, handler](const platform::Notification& notification) {
    auto self = weak.lock();
    if (!self || !*self) return;
    // Catalogue changes of a library graph other than the live one must not move the triggers.
    if (SnapshotSenders::isForeign(notification.object)) return;
    ((**self).*handler)(applicationEvent(notification));
  }));
}

void WorkspaceTriggerSystem::refreshWindowObserver() {
  if (!isRunning_ || !windowObserver_) return;
  windowObserver_->update(coordinator_->windowWatchList());
}

void WorkspaceTriggerSystem::refreshKnownWorkspaces() {
  std::set<std::string> current = currentActionIDs();
  std::set<std::string> removed, returned;
  // With a and b known and b and c current, a is removed and c is returned. A workspace seen for
  // the first time also counts as returned, since only the previous set is compared.
  for (const auto& id : knownWorkspaceIDs_)
    if (!current.count(id)) removed.insert(id);
  for (const auto& id : current)
    if (!knownWorkspaceIDs_.count(id)) returned.insert(id);
  dependencies_.session().forgetWorkspaces(removed);
  dependencies_.session().workspacesReturned(returned);
  knownWorkspaceIDs_ = std::move(current);
}

void WorkspaceTriggerSystem::refreshDisplaySignature() {
  WorkspaceSession& session = dependencies_.session();
  const auto topology = dependencies_.currentTopology ? dependencies_.currentTopology() : DisplayTopology{};
  WorkspaceDisplaySignature signature(topology.displays);
  // The signature lives in the session, so it outlasts a stop and a new start. Equal displays end
  // here without a dormancy refresh; a session with no signature yet always goes on.
  if (session.lastDisplaySignature && *session.lastDisplaySignature == signature) return;
  session.lastDisplaySignature = std::move(signature);
  session.refreshInUseDormancy();
}

void WorkspaceTriggerSystem::trackSessionChanges() {
  WorkspaceSession& session = dependencies_.session();
  std::weak_ptr<WorkspaceTriggerSystem*> weak = self_;
  // The change callback gets the loop by pointer, so it can post without reaching through the
  // system, which is looked up only when the posted turn runs.
  platform::MainLoop* loop = &loop_;
  sessionTracker_.track(
      [&session] {
        // The reads decide what is watched; their values are dropped. While the workspace in use
        // is dormant, only the dormancy is read. Once that ends, the posted turn arms the tracker
        // again and the workspace id is read as well.
        if (!session.isInUseDormant().get()) (void)session.currentWorkspaceID().get();
        return 0;
      },
      [weak, loop] {
        // A change seen inside a write: the refresh runs on the next turn, after the write is done.
        loop->post([weak] {
          auto self = weak.lock();
          if (!self || !*self) return;
          WorkspaceTriggerSystem& system = **self;
          system.refreshWindowObserver();
          if (system.isRunning_) system.trackSessionChanges();
        });
      });
}

void WorkspaceTriggerSystem::handleSystemEvent(WorkspaceSystemEvent event) {
  if (event == WorkspaceSystemEvent::screenParametersChanged) {
    // The session's displays and dormancy first, so the coordinator's pass sees the new state.
    refreshDisplaySignature();
    if (dependencies_.refreshPickerCandidates) dependencies_.refreshPickerCandidates();
  }
  coordinator_->handle(event);
}

void WorkspaceTriggerSystem::handleWindowOpened(pid_t pid, std::optional<std::uint32_t> windowID) {
  std::optional<std::string> bundleID;
  auto& installed = platform::Platform::current();
  // The process may have no running application entry by now. The coordinator is still told of the
  // window, with no bundle id.
  if (installed.workspace)
    if (auto app = installed.workspace->runningApplication(pid)) bundleID = app->bundleIdentifier();
  coordinator_->windowOpened(bundleID, windowID);
}

void WorkspaceTriggerSystem::handleApplicationLaunched(const std::optional<WorkspaceApplicationEvent>& event) {
  if (!event) return;
  // The coordinator hears of the launch before the watch list is read; in the other order the
  // window observer would get the list from before the launch.
  coordinator_->applicationLaunched(event->bundleID, event->pid, event->isRegular);
  refreshWindowObserver();
}

void WorkspaceTriggerSystem::handleApplicationTerminated(const std::optional<WorkspaceApplicationEvent>& event) {
  if (!event) return;
  coordinator_->applicationTerminated(event->pid);
  refreshWindowObserver();
}

void WorkspaceTriggerSystem::handleCatalogChange(const std::optional<WorkspaceApplicationEvent>&) {
  // The session learns which workspaces went or came back before the picker candidates and the
  // watch list are rebuilt, so neither is worked out against a workspace the session has yet to
  // forget.
  refreshKnownWorkspaces();
  if (dependencies_.refreshPickerCandidates) dependencies_.refreshPickerCandidates();
  refreshWindowObserver();
}

void WorkspaceTriggerSystem::handleAvailabilityChange(const std::optional<WorkspaceApplicationEvent>&) {
  // Availability leaves the set of workspaces alone, so the known ids are not compared here.
  if (dependencies_.refreshPickerCandidates) dependencies_.refreshPickerCandidates();
  refreshWindowObserver();
}

}  // namespace quillmere
