/*
 * Builds the results of backup and restore requests and their text forms. Each factory fills only
 * the fields of its own kind and leaves the rest at their defaults. The text is put together in
 * layers: the description names the kind and, for a failure, appends the path of the failure it
 * holds.
 */
#include "kit/library/icloud/CloudBackupOutcome.h"

namespace quillmere {

namespace {
const char* kindName(CloudBackupFailure::Kind kind) {
  switch (kind) {
    case CloudBackupFailure::Kind::cloud: return "cloud";
    case CloudBackupFailure::Kind::exportFailed: return "exportFailed";
    case CloudBackupFailure::Kind::libraryNotReady: return "libraryNotReady";
  }
  // The switch has no default label, so a compiler can warn about a kind without a case; this line
  // serves values outside the enumeration.
  return "cloud";
}
}  // namespace

// The message given to the base class is the path itself, which path() reads back through what().
// The store error enters it only for the cloud kind.
CloudBackupFailure::CloudBackupFailure(Kind kind, CloudBackupStoreError error)
    : std::runtime_error(kind == Kind::cloud ? std::string("cloud.") + describe(error) : std::string(kindName(kind))),
      kind_(kind),
      cloudError_(error) {}

std::string CloudBackupFailure::path() const { return what(); }

std::string CloudRestoreFailure::path() const {
  return kind == Kind::cloud ? std::string("cloud.") + describe(cloudError)
                             : std::string("library.") + MaintenanceActions::describe(importFailure);
}

CloudBackupOutcome CloudBackupOutcome::backupFailed(CloudBackupFailure failure) {
  CloudBackupOutcome outcome(Kind::backupFailed);
  outcome.backupFailure_ = std::move(failure);
  return outcome;
}

CloudBackupOutcome CloudBackupOutcome::restored(std::string deviceName, std::int64_t skippedReferenceCount) {
  CloudBackupOutcome outcome(Kind::restored);
  outcome.deviceName_ = std::move(deviceName);
  outcome.skippedReferenceCount_ = skippedReferenceCount;
  return outcome;
}

CloudBackupOutcome CloudBackupOutcome::restoreFailed(CloudRestoreFailure failure) {
  CloudBackupOutcome outcome(Kind::restoreFailed);
  outcome.restoreFailure_ = failure;
  return outcome;
}

std::string CloudBackupOutcome::description() const {
  switch (kind_) {
    case Kind::saved: return "saved";
    // Dereferenced without a test: the constructor is private, and backupFailed(), which sets this
    // kind, also fills the optional.
    case Kind::backupFailed: return "backupFailed " + backupFailure_->path();
    case Kind::restored: return "restored \"" + deviceName_ + "\" skipped " + std::to_string(skippedReferenceCount_);
    case Kind::restoreFailed: return "restoreFailed " + restoreFailure_->path();
  }
  return "saved";
}

}  // namespace quillmere
