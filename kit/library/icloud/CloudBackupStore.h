// The library's backups in iCloud: one "LibraryBackup" record per backup in the private database's
// default zone, the export file as its "payload" asset, and metadata for listing without downloading.
// CloudBackupStore is the interface its users hold; CloudKitBackupStore the one implementation. storeError
// classifies every cloud failure of the library's iCloud code (and logs it once).
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/library/icloud/CloudBackupAvailability.h"
#include "platform/cloud/CloudKit.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct CloudBackupMetadata {
  std::chrono::system_clock::time_point createdAt;
  std::string deviceName;
  std::string productName;
  std::string appVersion;
  std::int64_t backupFormatVersion{1};
  friend bool operator==(const CloudBackupMetadata&, const CloudBackupMetadata&) = default;
};

struct CloudBackupSummary {
  std::string id;  // the record name
  CloudBackupMetadata metadata;
  friend bool operator==(const CloudBackupSummary&, const CloudBackupSummary&) = default;

  // None when the record has no "createdAt" date.
  static std::optional<CloudBackupSummary> fromRecord(const platform::CloudRecord& record);
};

// Classifies a failure (logging a cloud failure once, where it is classified).
CloudBackupStoreError storeError(std::exception_ptr error);
CloudBackupStoreError storeError(const std::exception& error);

class CloudBackupStore {
 public:
  virtual ~CloudBackupStore() = default;
  // Each throws CloudBackupStoreFailure only.
  virtual platform::Task<platform::CloudAccountStatus> accountStatus() = 0;
  virtual platform::Task<CloudBackupSummary> save(std::string payload, CloudBackupMetadata metadata) = 0;
  virtual platform::Task<std::vector<CloudBackupSummary>> listBackups(std::optional<std::size_t> limit) = 0;
  virtual platform::Task<std::string> payload(std::string id) = 0;
  virtual platform::Task<void> deleteBackups(std::vector<std::string> ids) = 0;
};

class CloudKitBackupStore final : public CloudBackupStore {
 public:
  static constexpr const char* kRecordType = "LibraryBackup";

  // `temporaryDirectory`: where payloads are staged (none: the system's temporary folder).
  explicit CloudKitBackupStore(std::shared_ptr<platform::CloudContainer> container,
                               std::optional<std::filesystem::path> temporaryDirectory = std::nullopt);

  platform::Task<platform::CloudAccountStatus> accountStatus() override;
  platform::Task<CloudBackupSummary> save(std::string payload, CloudBackupMetadata metadata) override;
  platform::Task<std::vector<CloudBackupSummary>> listBackups(std::optional<std::size_t> limit) override;
  platform::Task<std::string> payload(std::string id) override;
  platform::Task<void> deleteBackups(std::vector<std::string> ids) override;

  // The wait before the one retry of a save: rate limits, busy zones and an unavailable service that
  // name a retry-after of 0 or more, in whole milliseconds, at most 5 seconds.
  static std::optional<std::chrono::milliseconds> retryDelay(const std::exception_ptr& error);

 private:
  platform::Task<std::optional<platform::CloudRecord>> saveOnce(platform::CloudRecord record);
  std::shared_ptr<platform::CloudContainer> container_;
  std::filesystem::path temporaryDirectory_;
};

}  // namespace quillmere
