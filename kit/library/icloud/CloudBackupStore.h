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
#include <utility>
#include <vector>

#include "kit/library/icloud/CloudBackupAvailability.h"
#include "platform/cloud/CloudKit.h"
#include "platform/runloop/Task.h"

namespace quillmere {

// Both value types have constructors: g++ 12 destroys twice an aggregate passed by value inside a
// co_await expression (`co_await store.save(bytes, metadata)`), and these are.
struct CloudBackupMetadata {
  CloudBackupMetadata() = default;
  CloudBackupMetadata(std::chrono::system_clock::time_point createdAt, std::string deviceName, std::string productName,
                      std::string appVersion, std::int64_t backupFormatVersion)
      : createdAt(createdAt),
        deviceName(std::move(deviceName)),
        productName(std::move(productName)),
        appVersion(std::move(appVersion)),
        backupFormatVersion(backupFormatVersion) {}

  std::chrono::system_clock::time_point createdAt;
  std::string deviceName;
  std::string productName;
  std::string appVersion;
  std::int64_t backupFormatVersion{1};
  friend bool operator==(const CloudBackupMetadata&, const CloudBackupMetadata&) = default;
};

struct CloudBackupSummary {
  CloudBackupSummary() = default;
  CloudBackupSummary(std::string id, CloudBackupMetadata metadata) : id(std::move(id)), metadata(std::move(metadata)) {}

  std::string id;  // the record name
  CloudBackupMetadata metadata;
  friend bool operator==(const CloudBackupSummary&, const CloudBackupSummary&) = default;

  // None when the record has no "createdAt" date.
  static std::optional<CloudBackupSummary> fromRecord(const platform::CloudRecord& record);
};

// Classifies a failure (logging a cloud failure once, where it is classified).
CloudBackupStoreError storeError(std::exception_ptr error);
CloudBackupStoreError storeError(const std::exception& error);
// A failure's text for a log line: the case name of a classified store error ("network"), else what() says.
std::string describeBackupError(const std::exception_ptr& error);

class CloudBackupStore {
 public:
  virtual ~CloudBackupStore() = default;
  // Each throws CloudBackupStoreFailure only.
  virtual platform::Task<platform::CloudAccountStatus> accountStatus() = 0;
  virtual platform::Task<CloudBackupSummary> save(std::string payload, CloudBackupMetadata metadata) = 0;
  virtual platform::Task<std::vector<CloudBackupSummary>> listBackups(std::optional<std::size_t> limit) = 0;
  virtual platform::Task<std::string> payload(std::string id) = 0;
  // Deletes in one request, each record on its own; answers the ids that are gone (a record that was
  // already missing counts as deleted). Every other per-record failure is classified and left out.
  virtual platform::Task<std::vector<std::string>> deleteBackups(std::vector<std::string> ids) = 0;
};

class CloudKitBackupStore final : public CloudBackupStore {
 public:
  static constexpr const char* kRecordType = "LibraryBackup";

  // `temporaryDirectory`: where payloads are staged (none: the user's own temporary folder under ROOT,
  // made private on first use; never a /tmp that other users share).
  explicit CloudKitBackupStore(std::shared_ptr<platform::CloudContainer> container,
                               std::optional<std::filesystem::path> temporaryDirectory = std::nullopt);
  // A store over the installed cloud service's container `identifier`; none without a cloud service.
  static std::shared_ptr<CloudBackupStore> forContainer(const std::string& identifier);

  platform::Task<platform::CloudAccountStatus> accountStatus() override;
  platform::Task<CloudBackupSummary> save(std::string payload, CloudBackupMetadata metadata) override;
  platform::Task<std::vector<CloudBackupSummary>> listBackups(std::optional<std::size_t> limit) override;
  platform::Task<std::string> payload(std::string id) override;
  platform::Task<std::vector<std::string>> deleteBackups(std::vector<std::string> ids) override;

  // The wait before the one retry of a save: rate limits, busy zones and an unavailable service that
  // name a retry-after of 0 or more, in whole milliseconds, at most 5 seconds.
  static std::optional<std::chrono::milliseconds> retryDelay(const std::exception_ptr& error);

 private:
  platform::Task<std::optional<platform::CloudRecord>> saveOnce(platform::CloudRecord record);
  std::shared_ptr<platform::CloudContainer> container_;
  std::optional<std::filesystem::path> temporaryDirectory_;
};

}  // namespace quillmere
