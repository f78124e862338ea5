// SimCloudKit: the stand-in cloud database service. Each container lives in a folder (one per container
// identifier under the given root) holding one SQLite server file and the copied asset files, so that two
// processes on the same folder are two computers on one account. The account (status and user) is kept
// in the server file. Per process, tests and quillmere-sim inject latency, suspension, offline mode, the
// next failure or empty reply of an operation, per-record query failures, the query page size and token
// expiry; all waits run on the main loop's clock.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/cloud/CloudKit.h"
#include "platform/runloop/Promise.h"

namespace quillmere::platform {
class NotificationCenter;
}

namespace quillmere::sim {

class SimCloudContainer;

class SimCloudKit final : public platform::CloudKit {
 public:
  SimCloudKit(std::filesystem::path root, platform::MainLoop& loop, platform::NotificationCenter* notifications);
  ~SimCloudKit() override;

  std::shared_ptr<platform::CloudContainer> container(const std::string& identifier) override;
  // The container as the stand-in, for injection.
  std::shared_ptr<SimCloudContainer> simContainer(const std::string& identifier);

  const std::filesystem::path& root() const { return root_; }
  // Moves the service to another folder (quillmere-sim's --icloud); containers made before stay where they are.
  void setRoot(std::filesystem::path root) { root_ = std::move(root); }

 private:
  std::filesystem::path root_;
  platform::MainLoop& loop_;
  platform::NotificationCenter* notifications_;
  std::map<std::string, std::shared_ptr<SimCloudContainer>> containers_;
};

class SimCloudContainer final : public platform::CloudContainer, public platform::CloudDatabase {
 public:
  // The operations, by the names injection uses.
  static constexpr const char* kAccountStatus = "accountStatus";
  static constexpr const char* kUserRecord = "userRecord";
  static constexpr const char* kSave = "save";
  static constexpr const char* kFetch = "fetch";
  static constexpr const char* kQuery = "query";
  static constexpr const char* kModify = "modify";
  static constexpr const char* kSaveZone = "saveZone";
  static constexpr const char* kDatabaseChanges = "databaseChanges";
  static constexpr const char* kZoneChanges = "zoneChanges";

  SimCloudContainer(std::string identifier, std::filesystem::path folder, platform::MainLoop& loop,
                    platform::NotificationCenter* notifications);
  ~SimCloudContainer() override;

  // platform::CloudContainer
  const std::string& identifier() const override { return identifier_; }
  platform::Task<platform::CloudAccountStatus> accountStatus() override;
  platform::Task<std::string> userRecordName() override;
  platform::CloudDatabase& privateDatabase() override { return *this; }
  std::optional<std::string> currentUserRecordName() const override { return lastSeenUser_; }

  // platform::CloudDatabase
  platform::Task<std::optional<platform::CloudRecord>> save(platform::CloudRecord record) override;
  platform::Task<std::optional<platform::CloudRecord>> fetch(platform::CloudRecordID id) override;
  platform::Task<platform::CloudQueryPage> query(platform::CloudQuery query) override;
  platform::Task<platform::CloudQueryPage> query(platform::CloudQueryCursor cursor,
                                                 std::optional<std::vector<std::string>> desiredKeys,
                                                 std::size_t resultsLimit) override;
  platform::Task<platform::CloudModifyResult> modify(std::vector<platform::CloudRecord> saves,
                                                     std::vector<platform::CloudRecordID> deletes,
                                                     platform::CloudSavePolicy policy) override;
  platform::Task<void> saveZone(std::string zoneName) override;
  platform::Task<platform::CloudDatabaseChanges> databaseChanges(std::optional<std::string> token) override;
  platform::Task<platform::CloudZoneChanges> zoneChanges(std::string zoneName, std::optional<std::string> token) override;

  // The account of the container (every process on the folder sees it): a raw status (0 to 4 or any
  // other number) and, for status 1, the user record name. Posts the account-changed notification.
  void setAccount(int status, std::optional<std::string> user);
  // The stored account, read now.
  std::pair<int, std::optional<std::string>> storedAccount() const;

  // Injection (this process only).
  void setLatency(platform::Duration latency) { latency_ = latency; }
  void setOffline(bool offline) { offline_ = offline; }
  // The next call of `operation` fails with `error` (queued: several calls fail in turn).
  void failNext(const std::string& operation, platform::CloudError error);
  // The next call of a single-record `operation` (save, fetch) replies with neither record nor error.
  void replyEmptyNext(const std::string& operation) { emptyReplies_.insert(operation); }
  // Calls wait until resume().
  void suspend();
  void resume();
  // Query results for this record name come back as a per-record failure.
  void failQueryMatch(const std::string& recordName, platform::CloudError error);
  // A delete of this record comes back as a per-record failure (the record stays).
  void failDeleteOf(const std::string& recordName, platform::CloudError error);
  void setQueryPageSize(std::size_t size) { pageSize_ = size; }
  // Every change token issued so far expires (changeTokenExpired on its next use).
  void expireChangeTokens();
  // How many calls of `operation` reached the server.
  int callCount(const std::string& operation) const;
  // Every record of the signed-in account's zone (tests).
  std::vector<platform::CloudRecord> allRecords(const std::string& zoneName);
  const std::filesystem::path& folder() const { return folder_; }

 private:
  struct Server;
  // Latency, suspension, offline and injected failures of one call; true when the reply is to be empty.
  platform::Task<bool> gate(std::string operation);
  std::string requireUser();
  void noticeAccount(const std::optional<std::string>& user);
  std::int64_t nowMillis() const;
  platform::CloudQueryPage runQuery(const platform::CloudQueryCursor& cursor,
                                    const std::optional<std::vector<std::string>>& desiredKeys, std::size_t limit);

  std::string identifier_;
  std::filesystem::path folder_;
  platform::MainLoop& loop_;
  platform::NotificationCenter* notifications_;
  std::unique_ptr<Server> server_;
  std::optional<std::string> lastSeenUser_;
  bool accountSeen_{false};

  platform::Duration latency_{};
  bool offline_{false};
  std::map<std::string, std::vector<platform::CloudError>> failures_;
  std::set<std::string> emptyReplies_;
  std::optional<platform::Promise<void>> suspended_;
  std::map<std::string, platform::CloudError> matchFailures_;
  std::map<std::string, platform::CloudError> deleteFailures_;
  std::size_t pageSize_{100};
  std::map<std::string, int> calls_;
};

}  // namespace quillmere::sim
