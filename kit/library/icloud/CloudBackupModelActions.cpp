// CloudBackupModel's two requests that do work on the user's behalf: backing up now (with its pruning)
// and restoring a backup.
#include <algorithm>

#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/library/icloud/CloudBackupAutomation.h"
#include "kit/library/icloud/CloudBackupModel.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Caught.h"

namespace quillmere {

using platform::Task;

namespace {
constexpr const char* kSource = "QuillmereKit/CloudBackupModel";

// Lowers the busy flags on every way out of an operation.
struct LowerOnExit {
  platform::Observable<bool>& working;
  // Null for a restore, which raises only the working flag.
  platform::Observable<bool>* saving;
  ~LowerOnExit() {
    working.set(false);
    if (saving) saving->set(false);
  }
};

bool contains(const std::vector<std::string>& ids, const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
}  // namespace

// Turns a caught exception into the failure of the outcome and publishes its store error on the
// way. A CloudBackupFailure passes through unchanged, and only its cloud kind reaches
// latestBackupError_, so an unready library does not show as an iCloud error. Anything else is
// classified by storeError and wrapped as a cloud failure.
CloudBackupFailure CloudBackupModel::backupFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const CloudBackupFailure& failure) {
    if (failure.kind() == CloudBackupFailure::Kind::cloud) latestBackupError_.set(failure.cloudError());
    return failure;
  } catch (...) {
  }
  CloudBackupStoreError classified = storeError(error);
  latestBackupError_.set(classified);
  return CloudBackupFailure::cloud(classified);
}

Task<std::optional<CloudBackupOutcome>> CloudBackupModel::backUpNow() {
  std::shared_ptr<CloudBackupModel> keep = shared_from_this();
  platform::CancellationToken token = co_await platform::currentCancellation();
  // Nothing suspends between this test and raising isWorking_ below, so on the main loop two
  // requests cannot both get past it.
  if (isWorking_.get() || token.isCancelled()) co_return std::nullopt;
  std::shared_ptr<CloudBackupStore> store = currentStore();
  if (!store) {
    availability_.set(CloudBackupAvailability::unavailable(CloudBackupUnavailableReason::Kind::buildWithoutICloud));
    co_return std::nullopt;
  }
  const std::int64_t account = accountGeneration_;
  isWorking_.set(true);
  isSaving_.set(true);
  // Declared after keep and therefore destroyed before it, so the model that its references point
  // into is still alive when the flags drop.
  LowerOnExit lower{isWorking_, &isSaving_};
  // The refresh and list generations play no part here: a refresh or a load started meanwhile does
  // not void a running backup.
  auto stale = [&] { return accountGeneration_ != account || token.isCancelled(); };

  const auto status = co_await platform::caught(store->accountStatus());
  if (stale()) co_return std::nullopt;
  if (status.error) co_return CloudBackupOutcome::backupFailed(backupFailure(status.error));
  CloudBackupAvailability mapped = availabilityForAccountStatus(static_cast<int>(*status.value));
  if (!mapped.isAvailable()) {
    availability_.set(mapped);
    if (mapped.reason()->kind == CloudBackupUnavailableReason::Kind::notSignedIn) {
      forgetSignedOutAccount();
      co_return CloudBackupOutcome::backupFailed(CloudBackupFailure::cloud(CloudBackupStoreError::notSignedIn));
    }
    // Every other unavailable status gives this one failure; the precise reason is left in
    // availability_.
    co_return CloudBackupOutcome::backupFailed(CloudBackupFailure::cloud(CloudBackupStoreError::accountNeedsAttention));
  }

  availability_.set(CloudBackupAvailability::available());
  Task<void> preflight = collaborators_.backupPreflight();
  const auto checked = co_await platform::caught(std::move(preflight));
  if (stale()) co_return std::nullopt;
  if (checked.error) co_return CloudBackupOutcome::backupFailed(backupFailure(checked.error));

  // An export failure leaves latestBackupError alone.
  std::string payload;
  // Holds the failure until the staleness test below, so a request that no longer applies ends
  // without an outcome instead of with an error.
  std::optional<CloudBackupFailure> refused;
  try {
    payload = collaborators_.exportLibrary();
  } catch (const CloudBackupFailure& readiness) {
    refused = readiness;
  } catch (...) {
    refused = CloudBackupFailure::exportFailed();
  }
  if (stale()) co_return std::nullopt;
  if (refused) co_return CloudBackupOutcome::backupFailed(*refused);

  const CloudBackupOrigin who = collaborators_.origin();
  // The clock is read after the export has succeeded, just before the upload starts.
  CloudBackupMetadata metadata{collaborators_.now(), who.deviceName, who.productName, who.appVersion,
                               CloudBackupAutomation::kFormatVersion};
  const auto stored = co_await platform::caught(store->save(std::move(payload), metadata));
  if (stored.error) {
    if (stale()) co_return std::nullopt;
    CloudBackupStoreError e = storeError(stored.error);
    latestBackupError_.set(e);
    co_return CloudBackupOutcome::backupFailed(CloudBackupFailure::cloud(e));
  }
  // Cancellation is not tested here, because the backup already exists in iCloud and has to be
  // recorded and announced. An account change still drops it, since it belongs to the former
  // account.
  if (accountGeneration_ != account) co_return std::nullopt;

  const CloudBackupSummary& saved = *stored.value;
  // Recorded before the notification is posted, so a listener that looks at the model already
  // finds the backup there.
  applySavedBackup(saved);
  if (auto* center = platform::Platform::current().notifications)
    center->post(CloudBackupAutomation::kDidSaveNotification, this, {{CloudBackupAutomation::kBackupKey, saved}});
  // A cancellation at this point skips the pruning only; the save still counts as done.
  if (token.isCancelled()) co_return CloudBackupOutcome::saved();
  // Failed list and delete requests are logged inside prune, so they do not turn a completed save
  // into a failed backup.
  co_await prune(store, saved.id, account);
  if (accountGeneration_ != account) co_return std::nullopt;
  co_return CloudBackupOutcome::saved();
}

// Stays silent after an account change or a cancellation, when the failure no longer concerns the
// current request.
void CloudBackupModel::logPruneFailure(std::int64_t account, bool cancelled, const std::exception_ptr& error) const {
  if (accountGeneration_ == account && !cancelled)
    Logger::error("iCloud backup pruning failed: " + describeBackupError(error), kSource, "prune(_:keeping:account:)");
}

// Deletes the backups beyond the one just saved and kKeptOthers more. The list is fetched without
// a limit, because one cut at kListLimit would hide the very backups to be deleted. Which ones
// stay depends on the order of the candidates, so the order of the store's list matters here.
Task<void> CloudBackupModel::prune(std::shared_ptr<CloudBackupStore> store, std::string keeping, std::int64_t account) {
  platform::CancellationToken token = co_await platform::currentCancellation();
  const auto fetched = co_await platform::caught(fetchBackups(store, std::nullopt));
  if (fetched.error) co_return logPruneFailure(account, token.isCancelled(), fetched.error);
  const std::vector<CloudBackupSummary>& listed = *fetched.value;
  if (accountGeneration_ != account || token.isCancelled()) co_return;

  // The pending backups first (newest), then what the server listed that is not among them.
  std::vector<CloudBackupSummary> candidates = pendingBackups_;
  for (const auto& summary : listed)
    if (std::none_of(pendingBackups_.begin(), pendingBackups_.end(), [&](const CloudBackupSummary& p) { return p.id == summary.id; }))
      candidates.push_back(summary);
  std::vector<std::string> collected;
  std::size_t others = 0;
  for (const auto& candidate : candidates) {
    // The saved backup is skipped without being counted, wherever it stands. With 12 candidates
    // including it, the other 11 are counted from 1; the 10th and 11th exceed 9 and are collected,
    // which leaves 10 backups.
    if (candidate.id == keeping) continue;
    if (++others > kKeptOthers) collected.push_back(candidate.id);
  }
  // With 10 or fewer backups nothing is collected, and no delete request is sent.
  if (collected.empty() || accountGeneration_ != account || token.isCancelled()) co_return;

  const auto deleting = co_await platform::caught(store->deleteBackups(std::move(collected)));
  if (deleting.error) co_return logPruneFailure(account, token.isCancelled(), deleting.error);
  const std::vector<std::string>& deleted = *deleting.value;
  // Only what the server deleted leaves; a backup it kept stays pending until a list returns it.
  if (accountGeneration_ == account)
    std::erase_if(pendingBackups_, [&](const CloudBackupSummary& p) { return contains(deleted, p.id); });
}

Task<std::optional<CloudBackupOutcome>> CloudBackupModel::restore(CloudBackupSummary summary) {
  std::shared_ptr<CloudBackupModel> keep = shared_from_this();
  platform::CancellationToken token = co_await platform::currentCancellation();
  if (isWorking_.get() || token.isCancelled()) co_return std::nullopt;
  std::shared_ptr<CloudBackupStore> store = currentStore();
  if (!store) co_return std::nullopt;
  // A format that is older or newer is refused alike, before the busy flag rises and before
  // anything is downloaded.
  if (summary.metadata.backupFormatVersion != CloudBackupAutomation::kFormatVersion)
    co_return CloudBackupOutcome::restoreFailed(CloudRestoreFailure::library(MaintenanceActions::ImportFailure::otherVersion));

  const std::int64_t account = accountGeneration_;
  isWorking_.set(true);
  LowerOnExit lower{isWorking_, nullptr};
  auto bytes = co_await platform::caught(store->payload(summary.id));
  // The library is still untouched here, so a cancellation or an account change can end the
  // request with nothing to undo.
  if (accountGeneration_ != account || token.isCancelled()) co_return std::nullopt;
  if (bytes.error) co_return CloudBackupOutcome::restoreFailed(CloudRestoreFailure::cloud(storeError(bytes.error)));

  Task<LibraryImportOutcome> importing = collaborators_.importLibrary(std::move(*bytes.value));
  const auto imported = co_await platform::caught(std::move(importing));
  if (!imported.error) {
    // Once the import has succeeded, a cancellation no longer hides the result, because the
    // library has already changed. Only an account change suppresses the outcome.
    if (accountGeneration_ != account) co_return std::nullopt;
    co_return CloudBackupOutcome::restored(summary.metadata.deviceName, imported.value->skippedReferenceCount);
  }
  if (accountGeneration_ != account || token.isCancelled()) co_return std::nullopt;
  // The log gets the description of the error itself, while the outcome carries only the case that
  // importFailure assigns to it.
  Logger::error("iCloud restore was refused: " + describeError(imported.error), kSource, "restore(_:)");
  co_return CloudBackupOutcome::restoreFailed(CloudRestoreFailure::library(MaintenanceActions::importFailure(imported.error)));
}

}  // namespace quillmere
