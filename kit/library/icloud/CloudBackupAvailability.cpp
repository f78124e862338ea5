/*
 * Turns raw platform answers into the values the backup code decides on: account status numbers
 * into an availability, entitlement values into a yes or no, and computer and bundle details into
 * an origin. The rules sit in functions that take their inputs as arguments, while thin wrappers
 * read those inputs from the installed platform. The wrappers check that a platform is installed
 * before asking it for entitlements, a clock or a bundle, and otherwise fall back to a default.
 */
#include "kit/library/icloud/CloudBackupAvailability.h"

#include <algorithm>

#include "core/backends/WindowControlBackend.h"
#include "kit/vocabulary/LibraryNames.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/Bundle.h"
#include "platform/runloop/Clock.h"
#include "platform/services/SystemConfiguration.h"

namespace quillmere {

CloudBackupStoreFailure::CloudBackupStoreFailure(CloudBackupStoreError error)
    : std::runtime_error(std::string("iCloud backup store error: ") + describe(error)), error_(error) {}

// The switch has no default, so a compiler can warn when an enumerator is added without a name;
// the last return covers values outside the enumeration. These names also appear in exception
// messages and in description().
const char* describe(CloudBackupStoreError error) {
  switch (error) {
    case CloudBackupStoreError::network: return "network";
    case CloudBackupStoreError::quotaExceeded: return "quotaExceeded";
    case CloudBackupStoreError::notSignedIn: return "notSignedIn";
    case CloudBackupStoreError::accountNeedsAttention: return "accountNeedsAttention";
    case CloudBackupStoreError::backupMissing: return "backupMissing";
    case CloudBackupStoreError::serviceUnavailable: return "serviceUnavailable";
    case CloudBackupStoreError::other: return "other";
  }
  return "other";
}

std::string CloudBackupAvailability::description() const {
  using R = CloudBackupUnavailableReason::Kind;
  switch (kind_) {
    case Kind::available: return "available";
    case Kind::checking: return "checking";
    case Kind::unavailable: break;
  }
  std::string reason;
  // Dereferencing is valid here because the constructor keeps a reason exactly when the kind is
  // unavailable. A failure with quotaExceeded reads "unavailable(failed(quotaExceeded))".
  switch (reason_->kind) {
    case R::failed: reason = std::string("failed(") + describe(reason_->failure) + ")"; break;
    case R::buildWithoutICloud: reason = "buildWithoutICloud"; break;
    case R::notSignedIn: reason = "notSignedIn"; break;
    case R::restricted: reason = "restricted"; break;
    case R::temporarilyUnavailable: reason = "temporarilyUnavailable"; break;
    case R::couldNotDetermine: reason = "couldNotDetermine"; break;
  }
  return "unavailable(" + reason + ")";
}

CloudBackupAvailability availabilityForAccountStatus(int status) {
  using R = CloudBackupUnavailableReason::Kind;
  switch (status) {
    case 1: return CloudBackupAvailability::available();
    case 3: return CloudBackupAvailability::unavailable(R::notSignedIn);
    case 2: return CloudBackupAvailability::unavailable(R::restricted);
    case 4: return CloudBackupAvailability::unavailable(R::temporarilyUnavailable);
    // Takes 0 and any number not listed above, so an unfamiliar status does not count as
    // available.
    default: return CloudBackupAvailability::unavailable(R::couldNotDetermine);
  }
}

namespace {
// The scan gives up at the first element that is not a string, but a match before it already
// answers true. Callers therefore run allStrings first, so that a mixed array is refused wherever
// the match stands.
bool stringArrayContains(const platform::DefaultsValue& value, const std::vector<std::string>& wanted) {
  const auto* array = value.getArray();
  if (!array) return false;
  for (const auto& element : *array) {
    const std::string* text = element.getString();
    if (!text) return false;
    if (std::find(wanted.begin(), wanted.end(), *text) != wanted.end()) return true;
  }
  return false;
}
// An empty array passes this test; stringArrayContains is what then turns it down.
bool allStrings(const platform::DefaultsValue& value) {
  const auto* array = value.getArray();
  return array && std::all_of(array->begin(), array->end(), [](const auto& e) { return e.isString(); });
}
}  // namespace

bool hasEntitlement(const std::optional<platform::DefaultsValue>& containerIdentifiers,
                    const std::optional<platform::DefaultsValue>& services, const std::string& containerIdentifier) {
  // The identifiers must be an array of strings holding this exact container: a lone string or a
  // "*" is not accepted here.
  if (!containerIdentifiers || !allStrings(*containerIdentifiers) || !stringArrayContains(*containerIdentifiers, {containerIdentifier}))
    return false;
  if (!services) return false;
  // The services value may be a single string or an array, and "*" stands for every service in
  // both forms.
  if (const std::string* single = services->getString()) return *single == "CloudKit" || *single == "*";
  return allStrings(*services) && stringArrayContains(*services, {"CloudKit", "*"});
}

std::optional<platform::DefaultsValue> readProcessEntitlement(const std::string& key) {
  // An absent value makes hasEntitlement answer false, so without a platform or its application
  // object iCloud counts as not entitled and performRun ends before making a store.
  if (!platform::Platform::installed() || !platform::Platform::current().ownApplication) return std::nullopt;
  return platform::Platform::current().ownApplication->entitlementValue(key);
}

bool hasICloudEntitlement(const CloudBackupEntitlementReader& read, const std::string& containerIdentifier) {
  return hasEntitlement(read("com.apple.developer.icloud-container-identifiers"), read("com.apple.developer.icloud-services"),
                        containerIdentifier);
}

bool processHasICloudEntitlement(const std::string& containerIdentifier) {
  return hasICloudEntitlement(readProcessEntitlement, containerIdentifier);
}

CloudBackupOrigin CloudBackupOrigin::make(const std::optional<std::string>& computerName, bool fullFlavour,
                                          const std::optional<platform::DefaultsValue>& shortVersion) {
  CloudBackupOrigin origin;
  // The fallback is chosen after cleaning, so a name that cleaning leaves empty also becomes
  // "Mac".
  const std::string name = computerName ? LibraryNames::cleaned(*computerName) : std::string();
  origin.deviceName = name.empty() ? "Mac" : name;
  origin.productName = fullFlavour ? "Quillix" : "Quillix Lite";
  // Null for both an absent value and one that is not a string. The resulting empty version ranks
  // lowest in compareVersions, so such a program does not count as newer than any backup.
  const std::string* version = shortVersion ? shortVersion->getString() : nullptr;
  origin.appVersion = version ? *version : "";
  return origin;
}

CloudBackupOrigin CloudBackupOrigin::of(const platform::Bundle& bundle) {
  return make(platform::SystemConfiguration::current().computerName(), WindowControlBackend::current() == WindowControlBackend::accessibility,
              bundle.infoValue("CFBundleShortVersionString"));
}

std::chrono::system_clock::time_point backupClockNow() {
  // A backup's age is measured against this clock, so an installed one governs both the creation
  // dates and the daily interval.
  const platform::Clock* clock = platform::Platform::installed() ? platform::Platform::current().clock : nullptr;
  return clock ? clock->now() : std::chrono::system_clock::now();
}

CloudBackupOrigin CloudBackupOrigin::current() {
  if (platform::Platform::installed() && platform::Platform::current().bundle) return of(*platform::Platform::current().bundle);
  // The temporary bundle lives until the call returns, which is enough because the origin comes
  // back by value with its own strings.
  return of(platform::Bundle());
}

}  // namespace quillmere
