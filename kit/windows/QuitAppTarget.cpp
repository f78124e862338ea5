/*
 * Asks an application to quit, directly or through the System Events bridge, and reports the
 * result as an Outcome. The public terminate() and quitAndWait() forward to coroutines that take
 * their arguments by value, so these stay alive across suspensions. Neither checks isQuittable(),
 * so a caller has to ask it first.
 */
#include "kit/windows/QuitAppTarget.h"

#include "core/services/OwnWindowProtection.h"
#include "kit/windows/SystemEventsWindowOperations.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"

namespace quillmere {

using Outcome = QuitAppTarget::Outcome;
using platform::Task;

namespace {

// Used only for differences: the deadline and the later readings must come from the same clock.
double continuousSeconds() {
  const auto& p = platform::Platform::current();
  return platform::toSeconds(p.clock ? p.clock->continuous() : platform::SystemClock().continuous());
}

Task<Outcome> terminateTask(platform::RunningApplicationRef application) {
  const bool accepted = application && application->terminate();
  co_return accepted ? Outcome::requested() : Outcome::notSent(WindowWriteResult::failed);
}

Task<Outcome> quitAndWaitTask(std::optional<std::string> bundleIdentifier, platform::RunningApplicationRef application,
                              std::optional<WindowHelperWindowFacts> identity, pid_t pid,
                              QuitAppTarget::ShouldExecute shouldExecute) {
  std::optional<std::string> name = application ? application->localizedName() : std::nullopt;
  if (!bundleIdentifier) co_return Outcome::notSent(WindowWriteResult::failed);
  // Two or more running copies share the identifier, so nothing is sent. Without a workspace this
  // count is skipped.
  if (auto* workspace = platform::Platform::current().workspace) {
    if (workspace->runningApplications(*bundleIdentifier).size() >= 2) co_return Outcome::severalInstances(name);
  }

  const auto& bridge = SystemEventsWindowOperations::current();
  WindowWriteResult result = WindowWriteResult::failed;
  if (identity) {
    auto request = bridge.enqueueWindowOpConfirmed("quitApplication", pid, identity->token, {}, bundleIdentifier,
                                                   shouldExecute);
    result = co_await std::move(request);
  } else {
    auto request = bridge.quitApplication(pid, *bundleIdentifier, shouldExecute);
    result = co_await std::move(request);
  }
  // Only a successful request starts the wait; another result is passed on unchanged as the
  // reason.
  if (result != WindowWriteResult::success) co_return Outcome::notSent(result);

  // The deadline is set after the bridge has answered, so the time the request took does not
  // shorten the wait.
  const double deadline = continuousSeconds() + QuitAppTarget::exitWait;
  for (;;) {
    // Tested before cancellation and the deadline, so an application that ended during the last
    // sleep counts as exited. A null application cannot be seen to exit and ends as stillRunning
    // unless the task is cancelled.
    if (application && application->isTerminated()) co_return Outcome::exited();
    const bool cancelled = co_await platform::isCancelled();
    // The request has already gone out, so cancelling ends the wait but does not withdraw it.
    if (cancelled) co_return Outcome::requested();
    if (continuousSeconds() >= deadline) co_return Outcome::stillRunning();
    const bool slept = co_await platform::sleep(platform::seconds(QuitAppTarget::exitPollInterval), platform::OnCancel::Return);
    // The sleep was cut short by cancellation; one last look separates a finished exit from a
    // request still pending.
    if (!slept) {
      co_return application && application->isTerminated() ? Outcome::exited() : Outcome::requested();
    }
  }
}

}  // namespace

bool QuitAppTarget::isQuittable(const std::optional<std::string>& ownBundleIdentifier) const {
  // The process test comes first because it also covers targets without a bundle identifier.
  if (!OwnWindowProtection::isExternal(processIdentifier, std::nullopt)) return false;
  if (!bundleIdentifier) return true;
  if (ownBundleIdentifier && *ownBundleIdentifier == *bundleIdentifier) return false;
  return *bundleIdentifier != "com.apple.finder";
}

Task<Outcome> QuitAppTarget::terminate(platform::RunningApplicationRef application) {
  return terminateTask(std::move(application));
}

Task<Outcome> QuitAppTarget::quitAndWait(std::optional<std::string> bundleIdentifier,
                                         platform::RunningApplicationRef application,
                                         std::optional<WindowHelperWindowFacts> identity, pid_t pid,
                                         ShouldExecute shouldExecute) {
  return quitAndWaitTask(std::move(bundleIdentifier), std::move(application), std::move(identity), pid,
                         std::move(shouldExecute));
}

}  // namespace quillmere
