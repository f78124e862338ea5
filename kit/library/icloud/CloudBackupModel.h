// CloudBackupModel: the observable model behind the iCloud backup controls of the backup settings:
// whether iCloud can be used, the latest backup, the list the restore sheet shows, whether an operation
// runs or failed; and the user's requests: check again (refresh), back up now, list, restore.
//
// Main loop only. Every operation remembers the account generation (advanced by accountDidChange) and
// its own generation before its first suspension and drops what it receives when either moved on: a
// stale operation changes nothing but its busy flags. isWorking makes backups and restores mutually
// exclusive. Observable values notify only on a change. Operations keep the model alive while they run;
// make it shared (make()).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/library/domain/LibraryServices.h"
#include "kit/library/icloud/CloudBackupOutcome.h"
#include "kit/library/icloud/CloudBackupStore.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/Task.h"

namespace quillmere {

// What the restore sheet shows.
class CloudBackupListState {
 public:
  enum class Kind { loaded, failed, idle, loading };

  static CloudBackupListState idle() { return CloudBackupListState(Kind::idle); }
  static CloudBackupListState loading() { return CloudBackupListState(Kind::loading); }
  static CloudBackupListState loaded(std::vector<CloudBackupSummary> backups);
  static CloudBackupListState failed(CloudBackupStoreError error);

  Kind kind() const { return kind_; }
  const std::vector<CloudBackupSummary>& backups() const { return backups_; }  // for `loaded`
  CloudBackupStoreError error() const { return error_; }                       // for `failed`
  friend bool operator==(const CloudBackupListState&, const CloudBackupListState&) = default;

 private:
  explicit CloudBackupListState(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::vector<CloudBackupSummary> backups_;
  CloudBackupStoreError error_{CloudBackupStoreError::other};
};

class CloudBackupModel : public std::enable_shared_from_this<CloudBackupModel> {
 public:
  using Date = std::chrono::system_clock::time_point;

  // Fixed at construction.
  struct Collaborators {
    std::string containerIdentifier{kICloudContainerIdentifier};
    CloudBackupEntitlementReader entitlements{readProcessEntitlement};
    std::function<std::shared_ptr<CloudBackupStore>()> makeStore;
    // The export file of the current library, after the readiness test.
    std::function<std::string()> exportLibrary;
    std::function<platform::Task<LibraryImportOutcome>(std::string bytes)> importLibrary;
    std::function<CloudBackupOrigin()> origin;
    std::function<Date()> now;
    // The account binding: throws when the library belongs to another account or is not ready.
    std::function<platform::Task<void>()> backupPreflight;

    // The program's: the process's entitlements, a store over the cloud container, and the current
    // library environment's export, import and preflight.
    static Collaborators live();
  };

  static constexpr std::size_t kListLimit = 10;
  static constexpr std::size_t kKeptOthers = 9;

  static std::shared_ptr<CloudBackupModel> make(Collaborators collaborators = Collaborators::live());
  CloudBackupModel(const CloudBackupModel&) = delete;
  CloudBackupModel& operator=(const CloudBackupModel&) = delete;

  const CloudBackupAvailability& availability() const { return availability_.get(); }
  const std::optional<CloudBackupSummary>& lastBackup() const { return lastBackup_.get(); }
  const CloudBackupListState& backups() const { return backups_.get(); }
  // Called with the new list state after every change of backups(), loading included (the restore
  // sheet's selection follows each reload).
  platform::Subscription observeBackups(std::function<void(const CloudBackupListState&)> onChange) const {
    return backups_.observe(std::move(onChange));
  }
  bool isWorking() const { return isWorking_.get(); }
  bool isSaving() const { return isSaving_.get(); }
  bool isRefreshing() const { return isRefreshing_.get(); }
  const std::optional<CloudBackupStoreError>& latestBackupError() const { return latestBackupError_.get(); }
  // Saved through this model or announced, not yet returned by the store's list; newest first.
  const std::vector<CloudBackupSummary>& pendingBackups() const { return pendingBackups_; }

  // Determines availability again and updates lastBackup.
  platform::Task<void> refresh();
  // Forgets everything of the previous account, then refreshes.
  platform::Task<void> accountDidChange();
  // Fills backups with the newest ten, merged with the pending ones.
  platform::Task<void> loadBackups();
  // Records a backup that was just saved (the "cloudBackupDidSave" summary). Idempotent.
  void applySavedBackup(const CloudBackupSummary& summary);
  // None when it did not run or its result no longer applies.
  platform::Task<std::optional<CloudBackupOutcome>> backUpNow();
  platform::Task<std::optional<CloudBackupOutcome>> restore(CloudBackupSummary summary);

 private:
  explicit CloudBackupModel(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

  std::shared_ptr<CloudBackupStore> currentStore();
  platform::Task<std::vector<CloudBackupSummary>> fetchBackups(std::shared_ptr<CloudBackupStore> store, std::optional<std::size_t> limit);
  std::vector<CloudBackupSummary> merged(const std::vector<CloudBackupSummary>& fetched);
  // An account with no iCloud account signed in: nothing of the old one is shown.
  void forgetSignedOutAccount();
  // A failed account-status request or preflight, not stale.
  CloudBackupFailure backupFailure(const std::exception_ptr& error);
  platform::Task<void> prune(std::shared_ptr<CloudBackupStore> store, std::string keeping, std::int64_t account);
  void logPruneFailure(std::int64_t account, bool cancelled, const std::exception_ptr& error) const;

  const Collaborators collaborators_;
  platform::Observable<CloudBackupAvailability> availability_{CloudBackupAvailability::checking()};
  platform::Observable<std::optional<CloudBackupSummary>> lastBackup_{std::nullopt};
  platform::Observable<CloudBackupListState> backups_{CloudBackupListState::idle()};
  platform::Observable<bool> isWorking_{false};
  platform::Observable<bool> isSaving_{false};
  platform::Observable<bool> isRefreshing_{false};
  platform::Observable<std::optional<CloudBackupStoreError>> latestBackupError_{std::nullopt};
  std::shared_ptr<CloudBackupStore> store_;
  std::int64_t accountGeneration_{0};
  std::int64_t refreshGeneration_{0};
  std::int64_t listGeneration_{0};
  std::vector<CloudBackupSummary> pendingBackups_;
};

}  // namespace quillmere
