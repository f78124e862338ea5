/*
 * Runs the library's iCloud sync as a chain of main-loop tasks: start() spawns one that waits for
 * the last stop, makes a single pass through performSync and then sets a timer that calls start()
 * again. start() and stop() both raise generation_, and a task that wakes to find its number
 * outdated leaves the shared state to the newer one. A pass checks the account and its binding to
 * the library, starts the engine, releases a held seeding and synchronises. Results go into
 * observables, from which status() is worked out at each call, and that status decides the
 * readiness callback and the next delay.
 */
#include "kit/library/icloud/LibrarySync.h"

#include <algorithm>

#include "core/services/AppPreferences.h"
#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/library/LibraryNormalizer.h"
#include "kit/library/icloud/CloudBackupStore.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/Platform.h"
#include "platform/cloud/CloudKit.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

using platform::Task;
using platform::TaskHandle;

namespace {
constexpr const char* kSource = "QuillmereKit/LibrarySync";
constexpr const char* kRunFunction = "performSync(generation:)";

platform::MainLoop& mainLoop() { return *platform::Platform::current().mainLoop; }

// Waits for a spawned task to finish, whatever its outcome.
Task<void> waitFor(TaskHandle task) {
  platform::Future<void> done = task.completion();
  try {
    co_await done;
  } catch (...) {
  }
}

// What waits aside, in words: a record refused for what the library holds (a missing parent, a full
// workspace) is tried again at each sync; one refused for its own fields waits for its next version.
std::optional<std::string> setAsideNoteText(std::size_t total, std::size_t untilChanged) {
  if (total == 0) return std::nullopt;
  // The counts are unsigned, so without this bound the subtraction would wrap: 3 in total with 5
  // waiting becomes 3 waiting and 0 retried.
  untilChanged = std::min(untilChanged, total);
  const std::size_t retried = total - untilChanged;
  std::string note = total == 1 ? std::string("1 change from iCloud could not be applied")
                                : std::to_string(total) + " changes from iCloud could not be applied";
  if (untilChanged == 0) return note + (total == 1 ? "; it is tried again at each sync." : "; they are tried again at each sync.");
  if (retried == 0) return note + (total == 1 ? "; it waits until it changes in iCloud." : "; they wait until they change in iCloud.");
  // Reached only when both counts are above zero. With 3 in total and 1 waiting it reads "3
  // changes from iCloud could not be applied: 2 are tried again at each sync, 1 waits until it
  // changes in iCloud."
  return note + ": " + std::to_string(retried) + (retried == 1 ? " is" : " are") + " tried again at each sync, " +
         std::to_string(untilChanged) + (untilChanged == 1 ? " waits until it changes" : " wait until they change") + " in iCloud.";
}

}  // namespace

std::string LibrarySync::describeFailure(const std::exception_ptr& error, bool changesLanded) {
  try {
    // Rethrowing gives the stored exception its type back, so the handlers can sort it. A
    // CloudError is matched first and shows its own text whether or not changes landed.
    std::rethrow_exception(error);
  } catch (const platform::CloudError& cloud) {
    return cloud.localizedDescription();
  } catch (...) {
    // The database's own text (SQL, constraint names) means nothing to the user. The next fetch brings
    // again what the sync could not record, from the tokens it last recorded.
    if (changesLanded) return "The changes from iCloud are in the library; what could not be recorded is tried again at the next sync.";
    return "The library could not be updated with the changes from iCloud.";
  }
}

// The bodies of the start, stop and timer tasks; they hold the controller weakly.
struct LibrarySyncTasks {
  Task<void> start(std::weak_ptr<LibrarySync> weak, std::uint64_t generation, std::optional<TaskHandle> previousStop) const {
    // The engine may still be stopping from before; the run must not start it until that is over.
    // The object is locked only after this wait, so a waiting task does not keep it alive.
    if (previousStop) co_await waitFor(*previousStop);
    std::shared_ptr<LibrarySync> self = weak.lock();
    if (!self) co_return;
    platform::CancellationToken token = co_await platform::currentCancellation();
    if (!self->stillCurrent(generation, token.isCancelled())) co_return;
    co_await self->performSync(generation);
    // stop() raises the number and has already cleared the attempt and the task handle, which may
    // by now belong to a newer run. Only the run that still owns the number may tidy up here.
    if (self->generation_ != generation) co_return;
    // The order counts: status() reports checking or syncing while the attempt flag is set, so it
    // must be cleared before the status is read. start() returns an existing startTask_ instead of
    // beginning a run, so the handle must be gone before the timer fires.
    self->isAttempting_.set(false);
    self->startTask_.reset();
    bool ready = self->status() == LibrarySync::Status::current;
    if (ready) self->readyChanged(true);
    // The next run comes 300 seconds after one that ended current, and 60 seconds after one that
    // ended in any other status, such as waiting or failed.
    self->scheduleSync(ready ? 300 : 60);
  }

  // Waits in turn for the engine's stop, the cancelled run and the stop before this one, so
  // whoever awaits the newest stop has awaited the whole chain.
  Task<void> stop(std::weak_ptr<LibrarySync> weak, std::uint64_t remembered, std::optional<TaskHandle> engineStop,
                  std::optional<TaskHandle> takenStart, std::optional<TaskHandle> takenStop) const {
    if (engineStop) co_await waitFor(*engineStop);
    if (takenStart) co_await waitFor(*takenStart);
    if (takenStop) co_await waitFor(*takenStop);
    std::optional<TaskHandle> again;
    // The cancelled run may have created or started an engine after stop() made its own request,
    // so the engine is stopped once more now that the run has ended.
    if (auto self = weak.lock(); self && self->engine_) again = self->engine_->stop();
    if (again) co_await waitFor(*again);
    auto self = weak.lock();
    // A held seeding is released without iCloud only if no start or stop came later, a stop asked
    // for it, and the switch is still off.
    if (!self || self->generation_ != remembered || !self->releasesBootstrapAfterStop_ || self->isEnabled()) co_return;
    self->releasesBootstrapAfterStop_ = false;
    if (self->beforeSeeding_) {
      auto seeding = std::exchange(self->beforeSeeding_, nullptr);
      self->notifyOthers();
      seeding();
    }
  }

  Task<void> timer(std::weak_ptr<LibrarySync> weak, double seconds) const {
    const bool slept = co_await platform::sleep(platform::seconds(seconds));
    if (!slept) co_return;
    // start() cancels scheduledTask_, which is this task; its sleep is already over, so the call
    // still runs to its end.
    if (auto self = weak.lock()) self->start();
  }
};

Task<LibrarySync::Account> LibrarySync::Account::current(bool hasEntitlement, std::string containerIdentifier) {
  using R = CloudBackupUnavailableReason::Kind;
  if (!hasEntitlement) co_return Account{CloudBackupAvailability::unavailable(R::buildWithoutICloud), std::nullopt};
  auto* cloud = platform::Platform::current().cloud;
  if (!cloud) co_return Account{CloudBackupAvailability::unavailable(R::buildWithoutICloud), std::nullopt};
  std::shared_ptr<platform::CloudContainer> container = cloud->container(containerIdentifier);
  platform::CloudAccountStatus status = co_await container->accountStatus();
  if (status != platform::CloudAccountStatus::available)
    co_return Account{availabilityForAccountStatus(static_cast<int>(status)), std::nullopt};
  std::string user = co_await container->userRecordName();
  co_return Account{CloudBackupAvailability::available(), user};
}

std::shared_ptr<LibrarySync> LibrarySync::make(std::shared_ptr<DatabaseQueue> database, std::shared_ptr<platform::UserDefaults> preferences,
                                               AccountFunction account, EngineFactory makeEngine) {
  // The constructor is private, out of reach of std::make_shared, and the object must have a
  // shared owner before weak_from_this() can serve its tasks.
  return std::shared_ptr<LibrarySync>(
      new LibrarySync(std::move(database), std::move(preferences), std::move(account), std::move(makeEngine)));
}

LibrarySync::LibrarySync(std::shared_ptr<DatabaseQueue> database, std::shared_ptr<platform::UserDefaults> preferences,
                         AccountFunction account, EngineFactory makeEngine)
    : database_(std::move(database)),
      preferences_(std::move(preferences)),
      account_(std::move(account)),
      makeEngine_(std::move(makeEngine)),
      import_([](std::string_view bytes) { return LibraryServices::importLibrary(bytes); }) {
  std::optional<bool> stored;
  if (preferences_)
    if (auto value = preferences_->objectForKey(AppPreferences::Key::iCloudSyncEnabled)) stored = value->getBool();
  // Sync is on when no choice is stored. A library opened with it off may gain rows the engine
  // never sees, so the first run after it is switched on must enqueue them.
  isEnabled_.set(stored.value_or(true));
  needsLocalReconciliation_ = !isEnabled_.get();
}

// The stop task is not cancelled: it finishes waiting for the handles it took, then finds the
// object gone through its weak pointer.
LibrarySync::~LibrarySync() {
  for (auto* task : {&startTask_, &scheduledTask_})
    if (*task) (*task)->cancel();
}

const char* LibrarySync::describe(Status status) {
  switch (status) {
    case Status::off: return "off";
    case Status::checking: return "checking";
    case Status::syncing: return "syncing";
    case Status::current: return "current";
    case Status::waiting: return "waiting";
    case Status::failed: return "failed";
  }
  return "off";
}

LibrarySync::Status LibrarySync::status() const {
  // The value is not used. engine_ is a plain pointer, and this counter is what stands for its
  // changes among the observables read here.
  others_.get();
  if (!isEnabled_.get()) return Status::off;
  // The first match wins, so the order of these tests is part of the result. An attempt shows
  // checking until a sync has completed and syncing after that; an account change or a replacing
  // import clears the date and brings checking back.
  if (isAttempting_.get()) return lastSyncDate_.get() ? Status::syncing : Status::checking;
  if (!availability_.get().isAvailable()) return Status::waiting;
  if (lastError_.get()) return Status::failed;
  if (engine_ && engine_->isSynchronizing()) return Status::syncing;
  if (engine_ && engine_->hasPendingChanges()) return Status::waiting;
  return lastSyncDate_.get() ? Status::current : Status::waiting;
}

LibrarySync::Date LibrarySync::now() const { return backupClockNow(); }

void LibrarySync::setEnabled(bool enabled) {
  bool old = isEnabled_.get();
  isEnabled_.set(enabled);
  applyEnabledChange(old);
}

void LibrarySync::setEngine(std::unique_ptr<LibrarySyncEngine> engine) {
  engine_ = std::move(engine);
  notifyOthers();
}

void LibrarySync::setOnReadyChange(std::function<void(bool)> callback) {
  onReadyChange_ = std::move(callback);
  notifyOthers();
}

void LibrarySync::applyEnabledChange(bool oldValue) {
  // Setting the switch to the value it already has stores nothing and neither starts nor stops a
  // run.
  if (isEnabled_.get() == oldValue) return;
  if (preferences_) preferences_->set(AppPreferences::Key::iCloudSyncEnabled, isEnabled_.get());
  if (isEnabled_.get()) {
    // Withdraws the release that switching off asked for: a stop task still waiting finds the flag
    // cleared, and the seeding stays held for the run started here.
    releasesBootstrapAfterStop_ = false;
    start();
  } else {
    needsLocalReconciliation_ = true;
    stop(true);
  }
}

std::optional<TaskHandle> LibrarySync::start(std::function<void()> beforeSeeding) {
  // The seeding is kept even when nothing is started below, so a later run, stop or import can
  // release it.
  if (beforeSeeding) {
    beforeSeeding_ = std::move(beforeSeeding);
    notifyOthers();
  }
  if (isReplacing_.get() || !isEnabled_.get()) return std::nullopt;
  // A second call joins the run in progress.
  if (startTask_) return startTask_;
  if (scheduledTask_) scheduledTask_->cancel();
  scheduledTask_.reset();
  std::uint64_t generation = ++generation_;
  isAttempting_.set(true);
  readyChanged(false);
  // The handle is copied, not taken, so a stop() that comes next can still chain on the same stop.
  std::optional<TaskHandle> previousStop = stopTask_;
  startTask_ = platform::spawn(mainLoop(), LibrarySyncTasks{}.start(weak_from_this(), generation, std::move(previousStop)));
  return startTask_;
}

TaskHandle LibrarySync::stop(bool releasesBootstrap) {
  // Once asked for, the release outlasts later stops. After switching off, an account change calls
  // stop(false) and outdates the first stop task; the second one still finds the flag set and
  // releases the seeding.
  releasesBootstrapAfterStop_ = releasesBootstrapAfterStop_ || releasesBootstrap;
  std::uint64_t remembered = ++generation_;
  // Emptying the member lets a start() right after this create a new task instead of returning the
  // cancelled one.
  std::optional<TaskHandle> takenStart = std::exchange(startTask_, std::nullopt);
  std::optional<TaskHandle> takenStop = stopTask_;
  if (takenStart) takenStart->cancel();
  if (scheduledTask_) scheduledTask_->cancel();
  scheduledTask_.reset();
  std::optional<TaskHandle> engineStop;
  if (engine_) engineStop = engine_->stop();
  isAttempting_.set(false);
  readyChanged(false);
  stopTask_ = platform::spawn(mainLoop(), LibrarySyncTasks{}.stop(weak_from_this(), remembered, std::move(engineStop),
                                                                  std::move(takenStart), std::move(takenStop)));
  return *stopTask_;
}

// Replaces the handle without cancelling the timer it held, so an earlier timer must be cancelled
// first; the callers here come after a start() or stop() that did so.
void LibrarySync::scheduleSync(double seconds) {
  if (!isEnabled_.get()) return;
  scheduledTask_ = platform::spawn(mainLoop(), LibrarySyncTasks{}.timer(weak_from_this(), seconds));
}

Task<void> LibrarySync::refreshAvailability() {
  // A run in progress sets the availability itself.
  if (isAttempting_.get()) co_return;
  std::exception_ptr failure;
  try {
    Account account = co_await account_();
    availability_.set(account.availability);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) availability_.set(CloudBackupAvailability::unavailable(CloudBackupUnavailableReason::failed(storeError(failure))));
}

void LibrarySync::resetForAccountChange() {
  // Passing false keeps a held seeding waiting for the new account. The engine object is kept too,
  // and the timer below does nothing while the switch is off.
  stop(false);
  lastSyncDate_.set(std::nullopt);
  if (availability_.get().kind() != CloudBackupAvailability::Kind::checking) availability_.set(CloudBackupAvailability::checking());
  scheduleSync(1);
}

Task<LibraryImportOutcome> LibrarySync::importReplacingLibrary(std::string bytes) {
  if (isReplacing_.get()) throw platform::CancellationError{};
  // Set before the first wait: start() refuses while it is set, so neither a timer nor the switch
  // can begin a run in the middle of the import.
  isReplacing_.set(true);
  co_await waitFor(stop(false));
  platform::CancellationToken token = co_await platform::currentCancellation();
  if (token.isCancelled()) {
    // Must be cleared before start(), which would otherwise return without starting; the other two
    // exits keep the same order.
    isReplacing_.set(false);
    start();
    throw platform::CancellationError{};
  }
  LibraryImportOutcome outcome;
  try {
    outcome = import_(bytes);
  } catch (...) {
    isReplacing_.set(false);
    start();
    throw;
  }
  lastSyncDate_.set(std::nullopt);
  // The seeding runs after the import, while the flag still keeps runs from starting.
  if (beforeSeeding_) {
    auto seeding = std::exchange(beforeSeeding_, nullptr);
    notifyOthers();
    seeding();
  }
  isReplacing_.set(false);
  start();
  co_return outcome;
}

bool LibrarySync::verifyAccountBinding(const std::string& identifier, DatabaseConnection& db) {
  auto bound = db.fetchValue("SELECT value FROM metadata WHERE key = 'icloud_account'");
  if (bound && !bound->isNull()) {
    const std::string* text = bound->text();
    // Once bound, the library accepts only the same identifier; a stored value that has no text
    // matches none.
    return text && *text == identifier;
  }
  db.execute("INSERT INTO metadata (key, value) VALUES ('icloud_account', ?)", StatementArguments{identifier});
  return true;
}

Task<void> LibrarySync::stopEngine() {
  if (!engine_) co_return;
  co_await waitFor(engine_->stop());
}

Task<void> LibrarySync::failRun(std::uint64_t generation, std::exception_ptr error) {
  platform::CancellationToken token = co_await platform::currentCancellation();
  // A run that was stopped or replaced reports nothing, so the exception its cancellation causes
  // never shows as a failed sync.
  if (!stillCurrent(generation, token.isCancelled())) co_return;
  // Changes landed if the count grew during this run: 4 at its start and 5 now means one fetch
  // reached the library. It is read before the wait for the engine's stop.
  const bool landed = engine_ && engine_->landedFetchCount() > landedFetchesAtRunStart_;
  if (engine_) {
    co_await stopEngine();
    if (!stillCurrent(generation, token.isCancelled())) co_return;
  }
  lastError_.set(describeFailure(error, landed));
  Logger::error("iCloud sync failed: " + describeError(error), kSource, kRunFunction);
}

// Hands the exception back as a value because C++ forbids co_await inside a catch handler, and the
// caller has to await failRun. engine_ must exist.
Task<std::exception_ptr> LibrarySync::engineStep(Task<void> (LibrarySyncEngine::*step)()) {
  try {
    co_await (engine_.get()->*step)();
  } catch (...) {
    co_return std::current_exception();
  }
  co_return nullptr;
}

Task<void> LibrarySync::performSync(std::uint64_t generation) {
  platform::CancellationToken token = co_await platform::currentCancellation();
  // Asked again after waits, since a stop, a newer start or the switch may have intervened. An
  // engine that is no longer running ends the run as well, without an error.
  auto current = [this, generation, &token] { return stillCurrent(generation, token.isCancelled()); };
  auto running = [this] { return engine_ && engine_->isRunning(); };
  std::exception_ptr failure;
  // A new engine counts from none.
  landedFetchesAtRunStart_ = engine_ ? engine_->landedFetchCount() : 0;

  // 1-3: the account.
  Account account;
  try {
    account = co_await account_();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return co_await failRun(generation, failure);
  if (!current()) co_return;
  availability_.set(account.availability);

  // 4: no usable account. A held seeding waits only for an account that can answer; every other
  // availability seeds the new library locally (the server's records win over it later).
  if (!account.availability.isAvailable() || !account.identifier) {
    // An engine left from an earlier run must not go on working without a usable account.
    if (engine_) {
      co_await stopEngine();
      if (!current()) co_return;
    }
    if (!account.availability.isAvailable() && beforeSeeding_) {
      auto seeding = std::exchange(beforeSeeding_, nullptr);
      notifyOthers();
      seeding();
    }
    co_return;
  }

  // 5-7: the account binding.
  bool bound = false;
  try {
    const std::string& identifier = *account.identifier;
    bound = database_->write([&](DatabaseConnection& db) { return verifyAccountBinding(identifier, db); });
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return co_await failRun(generation, failure);
  if (!current()) co_return;
  if (!bound) {
    // status() looks at availability before the error, so this case shows as waiting, not failed,
    // although both are set.
    availability_.set(CloudBackupAvailability::unavailable(CloudBackupUnavailableReason::failed(CloudBackupStoreError::accountNeedsAttention)));
    lastError_.set(std::string(kBoundElsewhereMessage));
    Logger::error("iCloud sync blocked: the library is bound to another iCloud account", kSource, kRunFunction);
    co_await stopEngine();
    co_return;
  }

  // 8-9: the engine.
  if (!engine_) {
    try {
      // Created once and kept: later runs only start it again. The delegate gets a weak pointer,
      // so the engine does not keep its owner alive.
      engine_ = makeEngine_(std::make_shared<LibrarySyncAccountDelegate>(weak_from_this()));
      notifyOthers();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) co_return co_await failRun(generation, failure);
  }
  failure = co_await engineStep(&LibrarySyncEngine::start);
  if (failure) co_return co_await failRun(generation, failure);
  if (!current() || !running()) co_return;

  // 11: rows written while sync was off.
  if (needsLocalReconciliation_) {
    // The flag is cleared only at the end of a complete run, so one that breaks off earlier
    // enqueues these rows again next time.
    failure = co_await engineStep(&LibrarySyncEngine::enqueueLocalChanges);
    if (failure) co_return co_await failRun(generation, failure);
    if (!current() || !running()) co_return;
  }

  // 12: a new library is seeded only after iCloud has been consulted.
  if (beforeSeeding_) {
    // If this fetch fails, the seeding stays held and the next run tries again.
    failure = co_await engineStep(&LibrarySyncEngine::fetchChanges);
    if (failure) co_return co_await failRun(generation, failure);
    if (!current() || !running()) co_return;
    if (beforeSeeding_) {
      auto seeding = std::exchange(beforeSeeding_, nullptr);
      notifyOthers();
      seeding();
    }
  }

  // 13-14: synchronise, repair the merge's duplicates, and send the repair.
  failure = co_await engineStep(&LibrarySyncEngine::syncChanges);
  if (failure) co_return co_await failRun(generation, failure);
  if (!current() || !running()) co_return;
  // A repair brings one more synchronisation but no second pass of the normaliser, so the run
  // cannot loop here.
  if (LibraryNormalizer::run(*database_, "Library sync")) {
    failure = co_await engineStep(&LibrarySyncEngine::syncChanges);
    if (failure) co_return co_await failRun(generation, failure);
    if (!current() || !running()) co_return;
  }

  // 15.
  setAsideNote_.set(setAsideNoteText(engine_->setAsideCount(), engine_->setAsideUntilChangedCount()));
  // With changes still pending the run ends without a new sync date: an earlier error stays, the
  // reconciliation flag stays, and the next attempt comes after 60 seconds.
  if (engine_->hasPendingChanges()) co_return;
  lastError_.set(std::nullopt);
  needsLocalReconciliation_ = false;
  lastSyncDate_.set(now());
}

}  // namespace quillmere
