/*
 * Answers the trigger coordinator's questions from live state, keeping nothing in the object
 * between calls. Availability needs three conditions together, and the same three can be told as
 * reasons. Whether an application shows a window is asked of the window list or of Accessibility,
 * depending on the active backend. An apply goes through the shared command runner. The search for
 * new-window targets makes its own read, inventory and plan, changes no window itself, and returns
 * slot and window ids in the form an apply accepts.
 */
#include "kit/workspaces/LiveWorkspaceTriggerEnvironment.h"

#include <algorithm>

#include "core/backends/WindowControlBackend.h"
#include "core/services/AXAccess.h"
#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "kit/windows/WindowUtil.h"
#include "kit/workspaces/CurrentDisplayTopology.h"
#include "kit/workspaces/WorkspaceApplyEngine.h"
#include "kit/workspaces/WorkspaceCatalogSource.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspacePlanner.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "kit/workspaces/WorkspaceWindowEnvironment.h"
#include "kit/workspaces/WorkspaceWindowReader.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"

namespace quillmere {

namespace {

// Without an installed platform or an accessibility service the answer is false; the short circuit
// also keeps a null service from being dereferenced.
bool isTrusted() {
  return platform::Platform::installed() && platform::Platform::current().accessibility &&
         platform::Platform::current().accessibility->isProcessTrusted(false);
}

bool isWorkspacesFeatureAvailable() { return FeatureGate::isAvailable(Feature::workspaces); }

// System Events: an on-screen window of the process at the normal level with a frame.
bool hasOnScreenStandardWindow(pid_t pid) {
  for (const WindowInfo& info : WindowUtil::windowInfos())
    if (info.pid == pid && info.level == 0 && !info.frame.isEmpty()) return true;
  return false;
}

// Accessibility: a standard window or a dialog. A read that times out ends the look at once: the
// application is not answering, and every further read would stall the main loop as long again.
bool hasAccessibleStandardWindow(pid_t pid) {
  const AXUIElement app(platform::AXElement::application(pid));
  AXTimeoutPolicy::setTimeout(LiveWorkspaceTriggerEnvironment::kWindowReadTimeout, app);
  const auto windows = app.attribute<std::vector<AXUIElement>>("AXWindows");
  // A failed read, a read without a value and an empty list all count as no window.
  if (!windows || !*windows || (*windows)->empty()) return false;
  for (const AXUIElement& window : **windows) {
    // A messaging time-out belongs to one element, so each window needs its own before it is asked
    // for its subrole.
    AXTimeoutPolicy::setTimeout(LiveWorkspaceTriggerEnvironment::kWindowReadTimeout, window);
    const auto subrole = window.attribute<std::string>("AXSubrole");
    if (!subrole) {
      // Only a time-out ends the loop. After another error on the first window, a second one that
      // is a dialog still gives true.
      if (subrole.error() == AXError::cannotComplete) return false;
      continue;
    }
    // A dialog counts here whatever its size or buttons, which is looser than isPlaceableWindow.
    if (*subrole && (**subrole == "AXStandardWindow" || **subrole == "AXDialog")) return true;
  }
  return false;
}

// The early exits of findNewWindowTargets return this, so its caller cannot tell a failed read
// from a search without a match.
const WorkspaceNewWindowTargets& emptyTargets() {
  static const WorkspaceNewWindowTargets none;
  return none;
}

}  // namespace

// Works on plain values and reads no live state: false, true, false gives "global switch off" and
// then "workspaces unavailable".
std::vector<std::string> LiveWorkspaceTriggerEnvironment::reasons(bool isEnabled, bool isTrustedNow, bool isFeatureAvailable) {
  std::vector<std::string> out;
  if (!isEnabled) out.emplace_back("global switch off");
  if (!isTrustedNow) out.emplace_back("Accessibility not trusted");
  if (!isFeatureAvailable) out.emplace_back("workspaces unavailable");
  return out;
}

bool LiveWorkspaceTriggerEnvironment::isAvailable() const {
  // These must stay the same three conditions that unavailableReasons passes to reasons, or the
  // triggers could be unavailable with no reason given. Here the first false one ends the check;
  // there all three are read.
  return ExecutionAvailabilityController::isEffectivelyEnabled(AppPreferences::isEnabled()) && isTrusted() &&
         isWorkspacesFeatureAvailable();
}

std::vector<std::string> LiveWorkspaceTriggerEnvironment::unavailableReasons() const {
  return reasons(ExecutionAvailabilityController::isEffectivelyEnabled(AppPreferences::isEnabled()), isTrusted(),
                 isWorkspacesFeatureAvailable());
}

bool LiveWorkspaceTriggerEnvironment::isApplying() const { return WorkspaceSession::shared().isApplying().get(); }

WorkspaceDisplaySignature LiveWorkspaceTriggerEnvironment::currentSignature() const {
  // This makes a topology read of its own, so a signature and a topology asked for in turn can
  // differ if the screens change between the calls.
  return WorkspaceDisplaySignature(currentDisplayTopology().displays);
}

DisplayTopology LiveWorkspaceTriggerEnvironment::currentTopology() const { return currentDisplayTopology(); }

std::vector<CatalogAction> LiveWorkspaceTriggerEnvironment::workspaces() const {
  return WorkspaceCatalogSource::workspaceActions();
}

std::optional<std::string> LiveWorkspaceTriggerEnvironment::currentWorkspaceID() const {
  return WorkspaceSession::shared().currentWorkspaceID().get();
}

bool LiveWorkspaceTriggerEnvironment::isInUseDormant() const { return WorkspaceSession::shared().isInUseDormant().get(); }

bool LiveWorkspaceTriggerEnvironment::hasStandardWindow(pid_t pid) const {
  // The two paths judge by different marks: level and frame in the window list, subrole in
  // Accessibility.
  if (WindowControlBackend::isSystemEvents()) return hasOnScreenStandardWindow(pid);
  return hasAccessibleStandardWindow(pid);
}

namespace {

// The arguments are taken by value because the coroutine frame must own them once the caller has
// returned.
platform::Task<WorkspaceTriggerApplyResult> applyThroughRunner(std::string workspaceID, std::optional<std::set<UUID>> slotIDs,
                                                               std::optional<std::set<std::uint32_t>> onlyWindowIDs,
                                                               TriggerSource source, bool waitsForAppWindows) {
  auto applying = WorkspaceCommandRunner::shared().apply(std::move(workspaceID), std::move(slotIDs), std::move(onlyWindowIDs),
                                                         source, waitsForAppWindows);
  WorkspaceApplyCommandResult result = co_await std::move(applying);
  // With a refusal ruled out the result has to be a report; std::get would throw on any other
  // alternative.
  if (auto* refusal = std::get_if<WorkspaceApplyRefusal>(&result)) co_return *refusal;
  co_return std::get<WorkspaceApplyReport>(std::move(result));
}

// Plans one application's windows against its slots and keeps the targets whose window is in
// windowIDs. If the plan puts window 41 in slot A and window 42 in slot B, and windowIDs holds
// only 42, the answer is slot B and window 42.
platform::Task<WorkspaceNewWindowTargets> findNewWindowTargets(WorkspaceContent content, std::string bundleID,
                                                               std::set<std::uint32_t> windowIDs) {
  // The reader and the later inventory share this environment, since the facts carry snapshot ids
  // that belong to the environment that read them.
  auto environment = std::make_shared<LiveWorkspaceWindowEnvironment>();
  std::vector<WorkspaceRunningApp> apps = WorkspaceRunningApp::currentApps();
  std::erase_if(apps, [&](const WorkspaceRunningApp& app) { return app.bundleID != bundleID; });
  LiveWorkspaceWindowReader reader = LiveWorkspaceWindowReader::over(environment, true);
  std::optional<WorkspaceWindowReadResult> read;
  // The read is both started and awaited inside the try, so an exception from either step ends as
  // an empty result.
  try {
    auto reading = reader.readWindows(apps, std::nullopt);
    read = co_await std::move(reading);
  } catch (const platform::CancellationError&) {
    co_return emptyTargets();
  } catch (const std::exception&) {
    co_return emptyTargets();
  }
  const WorkspaceWindowInventory inventory = environment->inventory(*read, apps, apps, true);
  // A refused or timed-out read may lack windows, and a plan over an incomplete set could pair
  // windows with other slots, so the whole read is dropped.
  if (inventory.windowReadRefusal != WindowWriteResult::success || !inventory.timedOutPIDs.empty()) co_return emptyTargets();
  // This catches a cancellation that did not surface as an exception during the read. Nothing
  // below suspends, so one check is enough.
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled) co_return emptyTargets();

  // The matching slots are copied out before content is moved from below.
  std::vector<WorkspaceSlot> slots;
  for (const auto& slot : content.slots)
    if (slot.app.bundleID == bundleID) slots.push_back(slot);
  if (slots.empty() || windowIDs.empty()) co_return emptyTargets();

  WorkspacePlannerInput input;
  input.content = std::move(content);
  // This has to follow the move of content, which would otherwise put the full slot list back.
  input.content.slots = std::move(slots);
  // All of the application's windows go in, not just those in windowIDs, so the plan takes the
  // older ones into account; the choice by id comes afterwards.
  for (const auto& window : inventory.windows)
    if (window.bundleID == bundleID) input.windows.push_back(window);
  input.screens = inventory.screens;
  input.runningApps = inventory.runningApps;
  input.placementLayouts = inventory.placementLayouts;

  WorkspaceNewWindowTargets targets;
  for (const WorkspaceSlotPlan& plan : WorkspacePlanner::plan(input)) {
    for (const WorkspaceWindowTarget& target : plan.targets) {
      // A target without a window id cannot be matched to the request and is left out.
      if (!target.window.windowID || !windowIDs.count(*target.window.windowID)) continue;
      targets.slotIDs.insert(plan.slot.id);
      targets.windowIDs.insert(*target.window.windowID);
    }
  }
  co_return targets;
}

}  // namespace

platform::Task<WorkspaceTriggerApplyResult> LiveWorkspaceTriggerEnvironment::apply(
    std::string workspaceID, std::optional<std::set<UUID>> slotIDs, std::optional<std::set<std::uint32_t>> onlyWindowIDs,
    TriggerSource source, bool waitsForAppWindows) {
  // The free coroutine does not capture this object, so the task does not depend on its lifetime.
  return applyThroughRunner(std::move(workspaceID), std::move(slotIDs), std::move(onlyWindowIDs), source, waitsForAppWindows);
}

platform::Task<WorkspaceNewWindowTargets> LiveWorkspaceTriggerEnvironment::newWindowTargets(WorkspaceContent content,
                                                                                          std::string bundleID,
                                                                                          std::set<std::uint32_t> windowIDs) {
  return findNewWindowTargets(std::move(content), std::move(bundleID), std::move(windowIDs));
}

}  // namespace quillmere
