// The cloud database service: containers, each with the signed-in account and its private database of
// record zones, records, queries and change tokens. Every operation is a Task on the main loop and throws
// CloudError. quillmere-sim and the tests use the stand-in of platform/sim (SimCloudKit).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudRecord.h"
#include "platform/runloop/Task.h"

namespace quillmere::platform {

// Posted on the notification centre (object: none) when the signed-in account changes.
inline constexpr const char* kCloudAccountChangedNotification = "CKAccountChangedNotification";

enum class CloudAccountStatus : int { couldNotDetermine = 0, available = 1, restricted = 2, noAccount = 3, temporarilyUnavailable = 4 };

struct CloudQueryCursor {
  std::string recordType;
  std::string zoneName;
  std::size_t offset{0};
};

struct CloudQuery {
  std::string recordType;
  std::string zoneName{kDefaultCloudZoneName};
  // Sorted by the server's "creationDate", newest first. Keys to return (none: every field).
  std::optional<std::vector<std::string>> desiredKeys;
  // At most this many results in the page; 0 is the service's maximum (its page size).
  std::size_t resultsLimit{0};
};
inline constexpr std::size_t kCloudQueryMaximumResults = 0;

// One record's outcome inside a batch: the record, or the error that record alone met.
struct CloudRecordResult {
  CloudRecordID id;
  std::optional<CloudRecord> record;
  std::optional<CloudError> error;
};

struct CloudQueryPage {
  std::vector<CloudRecordResult> results;
  std::optional<CloudQueryCursor> cursor;
};

enum class CloudSavePolicy { ifServerRecordUnchanged, changedKeys, allKeys };

struct CloudModifyResult {
  std::vector<CloudRecordResult> saved;
  std::vector<CloudRecordResult> deleted;  // `record` stays empty; `error` on failure
};

struct CloudZoneChanges {
  // A changed record the service holds but cannot give back (its fields do not decode).
  struct Unreadable {
    CloudRecordID id;
    std::string recordType;
    std::string reason;
  };
  std::vector<CloudRecord> changed;
  std::vector<CloudRecordID> deleted;
  std::vector<Unreadable> unreadable;
  std::string token;
};

struct CloudDatabaseChanges {
  std::vector<std::string> changedZones;
  std::vector<std::string> deletedZones;
  std::string token;
};

class CloudDatabase {
 public:
  virtual ~CloudDatabase() = default;
  // Single-record forms (the completion-handler calls): none without an error is a reply that brought
  // neither a record nor an error.
  virtual Task<std::optional<CloudRecord>> save(CloudRecord record) = 0;
  virtual Task<std::optional<CloudRecord>> fetch(CloudRecordID id) = 0;
  virtual Task<CloudQueryPage> query(CloudQuery query) = 0;
  virtual Task<CloudQueryPage> query(CloudQueryCursor cursor, std::optional<std::vector<std::string>> desiredKeys,
                                     std::size_t resultsLimit) = 0;
  // Not atomic: every record succeeds or fails on its own. ifServerRecordUnchanged refuses a save whose
  // change tag is not the server's (serverRecordChanged, carrying the server's record).
  virtual Task<CloudModifyResult> modify(std::vector<CloudRecord> saves, std::vector<CloudRecordID> deletes,
                                         CloudSavePolicy policy) = 0;
  virtual Task<void> saveZone(std::string zoneName) = 0;
  // Changes since a token (none: everything); an expired token throws changeTokenExpired.
  virtual Task<CloudDatabaseChanges> databaseChanges(std::optional<std::string> token) = 0;
  virtual Task<CloudZoneChanges> zoneChanges(std::string zoneName, std::optional<std::string> token) = 0;
};

class CloudContainer {
 public:
  virtual ~CloudContainer() = default;
  virtual const std::string& identifier() const = 0;
  virtual Task<CloudAccountStatus> accountStatus() = 0;
  // The record name of the signed-in user's user record; notAuthenticated without an account.
  virtual Task<std::string> userRecordName() = 0;
  // The signed-in account's private database; valid as long as the container.
  virtual CloudDatabase& privateDatabase() = 0;
  // The account the container last saw, without a request (none: no usable account); for change events.
  virtual std::optional<std::string> currentUserRecordName() const = 0;
};

class CloudKit {
 public:
  virtual ~CloudKit() = default;
  virtual std::shared_ptr<CloudContainer> container(const std::string& identifier) = 0;
};

}  // namespace quillmere::platform
