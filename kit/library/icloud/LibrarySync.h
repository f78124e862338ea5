// LibrarySync: keeps the layout library in step with the user's private iCloud database and bound to one
// iCloud account. It owns the enable switch ("iCloudSyncEnabled"), the observable state the settings show
// (availability, last error, last sync date, and the status derived from them), the start, stop and timer
// tasks with their generation rule, the readiness callback, the account-change reset, the replacing import,
// and one sync run (performSync). Main loop; tasks hold the object weakly, so it is made shared (make()).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/library/domain/LibraryServices.h"
#include "kit/library/icloud/CloudBackupAvailability.h"
#include "kit/library/icloud/LibrarySyncEngine.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/Task.h"

namespace quillmere::platform {
class UserDefaults;
}

namespace quillmere {

class DatabaseConnection;
class DatabaseQueue;

class LibrarySync : public std::enable_shared_from_this<LibrarySync> {
 public:
  enum class Status { off, checking, syncing, current, waiting, failed };

  // Who is signed in, and whether iCloud can be used; `identifier` only when available.
  struct Account {
    CloudBackupAvailability availability{CloudBackupAvailability::checking()};
    std::optional<std::string> identifier;

    // Without the entitlement: unavailable(buildWithoutICloud) and no cloud call. A failed request is
    // thrown unchanged.
    static platform::Task<Account> current(bool hasEntitlement, std::string containerIdentifier);
  };

  using AccountFunction = std::function<platform::Task<Account>()>;
  using EngineFactory = std::function<std::unique_ptr<LibrarySyncEngine>(std::shared_ptr<LibrarySyncAccountDelegate>)>;
  using ImportFunction = std::function<LibraryImportOutcome(std::string_view bytes)>;
  using Date = std::chrono::system_clock::time_point;

  static constexpr const char* kBoundElsewhereMessage = "The library is bound to another iCloud account";
  static constexpr const char* kAccountBindingKey = "icloud_account";

  // Reads the switch; creates no engine and starts nothing.
  static std::shared_ptr<LibrarySync> make(std::shared_ptr<DatabaseQueue> database, std::shared_ptr<platform::UserDefaults> preferences,
                                           AccountFunction account, EngineFactory makeEngine);
  ~LibrarySync();
  LibrarySync(const LibrarySync&) = delete;
  LibrarySync& operator=(const LibrarySync&) = delete;

  Status status() const;
  static const char* describe(Status status);

  const CloudBackupAvailability& availability() const { return availability_.get(); }
  const std::optional<std::string>& lastError() const { return lastError_.get(); }
  void setLastError(std::optional<std::string> error) { lastError_.set(std::move(error)); }
  const std::optional<Date>& lastSyncDate() const { return lastSyncDate_.get(); }
  // After a run that set fetched records aside: how many, in words; none otherwise.
  const std::optional<std::string>& setAsideNote() const { return setAsideNote_.get(); }
  // The words a failed run shows for what it threw: the service's own text, or a plain sentence for
  // the library's failures (their detail goes to the log), which says so when the run's changes from
  // iCloud reached the library before the failure (a full disk refusing what the sync records of them).
  static std::string describeFailure(const std::exception_ptr& error, bool changesLanded = false);
  bool isEnabled() const { return isEnabled_.get(); }
  // Runs applyEnabledChange afterwards.
  void setEnabled(bool enabled);
  bool isAttempting() const { return isAttempting_.get(); }
  bool isReplacing() const { return isReplacing_.get(); }
  bool needsLocalReconciliation() const { return needsLocalReconciliation_; }
  bool holdsSeeding() const { return static_cast<bool>(beforeSeeding_); }
  std::uint64_t generation() const { return generation_; }

  LibrarySyncEngine* engine() const { return engine_.get(); }
  void setEngine(std::unique_ptr<LibrarySyncEngine> engine);
  void setOnReadyChange(std::function<void(bool)> callback);
  // The import behind importReplacingLibrary (the library's direct import unless replaced).
  void setImportFunction(ImportFunction import) { import_ = std::move(import); }

  // The running start task, the new one, or none when nothing was started.
  std::optional<platform::TaskHandle> start(std::function<void()> beforeSeeding = nullptr);
  platform::TaskHandle stop(bool releasesBootstrap);
  void scheduleSync(double seconds);
  platform::Task<void> refreshAvailability();
  void resetForAccountChange();
  platform::Task<LibraryImportOutcome> importReplacingLibrary(std::string bytes);
  platform::Task<void> performSync(std::uint64_t generation);

  // Inside a write: true when the library is bound to `identifier` or was unbound and is now.
  static bool verifyAccountBinding(const std::string& identifier, DatabaseConnection& db);

 private:
  LibrarySync(std::shared_ptr<DatabaseQueue> database, std::shared_ptr<platform::UserDefaults> preferences, AccountFunction account,
              EngineFactory makeEngine);
  void applyEnabledChange(bool oldValue);
  void notifyOthers() { others_.set(others_.get() + 1); }
  void readyChanged(bool ready) const {
    if (onReadyChange_) onReadyChange_(ready);
  }
  bool stillCurrent(std::uint64_t generation, bool cancelled) const {
    return generation == generation_ && isEnabled_.get() && !cancelled;
  }
  platform::Task<void> stopEngine();
  platform::Task<void> failRun(std::uint64_t generation, std::exception_ptr error);
  // Runs one step of the engine; what it threw, or none.
  platform::Task<std::exception_ptr> engineStep(platform::Task<void> (LibrarySyncEngine::*step)());
  Date now() const;

  friend struct LibrarySyncTasks;

  platform::Observable<CloudBackupAvailability> availability_{CloudBackupAvailability::checking()};
  platform::Observable<std::optional<std::string>> lastError_{std::nullopt};
  platform::Observable<std::optional<Date>> lastSyncDate_{std::nullopt};
  platform::Observable<std::optional<std::string>> setAsideNote_{std::nullopt};
  platform::Observable<bool> isAttempting_{false};
  std::shared_ptr<DatabaseQueue> database_;
  std::shared_ptr<platform::UserDefaults> preferences_;
  AccountFunction account_;
  EngineFactory makeEngine_;
  std::unique_ptr<LibrarySyncEngine> engine_;
  // The engine's count of landed fetches when the current run started.
  std::uint64_t landedFetchesAtRunStart_{0};
  std::optional<platform::TaskHandle> startTask_;
  std::optional<platform::TaskHandle> scheduledTask_;
  std::optional<platform::TaskHandle> stopTask_;
  platform::Observable<bool> isReplacing_{false};
  std::function<void()> beforeSeeding_;
  bool releasesBootstrapAfterStop_{false};
  bool needsLocalReconciliation_{false};
  std::uint64_t generation_{0};
  std::function<void(bool)> onReadyChange_;
  platform::Observable<bool> isEnabled_{true};
  // Bumped by writes of the engine, the held seeding and the readiness callback, which always notify.
  platform::Observable<std::uint64_t> others_{0};
  ImportFunction import_;
};

}  // namespace quillmere
