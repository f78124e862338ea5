// CloudBackupAutomation: while the library is synchronised through iCloud, backs it up there without being
// asked: about once a day, and at once when a newer version of the program runs for the first time. Each
// backup is the library export file saved as a backup record; afterwards every backup but the new one and
// the nine newest others is deleted. The library graph owns one, hands it the export and the enable test,
// and starts and stops it as the sync becomes ready or not; it posts "cloudBackupDidSave" for each backup.
//
// Main loop only. start() spawns the schedule task, which holds the automation weakly and loops: one pass
// (performRun), then a sleep of what the pass answered, on the loop's clock. stop() raises the generation
// and cancels the task; a pass suspended in a cloud call notices at its next check and ends silently.
// Made shared (make()) so that the task can hold it weakly.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/library/icloud/CloudBackupStore.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class CloudBackupAutomation : public std::enable_shared_from_this<CloudBackupAutomation> {
 public:
  using Date = std::chrono::system_clock::time_point;
  using ExportFunction = std::function<std::string()>;
  using EnabledFunction = std::function<bool()>;
  using StoreFactory = std::function<std::shared_ptr<CloudBackupStore>()>;
  using OriginFunction = std::function<CloudBackupOrigin()>;
  using NowFunction = std::function<Date()>;
  // Waits that many seconds; throws CancellationError when its task is cancelled.
  using SleepFunction = std::function<platform::Task<void>(double seconds)>;

  static constexpr const char* kDidSaveNotification = "cloudBackupDidSave";
  static constexpr const char* kBackupKey = "backup";  // the saved CloudBackupSummary
  static constexpr double kPassInterval = 3600;
  static constexpr double kBackupInterval = 86400;
  static constexpr std::size_t kKeptOthers = 9;
  static constexpr std::int64_t kFormatVersion = 1;

  // Stopped, with no store yet. `isEnabled` answers false in a test process whatever the given test says.
  static std::shared_ptr<CloudBackupAutomation> make(ExportFunction exportLibrary, EnabledFunction isEnabled);
  ~CloudBackupAutomation();
  CloudBackupAutomation(const CloudBackupAutomation&) = delete;
  CloudBackupAutomation& operator=(const CloudBackupAutomation&) = delete;

  // Collaborators, set by make(); tests replace them before start().
  std::string containerIdentifier{kICloudContainerIdentifier};
  CloudBackupEntitlementReader entitlements{readProcessEntitlement};
  StoreFactory makeStore;
  ExportFunction exportLibrary;
  EnabledFunction isEnabled;
  OriginFunction origin{[] { return CloudBackupOrigin::current(); }};
  NowFunction now{[] { return backupClockNow(); }};
  SleepFunction sleep;

  // Spawns the schedule task unless one exists; its first pass runs on a later turn, without a wait.
  void start();
  // Raises the generation and cancels the schedule task; does not wait for a pass under way.
  void stop();
  // One pass; answers the seconds to wait before the next.
  platform::Task<double> performRun();
  // Keeps `keeping` and the nine newest others, deletes the rest in one request; never throws.
  platform::Task<void> prune(std::shared_ptr<CloudBackupStore> store, std::string keeping, std::int64_t generation);
  static bool isBackupDue(const std::optional<CloudBackupSummary>& latest, const std::string& appVersion, Date now);

  const std::shared_ptr<CloudBackupStore>& store() const { return store_; }
  bool isScheduled() const { return schedule_.has_value(); }
  bool isRunning() const { return isRunning_; }
  std::int64_t generation() const { return generation_; }

 private:
  CloudBackupAutomation() = default;
  // Still the same generation, not cancelled, and still enabled.
  bool stillWanted(std::int64_t generation, bool cancelled) const { return generation == generation_ && !cancelled && isEnabled(); }
  double waitAfterFailure(std::int64_t generation, bool cancelled, const std::exception_ptr& error) const;

  std::shared_ptr<CloudBackupStore> store_;
  std::optional<platform::TaskHandle> schedule_;
  bool isRunning_{false};
  std::int64_t generation_{0};
};

// Compares version texts with digit runs taken as numbers ("1.10" is above "1.9"), every other character
// by its code: -1, 0 or 1.
int compareVersions(const std::string& a, const std::string& b);

}  // namespace quillmere
