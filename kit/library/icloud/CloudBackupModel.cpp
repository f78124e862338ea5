/*
 * Keeps the state the backup controls observe: availability, the latest backup and the list.
 * Refreshing and loading both fetch through the store, put the saves the server has not listed yet
 * in front, and publish the result. Each notes its generation numbers before the cloud request and
 * compares them afterwards, so a newer call or another account takes over from a waiting one. An
 * account change advances the counters, drops the store and the old state, and ends in a refresh.
 */
#include "kit/library/icloud/CloudBackupModel.h"

#include <algorithm>

#include "kit/library/icloud/CloudBackupLibrary.h"
#include "platform/runloop/Caught.h"

namespace quillmere {

using platform::Task;

CloudBackupListState CloudBackupListState::loaded(std::vector<CloudBackupSummary> backups) {
  CloudBackupListState state(Kind::loaded);
  state.backups_ = std::move(backups);
  return state;
}

CloudBackupListState CloudBackupListState::failed(CloudBackupStoreError error) {
  CloudBackupListState state(Kind::failed);
  state.error_ = error;
  return state;
}

namespace {
// Removes every summary with `id` and puts `summary` first.
void moveToFront(std::vector<CloudBackupSummary>& list, const CloudBackupSummary& summary) {
  // Erasing first keeps ids unique, so applying the same summary twice leaves one entry.
  std::erase_if(list, [&](const CloudBackupSummary& s) { return s.id == summary.id; });
  list.insert(list.begin(), summary);
}
}  // namespace

CloudBackupModel::Collaborators CloudBackupModel::Collaborators::live() {
  // The container identifier and the entitlement reader keep the defaults of their declarations;
  // only the functions are filled in.
  Collaborators c;
  c.makeStore = [] { return CloudKitBackupStore::forContainer(kICloudContainerIdentifier); };
  c.exportLibrary = CloudBackupLibrary::exportCurrentLibrary;
  // The import every library file goes through, which pauses the sync around it when there is one.
  c.importLibrary = LibraryServices::importLibraryFile;
  c.origin = [] { return CloudBackupOrigin::current(); };
  c.now = [] { return backupClockNow(); };
  c.backupPreflight = CloudBackupLibrary::preflight;
  return c;
}

std::shared_ptr<CloudBackupModel> CloudBackupModel::make(Collaborators collaborators) {
  // The constructor is private and out of reach for std::make_shared, hence the plain new.
  return std::shared_ptr<CloudBackupModel>(new CloudBackupModel(std::move(collaborators)));
}

std::shared_ptr<CloudBackupStore> CloudBackupModel::currentStore() {
  // The store is made once and reused until an account change resets it. A null result is not
  // remembered: the next call reads the entitlement and tries the factory again.
  if (store_) return store_;
  if (!hasICloudEntitlement(collaborators_.entitlements, collaborators_.containerIdentifier)) return nullptr;
  store_ = collaborators_.makeStore ? collaborators_.makeStore() : nullptr;
  return store_;
}

Task<std::vector<CloudBackupSummary>> CloudBackupModel::fetchBackups(std::shared_ptr<CloudBackupStore> store,
                                                                   std::optional<std::size_t> limit) {
  try {
    co_return co_await store->listBackups(limit);
  } catch (const CloudBackupStoreFailure& failure) {
    // When listing reports backupMissing, the result is an empty list; other errors go on to the
    // caller.
    if (failure.error() != CloudBackupStoreError::backupMissing) throw;
  }
  co_return std::vector<CloudBackupSummary>{};
}

std::vector<CloudBackupSummary> CloudBackupModel::merged(const std::vector<CloudBackupSummary>& fetched) {
  // A pending backup that the server now lists is no longer pending, and dropping it here also
  // keeps its id from appearing twice in the result. Because this changes pendingBackups_, callers
  // merge only after their staleness test.
  std::erase_if(pendingBackups_, [&](const CloudBackupSummary& pending) {
    return std::any_of(fetched.begin(), fetched.end(), [&](const CloudBackupSummary& f) { return f.id == pending.id; });
  });
  std::vector<CloudBackupSummary> result = pendingBackups_;
  result.insert(result.end(), fetched.begin(), fetched.end());
  // Pending entries stand first, so the cut falls on the end of the fetched ones: 2 pending and 10
  // fetched make 12, and the last 2 fetched are dropped.
  if (result.size() > kListLimit) result.resize(kListLimit);
  return result;
}

// Unlike accountDidChange, this leaves the generations and store_ alone, so the operation that
// calls it does not become stale and can still report its result.
void CloudBackupModel::forgetSignedOutAccount() {
  pendingBackups_.clear();
  lastBackup_.set(std::nullopt);
  backups_.set(CloudBackupListState::idle());
}

Task<void> CloudBackupModel::refresh() {
  std::shared_ptr<CloudBackupModel> keep = shared_from_this();
  // Advancing the counter makes an earlier refresh stale: if number 4 is waiting when number 5
  // starts, 4 finds the counter at 5 and publishes nothing.
  const std::int64_t refresh = ++refreshGeneration_;
  const std::int64_t account = accountGeneration_;
  platform::CancellationToken token = co_await platform::currentCancellation();
  auto stale = [&] { return accountGeneration_ != account || token.isCancelled() || refreshGeneration_ != refresh; };
  isRefreshing_.set(true);
  std::shared_ptr<CloudBackupStore> store;
  if (!token.isCancelled()) {
    store = currentStore();
    if (!store) availability_.set(CloudBackupAvailability::unavailable(CloudBackupUnavailableReason::Kind::buildWithoutICloud));
  }
  if (store) {
    const auto status = co_await platform::caught(store->accountStatus());
    // A failed request has no value, so couldNotDetermine is mapped in its place; the error branch
    // below is tested before the mapped result is used.
    CloudBackupAvailability mapped =
        availabilityForAccountStatus(static_cast<int>(status.value.value_or(platform::CloudAccountStatus::couldNotDetermine)));
    // A stale result takes the empty branch instead of returning, so control still reaches the
    // reset of isRefreshing_ at the end.
    if (stale()) {
    } else if (status.error) {
      CloudBackupStoreError e = storeError(status.error);
      availability_.set(CloudBackupAvailability::unavailable(CloudBackupUnavailableReason::failed(e)));
      latestBackupError_.set(e);
    } else if (!mapped.isAvailable()) {
      availability_.set(mapped);
      if (mapped.reason()->kind == CloudBackupUnavailableReason::Kind::notSignedIn) forgetSignedOutAccount();
    } else {
      availability_.set(CloudBackupAvailability::available());
      const auto fetched = co_await platform::caught(fetchBackups(store, kListLimit));
      if (stale()) {
      } else if (fetched.error) {
        latestBackupError_.set(storeError(fetched.error));
      } else {
        std::vector<CloudBackupSummary> m = merged(*fetched.value);
        // The first merged entry counts as the latest: a pending save if there is one, else the
        // first the store returned. The list in backups_ is not touched by a refresh.
        lastBackup_.set(m.empty() ? std::nullopt : std::optional<CloudBackupSummary>(m.front()));
        latestBackupError_.set(std::nullopt);
      }
    }
  }
  // Only the newest refresh lowers the flag, even when it was cancelled; an older one must leave
  // it up for its successor.
  if (refreshGeneration_ == refresh) isRefreshing_.set(false);
}

Task<void> CloudBackupModel::accountDidChange() {
  std::shared_ptr<CloudBackupModel> keep = shared_from_this();
  // The counters advance before any state is cleared and before the refresh suspends, so
  // operations waiting under the former account find themselves stale when they resume. Dropping
  // the store makes the refresh obtain a new one.
  ++accountGeneration_;
  ++refreshGeneration_;
  ++listGeneration_;
  store_.reset();
  pendingBackups_.clear();
  lastBackup_.set(std::nullopt);
  backups_.set(CloudBackupListState::idle());
  latestBackupError_.set(std::nullopt);
  availability_.set(CloudBackupAvailability::checking());
  co_await refresh();
}

Task<void> CloudBackupModel::loadBackups() {
  std::shared_ptr<CloudBackupModel> keep = shared_from_this();
  platform::CancellationToken token = co_await platform::currentCancellation();
  if (token.isCancelled()) co_return;
  // Taken after the cancellation test, so a load that was cancelled before it began does not
  // displace one that is running.
  const std::int64_t list = ++listGeneration_;
  const std::int64_t account = accountGeneration_;
  std::shared_ptr<CloudBackupStore> store = currentStore();
  if (!store) {
    backups_.set(CloudBackupListState::failed(CloudBackupStoreError::other));
    latestBackupError_.set(CloudBackupStoreError::other);
    co_return;
  }
  const CloudBackupListState previous = backups_.get();
  backups_.set(CloudBackupListState::loading());
  const auto fetched = co_await platform::caught(fetchBackups(store, kListLimit));
  // A newer load or an account change owns the list now.
  if (accountGeneration_ != account || listGeneration_ != list) co_return;
  // Cancelled while still the newest load: the state from before it is put back, and lastBackup_
  // and latestBackupError_ stay as they were.
  if (token.isCancelled()) {
    backups_.set(previous);
    co_return;
  }
  if (fetched.error) {
    CloudBackupStoreError e = storeError(fetched.error);
    backups_.set(CloudBackupListState::failed(e));
    latestBackupError_.set(e);
    co_return;
  }
  std::vector<CloudBackupSummary> m = merged(*fetched.value);
  lastBackup_.set(m.empty() ? std::nullopt : std::optional<CloudBackupSummary>(m.front()));
  backups_.set(CloudBackupListState::loaded(std::move(m)));
  latestBackupError_.set(std::nullopt);
}

void CloudBackupModel::applySavedBackup(const CloudBackupSummary& summary) {
  // Kept as pending because a later fetch may not list the new backup yet; merged() then still
  // puts it in front.
  moveToFront(pendingBackups_, summary);
  lastBackup_.set(summary);
  latestBackupError_.set(std::nullopt);
  // In the other states the list is left alone. A load in progress picks the summary up from
  // pendingBackups_ when it merges.
  if (backups_.get().kind() == CloudBackupListState::Kind::loaded) {
    std::vector<CloudBackupSummary> list = backups_.get().backups();
    moveToFront(list, summary);
    if (list.size() > kListLimit) list.resize(kListLimit);
    backups_.set(CloudBackupListState::loaded(std::move(list)));
  }
}

}  // namespace quillmere
