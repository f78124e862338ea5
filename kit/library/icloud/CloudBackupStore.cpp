/*
 * Saves, lists, downloads and deletes library backups as records in a CloudKit private database.
 * Each coroutine that callers use turns what the cloud throws into a CloudBackupStoreFailure by
 * way of storeError, so callers handle a small set of cases in place of CKError codes. A save
 * writes its payload to a staged file first, because the record carries it as an asset that names
 * a file; a listing asks for the metadata fields alone, and payload() fetches the file later by
 * record name. The store's own members are set at construction and these methods leave them as
 * they are.
 */
#include "kit/library/icloud/CloudBackupStore.h"

#include <cmath>
#include <system_error>

#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/library/backup/LibraryBackupImporter.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/vocabulary/UUID.h"
#include "platform/Platform.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileClaim.h"
#include "platform/foundation/FileLocations.h"
#include "platform/runloop/Caught.h"

namespace quillmere {

using platform::CloudError;
using platform::CloudRecord;
using platform::Task;

namespace {
constexpr const char* kSource = "QuillmereKit/CloudBackupStore";

// A missing key and an entry that is not a text both answer "", so the log line in storeError can
// join the parts without checking them.
std::string userInfoText(const CloudError& error, const char* key) {
  auto it = error.userInfo().find(key);
  if (it == error.userInfo().end()) return "";
  const std::string* text = it->second.getString();
  return text ? *text : "";
}

// Being [[noreturn]], it can end a catch block or a failed check in a coroutine without a
// co_return after it.
[[noreturn]] void fail(CloudBackupStoreError error) { throw CloudBackupStoreFailure(error); }

// The folder payloads are staged in, made when missing.
platform::Expected<std::filesystem::path, platform::FileError> stagingFolder(const std::optional<std::filesystem::path>& given) {
  // A folder given at construction wins; the installed platform is asked only when there is none.
  if (given) return platform::FileLocations::createDirectories(*given);
  if (!platform::Platform::installed() || !platform::Platform::current().files)
    return platform::unexpected(platform::FileError{{}, std::make_error_code(std::errc::no_such_file_or_directory),
                                                    "find the temporary folder"});
  return platform::Platform::current().files->temporaryDirectory();
}
}  // namespace

// Order matters here: a failure that is already classified goes back as it is, without a log line,
// so passing an error through twice does not log it twice.
CloudBackupStoreError storeError(const std::exception& error) {
  if (const auto* classified = dynamic_cast<const CloudBackupStoreFailure*>(&error)) return classified->error();
  const auto* cloud = dynamic_cast<const CloudError*>(&error);
  if (!cloud) {
    Logger::error(std::string("iCloud backup request failed: ") + error.what(), kSource, "storeError(_:)");
    return CloudBackupStoreError::other;
  }
  Logger::error("iCloud backup request failed: CKError " + std::to_string(cloud->code()) + " " + cloud->localizedDescription() + " " +
                    userInfoText(*cloud, "NSDebugDescription") + " request " + userInfoText(*cloud, "RequestUUID"),
                kSource, "storeError(_:)");
  // The three codes that become serviceUnavailable are the same three that retryDelay accepts; a
  // change to one list probably belongs in the other as well.
  switch (cloud->code()) {
    case CloudError::networkUnavailable:
    case CloudError::networkFailure: return CloudBackupStoreError::network;
    case CloudError::serviceUnavailable:
    case CloudError::requestRateLimited:
    case CloudError::zoneBusy: return CloudBackupStoreError::serviceUnavailable;
    case CloudError::notAuthenticated: return CloudBackupStoreError::notSignedIn;
    case CloudError::unknownItem: return CloudBackupStoreError::backupMissing;
    case CloudError::quotaExceeded: return CloudBackupStoreError::quotaExceeded;
    case CloudError::accountTemporarilyUnavailable: return CloudBackupStoreError::accountNeedsAttention;
    default: return CloudBackupStoreError::other;
  }
}

// Rethrowing is how an exception_ptr is looked into, so `error` must not be null. The catch by
// reference keeps the dynamic type, which the dynamic_casts of the other overload depend on.
CloudBackupStoreError storeError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return storeError(e);
  } catch (...) {
    Logger::error("iCloud backup request failed: unknown error", kSource, "storeError(_:)");
    return CloudBackupStoreError::other;
  }
}

// Neither logs nor classifies: an error that is not a CloudBackupStoreFailure is described as it
// stands. `error` must not be null, since it is rethrown.
std::string describeBackupError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const CloudBackupStoreFailure& failure) {
    return describe(failure.error());
  } catch (...) {
    return describeError(error);
  }
}

std::optional<CloudBackupSummary> CloudBackupSummary::fromRecord(const CloudRecord& record) {
  // The one field a summary cannot do without; the others fall back to an empty text or 0.
  auto created = record.date("createdAt");
  if (!created) return std::nullopt;
  CloudBackupSummary summary;
  summary.id = record.recordID().recordName;
  summary.metadata.createdAt = *created;
  // Another computer's texts, shown in the list: cleaned and cut like a name, never a reason to hide a
  // backup. Read in place and cut first: a text of megabytes would otherwise cost its copies at every
  // listing.
  auto shown = [&](const char* key) {
    const platform::CloudValue* value = record.field(key);
    // get_if answers null for a value of another type, so a number in a text field shows as empty,
    // just like a missing field.
    const auto* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? LibraryNames::cleaned(*text) : std::string();
  };
  summary.metadata.deviceName = shown("deviceName");
  summary.metadata.productName = shown("productName");
  summary.metadata.appVersion = shown("appVersion");
  // A record without the field reads as 0, not as the 1 that CloudBackupMetadata starts with, so a
  // missing version stays distinct from format 1.
  summary.metadata.backupFormatVersion = record.int64("backupFormatVersion").value_or(0);
  return summary;
}

CloudKitBackupStore::CloudKitBackupStore(std::shared_ptr<platform::CloudContainer> container,
                                         std::optional<std::filesystem::path> temporaryDirectory)
    : container_(std::move(container)), temporaryDirectory_(std::move(temporaryDirectory)) {}

std::shared_ptr<CloudBackupStore> CloudKitBackupStore::forContainer(const std::string& identifier) {
  auto* cloud = platform::Platform::installed() ? platform::Platform::current().cloud : nullptr;
  if (!cloud) return nullptr;
  // No staging folder is passed on, so this store's payloads are staged in the platform's
  // temporary folder.
  return std::make_shared<CloudKitBackupStore>(cloud->container(identifier));
}

// None means "do not retry". A retry-after of 2.5 gives 2500 ms, 30 gives 5000 ms, and 0.0004 is
// cut to 0 ms, which still allows the retry. The cap is applied before the conversion, so even an
// infinite value stays within the integer's range.
std::optional<std::chrono::milliseconds> CloudKitBackupStore::retryDelay(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const CloudError& cloud) {
    if (cloud.code() != CloudError::requestRateLimited && cloud.code() != CloudError::zoneBusy &&
        cloud.code() != CloudError::serviceUnavailable)
      return std::nullopt;
    auto after = cloud.retryAfterSeconds();
    // A NaN compares false with everything, and its conversion to an integer is undefined.
    if (!after || std::isnan(*after) || *after < 0) return std::nullopt;
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(*after, 5.0) * 1000));
  } catch (...) {
    return std::nullopt;
  }
}

Task<platform::CloudAccountStatus> CloudKitBackupStore::accountStatus() {
  try {
    auto status = co_await container_->accountStatus();
    // Compared as a number, because an enum can hold a value with no enumerator: a raw 5 becomes
    // couldNotDetermine.
    int raw = static_cast<int>(status);
    co_return raw >= 0 && raw <= 4 ? status : platform::CloudAccountStatus::couldNotDetermine;
  } catch (...) {
    fail(storeError(std::current_exception()));
  }
}

// One attempt, without a retry. An empty reply is thrown as internalError, which retryDelay does
// not accept and storeError files under `other`; in return, a result without an error holds a
// record, and save() dereferences it on that ground.
Task<std::optional<CloudRecord>> CloudKitBackupStore::saveOnce(CloudRecord record) {
  auto saved = co_await container_->privateDatabase().save(std::move(record));
  // A reply with neither a record nor an error.
  if (!saved) throw CloudError(CloudError::internalError);
  co_return saved;
}

Task<CloudBackupSummary> CloudKitBackupStore::save(std::string payload, CloudBackupMetadata metadata) {
  auto folder = stagingFolder(temporaryDirectory_);
  if (!folder) {
    Logger::error("iCloud backup could not stage its payload: " + folder.error().description(), kSource, "save(payload:metadata:)");
    fail(CloudBackupStoreError::other);
  }
  // The random part keeps saves that share the folder from writing over each other's file.
  const std::filesystem::path staged =
      *folder / ("Quillix-iCloud-" + UUID::random().uppercaseText() + ".quillmere-library.json");
  // Removed when the save ends, whatever its outcome.
  struct RemoveStaged {
    std::filesystem::path path;
    ~RemoveStaged() {
      // The overload with an error_code does not throw for a failed removal; an exception leaving
      // a destructor would end the program.
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } removeStaged{staged};
  // The guard above already exists, so a write that fails halfway is cleaned up too. It lives in
  // the coroutine's frame and so keeps the file in place across the awaits below, while the upload
  // needs it.
  if (auto written = platform::writeFileAtomically(staged, payload); !written) {
    Logger::error("iCloud backup could not stage its payload: " + written.error().description(), kSource,
                  "save(payload:metadata:)");
    fail(CloudBackupStoreError::other);
  }
  // Held while the save runs, so that the start-up sweep of another process leaves the file alone; a
  // crash ends the claim and the next sweep removes the file.
  std::optional<platform::FileClaim> claim = platform::FileClaim::claim(staged);
  // The record name is drawn once and both attempts carry it, so a retry after a save that did
  // reach the server cannot leave a second backup under another name.
  CloudRecord record(kRecordType, platform::CloudRecordID{UUID::random().uppercaseText()});
  record.set("payload", platform::CloudAsset{staged});
  record.set("createdAt", metadata.createdAt);
  record.set("deviceName", metadata.deviceName);
  record.set("productName", metadata.productName);
  record.set("appVersion", metadata.appVersion);
  record.set("backupFormatVersion", metadata.backupFormatVersion);
  // saveOnce consumes its argument, so each attempt gets a copy and `record` stays whole for the
  // retry.
  CloudRecord attempt = record;
  // The failure is taken as a value because C++ forbids co_await inside a catch block, and the
  // retry has to await both a sleep and a second save.
  auto first = co_await platform::caught(saveOnce(std::move(attempt)));
  std::optional<CloudRecord> saved;
  if (first.value) saved = std::move(*first.value);
  if (first.error) {
    auto wait = retryDelay(first.error);
    if (!wait) fail(storeError(first.error));
    const bool slept = co_await platform::sleep(*wait);
    // A wait that did not run to its end stops the save here, without a second attempt.
    if (!slept) fail(storeError(std::make_exception_ptr(platform::CancellationError{})));
    CloudRecord again = record;
    auto second = co_await platform::caught(saveOnce(std::move(again)));
    // A second failure is final, whatever retry-after it names.
    if (second.error) fail(storeError(second.error));
    saved = std::move(*second.value);
  }
  // Built from the record the server answered, with its texts cleaned as in a listing. If that
  // record lacks its date, the caller's own metadata stands in, so a finished save does not end as
  // a failure.
  auto summary = CloudBackupSummary::fromRecord(*saved);
  co_return summary ? *summary : CloudBackupSummary{saved->recordID().recordName, metadata};
}

Task<std::vector<CloudBackupSummary>> CloudKitBackupStore::listBackups(std::optional<std::size_t> limit) {
  // "payload" is left out, so a listing does not ask for the backup files themselves.
  const std::vector<std::string> keys{"createdAt", "deviceName", "productName", "appVersion", "backupFormatVersion"};
  std::vector<CloudBackupSummary> summaries;
  auto gather = [&summaries](const platform::CloudQueryPage& page) {
    for (const auto& result : page.results) {
      // A result without a record, or with one that gives no summary, is skipped and does not end
      // the listing.
      if (!result.record) continue;
      if (auto summary = CloudBackupSummary::fromRecord(*result.record)) summaries.push_back(std::move(*summary));
    }
  };
  try {
    platform::CloudQuery query;
    query.recordType = kRecordType;
    query.desiredKeys = keys;
    query.resultsLimit = limit ? *limit : platform::kCloudQueryMaximumResults;
    platform::CloudQueryPage page = co_await container_->privateDatabase().query(std::move(query));
    gather(page);
    // With a limit, the first page is the whole answer, even if it has a cursor. Without one, the
    // cursors are followed until a page has none: three pages take the first query and two rounds
    // here.
    while (!limit && page.cursor) {
      // Copied out, because `page` is overwritten by the result of the query that uses the cursor.
      platform::CloudQueryCursor cursor = *page.cursor;
      page = co_await container_->privateDatabase().query(cursor, keys, platform::kCloudQueryMaximumResults);
      gather(page);
    }
  } catch (...) {
    // Pages gathered before the failure are dropped: the caller gets all the pages asked for or an
    // exception.
    fail(storeError(std::current_exception()));
  }
  co_return summaries;
}

Task<std::string> CloudKitBackupStore::payload(std::string id) {
  std::optional<CloudRecord> record;
  // Named: g++ 12 destroys a temporary aggregate inside a co_await expression twice.
  platform::CloudRecordID recordID{id};
  try {
    record = co_await container_->privateDatabase().fetch(recordID);
    if (!record) throw CloudError(CloudError::internalError);
  } catch (...) {
    fail(storeError(std::current_exception()));
  }
  auto asset = record->asset("payload");
  // A record without a usable asset has nothing to restore, so it is reported like a record that
  // does not exist.
  if (!asset || asset->fileURL.empty()) fail(CloudBackupStoreError::backupMissing);
  // At most the importer's cap and one byte, and only a regular file: the importer refuses anything longer.
  auto bytes = platform::readRegularFile(asset->fileURL, LibraryBackupImporter::maximumFileSize);
  if (!bytes) {
    Logger::error("iCloud backup payload could not be read: " + bytes.error().description(), kSource, "payload(for:)");
    fail(CloudBackupStoreError::other);
  }
  co_return bytes.value();
}

Task<std::vector<std::string>> CloudKitBackupStore::deleteBackups(std::vector<std::string> ids) {
  std::vector<std::string> deleted;
  // No ids, no request.
  if (ids.empty()) co_return deleted;
  std::vector<platform::CloudRecordID> recordIDs;
  for (auto& id : ids) recordIDs.push_back(platform::CloudRecordID{std::move(id)});
  platform::CloudModifyResult result;
  try {
    std::vector<CloudRecord> nothingToSave;
    result = co_await container_->privateDatabase().modify(std::move(nothingToSave), std::move(recordIDs),
                                                           platform::CloudSavePolicy::ifServerRecordUnchanged);
  } catch (...) {
    // Reached when the request as a whole fails; failures of single records come back in
    // result.deleted.
    fail(storeError(std::current_exception()));
  }
  // For A deleted, B answered with unknownItem and C with zoneBusy, the answer is A and B. For C,
  // storeError is called for its log line alone and its result is dropped, so callers find
  // failures by comparing the answer with the ids they sent.
  for (const auto& outcome : result.deleted) {
    if (!outcome.error || outcome.error->code() == CloudError::unknownItem) deleted.push_back(outcome.id.recordName);
    else storeError(*outcome.error);
  }
  co_return deleted;
}

}  // namespace quillmere
