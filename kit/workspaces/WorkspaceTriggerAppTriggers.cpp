// The coordinator's per-application triggers: the launch of an application of the workspace in use, and
// the new windows of its applications.
#include <utility>
#include <vector>

#include "kit/workspaces/WorkspaceDisplayPicker.h"
#include "kit/workspaces/WorkspaceTriggerCoordinator.h"
#include "kit/workspaces/WorkspaceTriggerLog.h"

namespace quillmere {

namespace {

bool hasTrigger(const WorkspaceContent& content, WorkspaceTrigger trigger) {
  return content.triggers && content.triggers->count(trigger) > 0;
}

// [4021, 4022]
std::string idList(const std::set<std::uint32_t>& ids) {
  std::vector<std::string> texts;
  for (std::uint32_t id : ids) texts.push_back(std::to_string(id));
  return "[" + joinedTexts(texts, ", ") + "]";
}

}  // namespace

// None while the in-use state is dormant, when no workspace is current, or when its id is not in
// the list. The found action is copied out, because the pointer reaches into the local list.
std::optional<CatalogAction> WorkspaceTriggerCoordinator::currentWorkspaceAction() const {
  if (environment_->isInUseDormant()) return std::nullopt;
  const auto current = environment_->currentWorkspaceID();
  if (!current) return std::nullopt;
  const auto workspaces = environment_->workspaces();
  const CatalogAction* action = findWorkspaceAction(workspaces, *current);
  if (!action) return std::nullopt;
  return *action;
}

// Compares the id only, so an edited workspace still counts; placementTask() compares the content
// as well.
bool WorkspaceTriggerCoordinator::isStillInUse(const std::string& actionID) const {
  if (environment_->isInUseDormant()) return false;
  const auto current = environment_->currentWorkspaceID();
  return current && *current == actionID;
}

// Serves as the filter of both queueNewWindow() and placeNewWindows(); an empty set means no new
// window is taken. Two slots of one application give one entry.
std::set<std::string> WorkspaceTriggerCoordinator::windowWatchList() const {
  if (!environment_->isAvailable()) return {};
  const auto action = currentWorkspaceAction();
  const WorkspaceContent* content = action ? action->content.workspace() : nullptr;
  if (!content || !hasTrigger(*content, WorkspaceTrigger::windowOpens)) return {};
  std::set<std::string> out;
  for (const auto& slot : content->slots) out.insert(slot.app.bundleID);
  return out;
}

// ---- Application launches -----------------------------------------------------------------------------------

void WorkspaceTriggerCoordinator::applicationLaunched(const std::optional<std::string>& bundleID, pid_t pid,
                                                      bool isRegular) {
  if (!bundleID || !isRegular) return;
  if (!environment_->isAvailable() || environment_->isApplying()) return;
  const auto action = currentWorkspaceAction();
  const WorkspaceContent* content = action ? action->content.workspace() : nullptr;
  if (!content || !hasTrigger(*content, WorkspaceTrigger::appLaunch)) return;
  std::set<UUID> slotIDs;
  for (const auto& slot : content->slots)
    if (slot.app.bundleID == *bundleID) slotIDs.insert(slot.id);
  if (slotIDs.empty()) return;
  // Tested after the filters, so only launches that concern the workspace are kept. Just the
  // bundle id is stored, since the replay looks up the workspace and slots anew.
  if (!pauseCounts_.empty()) {
    deferredLaunches_[pid] = *bundleID;
    return;
  }
  pollForWindow(pid, scheduler_->uptime() + kLaunchWindowDeadline,
                weakly([this, pid, bundle = *bundleID, kept = *action, slotIDs] {
                  launchContinuation(pid, bundle, kept, slotIDs);
                }));
}

void WorkspaceTriggerCoordinator::pollForWindow(pid_t pid, double deadline, std::function<void()> then) {
  // A second poll for the same process replaces the first, or the continuation could run twice.
  if (auto it = pendingLaunchPolls_.find(pid); it != pendingLaunchPolls_.end()) it->second->cancel();
  pendingLaunchPolls_[pid] = scheduler_->schedule(kLaunchPollInterval, weakly([this, pid, deadline, then] {
    // The entry goes first because this run is over; the repeat below would otherwise find it and
    // cancel it.
    pendingLaunchPolls_.erase(pid);
    if (environment_->hasStandardWindow(pid)) {
      then();
    } else if (deadline > scheduler_->uptime()) {
      pollForWindow(pid, deadline, then);
    } else {
      logTrigger("No window from pid=" + std::to_string(pid) + " within 6.0s; not applying");
    }
  }));
}

void WorkspaceTriggerCoordinator::launchContinuation(pid_t pid, const std::string& bundleID, const CatalogAction& action,
                                                     const std::set<UUID>& slotIDs) {
  // A pause can begin while the poll runs, so the state is tested again here before applying.
  if (!pauseCounts_.empty()) {
    deferredLaunches_[pid] = bundleID;  // the resume replays it from the start
    return;
  }
  if (!environment_->isAvailable() || environment_->isApplying()) return;
  if (!isStillInUse(action.id.rawValue())) return;
  logTrigger(bundleID + " launched; applying its " + std::to_string(slotIDs.size()) + " slot(s) of '" + action.name + "'");
  // A busy refusal is not retried: the application's windows stay where they opened.
  startApply(action.id.rawValue(), slotIDs, std::nullopt, TriggerSource::workspaceAutomation, false, nullptr);
}

void WorkspaceTriggerCoordinator::applicationTerminated(pid_t pid) {
  // Stops the wait for a window that cannot come. The erase below drops a launch kept during a
  // pause, so that the resume does not replay it for a dead process.
  if (auto it = pendingLaunchPolls_.find(pid); it != pendingLaunchPolls_.end()) {
    it->second->cancel();
    pendingLaunchPolls_.erase(it);
  }
  deferredLaunches_.erase(pid);
}

// ---- New windows --------------------------------------------------------------------------------------------

void WorkspaceTriggerCoordinator::windowOpened(const std::optional<std::string>& bundleID,
                                               std::optional<std::uint32_t> windowID) {
  if (!bundleID || !windowID) return;
  queueNewWindow(*bundleID, *windowID);
}

void WorkspaceTriggerCoordinator::queueNewWindow(const std::string& bundleID, std::uint32_t windowID) {
  // Windows that a running restore opens are not new.
  if (environment_->isApplying()) return;
  if (!windowWatchList().count(bundleID)) return;
  if (!pauseCounts_.empty()) {
    deferredNewWindows_[bundleID].insert(windowID);
    return;
  }
  // The first window creates the entry and starts the delay; if 4021 opens and 4022 follows within
  // it, one placement gets both.
  auto [entry, isFirst] = pendingNewWindows_.try_emplace(bundleID);
  entry->second.insert(windowID);
  // Later windows of the same application within the delay join this placement; it always runs.
  if (isFirst) scheduler_->schedule(kNewWindowDelay, weakly([this, bundleID] { placeNewWindows(bundleID); }));
}

void WorkspaceTriggerCoordinator::placeNewWindows(const std::string& bundleID) {
  // Taking the entry out lets a window that opens from now on start a delay of its own.
  auto node = pendingNewWindows_.extract(bundleID);
  if (node.empty()) return;
  WindowIDs windowIDs = std::move(node.mapped());
  // A pause that began during the delay moves the ids to the deferred set, merged with those
  // already there.
  if (!pauseCounts_.empty()) {
    deferredNewWindows_[bundleID].insert(windowIDs.begin(), windowIDs.end());
    return;
  }
  if (environment_->isApplying() || !windowWatchList().count(bundleID)) return;
  auto action = currentWorkspaceAction();
  if (!action || !action->content.workspace()) return;
  const UUID taskID = UUID::random();
  inFlight_[taskID] = platform::spawn(loop_, placementTask(alive_, environment_, taskID, std::move(*action), bundleID,
                                                           std::move(windowIDs)));
}

// Reads the targets, tests the state again and applies. Parameters are taken by value, since the
// coroutine can outlive the call that starts it, and its share of the environment keeps that alive
// across the waits. The coordinator may be gone after the target read or the apply, so alive is
// tested there before a member is used.
platform::Task<void> WorkspaceTriggerCoordinator::placementTask(std::weak_ptr<bool> alive,
                                                                std::shared_ptr<WorkspaceTriggerEnvironment> environment,
                                                                UUID taskID, CatalogAction action, std::string bundleID,
                                                                WindowIDs windowIDs) {
  const WorkspaceContent content = *action.content.workspace();
  auto targetsCall = environment->newWindowTargets(content, bundleID, windowIDs);
  const WorkspaceNewWindowTargets targets = co_await std::move(targetsCall);
  if (alive.expired()) co_return;
  const bool cancelled = co_await platform::isCancelled();
  // All conditions are tested again: the state may have moved while the windows were read.
  const bool proceeds = [&] {
    if (cancelled || !pauseCounts_.empty()) return false;
    if (!environment->isAvailable() || environment->isApplying()) return false;
    if (!isStillInUse(action.id.rawValue())) return false;
    const auto now = currentWorkspaceAction();
    const WorkspaceContent* nowContent = now ? now->content.workspace() : nullptr;
    // Any edit of the workspace meanwhile cancels the placement.
    return nowContent && *nowContent == content && hasTrigger(content, WorkspaceTrigger::windowOpens);
  }();
  if (proceeds) {
    // Windows without a slot are only logged and do not hold up the rest: of 4021 and 4022 with a
    // target for 4021 alone, 4022 is logged and 4021 applied.
    WindowIDs unplaced;
    for (std::uint32_t id : windowIDs)
      if (!targets.windowIDs.count(id)) unplaced.insert(id);
    if (!unplaced.empty())
      logTrigger("New " + bundleID + " window(s) " + idList(unplaced) + " not placed: no matching slot");
    if (!targets.windowIDs.empty()) {
      logTrigger("New " + bundleID + " window(s) " + idList(targets.windowIDs) + "; placing into " +
                 std::to_string(targets.slotIDs.size()) + " slot(s) of '" + action.name + "'");
      auto applyCall = environment->apply(action.id.rawValue(), targets.slotIDs, targets.windowIDs,
                                          TriggerSource::workspaceAutomation, false);
      co_await std::move(applyCall);
      if (alive.expired()) co_return;
    }
  }
  // Reached whether or not the placement went ahead, so a refused task does not stay in the map.
  inFlight_.erase(taskID);
}

void WorkspaceTriggerCoordinator::replayDeferred() {
  // Each map is emptied before its replay, since a replayed launch or window can be deferred again
  // into the same map if a pause is on; looping over the map itself would then change it
  // underfoot.
  const auto launches = std::exchange(deferredLaunches_, {});  // ascending process ids
  for (const auto& [pid, bundleID] : launches) applicationLaunched(bundleID, pid, true);
  const auto windows = std::exchange(deferredNewWindows_, {});
  for (const auto& [bundleID, ids] : windows)
    for (std::uint32_t id : ids) queueNewWindow(bundleID, id);
}

}  // namespace quillmere
