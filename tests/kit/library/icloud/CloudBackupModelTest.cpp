// The backup model behind the backup settings, over a started library with its sync and the cloud
// stand-in: backing up now and its refusals, pruning, the list and its merging with pending backups,
// overlapping requests and account changes, and restoring through the library's import.
#include <gtest/gtest.h>

#include <filesystem>

#include "../store/StoreTestSupport.h"
#include "ICloudTestSupport.h"
#include "kit/library/backup/LibraryBackup.h"
#include "kit/library/domain/LibraryHost.h"
#include "kit/library/icloud/CloudBackupAutomation.h"
#include "kit/library/icloud/CloudBackupLibrary.h"
#include "kit/library/icloud/CloudBackupModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/RunTask.h"

namespace quillmere {
namespace {

using platform::CloudError;
using sim::SimCloudContainer;
using testing_support::ICloudTest;
using Outcome = std::optional<CloudBackupOutcome>;
using testing::awaitTask;

// Answers as a fully entitled build. Tests that need a build without iCloud replace this
// collaborator with one that returns nullopt.
std::optional<platform::DefaultsValue> entitled(const std::string& key) {
  if (key == "com.apple.developer.icloud-container-identifiers")
    return platform::DefaultsValue(std::vector<std::string>{kICloudContainerIdentifier});
  return platform::DefaultsValue(std::vector<std::string>{"CloudKit"});
}

// Joins a started library, its sync, a store on the simulated container and the model under test.
// The tests drive the model through the virtual loop, then compare its state with what the
// container really holds.
class CloudBackupModelTest : public ICloudTest {
 protected:
  CloudBackupModelTest() {
    // A library whose sync is not current is refused as not ready, so the first sync has to finish
    // before a test backs up.
    runSync(*mac);
    saves = sim.notifications().addObserver(CloudBackupAutomation::kDidSaveNotification, [this](const platform::Notification& n) {
      // Some tests build further models; filtering on the sender keeps their saves out of
      // `announced`.
      if (n.object == model.get()) ++announced;
    });
  }

  // Starts from the live collaborators and replaces four of them. The result is a fresh value, so
  // a test can alter its copy before making another model from it.
  CloudBackupModel::Collaborators collaborators() {
    CloudBackupModel::Collaborators c = CloudBackupModel::Collaborators::live();
    c.entitlements = entitled;
    c.makeStore = [this] { return store; };
    c.origin = [this] { return CloudBackupOrigin{deviceName, "Quillix", "2.0"}; };
    // Cut to milliseconds, the precision in which the service keeps dates, so a date that was
    // stored and read back compares equal.
    c.now = [this] { return std::chrono::time_point_cast<std::chrono::milliseconds>(loop.now()); };
    return c;
  }

  // Starts `task` and lets `seconds` pass; the future answers later.
  template <class T>
  platform::Future<T> begin(platform::Task<T> task, double seconds, platform::TaskHandle* handle = nullptr) {
    // Unlike awaitTask(), this returns while the task may still be suspended, so a test can act in
    // the middle of a request. Check ready() before calling get() on the future.
    platform::Promise<T> promise;
    platform::Future<T> future = promise.future();
    platform::TaskHandle spawned = platform::spawn(loop, std::move(task), promise);
    // The handle is needed just by tests that cancel the task.
    if (handle) *handle = spawned;
    loop.advance(platform::seconds(seconds));
    return future;
  }
  // Ten minutes of virtual time, enough for 120 calls in a row at the 5 s latency used here, so
  // requests under way come to an end.
  void finish() { loop.advance(platform::seconds(600)); }

  // Backups already in the container, one second apart on the server, oldest first.
  std::vector<CloudBackupSummary> existing(int count, const std::string& payload = "{}") {
    std::vector<CloudBackupSummary> made;
    for (int i = 0; i < count; ++i) {
      // The date is the loop's current time. Because the clock moves after the save, a backup the
      // model makes next is also later than the last one made here.
      CloudBackupMetadata metadata{std::chrono::time_point_cast<std::chrono::milliseconds>(loop.now()), "Other", "Quillix", "2.0", 1};
      made.push_back(awaitTask(loop, store->save(payload, metadata)));
      loop.advance(platform::seconds(1));
    }
    return made;
  }
  // What the container holds, newest first, as opposed to what the model believes. It sends a
  // query, so it takes virtual time when a latency is set.
  std::vector<std::string> serverIDs() {
    std::vector<std::string> ids;
    for (const auto& s : awaitTask(loop, store->listBackups(std::nullopt))) ids.push_back(s.id);
    return ids;
  }
  static std::vector<std::string> idsOf(const std::vector<CloudBackupSummary>& list) {
    std::vector<std::string> ids;
    for (const auto& s : list) ids.push_back(s.id);
    return ids;
  }
  // A summary whose id was never saved, so no list from the server can contain it and it stays
  // pending. The date is the same default for every n, so order among these comes from the order
  // of applySavedBackup() calls.
  static CloudBackupSummary unsaved(int n) {
    return CloudBackupSummary{"PENDING-" + std::to_string(n), CloudBackupMetadata{{}, "Mac", "Quillix", "2.0", 1}};
  }
  static CloudBackupOutcome failed(CloudBackupStoreError error) {
    return CloudBackupOutcome::backupFailed(CloudBackupFailure::cloud(error));
  }
  // Reads the published snapshot and not the database, so a change shows here once it has been
  // published.
  bool triggerPaletteEnabled() { return host->library().snapshotStore().snapshot().triggerSettings.triggerPaletteEnabled; }

  // The order of these members matters: the host is built from the mac's database and sync, the
  // box and the shortcut store, and so must follow them.
  std::unique_ptr<Mac> mac = makeMac("A");
  SnapshotBox box;
  testing_support::MemoryShortcutStore shortcuts;
  // The lambda runs at once, so the host is already started when the binding and the model are
  // built after it.
  std::unique_ptr<LibraryHost> host = [this] {
    auto made = std::make_unique<LibraryHost>(mac->database, std::nullopt, box,
                                              LibraryHost::Options{&loop, &sim.notifications(), &shortcuts, mac->sync});
    made->start();
    return made;
  }();
  // Makes this host the one that static calls such as LibraryServices::updateTriggerSettings()
  // work on. Declared after the host, it is released before the host is destroyed.
  LibraryEnvironment::ScopedBinding binding{*host};
  platform::TemporaryDirectory staging{"quillmere-model-staging"};
  std::shared_ptr<CloudBackupStore> store = std::make_shared<CloudKitBackupStore>(cloud, staging.path());
  std::string deviceName{"Studio"};
  // collaborators() runs during member initialization; its lambdas use `store` and `deviceName`,
  // both built by then.
  std::shared_ptr<CloudBackupModel> model = CloudBackupModel::make(collaborators());
  int announced{0};
  platform::ObserverToken saves;
};

TEST_F(CloudBackupModelTest, BackUpNowSavesTheLibraryAnnouncesAndRemembersIt) {
  // Exported before the backup and compared with the stored payload, which requires two exports of
  // an unchanged library to be identical byte for byte.
  const std::string exported = CloudBackupLibrary::exportFile(host->library());
  EXPECT_EQ(awaitTask(loop, model->backUpNow()), CloudBackupOutcome::saved());
  ASSERT_TRUE(model->lastBackup());
  const CloudBackupSummary& saved = *model->lastBackup();
  EXPECT_EQ(serverIDs(), std::vector<std::string>{saved.id});
  EXPECT_EQ(awaitTask(loop, store->payload(saved.id)), exported);
  EXPECT_EQ(saved.metadata.deviceName, "Studio");
  // No loadBackups() has listed the backup yet, so it still counts as pending although the server
  // has it.
  EXPECT_EQ(idsOf(model->pendingBackups()), std::vector<std::string>{saved.id});
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(model->availability(), CloudBackupAvailability::available());
  EXPECT_FALSE(model->isWorking());
  EXPECT_FALSE(model->isSaving());
  EXPECT_TRUE(std::filesystem::is_empty(staging.path()));
}

TEST_F(CloudBackupModelTest, BackUpNowRefusals) {
  using R = CloudBackupUnavailableReason::Kind;
  // `undo` reverses what `arrange` changed in the shared account, database or sync, because the
  // cases run one after another on a single fixture.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> undo;
    Outcome outcome;
    CloudBackupAvailability availability;
    std::optional<CloudBackupStoreError> recorded;  // latestBackupError afterwards: only what was thrown
  };
  // Availability reflects the account status alone. With the library bound to _bob while _alice is
  // signed in, the status is fine, so it reads available although the backup is refused. When the
  // status call itself fails, nothing was learned and it stays at checking. The refusals that come
  // from reading a status or the sync state are returned but not recorded as latestBackupError.
  const Case cases[] = {
      {"not signed in", [&] { cloud->setAccount(3, std::nullopt); }, [&] { cloud->setAccount(1, std::string("_alice")); },
       failed(CloudBackupStoreError::notSignedIn), CloudBackupAvailability::unavailable(R::notSignedIn), std::nullopt},
      {"restricted", [&] { cloud->setAccount(2, std::nullopt); }, [&] { cloud->setAccount(1, std::string("_alice")); },
       failed(CloudBackupStoreError::accountNeedsAttention), CloudBackupAvailability::unavailable(R::restricted), std::nullopt},
      {"another account", [&] { execute(*mac, "UPDATE metadata SET value = '_bob' WHERE key = 'icloud_account'"); },
       [&] { execute(*mac, "UPDATE metadata SET value = '_alice' WHERE key = 'icloud_account'"); },
       failed(CloudBackupStoreError::accountNeedsAttention), CloudBackupAvailability::available(),
       CloudBackupStoreError::accountNeedsAttention},
      {"sync not current", [&] { mac->sync->setLastError(std::string("the network is unavailable")); },
       [&] { mac->sync->setLastError(std::nullopt); }, CloudBackupOutcome::backupFailed(CloudBackupFailure::libraryNotReady()),
       CloudBackupAvailability::available(), std::nullopt},
      {"account status fails", [&] { cloud->failNext(SimCloudContainer::kAccountStatus, CloudError(CloudError::networkUnavailable)); }, [] {},
       failed(CloudBackupStoreError::network), CloudBackupAvailability::checking(), CloudBackupStoreError::network},
      {"save fails", [&] { cloud->failNext(SimCloudContainer::kSave, CloudError(CloudError::quotaExceeded)); }, [] {},
       failed(CloudBackupStoreError::quotaExceeded), CloudBackupAvailability::available(), CloudBackupStoreError::quotaExceeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new model for each case, so the expected `checking` state and the missing last backup are
    // not leftovers from the case before.
    auto fresh = CloudBackupModel::make(collaborators());
    c.arrange();
    // Hides the fixture's observer token of the same name within this loop.
    const int saves = cloud->callCount(SimCloudContainer::kSave);
    EXPECT_EQ(awaitTask(loop, fresh->backUpNow()), c.outcome);
    EXPECT_EQ(fresh->availability(), c.availability);
    EXPECT_FALSE(fresh->lastBackup());
    EXPECT_FALSE(fresh->isWorking());
    EXPECT_EQ(fresh->latestBackupError(), c.recorded);
    // Cloud failures are left out of this check because the "save fails" case does reach the save
    // call. The sync case is the one that gets here.
    if (c.outcome->backupFailure()->kind() != CloudBackupFailure::Kind::cloud) {
      EXPECT_EQ(cloud->callCount(SimCloudContainer::kSave), saves) << "nothing was exported or saved";
    }
    c.undo();
    loop.advance(platform::seconds(5));  // an account change resets the sync, which runs again after a second
    // Guards the next case: if the sync were still catching up, that case would be refused for the
    // library's state and not for its own reason.
    ASSERT_EQ(mac->sync->status(), LibrarySync::Status::current);
  }
  EXPECT_TRUE(serverIDs().empty());

  // Without the entitlements nothing is asked of iCloud, and the model never works.
  CloudBackupModel::Collaborators unsigned_ = collaborators();
  unsigned_.entitlements = [](const std::string&) { return std::nullopt; };
  auto withoutICloud = CloudBackupModel::make(unsigned_);
  const int statusCalls = cloud->callCount(SimCloudContainer::kAccountStatus);
  // No outcome at all, which differs from a failure: without the entitlements the request is not
  // even begun.
  EXPECT_EQ(awaitTask(loop, withoutICloud->backUpNow()), std::nullopt);
  EXPECT_EQ(withoutICloud->availability(), CloudBackupAvailability::unavailable(R::buildWithoutICloud));
  EXPECT_EQ(cloud->callCount(SimCloudContainer::kAccountStatus), statusCalls);
}

// A library that may not be backed up: not started, empty, unavailable, or synchronised but not current.
TEST(CloudBackupReadiness, RefusesLibrariesThatMustNotBeBackedUp) {
  // Declared before the notification center and the hosts, which hold its address.
  platform::VirtualMainLoop loop;
  platform::NotificationCenter notifications(&loop);
  testing_support::MemoryShortcutStore shortcuts;
  struct Case {
    const char* what;
    bool start;
    std::optional<LibraryOpenIssue> issue;
    bool ready;
  };
  // A library that replaced a damaged file counts as ready, while an unavailable one does not,
  // even when started. These hosts are given no sync, so readiness does not depend on having one.
  for (const Case& c : {Case{"started", true, std::nullopt, true}, Case{"not started", false, std::nullopt, false},
                        Case{"unavailable", true, LibraryOpenIssue::unavailable(std::nullopt), false},
                        Case{"damaged file replaced", true, LibraryOpenIssue::replacedDamagedFile("/x"), true}}) {
    SCOPED_TRACE(c.what);
    SnapshotBox box;
    LibraryHost host(testing_support::migratedMemoryLibrary(), c.issue, box, LibraryHost::Options{&loop, &notifications, &shortcuts});
    if (c.start) host.start();
    if (!c.start) host.seedAndPublish();  // not empty, only not started
    bool threw = false;
    try {
      CloudBackupLibrary::checkReadiness(host);
    } catch (const CloudBackupFailure& failure) {
      // Only libraryNotReady sets the flag. A different CloudBackupFailure would leave it false
      // and fail the refusing cases; an exception of another type would escape and fail the test.
      threw = failure == CloudBackupFailure::libraryNotReady();
    }
    EXPECT_EQ(threw, !c.ready);
  }
  SnapshotBox box;
  LibraryHost empty(testing_support::migratedMemoryLibrary(), std::nullopt, box, LibraryHost::Options{&loop, &notifications, &shortcuts});
  empty.start();
  // A started library already holds rows, so emptiness has to be produced by deleting from the two
  // tables directly.
  empty.library().repository().database().write([](DatabaseConnection& db) {
    db.execute("DELETE FROM triggerSettingsRecord");
    db.execute("DELETE FROM shortcutBindingRecord");
  });
  EXPECT_THROW(CloudBackupLibrary::checkReadiness(empty), CloudBackupFailure);
}

TEST_F(CloudBackupModelTest, PruningDeletesTheOldestBeyondTenAndKeepsWhatTheServerRefused) {
  // Oldest first: with the new backup there are 12, so old[0] and old[1] are the two beyond ten.
  auto old = existing(11);
  const auto before = cloud->callCount(SimCloudContainer::kModify);
  EXPECT_EQ(awaitTask(loop, model->backUpNow()), CloudBackupOutcome::saved());
  auto remaining = serverIDs();
  ASSERT_EQ(remaining.size(), 10u);
  EXPECT_EQ(remaining.front(), model->lastBackup()->id);
  // Neither count can be negative, so a sum of zero shows that both are gone.
  EXPECT_EQ(std::count(remaining.begin(), remaining.end(), old[0].id) + std::count(remaining.begin(), remaining.end(), old[1].id), 0);
  EXPECT_EQ(cloud->callCount(SimCloudContainer::kModify), before + 1);

  // The kept backup first and nine others: nothing to delete, nothing sent.
  loop.advance(platform::seconds(1));
  // Removes one backup other than the newest, leaving nine, so the next save brings the count to
  // exactly ten.
  for (const auto& id : serverIDs())
    if (id != remaining.front()) {
      awaitTask(loop, store->deleteBackups({id}));
      break;
    }
  // Taken after the manual delete, which is counted under kModify as well.
  const auto quiet = cloud->callCount(SimCloudContainer::kModify);
  EXPECT_EQ(awaitTask(loop, model->backUpNow()), CloudBackupOutcome::saved());
  EXPECT_EQ(cloud->callCount(SimCloudContainer::kModify), quiet);
  EXPECT_EQ(serverIDs().size(), 10u);
}

TEST_F(CloudBackupModelTest, ABackupTheServerFailedToDeleteStaysPending) {
  auto old = existing(11);
  // Applied from oldest to newest, which leaves old[10] at the front of the pending ones.
  for (const auto& summary : old) model->applySavedBackup(summary);  // announced, newest first
  // Two deletes are due, old[0] and old[1]. Refusing one must neither stop the other nor turn the
  // saved outcome into a failure.
  cloud->failDeleteOf(old[0].id, CloudError(CloudError::serverRecordChanged));
  EXPECT_EQ(awaitTask(loop, model->backUpNow()), CloudBackupOutcome::saved());
  std::vector<std::string> expected{model->lastBackup()->id};
  // The test runs before the decrement takes effect in the body: i starts at 11, so the body sees
  // 10 down to 2. The expected order is the new backup, old[10] to old[2], then old[0].
  for (std::size_t i = old.size(); i-- > 2;) expected.push_back(old[i].id);
  expected.push_back(old[0].id);
  EXPECT_EQ(idsOf(model->pendingBackups()), expected);
  auto left = serverIDs();
  EXPECT_EQ(std::count(left.begin(), left.end(), old[0].id), 1) << "refused by the server";
  EXPECT_EQ(std::count(left.begin(), left.end(), old[1].id), 0);
}

TEST_F(CloudBackupModelTest, ASaveThatEndsAfterAnAccountChangeIsDropped) {
  cloud->setLatency(platform::seconds(5));
  auto outcome = begin(model->backUpNow(), 17);  // status, the binding's user lookup and the save under way
  // Arrives while backUpNow() is suspended. Whatever that request brings back belongs to the
  // earlier account state, so it must not reach the pending backups.
  awaitTask(loop, model->accountDidChange());
  finish();
  ASSERT_TRUE(outcome.ready());
  // Neither saved nor failed is reported: the request no longer has a result to show, even though
  // the container received the backup.
  EXPECT_EQ(outcome.get(), std::nullopt);
  EXPECT_TRUE(model->pendingBackups().empty());
  EXPECT_FALSE(model->isWorking());
  EXPECT_EQ(serverIDs().size(), 1u) << "the save itself went through";
}

TEST_F(CloudBackupModelTest, CancelledAfterTheSaveReportsSavedWithoutPruning) {
  existing(11);
  // Set after existing(), so the eleven saves take no extra time and the 17 s below count from the
  // start of the backup.
  cloud->setLatency(platform::seconds(5));
  platform::TaskHandle handle;
  auto outcome = begin(model->backUpNow(), 17, &handle);
  handle.cancel();
  finish();
  ASSERT_TRUE(outcome.ready());
  // The backup exists on the server, so the cancellation does not hide it. It does stop the
  // pruning: 11 and 1 remain, where pruning would have left ten.
  EXPECT_EQ(outcome.get(), CloudBackupOutcome::saved());
  EXPECT_EQ(serverIDs().size(), 12u);
}

TEST_F(CloudBackupModelTest, TheListMergesPendingBackupsCappedAtTen) {
  // Counts down so that PENDING-1 is applied last and therefore stands first.
  for (int i = 12; i >= 1; --i) model->applySavedBackup(unsaved(i));
  awaitTask(loop, model->loadBackups());
  ASSERT_EQ(model->backups().kind(), CloudBackupListState::Kind::loaded);
  ASSERT_EQ(model->backups().backups().size(), 10u);
  EXPECT_EQ(model->backups().backups().front().id, "PENDING-1");
  // The cap of ten applies to the shown list; the pending backups keep all 12.
  EXPECT_EQ(model->pendingBackups().size(), 12u);

  // A listed backup leaves the pending ones for good.
  auto listed = existing(1);
  // The pending ones grow to 13 for a moment; loadBackups() then finds this id on the server and
  // takes it out again, leaving 12.
  model->applySavedBackup(listed[0]);
  awaitTask(loop, model->loadBackups());
  EXPECT_EQ(model->backups().backups().front().id, "PENDING-1");
  EXPECT_EQ(model->pendingBackups().size(), 12u);
  EXPECT_EQ(model->lastBackup()->id, "PENDING-1");

  // Another save while the list is shown joins it at the front.
  model->applySavedBackup(unsaved(0));
  model->applySavedBackup(unsaved(0));
  EXPECT_EQ(model->backups().backups().front().id, "PENDING-0");
  EXPECT_EQ(model->backups().backups().size(), 10u);
}

TEST_F(CloudBackupModelTest, RefreshFollowsTheAccount) {
  using R = CloudBackupUnavailableReason::Kind;
  existing(2);
  awaitTask(loop, model->loadBackups());
  awaitTask(loop, model->refresh());
  EXPECT_EQ(model->availability(), CloudBackupAvailability::available());
  ASSERT_TRUE(model->lastBackup());
  const auto list = model->backups();

  // Status 2 is a restricted account: the same user may come back, so the list and the last backup
  // stay.
  cloud->setAccount(2, std::nullopt);
  awaitTask(loop, model->refresh());
  EXPECT_EQ(model->availability(), CloudBackupAvailability::unavailable(R::restricted));
  EXPECT_EQ(model->backups(), list) << "a restricted account keeps what is shown";
  EXPECT_TRUE(model->lastBackup());

  // Status 3 is no account: the list goes back to idle and the last backup is cleared, as they
  // belonged to the user who left.
  cloud->setAccount(3, std::nullopt);
  awaitTask(loop, model->refresh());
  EXPECT_EQ(model->availability(), CloudBackupAvailability::unavailable(R::notSignedIn));
  EXPECT_EQ(model->backups(), CloudBackupListState::idle());
  EXPECT_FALSE(model->lastBackup());

  cloud->setAccount(1, std::string("_alice"));
  // The refresh's query is answered with unknownItem, which is treated as no list yet and is not
  // recorded as an error.
  cloud->failNext(SimCloudContainer::kQuery, CloudError(CloudError::unknownItem));
  model->applySavedBackup(unsaved(1));
  awaitTask(loop, model->refresh());
  EXPECT_EQ(model->lastBackup()->id, "PENDING-1") << "a missing list leaves the pending backups alone";
  EXPECT_EQ(model->latestBackupError(), std::nullopt);
}

TEST_F(CloudBackupModelTest, OverlappingRequestsKeepTheNewest) {
  cloud->setLatency(platform::seconds(5));
  auto first = begin(model->refresh(), 1);
  // The first refresh starts at 0 s and the second at 1 s. At 6 s the first has had its status
  // answer and ended as superseded, while the second has just had its own and goes on to the list.
  auto second = begin(model->refresh(), 5);
  EXPECT_TRUE(first.ready());
  EXPECT_TRUE(model->isRefreshing()) << "the newer refresh still runs";
  finish();
  EXPECT_FALSE(model->isRefreshing());

  // An account change while a list loads: its result is dropped.
  existing(1);
  auto load = begin(model->loadBackups(), 1);
  // The list is then idle and not stuck at loading: the change resets it, and the late answer must
  // not fill it.
  awaitTask(loop, model->accountDidChange());
  finish();
  EXPECT_EQ(model->backups(), CloudBackupListState::idle());

  // A cancelled load puts back what was shown.
  awaitTask(loop, model->loadBackups());
  // Kept as the state to return to: starting a load replaces it with loading(), so a cancelled
  // load has to put it back.
  const auto shown = model->backups();
  platform::TaskHandle handle;
  auto cancelled = begin(model->loadBackups(), 1, &handle);
  EXPECT_EQ(model->backups(), CloudBackupListState::loading());
  handle.cancel();
  finish();
  EXPECT_EQ(model->backups(), shown);

  // A failed list stays as it is when a saved backup is applied.
  cloud->setLatency({});
  cloud->failNext(SimCloudContainer::kQuery, CloudError(CloudError::networkFailure));
  awaitTask(loop, model->loadBackups());
  EXPECT_EQ(model->backups(), CloudBackupListState::failed(CloudBackupStoreError::network));
  // Just the list state is left alone; the saved backup still becomes the last one.
  model->applySavedBackup(unsaved(3));
  EXPECT_EQ(model->backups(), CloudBackupListState::failed(CloudBackupStoreError::network));
  EXPECT_EQ(model->lastBackup()->id, "PENDING-3");
}

TEST_F(CloudBackupModelTest, RestoreBringsTheBackedUpLibraryBack) {
  ASSERT_TRUE(triggerPaletteEnabled());
  ASSERT_EQ(awaitTask(loop, model->backUpNow()), CloudBackupOutcome::saved());
  const CloudBackupSummary backup = *model->lastBackup();
  // Goes through the library bound by `binding`, so the running library now differs from the
  // backup and the restore has something to bring back.
  LibraryServices::updateTriggerSettings([](LibraryRuntimeSnapshot::TriggerSettings& t) { t.triggerPaletteEnabled = false; });
  ASSERT_FALSE(triggerPaletteEnabled());
  // The device is renamed after the backup was made, so "Studio" in the outcome can only come from
  // the backup's metadata.
  deviceName = "Laptop";
  EXPECT_EQ(awaitTask(loop, model->restore(backup)), CloudBackupOutcome::restored("Studio", 0)) << "the backup's device, not this one";
  // Lets work queued on the loop finish before the published snapshot is read.
  loop.runUntilIdle();
  EXPECT_TRUE(triggerPaletteEnabled());
  EXPECT_FALSE(model->isWorking());
}

TEST_F(CloudBackupModelTest, RestoreRefusals) {
  const auto bad = existing(1, "not a library")[0];
  const auto newer = existing(1, "{\"version\": 2}")[0];
  // Shares the unreadable payload of `bad`, so the answer otherVersion, and not invalidFile, shows
  // that the metadata decided before anything was downloaded.
  CloudBackupSummary format2 = bad;
  format2.metadata.backupFormatVersion = 2;
  CloudBackupSummary gone = bad;
  gone.id = "MISSING";
  using F = MaintenanceActions::ImportFailure;
  struct Case {
    const char* what;
    CloudBackupSummary summary;
    CloudBackupOutcome outcome;
    // Whether a fetch is sent at all. The missing backup counts as one, because its absence is
    // learned from the server.
    bool downloads;
    // How many refusal lines are added. The two cases whose downloaded file is rejected log one; a
    // refusal by metadata or a missing backup logs none.
    std::size_t logged;
  };
  const Case cases[] = {
      {"format 2", format2, CloudBackupOutcome::restoreFailed(CloudRestoreFailure::library(F::otherVersion)), false, 0},
      {"bad file", bad, CloudBackupOutcome::restoreFailed(CloudRestoreFailure::library(F::invalidFile)), true, 1},
      {"file of another version", newer, CloudBackupOutcome::restoreFailed(CloudRestoreFailure::library(F::otherVersion)), true, 1},
      {"gone from the server", gone, CloudBackupOutcome::restoreFailed(CloudRestoreFailure::cloud(CloudBackupStoreError::backupMissing)),
       true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy of the whole published snapshot, so a change to any part of it by a refused restore
    // would show.
    const LibraryRuntimeSnapshot before = host->library().snapshotStore().snapshot();
    const int fetches = cloud->callCount(SimCloudContainer::kFetch);
    auto refused = [&] {
      std::size_t n = 0;
      // The comparison yields a bool that adds 0 or 1 to the count.
      for (const auto& line : log.errors()) n += line.rfind("iCloud restore was refused: ", 0) == 0;
      return n;
    };
    const std::size_t lines = refused();
    EXPECT_EQ(awaitTask(loop, model->restore(c.summary)), c.outcome);
    EXPECT_EQ(cloud->callCount(SimCloudContainer::kFetch) > fetches, c.downloads);
    EXPECT_EQ(refused() - lines, c.logged);
    // Run before the comparison, so a change published late by the refused restore would still be
    // caught.
    loop.runUntilIdle();
    EXPECT_EQ(host->library().snapshotStore().snapshot(), before) << "the library is as it was";
  }

  // While a backup runs, and when the account changes during the download: nothing.
  cloud->setLatency(platform::seconds(5));
  auto backing = begin(model->backUpNow(), 1);
  // The model does one piece of work at a time: a restore asked for while a backup runs gives no
  // outcome instead of waiting its turn.
  EXPECT_EQ(awaitTask(loop, model->restore(bad)), std::nullopt);
  finish();
  auto restoring = begin(model->restore(bad), 2);
  EXPECT_TRUE(model->isWorking());
  // The download is still out at 2 s of its 5 s latency. The change ends the work at once for the
  // model, and the payload that arrives later is not imported.
  awaitTask(loop, model->accountDidChange());
  finish();
  ASSERT_TRUE(restoring.ready());
  EXPECT_EQ(restoring.get(), std::nullopt);
  EXPECT_FALSE(model->isWorking());
}

TEST(MaintenanceImportFailure, ClassifiesImportErrors) {
  using F = MaintenanceActions::ImportFailure;
  struct Case {
    std::exception_ptr error;
    F failure;
  };
  // Errors about the file's content map to invalidFile, and an unsupported version gets a kind of
  // its own. The thrown 42 is not a std::exception and so needs a catch-all. The null pointer must
  // be handled before rethrowing, because std::rethrow_exception() requires a non-null one.
  for (const Case& c : {Case{std::make_exception_ptr(LibraryBackupError::unsupportedVersion(2, 1)), F::otherVersion},
                        Case{std::make_exception_ptr(LibraryBackupError::malformed()), F::invalidFile},
                        Case{std::make_exception_ptr(LibraryBackupError::danglingReference("x")), F::invalidFile},
                        Case{std::make_exception_ptr(LibraryBackupError::duplicate("x")), F::invalidFile},
                        Case{std::make_exception_ptr(LibraryImportError()), F::backupFailed},
                        Case{std::make_exception_ptr(std::runtime_error("disk")), F::other}, Case{std::make_exception_ptr(42), F::other},
                        Case{nullptr, F::other}})
    EXPECT_EQ(MaintenanceActions::importFailure(c.error), c.failure) << MaintenanceActions::describe(c.failure);
}

}  // namespace
}  // namespace quillmere
