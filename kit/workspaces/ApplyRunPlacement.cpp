// The run's window reads and its placement passes: which slots a pass places, why a slot is not placed,
// and how one slot's windows are shown, restored, taken out of and put back into full screen, moved to
// their desktop, written and recorded for undo.
#include <algorithm>

#include "core/backends/WindowControlBackend.h"
#include "core/services/Logger.h"
#include "kit/workspaces/ApplyRun.h"
#include "kit/workspaces/WorkspaceDisplayMapper.h"
#include "kit/workspaces/WorkspacePlanner.h"
#include "kit/workspaces/WorkspaceWindowReader.h"

namespace quillmere {

using Reason = WorkspaceApplyOutcome::Reason;
using Kind = WorkspaceApplyOutcome::Reason::Kind;

// An empty result means the window reached its frame. A mismatch without a recorded failure, or
// with one not listed here, is reported as frameNotReached.
std::optional<WorkspaceApplyOutcome::Reason> workspaceFailureReason(const FrameExecutor::ApplyOutcome& outcome) {
  if (outcome.classification == FrameExecutor::Classification::matched) return std::nullopt;
  if (!outcome.failure) return Reason(Kind::frameNotReached);
  switch (outcome.failure->reason) {
    case WindowFailureReason::fullScreen: return Reason(Kind::fullScreen);
    case WindowFailureReason::notMovable: return Reason(Kind::windowNotMovable);
    case WindowFailureReason::notResizable: return Reason(Kind::windowNotResizable);
    case WindowFailureReason::sizeLimit: return Reason(Kind::windowSizeLimit);
    default: return Reason(Kind::frameNotReached);
  }
}

// Decides which applications' windows are read and whether other desktops are included. It goes by
// all slots of the content, not just those being placed, and accepts an application by bundle ID
// or by a slot's fallback name.
ApplyRun::ReadScope ApplyRun::readScope(bool includeAllApps) const {
  std::set<std::string> bundleIDs;
  std::set<std::string> names;
  for (const auto& slot : content.slots) {
    bundleIDs.insert(slot.app.bundleID);
    if (slot.app.fallbackName) names.insert(*slot.app.fallbackName);
  }
  ReadScope scope;
  // An automation that names particular slots looks at the current desktop alone. An application
  // whose windows are all elsewhere then seems to have none, a case that place handles separately.
  scope.currentDesktopOnly = request.source == TriggerSource::workspaceAutomation && request.slotIDs.has_value();
  // The sets are captured by value because the predicate is returned and used after this
  // function's locals are gone.
  scope.accepts = [includeAllApps, bundleIDs, names](const WorkspaceRunningApp& app) {
    return includeAllApps || bundleIDs.count(app.bundleID) || (app.name && names.count(*app.name));
  };
  return scope;
}

// The windows read are those of the accepted applications, while the inventory is also given the
// full list of running ones. Cancellation is not caught here: it reaches the caller as
// CancellationError, which hasEnoughWindows and finishApp turn into an early return.
platform::Task<WorkspaceWindowInventory> ApplyRun::readWindows(std::shared_ptr<WorkspaceWindowEnvironment> environment,
                                                               bool includeAllApps,
                                                               std::optional<std::vector<WorkspaceRunningApp>> apps) {
  const ReadScope scope = readScope(includeAllApps);
  const std::vector<WorkspaceRunningApp> all = apps ? std::move(*apps) : WorkspaceRunningApp::currentApps();
  std::vector<WorkspaceRunningApp> kept;
  std::copy_if(all.begin(), all.end(), std::back_inserter(kept), scope.accepts);
  const bool includeOtherDesktops = !scope.currentDesktopOnly;
  // The session check holds a shared pointer to the run, so the run stays alive for as long as the
  // reader keeps that callback.
  std::shared_ptr<ApplyRun> self = shared_from_this();
  LiveWorkspaceWindowReader reader = LiveWorkspaceWindowReader::over(
      environment, includeOtherDesktops, [self] { return self->checkWindowControlSession(); });
  WorkspaceWindowReadResult read = co_await reader.readWindows(kept, std::nullopt);
  WorkspaceWindowInventory inventory = environment->inventory(read, all, kept, scope.currentDesktopOnly);
  recordReadRefusal(inventory.windowReadRefusal);
  co_return inventory;
}

// Builds the result for a slot that failed before any window was touched. The target screen and
// desktop are still filled in when the plan has them, so the report can say where the slot was
// meant to go.
ApplyRun::SlotResult ApplyRun::failedResult(const WorkspaceSlotPlan& plan, Reason reason) const {
  SlotResult r;
  r.slotID = plan.slot.id;
  r.appName = plan.slot.app.fallbackName.value_or(plan.slot.app.bundleID);
  r.title = plan.slot.windowSelector.titleSnapshot;
  r.status = WorkspaceApplyReport::Status::failed;
  r.reason = reason;
  r.notes = plan.notes;
  if (plan.screen) {
    r.targetScreenName = plan.screen->name;
    r.targetDisplayUUID = plan.screen->uuid;
  }
  if (plan.desktop) r.desktopOrdinal = plan.desktop->ordinal;
  return r;
}

namespace {

std::string_view failureName(WorkspaceSlotFailure failure) {
  switch (failure) {
    case WorkspaceSlotFailure::appNotRunning: return "appNotRunning";
    case WorkspaceSlotFailure::noMatchingWindow: return "noMatchingWindow";
    case WorkspaceSlotFailure::fullScreen: return "fullScreen";
    case WorkspaceSlotFailure::windowNotMovable: return "windowNotMovable";
    case WorkspaceSlotFailure::displayMissing: return "displayMissing";
  }
  return "noMatchingWindow";
}

// False also when there is no filter at all, so callers must check onlyWindowIDs first. A window
// without an ID can't match a filter.
bool requested(const std::optional<std::set<std::uint32_t>>& only, const WorkspaceWindowSnapshot& window) {
  return only && window.windowID && only->count(*window.windowID);
}

}  // namespace

// Places the given slots in plan order and stores one result per slot in results, replacing an
// earlier one. Plans passed in are used as they are; otherwise they are made here from the
// inventory. An empty slot set does nothing.
platform::Task<void> ApplyRun::place(std::set<UUID> slotIDs, const WorkspaceWindowInventory& inventory,
                                     std::shared_ptr<WorkspaceWindowEnvironment> environment,
                                     std::shared_ptr<WorkspaceWindowActuating> actuator, LaunchOutcomes launchOutcomes,
                                     std::optional<std::vector<WorkspaceSlotPlan>> plans) {
  if (slotIDs.empty()) co_return;
  if (!plans) {
    WorkspacePlannerInput input{content,           inventory.windows, inventory.screens, inventory.runningApps,
                                inventory.spaces, inventory.placementLayouts};
    plans = WorkspacePlanner::plan(input);
  }
  // Done for all slots before the first window is touched. The planned window may belong to an
  // application with another bundle ID than the slot's, and placeAllTargets marks progress by the
  // window's bundle ID, so the progress must know the new owner by then.
  for (const auto& plan : *plans) {
    if (!slotIDs.count(plan.slot.id) || plan.targets.empty()) continue;
    const WorkspaceWindowSnapshot& first = plan.targets.front().window;
    if (request.onlyWindowIDs && !requested(request.onlyWindowIDs, first)) continue;
    progress->reassignSlot(plan.slot.id, first.bundleID,
                           first.appName ? *first.appName : plan.slot.app.fallbackName.value_or(first.bundleID));
  }
  for (const auto& plan : *plans) {
    const UUID id = plan.slot.id;
    if (!slotIDs.count(id)) continue;
    // Checked before each slot. On a stop the remaining slots get no result from this pass and are
    // not added to attemptedSlotIDs, which sets them apart from slots that were tried and failed.
    if (progress->isCancelled.get() || token_.isCancelled() || writeRefusal != WindowWriteResult::success) co_return;
    attemptedSlotIDs.insert(id);
    std::optional<WorkspaceLaunchOutcome> launch;
    if (auto it = launchOutcomes.find(plan.slot.app.bundleID); it != launchOutcomes.end()) launch = it->second;

    // A bad launch outcome wins even over a plan that has targets. An outcome of ready, or none,
    // leaves the decision to the plan.
    if (launch && *launch != WorkspaceLaunchOutcome::ready) {
      const Kind kind = *launch == WorkspaceLaunchOutcome::notInstalled ? Kind::appNotInstalled
                        : *launch == WorkspaceLaunchOutcome::timedOut   ? Kind::launchTimedOut
                                                                        : Kind::noWindowAfterLaunch;
      results.insert_or_assign(id, failedResult(plan, kind));
    } else if (!plan.failure) {
      if (!request.onlyWindowIDs) {
        SlotResult r = co_await placeAllTargets(plan, actuator, inventory.spaces, inventory.screens, environment);
        results.insert_or_assign(id, std::move(r));
      } else {
        // With a window filter the plan is cut down to the requested windows: targets 11, 12, 13
        // and the filter {12} leave one target, so the result counts one window out of one. The
        // shortfall is dropped because it described the whole slot. If no target is left, the
        // slot's earlier result is erased.
        WorkspaceSlotPlan kept = plan;
        kept.targets.clear();
        for (const auto& t : plan.targets) {
          if (requested(request.onlyWindowIDs, t.window)) kept.targets.push_back(t);
        }
        kept.failure = std::nullopt;
        kept.shortfall = std::nullopt;
        if (kept.targets.empty()) {
          results.erase(id);
        } else {
          SlotResult r = co_await placeAllTargets(std::move(kept), actuator, inventory.spaces, inventory.screens, environment);
          results.insert_or_assign(id, std::move(r));
        }
      }
    } else if (!request.onlyWindowIDs) {
      const WorkspaceSlotFailure failure = *plan.failure;
      bool leftAsIs = false;
      // A read limited to the current desktop can't tell "no window" from "window on another
      // desktop". If the application's process is known to have windows elsewhere, the slot is
      // left alone and no failure is stored.
      if (failure == WorkspaceSlotFailure::noMatchingWindow && request.source == TriggerSource::workspaceAutomation &&
          request.slotIDs) {
        leftAsIs = std::any_of(inventory.runningApps.begin(), inventory.runningApps.end(), [&](const WorkspaceRunningApp& a) {
          return a.bundleID == plan.slot.app.bundleID && inventory.pidsWithOtherDesktopWindows.count(a.pid);
        });
      }
      if (leftAsIs) {
        Logger::info([&] {
          return "[Workspace] Slot " + id.uppercaseText() + " left as is \u2014 its app has windows on other desktops: " +
                 plan.slot.app.bundleID;
        });
      } else {
        Logger::info([&] {
          return "[Workspace] Slot " + id.uppercaseText() + " not placed \u2014 " + std::string(failureName(failure)) +
                 ": " + plan.slot.app.bundleID;
        });
        Reason reason(Kind::noMatchingWindow);
        switch (failure) {
          case WorkspaceSlotFailure::appNotRunning:
            // Launched and ready, yet absent from this inventory, is reported as launchTimedOut.
            // With no launch outcome the comparison is false, and the reason is appNotRunning.
            reason = launch == WorkspaceLaunchOutcome::ready ? Kind::launchTimedOut : Kind::appNotRunning;
            break;
          case WorkspaceSlotFailure::noMatchingWindow:
            // A shortfall gives the more exact reason with both numbers, such as 2 open windows
            // for 3 entries.
            reason = plan.shortfall ? Reason::fewerWindowsThanEntries(plan.shortfall->openWindows, plan.shortfall->entries)
                                    : Reason(Kind::noMatchingWindow);
            break;
          case WorkspaceSlotFailure::fullScreen: reason = Kind::fullScreen; break;
          case WorkspaceSlotFailure::windowNotMovable: reason = Kind::windowNotMovable; break;
          case WorkspaceSlotFailure::displayMissing: reason = Kind::displayMissing; break;
        }
        results.insert_or_assign(id, failedResult(plan, reason));
      }
    }
    finishSlotProgress(id);
  }
}

// A failed slot whose application may still open more windows is not reported as finished, since
// finishApp will try it again. finishApp takes the slot out of the waiting set first, so the
// second attempt does report it.
void ApplyRun::finishSlotProgress(const UUID& slotID) {
  if (slotsAwaitingMoreWindows.count(slotID)) {
    auto it = results.find(slotID);
    if (it != results.end() && it->second.status == WorkspaceApplyReport::Status::failed) return;
  }
  progress->slotDidFinish(slotID);
}

// Records for undo how a window differs from its snapshot. It is called for failed and stopped
// windows too, because a window may have been shown, moved or taken out of full screen before the
// step that failed.
void ApplyRun::recordWindowChange(const WorkspaceWindowSnapshot& window, const platform::Rect& frameAfter,
                                  bool isFullScreenAfter, bool wasUnminimized, WorkspaceWindowActuating& actuator) {
  // A desktop is noted only for a window that is not in full screen, both before and after the
  // change.
  const std::optional<std::uint64_t> spaceAfter = isFullScreenAfter ? std::nullopt : actuator.currentSpace(window);
  const std::optional<std::uint64_t> spaceBefore =
      window.isFullScreen || !window.space ? std::nullopt : std::optional<std::uint64_t>(window.space->spaceID);
  // Nothing is recorded when frame, full-screen state and desktop are as before and the window was
  // not taken out of the Dock. An unknown desktop afterwards does not count as a change. A window
  // restored from the Dock to the same frame is still recorded, as undo has something to put back.
  if (framesMatch(frameAfter, window.frame) && isFullScreenAfter == window.isFullScreen && !wasUnminimized &&
      (!spaceAfter || spaceBefore == spaceAfter)) {
    return;
  }
  const std::string appName = window.appName.value_or(window.bundleID);
  // A change is keyed by window ID. Without one, only the window's display name is kept, in
  // untracked.
  if (!window.windowID) {
    untracked.push_back(quillmere::slotDisplayName(appName, window.title));
    return;
  }
  WorkspaceUndoBatch::WindowChange change;
  change.windowID = *window.windowID;
  change.pid = window.pid;
  change.appName = appName;
  change.title = window.title;
  change.frameBefore = window.frame;
  change.frameAfter = frameAfter;
  change.wasMinimized = window.isMinimized;
  change.spaceBefore = spaceBefore;
  change.spaceAfter = spaceAfter;
  change.isFullScreenBefore = window.isFullScreen;
  change.isFullScreenAfter = isFullScreenAfter;
  changes.push_back(std::move(change));
}

// True means the window is, or is taken to be, on the wrong desktop, and the caller adds a note.
// False covers the rest: no desktop asked for, already there, moved, stopped, or a desktop that
// can't be told for a window that was not just restored.
platform::Task<bool> ApplyRun::moveToDesktop(WorkspaceWindowSnapshot window, std::optional<WorkspaceDesktopTarget> desktop,
                                             std::shared_ptr<WorkspaceWindowActuating> actuator, bool wasRestored) {
  if (shouldStop() || !desktop) co_return false;
  std::optional<std::uint64_t> current = actuator->currentSpace(window);
  if (!current) {
    if (!wasRestored) co_return false;
    // A window just restored from the Dock, or of an application just shown, may not have a desktop yet.
    platform::MainLoop& loop = co_await platform::currentLoop();
    // The wait is limited to 0.2 seconds with a look about every 10 milliseconds, so roughly 20
    // tries at most.
    const platform::Duration deadline = loop.clock().uptime() + platform::seconds(0.2);
    WorkspaceSpacesService* service = WorkspaceSpaces::service();
    while (!current) {
      // If the desktop is still unknown at the deadline, the window is assumed to be on the
      // current one: target 7 with current 3 counts as a failed move, target 3 with current 3 does
      // not.
      if (loop.clock().uptime() >= deadline) co_return desktop->spaceID != desktop->currentSpaceID;
      co_await platform::sleep(std::chrono::milliseconds(10), platform::OnCancel::Return);
      if (shouldStop()) co_return false;
      if (!WindowControlBackend::isSystemEvents() && service && window.windowID) {
        auto spaces = service->spaceIDs(*window.windowID);
        // Only a single desktop is a clear answer. An empty list or several desktops keep the loop
        // waiting.
        if (spaces.size() == 1) current = spaces.front();
      }
    }
  }
  if (*current == desktop->spaceID) co_return false;
  // After one failed move, no other is tried in this run. The check comes after the comparison
  // above, so windows already on their desktop still count as fine.
  if (desktopMovesFailed) co_return true;
  if (shouldStop()) co_return false;
  const bool moved = co_await actuator->moveWindow(window, desktop->spaceID);
  if (moved) co_return false;
  desktopMovesFailed = true;
  Logger::info("[WorkspaceSpaces] desktop move failed; no further desktop moves in this restore");
  co_return true;
}

// Takes each target through the same order: unhide, un-minimise, leave full screen, change
// desktop, write the frame, enter full screen. A failing window does not end the slot; the loop
// goes on with the next one. A stop ends it with a result for what was done so far.
platform::Task<ApplyRun::SlotResult> ApplyRun::placeAllTargets(WorkspaceSlotPlan plan,
                                                               std::shared_ptr<WorkspaceWindowActuating> actuator,
                                                               std::optional<WorkspaceSpacesLayout> spaces,
                                                               std::vector<WorkspaceScreenSnapshot> screens,
                                                               std::shared_ptr<WorkspaceWindowEnvironment> environment) {
  // The position in the content's slots, which raisePlacedWindows later sorts by.
  std::int64_t slotIndex = 0;
  for (std::size_t i = 0; i < content.slots.size(); ++i) {
    if (content.slots[i].id == plan.slot.id) {
      slotIndex = static_cast<std::int64_t>(i);
      break;
    }
  }
  const bool systemEvents = WindowControlBackend::isSystemEvents();
  const bool fullScreenSlot = plan.slot.isFullScreen.value_or(false);
  std::set<WorkspacePlacementNote> addedNotes;
  std::int64_t placedCount = 0;
  std::optional<std::string> title;
  std::optional<Reason> firstFailure;
  bool allOnCurrentDesktop = true;
  std::int64_t movedOff = 0;

  // Shared by the normal end and the early stops, so a partly placed slot is reported by the same
  // rules. The local variables are captured by reference and read at the time of the call.
  auto buildResult = [&] {
    SlotResult r;
    r.slotID = plan.slot.id;
    r.appName = plan.slot.app.fallbackName.value_or(plan.slot.app.bundleID);
    r.title = title ? title : plan.slot.windowSelector.titleSnapshot;
    r.reason = firstFailure;
    // The notes of the targets and those added on the way count only if a window was placed;
    // otherwise just the plan's own notes are kept.
    if (placedCount > 0) {
      r.notes = plan.allNotes();
      r.notes.insert(addedNotes.begin(), addedNotes.end());
    } else {
      r.notes = plan.notes;
    }
    // One placed window is enough for the slot not to be failed. With 3 targets, 2 placed and 1
    // failed, the status is placedWithNote and the reason is that of the first failure; with 0
    // placed it is failed.
    r.status = placedCount == 0 ? WorkspaceApplyReport::Status::failed
               : (!r.notes.empty() || firstFailure) ? WorkspaceApplyReport::Status::placedWithNote
                                                    : WorkspaceApplyReport::Status::placed;
    if (plan.screen) {
      r.targetScreenName = plan.screen->name;
      r.targetDisplayUUID = plan.screen->uuid;
    }
    r.placedWindowCount = placedCount;
    if (plan.desktop) r.desktopOrdinal = plan.desktop->ordinal;
    r.isOnCurrentDesktop = placedCount == 0 || allOnCurrentDesktop;
    r.targetWindowCount = static_cast<std::int64_t>(plan.targets.size());
    r.movedOffCurrentDesktopCount = movedOff;
    return r;
  };
  auto countPlaced = [&](const WorkspaceWindowSnapshot& w) {
    ++placedCount;
    if (!title) title = w.title;
  };

  for (const auto& target : plan.targets) {
    const WorkspaceWindowSnapshot& w = target.window;
    if (shouldStop()) {
      if (!firstFailure) firstFailure = stopReason(writeRefusal);
      co_return buildResult();
    }
    progress->markPlacing(w.bundleID);
    // Added before any step is tried, so the process counts as a member in applyNonMemberPolicy
    // even if placing this window fails.
    memberPIDs.insert(w.pid);
    // These follow what is known of the window after each step. Each exit passes them to
    // recordWindowChange, so a step that changes the window must update them before it can leave
    // the loop body.
    bool fullScreenNow = w.isFullScreen;
    platform::Rect frameNow = w.frame;
    bool appUnhidden = false;
    bool unminimized = false;
    // An unhide or un-minimise that answered false: unless the frame write then moves the window, it is
    // still hidden or in the Dock, and its slot is not placed.
    bool restoreStepRefused = false;
    const auto onScreen = screenIndex(w.frame, screens);
    // An unknown screen on either side counts as a different one.
    const bool otherScreen = !onScreen || !plan.screen || !(screens[*onScreen] == *plan.screen);

    auto finishWithStop = [&] {
      recordWindowChange(w, frameNow, fullScreenNow, unminimized, *actuator);
      if (!firstFailure) firstFailure = stopReason(writeRefusal);
      return buildResult();
    };
    // Keeps the first failure of the slot and still records what was already changed on this
    // window.
    auto failWindow = [&](Reason reason) {
      if (!firstFailure) firstFailure = reason;
      recordWindowChange(w, frameNow, fullScreenNow, unminimized, *actuator);
    };
    auto failedStep = [&] { return shouldStop() ? stopReason(writeRefusal) : Reason(Kind::frameNotReached); };

    // Unhide.
    if (target.notes.count(WorkspacePlacementNote::unhide) &&
        std::find(unhiddenPIDs.begin(), unhiddenPIDs.end(), w.pid) == unhiddenPIDs.end()) {
      const bool shown = co_await actuator->unhideAppIfHidden(w);
      if (systemEvents && !shown) {
        failWindow(failedStep());
        continue;
      }
      if (!shown) restoreStepRefused = true;
      // Noted even when the unhide answered false, so it is not repeated for the next window.
      // Under System Events a refusal has already left the loop body, and the application's next
      // window tries again.
      unhiddenPIDs.push_back(w.pid);
      appUnhidden = true;
    }
    if (shouldStop()) co_return finishWithStop();

    // Un-minimise.
    if (target.notes.count(WorkspacePlacementNote::unminimize)) {
      unminimized = co_await actuator->unminimizeWindow(w);
      if (systemEvents && !unminimized) {
        failWindow(failedStep());
        continue;
      }
      if (!unminimized) restoreStepRefused = true;
    }
    if (shouldStop()) co_return finishWithStop();

    // Full screen.
    if (w.isFullScreen) {
      // Already in full screen on the right screen: placed without any write. On another screen
      // the window must first leave full screen, move as an ordinary window and enter again
      // further down.
      if (fullScreenSlot && !otherScreen) {
        countPlaced(w);
        placedWindows.push_back({slotIndex, w, actuator, false});
        recordWindowChange(w, frameNow, fullScreenNow, unminimized, *actuator);
        continue;
      }
      bool left = false;
      if (systemEvents) {
        left = co_await actuator->runFullScreenCommand("exitFullScreenIfNeeded", w);
      } else {
        left = co_await actuator->setFullScreen(false, w);
      }
      if (left) fullScreenNow = false;
      auto reread = co_await environment->rereadWindows(w);
      // The exit was reported as done but the new read still shows full screen. The exit is
      // believed over the read, so fullScreenNow stays false and the old frame is kept. In the
      // other cases the read values are taken over.
      if (reread && reread->isFullScreen && left) {
        if (shouldStop()) co_return finishWithStop();
      } else {
        if (reread) {
          frameNow = reread->frame;
          fullScreenNow = reread->isFullScreen;
        }
        if (shouldStop()) co_return finishWithStop();
        if (!left) {
          failWindow(Kind::fullScreen);
          continue;
        }
      }
    }

    // Desktop.
    const bool wasRestored = appUnhidden || target.notes.count(WorkspacePlacementNote::unminimize);
    // A slot in full screen skips the desktop move.
    const auto desktop = fullScreenSlot ? std::nullopt : plan.desktop;
    const bool desktopMoveFailed = co_await moveToDesktop(w, desktop, actuator, wasRestored);
    // A failed desktop move is not a failure of the window: it adds a note, and the frame is still
    // written.
    if (desktopMoveFailed) {
      addedNotes.insert(WorkspacePlacementNote::desktopMoveFailed);
    }
    if (shouldStop()) co_return finishWithStop();

    // Frame.
    const WorkspaceFrameWriteResult write = co_await actuator->setFrame(target.frame, w, plan.screen);
    // The continue statements in this switch belong to the target loop and go on to the next
    // window; applied is the one case that leaves just the switch.
    switch (write.kind) {
      case WorkspaceFrameWriteResult::Kind::windowUnavailable: failWindow(Kind::noMatchingWindow); continue;
      case WorkspaceFrameWriteResult::Kind::cancelled:
        failWindow(shouldStop() ? Kind::cancelled : Kind::frameNotReached);
        continue;
      case WorkspaceFrameWriteResult::Kind::applied: break;
    }
    recordRefusal(write.outcome.writeResult);
    frameNow = write.outcome.frame;
    if (write.outcome.writeResult == WindowWriteResult::failed) {
      failWindow(Kind::frameNotReached);
      continue;
    }
    // An unchanged frame gives no sign that the window came back, even if it already equals the
    // target frame and would count as matched.
    if (restoreStepRefused && framesMatch(write.outcome.frame, w.frame)) {
      failWindow(Kind::frameNotReached);
      continue;
    }
    // Full screen is entered only after the frame write has put the window on the target screen,
    // which is checked against the frame actually reached. Otherwise it could fill the wrong
    // screen.
    if (fullScreenSlot && write.outcome.writeResult == WindowWriteResult::success && !shouldStop()) {
      const auto written = screenIndex(write.outcome.frame, screens);
      if (!written || !plan.screen || !(screens[*written] == *plan.screen)) {
        failWindow(Kind::frameNotReached);
        continue;
      }
      // Entering full screen.
      bool entered = false;
      if (systemEvents) {
        entered = co_await actuator->runFullScreenCommand("enterFullScreenIfNeeded", w);
      } else {
        entered = co_await actuator->setFullScreen(true, w);
      }
      Logger::info([&] {
        return "[WorkspaceApply] enterFullscreen window=" + (w.windowID ? std::to_string(*w.windowID) : std::string("-")) +
               " entered=" + (entered ? "true" : "false");
      });
      if (entered) {
        fullScreenNow = true;
        // The screen's frame stands in for the real one until a read confirms it.
        frameNow = plan.screen ? plan.screen->frame : write.outcome.frame;
      }
      auto reread = co_await environment->rereadWindows(w);
      // As when leaving full screen, a read that does not show the reported change yet is not
      // used, and the values set above stay. If entering failed, the read is used, so the recorded
      // change shows the window's real state.
      if (reread && entered && !reread->isFullScreen) {
        if (shouldStop()) co_return finishWithStop();
      } else {
        if (reread) {
          frameNow = reread->frame;
          fullScreenNow = reread->isFullScreen;
        }
        if (shouldStop()) co_return finishWithStop();
      }
      if (!entered) {
        failWindow(Kind::fullScreen);
        continue;
      }
      countPlaced(w);
      placedWindows.push_back({slotIndex, w, actuator, false});
      recordWindowChange(w, frameNow, fullScreenNow, unminimized, *actuator);
      continue;
    }
    // A superseded write does not fail the window here: the result is judged by the frame it
    // reached. Other refusals give the stop reason.
    if (writeRefusal != WindowWriteResult::success && writeRefusal != WindowWriteResult::superseded) {
      failWindow(stopReason(writeRefusal));
      continue;
    }
    if (auto reason = workspaceFailureReason(write.outcome)) {
      failWindow(*reason);
      continue;
    }

    // Placed.
    countPlaced(w);
    const std::optional<std::uint64_t> space = actuator->currentSpace(w);
    // A window whose desktop was unknown in the snapshot is taken to have been on the current one.
    const bool wasOnCurrent = !w.space || w.space->isCurrent;
    bool onCurrent = wasOnCurrent;
    if (space) {
      // The desktop is looked up in the layout first. If it is not listed there, it is compared
      // with the current desktop from the plan, and without a plan desktop the earlier state is
      // kept.
      std::optional<WorkspaceWindowSpace> found = spaces ? spaces->windowSpace(*space) : std::nullopt;
      if (found) {
        onCurrent = found->isCurrent;
      } else if (plan.desktop) {
        onCurrent = *space == plan.desktop->currentSpaceID;
      }
    }
    if (!onCurrent) {
      allOnCurrentDesktop = false;
      // Counts windows that this placement took off the current desktop. One that was already
      // elsewhere clears allOnCurrentDesktop but is not counted.
      if (wasOnCurrent) ++movedOff;
    }
    placedWindows.push_back({slotIndex, w, actuator, onCurrent});
    recordWindowChange(w, frameNow, fullScreenNow, unminimized, *actuator);
  }
  co_return buildResult();
}

}  // namespace quillmere
