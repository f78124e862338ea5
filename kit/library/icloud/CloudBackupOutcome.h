// The results of the backup settings' requests: CloudBackupFailure (why backing up failed; also thrown by
// the library-facing checks before a backup), CloudRestoreFailure (why a restore failed) and
// CloudBackupOutcome (what a back-up-now or a restore did, which picks the toast).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "kit/library/domain/ImportFailure.h"
#include "kit/library/icloud/CloudBackupAvailability.h"

namespace quillmere {

class CloudBackupFailure : public std::runtime_error {
 public:
  enum class Kind { cloud, exportFailed, libraryNotReady };

  static CloudBackupFailure cloud(CloudBackupStoreError error) { return CloudBackupFailure(Kind::cloud, error); }
  static CloudBackupFailure exportFailed() { return CloudBackupFailure(Kind::exportFailed, CloudBackupStoreError::other); }
  static CloudBackupFailure libraryNotReady() { return CloudBackupFailure(Kind::libraryNotReady, CloudBackupStoreError::other); }

  Kind kind() const { return kind_; }
  // The store error of a `cloud` failure.
  CloudBackupStoreError cloudError() const { return cloudError_; }
  // The case path: "libraryNotReady", "exportFailed", "cloud.notSignedIn", ...
  std::string path() const;

  friend bool operator==(const CloudBackupFailure& a, const CloudBackupFailure& b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::cloud || a.cloudError_ == b.cloudError_);
  }

 private:
  CloudBackupFailure(Kind kind, CloudBackupStoreError error);
  Kind kind_;
  CloudBackupStoreError cloudError_;
};

struct CloudRestoreFailure {
  enum class Kind { cloud, library };
  Kind kind{Kind::cloud};
  CloudBackupStoreError cloudError{CloudBackupStoreError::other};                         // for `cloud`
  MaintenanceActions::ImportFailure importFailure{MaintenanceActions::ImportFailure::other};  // for `library`

  static CloudRestoreFailure cloud(CloudBackupStoreError error) { return {Kind::cloud, error, MaintenanceActions::ImportFailure::other}; }
  static CloudRestoreFailure library(MaintenanceActions::ImportFailure failure) {
    return {Kind::library, CloudBackupStoreError::other, failure};
  }
  // "cloud.backupMissing", "library.otherVersion", ...
  std::string path() const;

  friend bool operator==(const CloudRestoreFailure& a, const CloudRestoreFailure& b) {
    return a.kind == b.kind && (a.kind == Kind::cloud ? a.cloudError == b.cloudError : a.importFailure == b.importFailure);
  }
};

class CloudBackupOutcome {
 public:
  enum class Kind { backupFailed, restored, restoreFailed, saved };

  static CloudBackupOutcome saved() { return CloudBackupOutcome(Kind::saved); }
  static CloudBackupOutcome backupFailed(CloudBackupFailure failure);
  static CloudBackupOutcome restored(std::string deviceName, std::int64_t skippedReferenceCount);
  static CloudBackupOutcome restoreFailed(CloudRestoreFailure failure);

  Kind kind() const { return kind_; }
  const std::optional<CloudBackupFailure>& backupFailure() const { return backupFailure_; }
  const std::optional<CloudRestoreFailure>& restoreFailure() const { return restoreFailure_; }
  const std::string& deviceName() const { return deviceName_; }
  std::int64_t skippedReferenceCount() const { return skippedReferenceCount_; }
  // "saved", "backupFailed REASON", "restored \"DEVICE\" skipped N", "restoreFailed REASON".
  std::string description() const;

  friend bool operator==(const CloudBackupOutcome&, const CloudBackupOutcome&) = default;

 private:
  explicit CloudBackupOutcome(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::optional<CloudBackupFailure> backupFailure_;
  std::optional<CloudRestoreFailure> restoreFailure_;
  std::string deviceName_;
  std::int64_t skippedReferenceCount_{0};
};

}  // namespace quillmere
