/*
 * Plays a recorded restore backwards against the windows as they are now. The windows are read
 * once at the start; then each recorded window is undone in turn, after that the hidden and
 * un-hidden applications, and last the windows the restore minimized. One shared gate stands
 * before the writes: it closes on cancellation or on the first refusal that is more than a single
 * window's failure. Each stage notes the index at which the gate stopped it, and those indices cut
 * the batch down to the remainder a later undo can take up.
 */
#include "kit/workspaces/WorkspaceUndoRun.h"

#include <set>

#include "core/backends/WindowControlBackend.h"
#include "kit/workspaces/WorkspaceDisplayMapper.h"
#include "kit/workspaces/WorkspaceWindowReader.h"

namespace quillmere {

using WindowChange = WorkspaceUndoBatch::WindowChange;

// Returns a copy of the window as the inventory read it, so its state is that from before this
// run's writes. A window without an id never matches.
std::optional<WorkspaceWindowSnapshot> liveWindow(const WindowChange& change, const WorkspaceWindowInventory& inventory) {
  for (const auto& w : inventory.windows)
    if (w.windowID && *w.windowID == change.windowID && w.pid == change.pid) return w;
  return std::nullopt;
}

namespace {

std::string label(const WindowChange& change) { return slotDisplayName(change.appName, change.title); }

// Nothing changed: every window skipped, the whole batch left.
WorkspaceUndoResult untouched(const WorkspaceUndoBatch& batch, WindowWriteResult why) {
  WorkspaceUndoResult r;
  for (const auto& w : batch.windows) r.skipped.push_back(label(w));
  r.skipped.insert(r.skipped.end(), batch.untrackedWindows.begin(), batch.untrackedWindows.end());
  r.launchedAppNames = batch.launchedAppNames;
  r.windowWriteResult = why;
  r.remainingBatch = batch;
  return r;
}

// The re-read facts update the record unless they contradict what the actuator just reported.
void takeFacts(WindowChange& record, const std::optional<WorkspaceAXWindowFacts>& facts, bool succeeded, bool wanted) {
  if (!facts) return;
  // For example, after a successful exit (wanted is false) a re-read that still says full screen
  // is stale and dropped, and the record keeps its values. After a failed command the facts are
  // taken whatever they say.
  if (succeeded && facts->isFullScreen != wanted) return;
  record.frameAfter = facts->frame;
  record.isFullScreenAfter = facts->isFullScreen;
}

}  // namespace

platform::Task<WorkspaceUndoResult> undoRestoreBatch(WorkspaceUndoBatch batch,
                                                     std::function<std::shared_ptr<WorkspaceWindowEnvironment>()> makeEnvironment,
                                                     WorkspaceWindowActuatorFactory makeActuator) {
  std::shared_ptr<WorkspaceWindowEnvironment> environment = makeEnvironment();
  // Only applications with a recorded window need reading. The applications to hide or show are
  // addressed by process id alone and need no inventory.
  std::set<pid_t> pids;
  for (const auto& w : batch.windows) pids.insert(w.pid);
  for (const auto& w : batch.minimizedWindows) pids.insert(w.pid);
  std::vector<WorkspaceRunningApp> apps;
  for (auto& app : WorkspaceRunningApp::currentApps())
    if (pids.count(app.pid)) apps.push_back(std::move(app));

  LiveWorkspaceWindowReader reader = LiveWorkspaceWindowReader::over(environment, true);
  std::optional<WorkspaceWindowReadResult> read;
  try {
    read = co_await reader.readWindows(apps, std::nullopt);
  } catch (const platform::CancellationError&) {
  }
  // A cancelled read leaves this empty. Nothing has been written yet, so the whole batch goes back
  // to the caller.
  if (!read) co_return untouched(batch, WindowWriteResult::superseded);
  const WorkspaceWindowInventory inventory = environment->inventory(*read, apps, apps, false);
  if (inventory.windowReadRefusal != WindowWriteResult::success) co_return untouched(batch, inventory.windowReadRefusal);

  // Every write of the actuator asks the gate first and reports a refusal to it.
  std::shared_ptr<WorkspaceWindowActuating> actuator = makeActuator(environment);
  // Shared, because the two hooks below keep the gate in use for as long as the actuator holds
  // them.
  auto gate = std::make_shared<WorkspaceUndoWriteGate>(co_await platform::currentCancellation());
  actuator->setExecutionAllowed([gate] { return gate->allowsExecution(); });
  actuator->setRefusalHandler([gate](WindowWriteResult r) { gate->recordRefusal(r); });
  const bool systemEvents = WindowControlBackend::isSystemEvents();

  WorkspaceUndoResult result;
  // The one window that was stopped halfway, with its record brought up to what was really done.
  // It goes to the head of the remaining batch.
  std::optional<WindowChange> carried;
  // The size means that nothing is left over; the three later stages start from the same value.
  std::size_t firstWindowNotDone = batch.windows.size();
  auto skipFrom = [&](std::size_t from) {
    for (std::size_t j = from; j < batch.windows.size(); ++j) result.skipped.push_back(label(batch.windows[j]));
  };

  for (std::size_t i = 0; i < batch.windows.size(); ++i) {
    const WindowChange& entry = batch.windows[i];
    if (!gate->allowsExecution()) {
      firstWindowNotDone = i;
      skipFrom(i);
      break;
    }
    const auto window = liveWindow(entry, inventory);
    if (!window) {
      result.skipped.push_back(label(entry));
      continue;
    }
    // What the restore left behind is what an untouched window should still show.
    platform::Rect expectedFrame = entry.frameAfter;
    bool expectedFullScreen = entry.isFullScreenAfter;
    // An earlier undo already put this window back and was stopped before minimizing it, so it is
    // expected at its state from before the restore, and minimizing is all that is left. If it is
    // minimized by now, there is nothing to do.
    if (entry.pendingMinimize) {
      if (window->isMinimized) continue;
      expectedFrame = entry.frameBefore;
      expectedFullScreen = entry.isFullScreenBefore;
    }
    const auto space = actuator->currentSpace(*window);
    // Desktops are compared only when both are known and the window is not expected in full
    // screen. Frames may differ by up to 2 points a side: a window left at x 100 still counts as
    // untouched at 102, but not at 103.
    const bool changedByUser = window->isMinimized || window->isFullScreen != expectedFullScreen ||
                               (!expectedFullScreen && entry.spaceAfter && space && *entry.spaceAfter != *space) ||
                               !framesMatch(window->frame, expectedFrame);
    if (changedByUser) {
      result.skipped.push_back(label(entry));
      continue;
    }
    if (entry.pendingMinimize) {
      const bool minimized = co_await actuator->minimizeWindow(*window);
      // A failure with the gate still open concerns this window alone, and the run goes on to the
      // next one.
      if (!minimized && !gate->allowsExecution()) {
        // The entry stays as it was and unlabelled; every later one is left.
        firstWindowNotDone = i;
        skipFrom(i + 1);
        break;
      }
      continue;
    }

    // A working copy: each completed step updates its after values, so that if the run stops here,
    // the next undo compares the window with where it now stands and does not take it for changed
    // by the user.
    WindowChange record = entry;
    std::optional<WorkspaceScreenSnapshot> formerScreen;
    if (auto index = screenIndex(entry.frameBefore, inventory.screens)) formerScreen = inventory.screens[*index];
    bool failed = false;
    // Full screen is left first, since the desktop and frame below are those of an ordinary
    // window.
    if (window->isFullScreen) {
      bool left = false;
      if (systemEvents) {
        left = co_await actuator->runFullScreenCommand("exitFullScreenIfNeeded", *window);
      } else {
        left = co_await actuator->setFullScreen(false, *window);
      }
      takeFacts(record, co_await environment->rereadWindows(*window), left, false);
      // Even a successful exit counts as failed once the gate has closed; the record is then
      // carried with its new facts.
      failed = !left || !gate->allowsExecution();
    }
    if (!failed) {
      if (!entry.isFullScreenBefore && entry.spaceBefore) {
        const auto now = actuator->currentSpace(*window);
        // The desktop comes before the frame. A failed move does not fail the window; the desktop
        // it is really on is read again after the frame write.
        if (now && *now != *entry.spaceBefore) (void)co_await actuator->moveWindow(*window, *entry.spaceBefore);
      }
      if (!gate->allowsExecution()) {
        // Example with three windows, stopped at index 1: this one is carried in its updated form,
        // index 2 onwards is copied from the batch, and both are reported as skipped.
        carried = record;
        firstWindowNotDone = i + 1;
        skipFrom(i);
        break;
      }
      const WorkspaceFrameWriteResult write = co_await actuator->setFrame(entry.frameBefore, *window, formerScreen);
      if (write.kind != WorkspaceFrameWriteResult::Kind::applied) {
        failed = true;
      } else if (write.outcome.writeResult != WindowWriteResult::success) {
        // The gate ignores a plain failure, so the run goes on and this window is dropped from the
        // undo. Any other refusal closes the gate, and the window is carried.
        gate->recordRefusal(write.outcome.writeResult);
        result.skipped.push_back(label(entry));
        if (!gate->allowsExecution()) carried = record;
        continue;
      } else {
        record.frameAfter = write.outcome.frame;
        record.spaceAfter = actuator->currentSpace(*window);
        if (write.outcome.classification != FrameExecutor::Classification::matched) {
          // A window going back into full screen only has to reach its former screen.
          bool landed = false;
          if (entry.isFullScreenBefore && formerScreen) {
            const auto at = screenIndex(write.outcome.frame, inventory.screens);
            landed = at && inventory.screens[*at] == *formerScreen;
          }
          // A frame that was only partly reached fails the window, unless it is about to fill its
          // former screen anyway.
          failed = !landed;
        }
      }
    }
    if (!failed && entry.isFullScreenBefore) {
      if (!gate->allowsExecution()) {
        failed = true;
      } else {
        bool entered = false;
        if (systemEvents) {
          entered = co_await actuator->runFullScreenCommand("enterFullScreenIfNeeded", *window);
        } else {
          entered = co_await actuator->setFullScreen(true, *window);
        }
        if (entered) {
          // Expected values for a window in full screen: no desktop to compare, and the frame of
          // the whole screen. The re-read below replaces the frame if it confirms the full-screen
          // state.
          record.isFullScreenAfter = true;
          record.spaceAfter.reset();
          if (formerScreen) record.frameAfter = formerScreen->frame;
        }
        takeFacts(record, co_await environment->rereadWindows(*window), entered, true);
        failed = !entered;
      }
    }
    if (failed) {
      result.skipped.push_back(label(entry));
      // If the gate closed on this window, the next turn of the loop stops there and sets the
      // index of the first window not done.
      if (!gate->allowsExecution()) carried = record;
      continue;
    }
    // Counted before minimizing, because the window is back in place even if that last step is
    // refused. A later undo then sees pendingMinimize and does only that step.
    ++result.restoredCount;
    if (entry.wasMinimized) {
      const bool minimized = co_await actuator->minimizeWindow(*window);
      if (!minimized && !gate->allowsExecution()) {
        record.pendingMinimize = true;
        carried = record;
      }
    }
  }

  // The applications: re-hidden, shown again; then the windows the restore minimized.
  std::size_t firstUnhiddenNotDone = batch.unhiddenAppPIDs.size();
  for (std::size_t k = 0; k < batch.unhiddenAppPIDs.size(); ++k) {
    if (!gate->allowsExecution()) {
      firstUnhiddenNotDone = k;
      break;
    }
    const bool hidden = co_await actuator->hideApp(batch.unhiddenAppPIDs[k]);
    // hideApp also returns false for an application that is already hidden or no longer running.
    // Only a closed gate makes it a stop, and this application then stays in the remainder.
    if (!hidden && !gate->allowsExecution()) {
      firstUnhiddenNotDone = k;
      break;
    }
  }
  std::size_t firstHiddenNotDone = batch.hiddenAppPIDs.size();
  for (std::size_t k = 0; k < batch.hiddenAppPIDs.size(); ++k) {
    if (!gate->allowsExecution()) {
      firstHiddenNotDone = k;
      break;
    }
    const bool shown = co_await actuator->unhideApp(batch.hiddenAppPIDs[k]);
    if (!shown && !gate->allowsExecution()) {
      firstHiddenNotDone = k;
      break;
    }
  }
  std::size_t firstMinimizedNotDone = batch.minimizedWindows.size();
  for (std::size_t k = 0; k < batch.minimizedWindows.size(); ++k) {
    if (!gate->allowsExecution()) {
      firstMinimizedNotDone = k;
      break;
    }
    const auto window = liveWindow(batch.minimizedWindows[k], inventory);
    // A window that was no longer minimized when the windows were read needs nothing, and one that
    // is gone is passed over.
    if (window && window->isMinimized) {
      const bool restored = co_await actuator->unminimizeWindow(*window);
      if (!restored && !gate->allowsExecution()) {
        firstMinimizedNotDone = k;
        break;
      }
    }
  }

  result.windowWriteResult = gate->result();
  // Cancellation closes the gate without recording a result, so it has to be turned into one here,
  // or the run would look complete.
  if (result.windowWriteResult == WindowWriteResult::success && gate->isCancelled())
    result.windowWriteResult = WindowWriteResult::superseded;
  result.skipped.insert(result.skipped.end(), batch.untrackedWindows.begin(), batch.untrackedWindows.end());
  result.launchedAppNames = batch.launchedAppNames;
  // A run that was not stopped leaves no remaining batch, even if some windows were skipped.
  if (result.windowWriteResult != WindowWriteResult::success) {
    WorkspaceUndoBatch remaining;
    remaining.workspaceID = batch.workspaceID;
    remaining.workspaceName = batch.workspaceName;
    if (carried) remaining.windows.push_back(*carried);
    remaining.windows.insert(remaining.windows.end(), batch.windows.begin() + static_cast<std::ptrdiff_t>(firstWindowNotDone),
                             batch.windows.end());
    // With three process ids and a stop at index 1, this keeps the last two; an index equal to the
    // size gives an empty list.
    auto tail = [](const auto& list, std::size_t from) {
      return std::decay_t<decltype(list)>(list.begin() + static_cast<std::ptrdiff_t>(from), list.end());
    };
    remaining.hiddenAppPIDs = tail(batch.hiddenAppPIDs, firstHiddenNotDone);
    remaining.minimizedWindows = tail(batch.minimizedWindows, firstMinimizedNotDone);
    remaining.unhiddenAppPIDs = tail(batch.unhiddenAppPIDs, firstUnhiddenNotDone);
    remaining.untrackedWindows = batch.untrackedWindows;
    remaining.launchedAppNames = batch.launchedAppNames;
    if (remaining.isUndoable()) result.remainingBatch = std::move(remaining);
  }
  co_return result;
}

}  // namespace quillmere
