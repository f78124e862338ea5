/*
 * Checks the iCloud backup store against a simulated cloud container: saving, listing, fetching
 * and deleting backups, staging payloads on disk, and turning failures into the store's own error
 * kinds. The fixture takes its virtual loop, container, captured log and temporary home from the
 * shared iCloud fixture. A test starts an asynchronous store call and awaitTask runs the loop
 * until it ends, so retry waits pass in virtual time. Server faults are armed on the container
 * before the call they should hit. The plain tests near the end need no container: they check
 * error classification, entitlements, account states and the origin of a backup.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "ICloudTestSupport.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/library/icloud/CloudBackupStore.h"
#include "platform/foundation/Bundle.h"
#include "platform/services/SystemConfiguration.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileClaim.h"
#include "kit/app/StaleTemporaryFiles.h"
#include "kit/library/backup/LibraryBackupImporter.h"
#include "kit/vocabulary/UUID.h"
#include "tests/support/RunTask.h"

namespace quillmere {
namespace {

using platform::CloudError;
using sim::SimCloudContainer;
using testing_support::ICloudTest;
using testing::awaitTask;

class CloudBackupStoreTest : public ICloudTest {
 protected:

  // Catches the store's own failure type and nothing else, so a raw cloud error that leaks out
  // still fails the test. When nothing is thrown, the added failure is what counts: the returned
  // `other` alone would satisfy a test that expects `other`.
  static CloudBackupStoreError errorOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const CloudBackupStoreFailure& failure) {
      return failure.error();
    }
    ADD_FAILURE() << "nothing was thrown";
    return CloudBackupStoreError::other;
  }
  // The date comes from the virtual clock, so two calls without an advance in between give equal
  // metadata. A test that relies on order has to move the loop first.
  CloudBackupMetadata metadata() {
    // The service keeps dates to the millisecond.
    return CloudBackupMetadata{std::chrono::time_point_cast<std::chrono::milliseconds>(loop.now()), "Studio", "Quillix", "2.1", 1};
  }
  // Looks in the fixture's staging folder alone; it says nothing about a store that was made
  // without a folder.
  bool stagedFilesLeft() const {
    for (const auto& entry : std::filesystem::directory_iterator(staging.path()))
      if (entry.path().filename().string().rfind("Quillix-iCloud-", 0) == 0) return true;
    return false;
  }

  // Must stay above `store`: the store's initialiser reads its path, and members are destroyed in
  // reverse order, so the folder outlives the store.
  platform::TemporaryDirectory staging{"quillmere-backup-staging"};
  CloudKitBackupStore store{cloud, staging.path()};
};

TEST_F(CloudBackupStoreTest, SavedBackupsAreListedNewestFirstAndTheirPayloadsComeBack) {
  const CloudBackupMetadata made = metadata();
  CloudBackupSummary first = awaitTask(loop, store.save("{\"one\":1}", made));
  // Gives the second backup a later date; with equal dates, newest first would not settle which of
  // the two comes first.
  loop.advance(platform::seconds(1));
  CloudBackupSummary second = awaitTask(loop, store.save("{\"two\":2}", metadata()));
  EXPECT_NE(first.id, second.id);
  // 36 characters is the length of a hyphenated UUID: 32 hex digits and 4 hyphens.
  EXPECT_EQ(first.id.size(), 36u);
  EXPECT_EQ(first.metadata, made);
  EXPECT_FALSE(stagedFilesLeft());
  auto all = awaitTask(loop, store.listBackups(std::nullopt));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].id, second.id);
  EXPECT_EQ(awaitTask(loop, store.payload(first.id)), "{\"one\":1}");
  awaitTask(loop, store.deleteBackups({first.id}));
  EXPECT_EQ(awaitTask(loop, store.listBackups(std::nullopt)).size(), 1u);
}

TEST_F(CloudBackupStoreTest, ListWithALimitAsksForOnePageAndWithoutOneGathersEveryPage) {
  cloud->setQueryPageSize(2);
  for (int i = 0; i < 5; ++i) awaitTask(loop, store.save("{}", metadata()));
  int before = cloud->callCount(SimCloudContainer::kQuery);
  EXPECT_EQ(awaitTask(loop, store.listBackups(1)).size(), 1u);
  // A limit of 1 is met by the first page, so no second query follows although more backups exist.
  EXPECT_EQ(cloud->callCount(SimCloudContainer::kQuery), before + 1);
  EXPECT_EQ(awaitTask(loop, store.listBackups(std::nullopt)).size(), 5u);
  // Five backups at two a page come as 2 + 2 + 1, three queries; with the one query of the limited
  // listing that makes four.
  EXPECT_EQ(cloud->callCount(SimCloudContainer::kQuery), before + 4);
}

TEST_F(CloudBackupStoreTest, RecordsWithoutCreationDateAreSkippedAndMissingFieldsDefault) {
  platform::CloudRecord bare("LibraryBackup", platform::CloudRecordID{"bare"});
  bare.set("createdAt", loop.now());
  // Has no createdAt, the one field a listing insists on; the record above has that field and
  // nothing else.
  platform::CloudRecord undated("LibraryBackup", platform::CloudRecordID{"undated"});
  awaitTask(loop, cloud->privateDatabase().save(bare));
  awaitTask(loop, cloud->privateDatabase().save(undated));
  auto all = awaitTask(loop, store.listBackups(std::nullopt));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, "bare");
  EXPECT_EQ(all[0].metadata.appVersion, "");
  EXPECT_EQ(all[0].metadata.backupFormatVersion, 0);
  // A record that exists without a payload answers the same as an id that was never saved.
  EXPECT_EQ(errorOf([&] { awaitTask(loop, store.payload("bare")); }), CloudBackupStoreError::backupMissing);
  EXPECT_EQ(errorOf([&] { awaitTask(loop, store.payload("nothing")); }), CloudBackupStoreError::backupMissing);
}

// Another computer's name is shown as a name: cleaned and within the names' bound.
TEST_F(CloudBackupStoreTest, AnotherComputersNameIsListedCleanedAndWithinTheBound) {
  platform::CloudRecord record("LibraryBackup", platform::CloudRecordID{"long"});
  record.set("createdAt", loop.now());
  record.set("deviceName", std::string("Studio\x1B[2J\n") + std::string(1024 * 1024, 's'));
  awaitTask(loop, cloud->privateDatabase().save(record));
  auto all = awaitTask(loop, store.listBackups(std::nullopt));
  ASSERT_EQ(all.size(), 1u);
  // The escape and newline characters are dropped while the printable "[2J" stays, which leaves 9
  // characters; 247 more fill the bound of 256. Cleaning has to come before cutting: cutting first
  // would keep 11 + 245 characters, and cleaning would then leave 254.
  EXPECT_EQ(all[0].metadata.deviceName, "Studio[2J" + std::string(247, 's'));
}

TEST_F(CloudBackupStoreTest, SaveRetriesOnceAfterTheAskedWaitCappedAtFiveSeconds) {
  struct Case {
    int code;
    std::optional<double> retryAfter;
    // No value means the save is not retried, unlike zero, which means retry at once.
    std::optional<std::chrono::milliseconds> wait;
  };
  // A usable hint is turned into milliseconds and capped: 30 s becomes 5000 ms, 0.2 s becomes 200
  // ms. A missing, negative or NaN hint gives no retry. The 1e300 case needs the cap applied
  // before the conversion, as that many milliseconds fit no integer. A network failure is not
  // retried even with a valid hint, since the code is looked at too.
  for (const Case& c : {Case{CloudError::requestRateLimited, 30.0, std::chrono::milliseconds(5000)},
                        Case{CloudError::zoneBusy, 0.2, std::chrono::milliseconds(200)},
                        Case{CloudError::serviceUnavailable, 0.0, std::chrono::milliseconds(0)},
                        Case{CloudError::requestRateLimited, std::nullopt, std::nullopt},
                        Case{CloudError::requestRateLimited, -1.0, std::nullopt},
                        Case{CloudError::requestRateLimited, std::nan(""), std::nullopt},
                        Case{CloudError::zoneBusy, 1e300, std::chrono::milliseconds(5000)},
                        Case{CloudError::networkFailure, 1.0, std::nullopt}}) {
    platform::DefaultsValue::Dictionary info;
    if (c.retryAfter) info["retryAfterSeconds"] = *c.retryAfter;
    EXPECT_EQ(CloudKitBackupStore::retryDelay(std::make_exception_ptr(CloudError(c.code, info))), c.wait) << c.code;
  }
  // Fails a single save, so the retry goes through and the call as a whole succeeds.
  cloud->failNext(SimCloudContainer::kSave, CloudError(CloudError::requestRateLimited, {{"retryAfterSeconds", 30.0}}));
  auto start = loop.now();
  awaitTask(loop, store.save("{}", metadata()));
  // Measured on the virtual clock: the 30 s asked for are cut to exactly five, and the test itself
  // does not wait.
  EXPECT_EQ(loop.now() - start, std::chrono::seconds(5));
  cloud->failNext(SimCloudContainer::kSave, CloudError(CloudError::networkFailure));
  EXPECT_EQ(errorOf([&] { awaitTask(loop, store.save("{}", metadata())); }), CloudBackupStoreError::network);
  // A reply with neither a record nor an error must not pass for a saved backup.
  cloud->replyEmptyNext(SimCloudContainer::kSave);
  EXPECT_EQ(errorOf([&] { awaitTask(loop, store.save("{}", metadata())); }), CloudBackupStoreError::other);
  // Covers all the endings above: a save after a retry, a refused one and one with an empty reply.
  EXPECT_FALSE(stagedFilesLeft());
}

TEST_F(CloudBackupStoreTest, DeletingNothingSendsNothing) {
  int before = cloud->callCount(SimCloudContainer::kModify);
  awaitTask(loop, store.deleteBackups({}));
  EXPECT_EQ(cloud->callCount(SimCloudContainer::kModify), before);
}

// Each record is deleted or refused on its own: the answer names what is gone, a record that was already
// missing included, and a refusal is classified (and logged) without failing the others.
TEST_F(CloudBackupStoreTest, DeletingAnswersWhatIsGoneAndLogsWhatTheServerRefused) {
  CloudBackupSummary kept = awaitTask(loop, store.save("{}", metadata()));
  CloudBackupSummary gone = awaitTask(loop, store.save("{}", metadata()));
  cloud->failDeleteOf(kept.id, CloudError(CloudError::serverRecordChanged));
  // Counted beforehand, so that the check below measures what this one deletion adds to the log.
  const std::size_t lines = log.errors().size();
  // The ids come back in the order they were asked for, less the refused one.
  EXPECT_EQ(awaitTask(loop, store.deleteBackups({kept.id, gone.id, "NEVER-SAVED"})), (std::vector<std::string>{gone.id, "NEVER-SAVED"}));
  auto left = awaitTask(loop, store.listBackups(std::nullopt));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, kept.id);
  // One line for three ids: the refusal is logged, the id that was never saved is not.
  ASSERT_EQ(log.errors().size(), lines + 1);
  EXPECT_EQ(log.errors().back().rfind("iCloud backup request failed: CKError 14 ", 0), 0u) << log.errors().back();

  // A request that fails as a whole throws.
  cloud->failNext(SimCloudContainer::kModify, CloudError(CloudError::networkUnavailable));
  EXPECT_EQ(errorOf([&] { awaitTask(loop, store.deleteBackups({kept.id})); }), CloudBackupStoreError::network);
}

// Without a folder of its own the store stages in the user's temporary folder under the program's root,
// which is private (0700), never a shared /tmp; nothing stays there after a save, whether it went through
// or not, and a folder that cannot be made fails the save before anything is sent.
TEST_F(CloudBackupStoreTest, PayloadsAreStagedInThePrivateTemporaryFolderAndRemoved) {
  CloudKitBackupStore own{cloud};
  // The place the store is expected to choose by itself, beneath the simulated home; the first
  // save creates it.
  const std::filesystem::path folder = home.path() / "Temporary";
  awaitTask(loop, own.save("{}", metadata()));
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  cloud->failNext(SimCloudContainer::kSave, CloudError(CloudError::quotaExceeded));
  EXPECT_EQ(errorOf([&] { awaitTask(loop, own.save("{}", metadata())); }), CloudBackupStoreError::quotaExceeded);
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  // Removal works because the folder is empty by now. A regular file then takes its name, so the
  // folder can't be created again.
  std::filesystem::remove(folder);
  platform::writeFileAtomically(folder, "in the way");
  const int saves = cloud->callCount(SimCloudContainer::kSave);
  EXPECT_EQ(errorOf([&] { awaitTask(loop, own.save("{}", metadata())); }), CloudBackupStoreError::other);
  // An unchanged count shows that staging failed before a save request went out.
  EXPECT_EQ(cloud->callCount(SimCloudContainer::kSave), saves);
  EXPECT_EQ(log.errors().back().rfind("iCloud backup could not stage its payload: ", 0), 0u) << log.errors().back();
}

// The payload is read as a regular file and at most the importer's cap and one byte of it: the importer
// refuses the rest as too long, without the whole asset in memory.
TEST_F(CloudBackupStoreTest, ThePayloadReadIsBoundedAndTakesOnlyARegularFile) {
  const auto saved = awaitTask(loop, store.save("{}", metadata()));
  std::filesystem::path asset;
  // One backup was saved, so one asset is expected here; with several, the loop would settle on an
  // arbitrary one.
  for (const auto& entry : std::filesystem::directory_iterator(cloud->folder() / "Assets")) asset = entry.path();
  ASSERT_FALSE(asset.empty());
  std::filesystem::resize_file(asset, 200u * 1024 * 1024);  // sparse: costs no disk
  // The extra byte is what lets the importer tell a file that is too long from one that exactly
  // fills the cap.
  EXPECT_EQ(awaitTask(loop, store.payload(saved.id)).size(), LibraryBackupImporter::maximumFileSize + 1);

  std::filesystem::remove(asset);
  ASSERT_EQ(::mkfifo(asset.c_str(), 0600), 0);  // a FIFO with no writer would block a plain read for good
  EXPECT_EQ(errorOf([&] { awaitTask(loop, store.payload(saved.id)); }), CloudBackupStoreError::other);
}

// A backup that a crash interrupted leaves its staged payload; the start-up sweep removes the ones that no
// live save claims, once they are a minute old, and nothing else.
TEST_F(CloudBackupStoreTest, TheStartUpSweepRemovesStagedPayloadsNoSaveClaims) {
  const std::filesystem::path folder = home.path() / "Temporary";
  std::filesystem::create_directories(folder);
  auto make = [&](const std::string& name, std::chrono::seconds age) {
    const auto path = folder / name;
    EXPECT_TRUE(platform::writeFileAtomically(path, "{\"version\": 1}"));
    // Has to follow the write, which sets the modification time to now. The age is counted from
    // the real file clock, not from the virtual loop.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
    return path;
  };
  const auto left = make("Quillix-iCloud-" + UUID::random().uppercaseText() + ".quillmere-library.json", std::chrono::seconds(3600));
  const auto claimed = make("Quillix-iCloud-" + UUID::random().uppercaseText() + ".quillmere-library.json", std::chrono::seconds(3600));
  const auto fresh = make("Quillix-iCloud-" + UUID::random().uppercaseText() + ".quillmere-library.json", std::chrono::seconds(5));
  // Old enough to go, but its name is not that of a staged payload.
  const auto other = make("notes.json", std::chrono::seconds(3600));
  auto claim = platform::FileClaim::claim(claimed);
  ASSERT_TRUE(claim);
  // Of the four files just one is old, unclaimed and named like a staged payload.
  EXPECT_EQ(StaleTemporaryFiles::removeAll(), 1u);
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(claimed));
  EXPECT_TRUE(std::filesystem::exists(fresh));
  EXPECT_TRUE(std::filesystem::exists(other));
  claim.reset();  // the save's process is gone
  // With its claim released the second old payload goes as well; the fresh one is still under a
  // minute old and isn't counted.
  EXPECT_EQ(StaleTemporaryFiles::removeAll(), 1u);
  EXPECT_FALSE(std::filesystem::exists(claimed));
}

TEST(StoreError, ClassifiesEveryCloudCodeAndLogsOnce) {
  testing_support::CapturedLog log;
  struct Case {
    int code;
    CloudBackupStoreError expected;
  };
  // Codes 1 and 21 stand for those without a kind of their own, which fall back to `other`.
  for (const Case& c : {Case{3, CloudBackupStoreError::network}, Case{4, CloudBackupStoreError::network},
                        Case{6, CloudBackupStoreError::serviceUnavailable}, Case{7, CloudBackupStoreError::serviceUnavailable},
                        Case{23, CloudBackupStoreError::serviceUnavailable}, Case{9, CloudBackupStoreError::notSignedIn},
                        Case{11, CloudBackupStoreError::backupMissing}, Case{25, CloudBackupStoreError::quotaExceeded},
                        Case{36, CloudBackupStoreError::accountNeedsAttention}, Case{1, CloudBackupStoreError::other},
                        Case{21, CloudBackupStoreError::other}})
    EXPECT_EQ(storeError(CloudError(c.code)), c.expected) << c.code;
  EXPECT_EQ(log.errors().size(), 11u);
  CloudError detailed(25, {{"NSDebugDescription", std::string("full")}, {"RequestUUID", std::string("R-1")}});
  storeError(detailed);
  EXPECT_EQ(log.errors().back(), "iCloud backup request failed: CKError 25 The iCloud storage is full. full request R-1");
  // An error that is already classified keeps its kind and is not logged a second time.
  EXPECT_EQ(storeError(CloudBackupStoreFailure(CloudBackupStoreError::quotaExceeded)), CloudBackupStoreError::quotaExceeded);
  EXPECT_EQ(storeError(std::runtime_error("disk full")), CloudBackupStoreError::other);
  // 11 from the table, one for the detailed error, none for the classified one and one for the
  // runtime error.
  EXPECT_EQ(log.errors().size(), 13u);
  EXPECT_EQ(log.errors().back(), "iCloud backup request failed: disk full");
}

TEST(CloudBackupAvailabilityRules, EntitlementTest) {
  using V = platform::DefaultsValue;
  const std::string id = "iCloud.com.brindlow.quillmere";
  struct Case {
    std::optional<V> containers;
    std::optional<V> services;
    bool expected;
  };
  const V containers(std::vector<std::string>{"other", id});
  // The containers must be a list holding the exact identifier: a bare string equal to it fails,
  // and so does a list with just its leading part. Services may be a string or a list, but must
  // hold "CloudKit" or "*" in full, so "CloudKit-Anonymous" does not count. A missing value or one
  // of another type, such as the integer, refuses.
  for (const Case& c : {Case{containers, V(std::vector<std::string>{"CloudKit"}), true}, Case{containers, V("*"), true},
                        Case{containers, V("CloudKit"), true}, Case{containers, V(std::vector<std::string>{"*"}), true},
                        Case{containers, V(std::vector<std::string>{"CloudKit-Anonymous"}), false},
                        Case{containers, V(std::vector<std::string>{"CloudDocuments"}), false}, Case{containers, std::nullopt, false},
                        Case{V(id), V("CloudKit"), false}, Case{std::nullopt, V("CloudKit"), false},
                        Case{V(std::vector<std::string>{"iCloud.com.brindlow"}), V("CloudKit"), false},
                        Case{containers, V(std::int64_t{1}), false}})
    EXPECT_EQ(hasEntitlement(c.containers, c.services, id), c.expected);
}

TEST(CloudBackupAvailabilityRules, AccountStatusesEqualityAndOrigin) {
  using K = CloudBackupUnavailableReason::Kind;
  EXPECT_EQ(availabilityForAccountStatus(1), CloudBackupAvailability::available());
  EXPECT_EQ(availabilityForAccountStatus(2), CloudBackupAvailability::unavailable(K::restricted));
  EXPECT_EQ(availabilityForAccountStatus(3), CloudBackupAvailability::unavailable(K::notSignedIn));
  EXPECT_EQ(availabilityForAccountStatus(4), CloudBackupAvailability::unavailable(K::temporarilyUnavailable));
  EXPECT_EQ(availabilityForAccountStatus(0), CloudBackupAvailability::unavailable(K::couldNotDetermine));
  // A status outside the known range is treated like 0 and does not count as available.
  EXPECT_EQ(availabilityForAccountStatus(9), CloudBackupAvailability::unavailable(K::couldNotDetermine));
  auto network = CloudBackupAvailability::unavailable(CloudBackupUnavailableReason::failed(CloudBackupStoreError::network));
  // The error inside a failed reason takes part in the comparison, so two failures of different
  // kinds are unequal.
  EXPECT_NE(network, CloudBackupAvailability::unavailable(CloudBackupUnavailableReason::failed(CloudBackupStoreError::other)));
  EXPECT_NE(network, CloudBackupAvailability::unavailable(K::couldNotDetermine));
  EXPECT_EQ(network.description(), "unavailable(failed(network))");

  EXPECT_EQ(CloudBackupOrigin::make(std::string(""), true, std::nullopt), (CloudBackupOrigin{"Mac", "Quillix", ""}));
  EXPECT_EQ(CloudBackupOrigin::make(std::string("Studio"), false, platform::DefaultsValue("3.2")),
            (CloudBackupOrigin{"Studio", "Quillix Lite", "3.2"}));
  // A version that isn't text becomes empty; the number 3 is not converted to "3".
  EXPECT_EQ(CloudBackupOrigin::make(std::nullopt, true, platform::DefaultsValue(std::int64_t{3})).appVersion, "");
}

// Who is backing up is read afresh for every backup: the computer's name as the system answers it (none or
// empty: "Mac"), the flavour of the process, and the program's own version.
TEST_F(CloudBackupStoreTest, TheOriginIsReadFromTheSystemEachTime) {
  platform::SimSystemConfiguration computer;
  // Replaces the system configuration until the end of the test; `computer` is declared first so
  // that it outlives this.
  platform::ScopedSystemConfiguration installedComputer{computer};
  ScopedWindowControlBackend full{WindowControlBackend::accessibility};
  struct Case {
    std::optional<std::string> name;
    const char* device;
  };
  // `cut` is a named string because the table keeps a bare pointer into it. A name of 300
  // characters is expected back as its first 256.
  const std::string longName(300, 'm'), cut(256, 'm');
  // A name made of blanks and control characters is empty once cleaned, so it also falls back to
  // "Mac". A newline within a name is removed, not replaced: "Studio\n2" gives "Studio2".
  for (const Case& c : {Case{std::string("Studio"), "Studio"}, Case{std::string(""), "Mac"}, Case{std::nullopt, "Mac"},
                        Case{std::string("Ada's Laptop"), "Ada's Laptop"}, Case{std::string(" \x1B\n "), "Mac"},
                        Case{std::string("Studio\n2"), "Studio2"}, Case{longName, cut.c_str()}}) {
    computer.setComputerName(c.name);
    EXPECT_EQ(CloudBackupOrigin::current().deviceName, c.device);
  }
  EXPECT_EQ(CloudBackupOrigin::current().productName, "Quillix");
  auto version = platform::Platform::current().bundle->infoValue("CFBundleShortVersionString");
  ASSERT_TRUE(version && version->getString());
  EXPECT_EQ(CloudBackupOrigin::current().appVersion, *version->getString());
  // Installed on top of the first backend while that one is still in scope; the changed product
  // name shows that the flavour is not cached.
  ScopedWindowControlBackend sandboxed{WindowControlBackend::systemEvents};
  EXPECT_EQ(CloudBackupOrigin::current().productName, "Quillix Lite");
}

}  // namespace
}  // namespace quillmere
