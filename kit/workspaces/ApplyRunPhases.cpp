// The run's phases after the first placement pass: launching and awaiting the missing applications (each
// placed as its wait ends), the policy for the applications outside the workspace, and raising the placed
// windows after a restore the user started.
#include <algorithm>
#include <unistd.h>

#include "kit/workspaces/ApplyRun.h"
#include "kit/workspaces/WorkspaceWindowReader.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/Bundle.h"

namespace quillmere {

namespace {

// Keeps slot order and gives one entry per matching slot, so an application with two slots is
// listed twice: slots A, B, A with the filter {A} give [A, A].
std::vector<std::string> slotBundles(const std::vector<WorkspaceSlot>& slots, const std::set<std::string>& filter) {
  std::vector<std::string> out;
  for (const auto& slot : slots) {
    if (filter.count(slot.app.bundleID)) out.push_back(slot.app.bundleID);
  }
  return out;
}

std::string nameOf(const std::map<std::string, std::string>& names, const std::string& bundleID) {
  auto it = names.find(bundleID);
  return it == names.end() ? bundleID : it->second;
}

}  // namespace

// Hands the whole wait to the launch waiter and gives it this run's methods as callbacks.
// Placement happens inside that wait, through finishApp, so when this returns the run has nothing
// further to place for these applications.
platform::Task<void> ApplyRun::awaitLaunchedApps() {
  if (launchSet_.empty() && awaitSet_.empty() && moreWindowsSet_.empty()) co_return;
  WorkspaceLaunchWaitCallbacks callbacks;
  callbacks.hasEnoughWindows = [this](std::string bundleID) { return hasEnoughWindows(std::move(bundleID)); };
  callbacks.checkSession = [this] { return checkWindowControlSession(); };
  callbacks.shouldStop = [this] { return shouldStop(); };
  callbacks.recordRefusal = [this](WindowWriteResult result) { recordRefusal(result); };
  callbacks.reportWaiting = [this](const std::vector<std::string>& bundleIDs) { reportWaiting(bundleIDs); };
  callbacks.recordLaunched = [this](const std::string& bundleID) { recordLaunched(bundleID); };
  callbacks.finishApp = [this](std::string bundleID, WorkspaceLaunchOutcome outcome) {
    return finishApp(std::move(bundleID), outcome);
  };
  // The waiter takes the launcher by reference, so this local shared pointer keeps it alive until
  // the co_await below ends.
  std::shared_ptr<WorkspaceAppLaunching> launcher = dependencies.launcher;
  co_await dependencies.launchWaiter.waitForApps(slotBundles(slots, launchSet_), slotBundles(slots, awaitSet_),
                                                 slotBundles(slots, moreWindowsSet_), *launcher, callbacks);
}

// Takes a fresh window read each time it is asked and compares the application's windows with its
// slots: two slots and one open window give 1 >= 2, so the answer is no. A cancelled read or a
// stopped run also answers no, which means "not known to be enough" rather than "too few".
platform::Task<bool> ApplyRun::hasEnoughWindows(std::string bundleID) {
  std::optional<WorkspaceWindowInventory> inventory;
  try {
    inventory = co_await readWindows(dependencies.makeEnvironment(), false, std::nullopt);
  } catch (const platform::CancellationError&) {
    co_return false;
  }
  if (shouldStop()) co_return false;
  co_return windowCount(bundleID, *inventory) >= slotCount(bundleID, slots);
}

// The step shown to the user changes only while the progress is unfinished, but the waiting list
// is passed on in either case.
void ApplyRun::reportWaiting(const std::vector<std::string>& bundleIDs) {
  if (!progress->isFinished.peek()) {
    const auto names = appNamesByBundleID();
    std::vector<std::string> shown;
    for (const auto& b : bundleIDs) shown.push_back(nameOf(names, b));
    progress->step.set(WorkspaceApplyProgress::Step::waitingForApps(std::move(shown)));
  }
  progress->updateWaiting(bundleIDs);
}

void ApplyRun::recordLaunched(const std::string& bundleID) { launchedAppNames.push_back(nameOf(appNamesByBundleID(), bundleID)); }

// Places one application's slots as soon as its wait ends, whatever the outcome was. It reads the
// windows again, because those the wait was for were not in any earlier inventory, and lets place
// make a new plan from that read.
platform::Task<void> ApplyRun::finishApp(std::string bundleID, WorkspaceLaunchOutcome outcome) {
  if (!progress->isFinished.peek() && progress->step.peek().kind == WorkspaceApplyProgress::Step::Kind::waitingForApps) {
    progress->step.set(WorkspaceApplyProgress::Step::placingWindows());
  }
  progress->markPlacing(bundleID);
  std::set<UUID> ids;
  for (const auto& slot : slots) {
    if (slot.app.bundleID != bundleID) continue;
    // An application that was waiting for more windows may already have some slots placed. Those
    // keep their result; slots that failed or have no result yet are tried again. With slot 1
    // placed and slot 2 failed, only slot 2 goes into the set.
    if (moreWindowsSet_.count(bundleID)) {
      auto it = results.find(slot.id);
      if (it != results.end() && it->second.status != WorkspaceApplyReport::Status::failed) continue;
    }
    ids.insert(slot.id);
  }
  // Must come before place: finishSlotProgress holds back a failed slot for as long as it is in
  // this set, so a slot that fails again now would never be reported as finished.
  for (const auto& id : ids) slotsAwaitingMoreWindows.erase(id);
  auto environment = dependencies.makeEnvironment();
  std::optional<WorkspaceWindowInventory> inventory;
  try {
    inventory = co_await readWindows(environment, false, std::nullopt);
  } catch (const platform::CancellationError&) {
    co_return;
  }
  auto actuator = makeActuator(environment);
  LaunchOutcomes outcomes;
  // place lets an outcome other than ready override the plan. For an application in awaitSet_ the
  // outcome is therefore withheld, and its slots succeed or fail by what the planner finds in the
  // new inventory.
  if (!awaitSet_.count(bundleID)) outcomes.emplace(bundleID, outcome);
  co_await place(std::move(ids), *inventory, environment, actuator, std::move(outcomes), std::nullopt);
}

// Raises windows only for the three sources listed here; for other sources it returns true without
// touching a window. False means the run was stopped partway through.
platform::Task<bool> ApplyRun::raisePlacedWindows() {
  const TriggerSource source = request.source;
  if (source != TriggerSource::keyboard && source != TriggerSource::menuBar && source != TriggerSource::workspaceSwitcher) {
    co_return true;
  }
  std::vector<PlacedWindow> order = placedWindows;
  // Highest slot index first, so the first slot is raised last: slots 0, 1, 2 are raised as 2, 1,
  // 0. The sort is stable, so windows of one slot keep the order in which they were placed.
  std::stable_sort(order.begin(), order.end(),
                   [](const PlacedWindow& a, const PlacedWindow& b) { return a.slotIndex > b.slotIndex; });
  for (const auto& entry : order) {
    // Full-screen windows are recorded by placeAllTargets with this flag false, so they are
    // skipped here along with windows on other desktops.
    if (!entry.isOnCurrentDesktop) continue;
    if (shouldStop()) co_return false;
    co_await entry.actuator->raiseWindow(entry.window);
  }
  co_return true;
}

// A slot's fallback name counts only when its bundle ID is not running. If a slot names an absent
// bundle with the fallback name "Notes", a running application called "Notes" becomes a member
// too; if the slot's own bundle is running, the name is ignored.
std::set<std::string> ApplyRun::memberBundleIDs(const std::vector<WorkspaceRunningApp>& runningApps) const {
  std::set<std::string> running;
  for (const auto& app : runningApps) running.insert(app.bundleID);
  std::set<std::string> names;
  std::set<std::string> members;
  for (const auto& slot : slots) {
    members.insert(slot.app.bundleID);
    if (!running.count(slot.app.bundleID) && slot.app.fallbackName) names.insert(*slot.app.fallbackName);
  }
  for (const auto& app : runningApps) {
    if (app.name && names.count(*app.name)) members.insert(app.bundleID);
  }
  return members;
}

platform::Task<bool> ApplyRun::confirmQuit(std::vector<WorkspaceNonMemberHandler::NonMember> candidates) {
  WorkspaceSession* session = dependencies.session;
  // With nobody to ask, the answer is no.
  if (!session || !session->quitConfirmationHandler) co_return false;
  WorkspaceQuitConfirmationRequest question;
  question.workspaceID = request.workspaceID;
  question.workspaceName = request.workspaceName;
  for (const auto& c : candidates) question.appNames.push_back(WorkspaceNonMemberHandler::displayName(c.app));
  question.source = request.source;
  // The copy keeps the callable alive while its answer is awaited, even if the session's handler
  // is replaced meanwhile.
  WorkspaceSession::QuitConfirmationHandler handler = session->quitConfirmationHandler;
  co_return co_await handler(std::move(question));
}

// Reads the windows of all running applications, not just those of the slots, and limits the read
// to the current desktop. The members are then taken out and the policy is applied to the rest.
platform::Task<void> ApplyRun::applyNonMemberPolicy() {
  auto environment = dependencies.makeEnvironment();
  const std::vector<WorkspaceRunningApp> apps = WorkspaceRunningApp::currentApps();
  std::shared_ptr<ApplyRun> self = shared_from_this();
  LiveWorkspaceWindowReader reader =
      LiveWorkspaceWindowReader::over(environment, false, [self] { return self->checkWindowControlSession(); });
  std::optional<WorkspaceWindowReadResult> read;
  try {
    read = co_await reader.readWindows(apps, std::nullopt);
  } catch (const platform::CancellationError&) {
    co_return;
  }
  const WorkspaceWindowInventory inventory = environment->inventory(*read, apps, apps, true);
  recordReadRefusal(inventory.windowReadRefusal);
  if (shouldStop()) co_return;

  std::optional<std::string> ownBundleID;
  pid_t ownPID = ::getpid();
  if (platform::Platform::installed()) {
    const auto& p = platform::Platform::current();
    if (p.bundle && !p.bundle->identifier().empty()) ownBundleID = p.bundle->identifier();
    if (p.ownApplication) ownPID = p.ownApplication->processIdentifier();
  }
  auto candidates = WorkspaceNonMemberHandler::nonMembers(inventory, memberBundleIDs(inventory.runningApps), memberPIDs,
                                                          ownBundleID, ownPID, dependencies.isRegularApp);
  const WorkspaceNonMemberPolicy policy = content.effectiveNonMemberPolicy();
  // This policy narrows the candidates to applications of the previous workspace, matched by
  // process or by bundle ID. Without a recorded previous workspace the list becomes empty, so no
  // application is touched.
  if (policy == WorkspaceNonMemberPolicy::hidePreviousWorkspace) {
    std::vector<WorkspaceNonMemberHandler::NonMember> kept;
    if (previousMembers_) {
      std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept), [&](const auto& c) {
        return previousMembers_->pids.count(c.app.pid) || previousMembers_->bundleIDs.count(c.app.bundleID);
      });
    }
    candidates = std::move(kept);
  }
  auto actuator = makeActuator(environment);
  const bool confirmsQuit = request.source.isWorkspaceAutomatic() || request.source == TriggerSource::externalURL;
  // Captures its own copy of the candidates, because the original is moved into the apply call
  // below.
  std::function<platform::Task<bool>()> confirm = [this, candidates] { return confirmQuit(candidates); };
  std::function<bool()> stop = [this] { return shouldStop(); };
  WorkspaceNonMemberHandler handler;
  nonMemberChanges = co_await handler.apply(policy, std::move(candidates), *actuator, confirmsQuit, confirm, stop);
}

}  // namespace quillmere
