// WorkspaceLaunchWaiter: launches the applications a restore is missing and polls every application it
// waits for until it shows a window that can be placed, until its time limit passes, or until the caller
// stops. Each awaited application ends in exactly one WorkspaceLaunchOutcome, handed to `finishApp` as
// soon as it is known, so that the caller can place that application's windows while others still start.
//
//   WorkspaceLaunchWaiter waiter;                 // 6 s for a launch, 30 s for a first window, 10 s more
//   WorkspaceLaunchWaitCallbacks callbacks{...};  // bind to a local before co_await
//   co_await waiter.waitForApps({"com.example.mail"}, {}, {}, launcher, callbacks);
//
// Deadlines run on the monotonic clock (`now`), so a clock change cannot cut a wait short or stretch it.
// The wait places nothing and shows nothing; everything that touches the caller's run is a callback.
// Main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/backends/WindowWriteResult.h"
#include "kit/workspaces/WorkspaceAppLaunching.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/Task.h"

namespace quillmere {

enum class WorkspaceLaunchOutcome { ready, notInstalled, timedOut, noWindow };
std::string_view rawValue(WorkspaceLaunchOutcome outcome);

// checkSession and finishApp are required; the others may be empty.
struct WorkspaceLaunchWaitCallbacks {
  // Whether the application now shows every window the caller expects; empty: every application has.
  std::function<platform::Task<bool>(std::string bundleID)> hasEnoughWindows;
  // Whether window control is available now; success means yes.
  std::function<platform::Task<WindowWriteResult>()> checkSession;
  std::function<bool()> shouldStop;
  // The refusal that ends the wait.
  std::function<void(WindowWriteResult)> recordRefusal;
  // After each pass that leaves applications unresolved: their identifiers in pending order.
  std::function<void(const std::vector<std::string>&)> reportWaiting;
  // Right after each launch request.
  std::function<void(const std::string&)> recordLaunched;
  // Each application's outcome, once; the wait goes on when it returns.
  std::function<platform::Task<void>(std::string bundleID, WorkspaceLaunchOutcome outcome)> finishApp;
};

struct WorkspaceLaunchWaiter {
  using Now = std::function<platform::Duration()>;
  using Sleep = std::function<platform::Task<void>(double seconds)>;

  double timeout{6.0};              // a launched application, from its launch request
  double awaitTimeout{30.0};        // a running application's first window, from the start of the wait
  double moreWindowsTimeout{10.0};  // the rest of an application's windows, from the end of the launches
  double pollInterval{0.25};
  Now now{defaultNow()};
  Sleep sleep{defaultSleep()};

  // The main loop clock's uptime (monotonic).
  static Now defaultNow();
  // Suspends for max(0, seconds); a cancellation ends the pause early, without an error.
  static Sleep defaultSleep();

  // Launches `launching` (in order, each once), then polls them and the running applications of
  // `awaitingFirstWindow` and `awaitingMoreWindows`; the first list that names an application decides.
  // Returns when every application has its outcome, when the caller stops or the task is cancelled, or
  // after a refusal. `launcher` and `callbacks` must outlive the wait.
  platform::Task<void> waitForApps(std::vector<std::string> launching, std::vector<std::string> awaitingFirstWindow,
                                   std::vector<std::string> awaitingMoreWindows, WorkspaceAppLaunching& launcher,
                                   const WorkspaceLaunchWaitCallbacks& callbacks) const;
};

}  // namespace quillmere
