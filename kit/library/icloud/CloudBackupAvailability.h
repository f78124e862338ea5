// Whether iCloud can be used and why not (the one vocabulary of the library's sync and backups), the
// classified store errors it carries, the iCloud entitlement test, the account-status mapping, and the
// origin (computer, product, version) copied into every backup.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "platform/cloud/CloudKit.h"
#include "platform/foundation/DefaultsValue.h"

namespace quillmere::platform {
class Bundle;
}

namespace quillmere {

// The container of the library's sync and backups.
inline constexpr const char* kICloudContainerIdentifier = "iCloud.com.brindlow.quillmere";

enum class CloudBackupStoreError { network, quotaExceeded, notSignedIn, accountNeedsAttention, backupMissing, serviceUnavailable, other };

// Thrown by the backup store: one classified error.
class CloudBackupStoreFailure : public std::runtime_error {
 public:
  explicit CloudBackupStoreFailure(CloudBackupStoreError error);
  CloudBackupStoreError error() const { return error_; }

 private:
  CloudBackupStoreError error_;
};

const char* describe(CloudBackupStoreError error);

struct CloudBackupUnavailableReason {
  enum class Kind { failed, buildWithoutICloud, notSignedIn, restricted, temporarilyUnavailable, couldNotDetermine };
  Kind kind{Kind::couldNotDetermine};
  CloudBackupStoreError failure{CloudBackupStoreError::other};  // meaningful for `failed` only

  static CloudBackupUnavailableReason failed(CloudBackupStoreError error) { return {Kind::failed, error}; }
  static CloudBackupUnavailableReason of(Kind kind) { return {kind, CloudBackupStoreError::other}; }
  friend bool operator==(const CloudBackupUnavailableReason& a, const CloudBackupUnavailableReason& b) {
    return a.kind == b.kind && (a.kind != Kind::failed || a.failure == b.failure);
  }
};

class CloudBackupAvailability {
 public:
  enum class Kind { unavailable, checking, available };

  static CloudBackupAvailability checking() { return CloudBackupAvailability(Kind::checking, {}); }
  static CloudBackupAvailability available() { return CloudBackupAvailability(Kind::available, {}); }
  static CloudBackupAvailability unavailable(CloudBackupUnavailableReason reason) {
    return CloudBackupAvailability(Kind::unavailable, reason);
  }
  static CloudBackupAvailability unavailable(CloudBackupUnavailableReason::Kind kind) {
    return unavailable(CloudBackupUnavailableReason::of(kind));
  }

  Kind kind() const { return kind_; }
  bool isAvailable() const { return kind_ == Kind::available; }
  // The reason of an unavailable availability.
  const std::optional<CloudBackupUnavailableReason>& reason() const { return reason_; }
  // "available", "checking", or "unavailable(REASON)" as quillmere-sim prints it.
  std::string description() const;

  friend bool operator==(const CloudBackupAvailability& a, const CloudBackupAvailability& b) {
    return a.kind_ == b.kind_ && a.reason_ == b.reason_;
  }

 private:
  CloudBackupAvailability(Kind kind, std::optional<CloudBackupUnavailableReason> reason)
      : kind_(kind), reason_(kind == Kind::unavailable ? reason : std::nullopt) {}
  Kind kind_;
  std::optional<CloudBackupUnavailableReason> reason_;
};

// The account-status mapping (1 available, 3 not signed in, 2 restricted, 4 temporarily unavailable,
// anything else could not determine).
CloudBackupAvailability availabilityForAccountStatus(int status);

// The iCloud entitlement test over the two entitlement values as read from the process.
bool hasEntitlement(const std::optional<platform::DefaultsValue>& containerIdentifiers,
                    const std::optional<platform::DefaultsValue>& services, const std::string& containerIdentifier);
// Reads one entitlement of a signature by name (none: absent).
using CloudBackupEntitlementReader = std::function<std::optional<platform::DefaultsValue>(const std::string& key)>;
// The running process's own entitlements (none without an installed platform).
std::optional<platform::DefaultsValue> readProcessEntitlement(const std::string& key);
// The test over the two iCloud entitlements as `read` answers them.
bool hasICloudEntitlement(const CloudBackupEntitlementReader& read, const std::string& containerIdentifier);
// The test over the running process's own entitlements.
bool processHasICloudEntitlement(const std::string& containerIdentifier);

// The wall date of the installed platform's clock (the simulator's virtual one), else the system's.
std::chrono::system_clock::time_point backupClockNow();

struct CloudBackupOrigin {
  std::string deviceName;
  std::string productName;
  std::string appVersion;
  friend bool operator==(const CloudBackupOrigin&, const CloudBackupOrigin&) = default;

  // The origin rules over their inputs (the computer's name, the flavour, the bundle's version value): an empty or absent computer name gives "Mac"; a version that is not a
  // string gives "".
  static CloudBackupOrigin make(const std::optional<std::string>& computerName, bool fullFlavour,
                                const std::optional<platform::DefaultsValue>& shortVersion);
  // Who is backing up now: the platform's computer name, the process-wide window-control backend (the
  // full flavour is accessibility) and the bundle's "CFBundleShortVersionString". Read afresh each call.
  static CloudBackupOrigin of(const platform::Bundle& bundle);
  // of() with the installed platform's bundle (the program's own).
  static CloudBackupOrigin current();
};

}  // namespace quillmere
