/*
 * Runs one launch pass, then polls a single pending list in which each entry carries its own
 * deadline. Cancellation, the caller's stop and the session are checked again for each
 * application, because any of them can change while the coroutine is suspended. When one of them
 * ends the wait, the applications still pending get no outcome. Each polling pass builds the list
 * for the next one, which keeps the pending order.
 */
#include "kit/workspaces/WorkspaceLaunchWaiter.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

std::string_view rawValue(WorkspaceLaunchOutcome outcome) {
  switch (outcome) {
    case WorkspaceLaunchOutcome::ready: return "ready";
    case WorkspaceLaunchOutcome::notInstalled: return "notInstalled";
    case WorkspaceLaunchOutcome::timedOut: return "timedOut";
    case WorkspaceLaunchOutcome::noWindow: return "noWindow";
  }
  return "ready";
}

namespace {

platform::Task<void> pauseFor(double seconds) {
  // A cancelled pause simply ends; the wait notices the cancellation at its next check.
  co_await platform::sleep(platform::seconds(std::max(0.0, seconds)), platform::OnCancel::Return);
}

struct PendingApp {
  std::string bundleID;
  platform::Duration deadline;
};

}  // namespace

WorkspaceLaunchWaiter::Now WorkspaceLaunchWaiter::defaultNow() {
  return [] { return platform::Platform::current().mainLoop->clock().uptime(); };
}

WorkspaceLaunchWaiter::Sleep WorkspaceLaunchWaiter::defaultSleep() { return pauseFor; }

platform::Task<void> WorkspaceLaunchWaiter::waitForApps(std::vector<std::string> launching,
                                                        std::vector<std::string> awaitingFirstWindow,
                                                        std::vector<std::string> awaitingMoreWindows,
                                                        WorkspaceAppLaunching& launcher,
                                                        const WorkspaceLaunchWaitCallbacks& callbacks) const {
  const auto stops = [&callbacks] { return callbacks.shouldStop && callbacks.shouldStop(); };
  const auto after = [this](double seconds) { return now() + platform::seconds(seconds); };
  std::set<std::string> seen;
  std::set<std::string> more;
  std::vector<PendingApp> pending;

  // Taken before the launch loop, so time spent there counts against it: if the launches take 4 s
  // of the default 30 s, 26 s remain when polling starts.
  const platform::Duration firstWindowDeadline = after(awaitTimeout);
  for (const std::string& bundleID : launching) {
    // `seen` is shared by all three lists, so an application named again, in the same list or a
    // later one, is skipped. This keeps finishApp to one call per application.
    if (!seen.insert(bundleID).second) continue;
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled) co_return;
    if (stops()) co_return;
    const WindowWriteResult session = co_await callbacks.checkSession();
    const bool cancelledWhileChecking = co_await platform::isCancelled();
    if (cancelledWhileChecking) co_return;
    if (stops()) co_return;
    // A refusal ends the whole wait, including for applications that were already launched and are
    // pending.
    if (session != WindowWriteResult::success) {
      if (callbacks.recordRefusal) callbacks.recordRefusal(session);
      co_return;
    }
    if (launcher.isInstalled(bundleID)) {
      launcher.launch(bundleID);
      if (callbacks.recordLaunched) callbacks.recordLaunched(bundleID);
      // The limit starts at this application's own request, so a late place in the list costs it
      // nothing.
      pending.push_back({bundleID, after(timeout)});
    } else {
      co_await callbacks.finishApp(bundleID, WorkspaceLaunchOutcome::notInstalled);
    }
  }
  for (const std::string& bundleID : awaitingFirstWindow)
    if (seen.insert(bundleID).second) pending.push_back({bundleID, firstWindowDeadline});
  const platform::Duration moreWindowsDeadline = after(moreWindowsTimeout);
  for (const std::string& bundleID : awaitingMoreWindows) {
    if (!seen.insert(bundleID).second) continue;
    more.insert(bundleID);
    pending.push_back({bundleID, moreWindowsDeadline});
  }
  if (pending.empty() || stops()) co_return;

  // The first pass runs before any sleep, so an application that already has a ready window
  // finishes without a poll delay.
  while (true) {
    std::vector<PendingApp> next;
    for (const PendingApp& entry : pending) {
      const bool cancelledBeforeChecking = co_await platform::isCancelled();
      if (cancelledBeforeChecking) co_return;
      if (stops()) co_return;
      const WindowWriteResult session = co_await callbacks.checkSession();
      const bool cancelledWhileChecking = co_await platform::isCancelled();
      if (cancelledWhileChecking) co_return;
      if (stops()) co_return;
      if (session != WindowWriteResult::success) {
        if (callbacks.recordRefusal) callbacks.recordRefusal(session);
        co_return;
      }
      // An application in this group ends as ready whether its windows all appeared, the deadline
      // passed or the task was cancelled; it never gets timedOut or noWindow. After a cancellation
      // the check at the next entry, or at the next pass, ends the wait.
      if (more.count(entry.bundleID)) {
        bool enough = true;
        if (callbacks.hasEnoughWindows) enough = co_await callbacks.hasEnoughWindows(entry.bundleID);
        if (stops()) co_return;
        const bool cancelled = co_await platform::isCancelled();
        if (enough || now() >= entry.deadline || cancelled)
          co_await callbacks.finishApp(entry.bundleID, WorkspaceLaunchOutcome::ready);
        else
          next.push_back(entry);
        continue;
      }
      const WorkspaceAppLaunchState state = co_await launcher.launchState(entry.bundleID);
      if (state.kind == WorkspaceAppLaunchState::Kind::refused) {
        if (callbacks.recordRefusal) callbacks.recordRefusal(state.refusal);
        co_return;
      }
      if (stops()) co_return;
      const bool cancelled = co_await platform::isCancelled();
      // Tested before the deadline, so a ready window found by a late poll still counts as
      // success.
      if (state.kind == WorkspaceAppLaunchState::Kind::windows && state.hasReadyWindow) {
        co_await callbacks.finishApp(entry.bundleID, WorkspaceLaunchOutcome::ready);
      } else if (now() >= entry.deadline || cancelled) {
        // At the deadline, windows of which none is ready give noWindow; any other remaining state
        // gives timedOut.
        const WorkspaceLaunchOutcome outcome = state.kind == WorkspaceAppLaunchState::Kind::windows
                                                   ? WorkspaceLaunchOutcome::noWindow
                                                   : WorkspaceLaunchOutcome::timedOut;
        co_await callbacks.finishApp(entry.bundleID, outcome);
      } else {
        next.push_back(entry);
      }
    }
    if (next.empty()) co_return;
    std::vector<std::string> waiting;
    waiting.reserve(next.size());
    for (const PendingApp& entry : next) waiting.push_back(entry.bundleID);
    if (callbacks.reportWaiting) callbacks.reportWaiting(waiting);
    // Deadlines are only tested once per pass, so an outcome can come a little late. An
    // application launched at uptime 100 has its deadline at 106 by default; a check at 105.9
    // keeps it, and the next one comes at 106.15 or later.
    co_await sleep(pollInterval);
    pending = std::move(next);
    if (stops()) co_return;
  }
}

}  // namespace quillmere
