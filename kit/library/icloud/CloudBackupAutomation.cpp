/*
 * Keeps a backup schedule running as a coroutine on the main loop and carries out its passes. Each
 * turn, runSchedule has performRun decide whether a backup is due, export, save and prune, then
 * sleeps the seconds it answered. The generation captured at the start is compared with the
 * current one after suspensions, so a pass that outlived stop() does no further work. Failures
 * become a log line and an hour's wait, so the loop goes on to another pass.
 */
#include "kit/library/icloud/CloudBackupAutomation.h"

#include <cctype>

#include "core/services/AppEnvironment.h"
#include "core/services/Logger.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Caught.h"

namespace quillmere {

using platform::Task;

namespace {
constexpr const char* kSource = "QuillmereKit/CloudBackupAutomation";

// Throws CancellationError when the task is cancelled. (g++ 12 miscompiles `if (!co_await ...) throw`
// here into an invalid resumption, so the sleep throws by itself.)
Task<void> sleepOnClock(double seconds) {
  co_await platform::sleep(platform::seconds(seconds), platform::OnCancel::Throw);
}

// The cast matters: std::isdigit has undefined behaviour for a negative char, which non-ASCII
// bytes can be.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The schedule task's body: holds the automation weakly, runs a pass, sleeps what it answered. Each step
// is a coroutine of its own, so that no co_await sits inside a try block within the loop. Free functions:
// clang 14 with UBSan cannot compile static-member coroutines, and a member of a temporary would leave the
// task holding a dangling object.

// The pass's wait; none when the automation is gone or was stopped.
Task<std::optional<double>> schedulePass(std::weak_ptr<CloudBackupAutomation> weak, std::int64_t generation) {
  // The strong reference lives only as long as this pass. It keeps the automation alive across the
  // pass's suspensions, yet leaves nothing owning it during the long sleep.
  std::shared_ptr<CloudBackupAutomation> self = weak.lock();
  if (!self || self->generation() != generation) co_return std::nullopt;
  co_return co_await self->performRun();
}

// False when the sleep was interrupted.
Task<bool> scheduleSleep(const CloudBackupAutomation::SleepFunction& sleep, double seconds) {
  // Whatever the sleep throws ends the schedule, not just a cancellation.
  try {
    Task<void> waiting = sleep(seconds);
    co_await std::move(waiting);
  } catch (...) {
    co_return false;
  }
  co_return true;
}

// Takes its arguments by value because the coroutine frame outlives the start() call that spawned
// it. scheduleSleep may borrow the sleep function by reference, since this frame stays suspended
// while it runs.
Task<void> runSchedule(std::weak_ptr<CloudBackupAutomation> weak, std::int64_t generation, CloudBackupAutomation::SleepFunction sleep) {
  for (;;) {
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled) co_return;
    std::optional<double> wait = co_await schedulePass(weak, generation);
    if (!wait) co_return;
    const bool slept = co_await scheduleSleep(sleep, *wait);
    if (!slept) co_return;
  }
}
}  // namespace

std::shared_ptr<CloudBackupAutomation> CloudBackupAutomation::make(ExportFunction exportLibrary, EnabledFunction isEnabled) {
  std::shared_ptr<CloudBackupAutomation> automation(new CloudBackupAutomation());
  automation->exportLibrary = std::move(exportLibrary);
  // An empty test function counts as disabled instead of throwing when called.
  automation->isEnabled = [given = std::move(isEnabled)] { return !TestProcess::isActive() && given && given(); };
  // The automation stores this lambda, so capturing it strongly would form a cycle and it would
  // never be destroyed. The container identifier is read when the store is made, so a replacement
  // set before the first pass takes effect.
  automation->makeStore = [weak = std::weak_ptr<CloudBackupAutomation>(automation)]() -> std::shared_ptr<CloudBackupStore> {
    auto self = weak.lock();
    return self ? CloudKitBackupStore::forContainer(self->containerIdentifier) : nullptr;
  };
  automation->sleep = sleepOnClock;
  return automation;
}

CloudBackupAutomation::~CloudBackupAutomation() {
  // The task holds no strong reference, so without this it would sleep out its full wait before
  // finding the automation gone.
  if (schedule_) schedule_->cancel();
}

void CloudBackupAutomation::start() {
  if (schedule_) return;
  // The task gets copies of the generation and the sleep function; replacing sleep afterwards does
  // not affect a running schedule.
  schedule_ = platform::spawn(*platform::Platform::current().mainLoop, runSchedule(weak_from_this(), generation_, sleep));
}

void CloudBackupAutomation::stop() {
  // Raising the generation also outdates a pass called directly, which cancelling the schedule
  // task would not reach.
  ++generation_;
  if (schedule_) schedule_->cancel();
  schedule_.reset();
}

double CloudBackupAutomation::waitAfterFailure(std::int64_t generation, bool cancelled, const std::exception_ptr& error) const {
  // A pass that was stopped, cancelled or disabled fails without a log line; the wait is the same
  // either way.
  if (stillWanted(generation, cancelled))
    Logger::error("Automatic iCloud backup failed: " + describeBackupError(error), kSource, "performRun()");
  return kPassInterval;
}

Task<double> CloudBackupAutomation::performRun() {
  const std::int64_t generation = generation_;
  platform::CancellationToken token = co_await platform::currentCancellation();
  auto wanted = [&] { return stillWanted(generation, token.isCancelled()); };
  // No suspension lies between this test and raising the flag, so two passes on the loop cannot
  // both get through. A pass that finds another still suspended, even one from before a stop(),
  // answers 3600 at once.
  if (isRunning_ || token.isCancelled()) co_return kPassInterval;
  if (!isEnabled()) co_return kPassInterval;
  if (!hasICloudEntitlement(entitlements, containerIdentifier)) co_return kPassInterval;

  isRunning_ = true;
  // Lowers the flag on every way out, exceptions included; left raised, it would turn away all
  // later passes.
  struct LowerOnExit {
    bool& running;
    ~LowerOnExit() { running = false; }
  } lower{isRunning_};

  // Made on first need and kept. If the factory answers null, store_ stays empty and the next pass
  // asks again.
  if (!store_) store_ = makeStore();
  std::shared_ptr<CloudBackupStore> store = store_;
  if (!store) co_return kPassInterval;

  const auto status = co_await platform::caught(store->accountStatus());
  if (status.error) co_return waitAfterFailure(generation, token.isCancelled(), status.error);
  if (!wanted() || *status.value != platform::CloudAccountStatus::available) co_return kPassInterval;

  std::exception_ptr failure;
  std::optional<CloudBackupSummary> latest;
  try {
    // Relies on the store listing the newest first. A backupMissing error counts as having no
    // backup, so latest stays empty and a backup is due.
    std::vector<CloudBackupSummary> newest = co_await store->listBackups(std::size_t{1});
    if (!newest.empty()) latest = newest.front();
  } catch (const CloudBackupStoreFailure& listFailure) {
    if (listFailure.error() != CloudBackupStoreError::backupMissing) failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return waitAfterFailure(generation, token.isCancelled(), failure);
  if (!wanted()) co_return kPassInterval;

  const CloudBackupOrigin who = origin();
  // Read once, so the due test, the wait and the saved creation date all agree.
  const Date time = now();
  // With the same version and a backup made 21600 s ago, the wait is -21600 + 86400 = 64800 s. It
  // stays above zero because a backup a full day old would have been due. A future-dated backup or
  // one from another version gives the hourly wait.
  if (!isBackupDue(latest, who.appVersion, time)) {
    // The same version: the next pass when the newest backup is a day old.
    if (latest && latest->metadata.appVersion == who.appVersion && latest->metadata.createdAt <= time)
      co_return platform::toSeconds(latest->metadata.createdAt - time) + kBackupInterval;
    co_return kPassInterval;
  }

  std::string payload;
  try {
    payload = exportLibrary();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return waitAfterFailure(generation, token.isCancelled(), failure);
  if (!wanted()) co_return kPassInterval;

  CloudBackupMetadata metadata{time, who.deviceName, who.productName, who.appVersion, kFormatVersion};
  const auto stored = co_await platform::caught(store->save(std::move(payload), metadata));
  if (stored.error) co_return waitAfterFailure(generation, token.isCancelled(), stored.error);
  const CloudBackupSummary& saved = *stored.value;
  // Stopped meanwhile: the backup stays saved, unannounced.
  if (generation != generation_) co_return kPassInterval;

  // Only the generation was checked, so a backup saved while isEnabled turned false is still
  // announced; pruning needs the full test.
  if (auto* center = platform::Platform::current().notifications)
    center->post(kDidSaveNotification, this, {{kBackupKey, saved}});
  Logger::info("Automatic iCloud backup saved", kSource, "performRun()");
  if (!wanted()) co_return kPassInterval;
  // prune logs its own failures, so a failed clean-up still leads to the full day's wait.
  co_await prune(store, saved.id, generation);
  co_return kBackupInterval;
}

Task<void> CloudBackupAutomation::prune(std::shared_ptr<CloudBackupStore> store, std::string keeping, std::int64_t generation) {
  platform::CancellationToken token = co_await platform::currentCancellation();
  auto wanted = [&] { return stillWanted(generation, token.isCancelled()); };
  auto logFailure = [&](const std::exception_ptr& error) {
    if (wanted()) Logger::error("Automatic iCloud backup pruning failed: " + describeBackupError(error), kSource, "prune(_:keeping:generation:)");
  };
  const auto listed = co_await platform::caught(store->listBackups(std::nullopt));
  if (listed.error) co_return logFailure(listed.error);
  if (!wanted()) co_return;
  const std::vector<CloudBackupSummary>& all = *listed.value;

  std::vector<std::string> stale;
  std::size_t others = 0;
  // Also relies on newest-first order. With 12 listed, the new one is skipped by id, the next nine
  // stay and the last two become stale.
  for (const auto& backup : all) {
    if (backup.id == keeping) continue;
    if (++others > kKeptOthers) stale.push_back(backup.id);
  }
  if (stale.empty() || !wanted()) co_return;
  // What was deleted is not needed here: the next pass lists the server again.
  const auto deleted = co_await platform::caught(store->deleteBackups(std::move(stale)));
  if (deleted.error) logFailure(deleted.error);
}

// A future-dated backup is tested first and blocks even a newer version. Otherwise a higher
// version is due at once, a lower one is not due at any age, and an equal one is due from exactly
// 86400 s on.
bool CloudBackupAutomation::isBackupDue(const std::optional<CloudBackupSummary>& latest, const std::string& appVersion, Date now) {
  if (!latest) return true;
  if (latest->metadata.createdAt > now) return false;
  const int order = compareVersions(appVersion, latest->metadata.appVersion);
  if (order != 0) return order > 0;
  return now - latest->metadata.createdAt >= std::chrono::seconds(static_cast<std::int64_t>(kBackupInterval));
}

int compareVersions(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Skipping zeros stops before the last digit, so "0" remains a number and "1.007" equals
    // "1.7". Runs are compared as text, without conversion, so a very long one cannot overflow.
    if (isDigit(a[i]) && isDigit(b[j])) {
      while (i < a.size() && a[i] == '0' && i + 1 < a.size() && isDigit(a[i + 1])) ++i;
      while (j < b.size() && b[j] == '0' && j + 1 < b.size() && isDigit(b[j + 1])) ++j;
      std::size_t endA = i, endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      // Without leading zeros, the longer run is the larger number; equal lengths compare digit by digit.
      if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
      if (int c = a.compare(i, endA - i, b, j, endB - j); c != 0) return c < 0 ? -1 : 1;
      i = endA;
      j = endB;
      continue;
    }
    // A digit facing a non-digit is also decided here, by character code.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  // One text is a prefix of the other, apart from leading zeros, and the longer ranks higher:
  // "1.2.0" is above "1.2", and an empty version is below any other.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace quillmere
