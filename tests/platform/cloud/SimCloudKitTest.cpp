/*
 * Runs the simulated CloudKit service against a real folder and a virtual clock. Each test starts
 * a task on the database or the container and drives the loop with awaitTask until it answers or
 * throws a CloudError. Records, zones and the account live in server.sqlite inside the container's
 * folder, which is why some tests open that file themselves or start a second SimCloudKit on the
 * same folder to play another process. Failures, latency, suspension and token expiry are switched
 * on through the SimCloudContainer, while the calls being tested go through the ordinary database
 * interface.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <map>
#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/SimCloudKit.h"
#include "tests/support/RunTask.h"

namespace quillmere::platform {
namespace {

using sim::SimCloudContainer;
using quillmere::testing::awaitTask;

// Gives each test a new folder, loop and container with an account already signed in. That sign-in
// leaves work queued on the loop, so a test that counts notifications must drain the loop first.
class SimCloudKitTest : public ::testing::Test {
 protected:
  SimCloudKitTest() { container->setAccount(1, std::string("_alice")); }

  // Two fields are set so that a query for chosen keys has one to return and one to leave out. The
  // name is the record's identity, so saving the same name again addresses the same record.
  CloudRecord backup(const std::string& name) {
    CloudRecord record("LibraryBackup", CloudRecordID{name});
    record.set("deviceName", std::string("Mac of ") + name);
    record.set("count", std::int64_t{3});
    return record;
  }

  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse. The cloud is given the folder, the loop and the notification center, so those must
  // come before it, and the database is a reference obtained from the container.
  TemporaryDirectory folder{"quillmere-cloudkit"};
  VirtualMainLoop loop;
  NotificationCenter notifications{&loop};
  sim::SimCloudKit cloud{folder.path(), loop, &notifications};
  std::shared_ptr<SimCloudContainer> container = cloud.simContainer("iCloud.test");
  CloudDatabase& database = container->privateDatabase();
};

// Returns 0 if the body throws nothing, so a call that wrongly succeeds shows up as a mismatch
// with the expected code. Exceptions other than CloudError pass through and fail the test.
int codeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const CloudError& error) {
    return error.code();
  }
  return 0;
}

TEST_F(SimCloudKitTest, QueriesSortNewestFirstPageByCursorAndReturnOnlyTheDesiredKeys) {
  for (const char* name : {"first", "second", "third"}) {
    awaitTask(loop, database.save(backup(name)));
    // A second of loop time between the saves keeps their dates apart; with equal dates the
    // newest-first order would not be settled.
    loop.advance(seconds(1));
  }
  // Three records with a page size of 2 give one full page with a cursor, then a page of one
  // without.
  container->setQueryPageSize(2);
  CloudQuery query;
  query.recordType = "LibraryBackup";
  query.desiredKeys = std::vector<std::string>{"deviceName"};
  CloudQueryPage page = awaitTask(loop, database.query(query));
  ASSERT_EQ(page.results.size(), 2u);
  EXPECT_EQ(page.results[0].id.recordName, "third");
  EXPECT_EQ(page.results[1].id.recordName, "second");
  EXPECT_EQ(page.results[0].record->string("deviceName"), "Mac of third");
  EXPECT_FALSE(page.results[0].record->int64("count"));
  // The creation date comes back although it is not among the desired keys; only the record's own
  // fields are filtered.
  EXPECT_TRUE(page.results[0].record->creationDate());
  ASSERT_TRUE(page.cursor);
  CloudQueryPage rest = awaitTask(loop, database.query(*page.cursor, std::nullopt, kCloudQueryMaximumResults));
  ASSERT_EQ(rest.results.size(), 1u);
  EXPECT_EQ(rest.results[0].id.recordName, "first");
  EXPECT_FALSE(rest.cursor);

  query.resultsLimit = 1;
  // The error belongs to one match, so the query itself does not throw. The failed match still
  // takes up the limit of 1, and the cursor shows that more results follow.
  container->failQueryMatch("third", CloudError(CloudError::unknownItem));
  CloudQueryPage limited = awaitTask(loop, database.query(query));
  ASSERT_EQ(limited.results.size(), 1u);
  EXPECT_EQ(limited.results[0].error->code(), CloudError::unknownItem);
  EXPECT_TRUE(limited.cursor);
}

TEST_F(SimCloudKitTest, FetchOfAMissingRecordAndSavesThatLostARaceFail) {
  EXPECT_EQ(codeOf([&] { awaitTask(loop, database.fetch(CloudRecordID{"nothing"})); }), CloudError::unknownItem);
  CloudRecord saved = *awaitTask(loop, database.save(backup("one")));
  // This copy keeps the server version from before the next save, which is what makes its own save
  // lose the race.
  CloudRecord stale = saved;
  saved.set("count", std::int64_t{4});
  CloudModifyResult first = awaitTask(loop, database.modify({saved}, {}, CloudSavePolicy::ifServerRecordUnchanged));
  ASSERT_TRUE(first.saved[0].record);
  CloudModifyResult second = awaitTask(loop, database.modify({stale}, {CloudRecordID{"missing"}}, CloudSavePolicy::ifServerRecordUnchanged));
  ASSERT_TRUE(second.saved[0].error);
  EXPECT_EQ(second.saved[0].error->code(), CloudError::serverRecordChanged);
  // The error carries the server's current record, with count 4 from the winning save, so a caller
  // can merge without another fetch.
  EXPECT_EQ(second.saved[0].error->serverRecord()->int64("count"), 4);
  // A failed delete is reported in its own entry too; modify() returns normally although both of
  // its items failed.
  EXPECT_EQ(second.deleted[0].error->code(), CloudError::unknownItem);
}

TEST_F(SimCloudKitTest, ZoneChangesSinceATokenAndTokenExpiry) {
  EXPECT_EQ(codeOf([&] { awaitTask(loop, database.zoneChanges("Data", std::nullopt)); }), CloudError::zoneNotFound);
  awaitTask(loop, database.saveZone("Data"));
  CloudRecord row("table", CloudRecordID{"r1", "Data"});
  awaitTask(loop, database.modify({row}, {}, CloudSavePolicy::allKeys));
  CloudZoneChanges all = awaitTask(loop, database.zoneChanges("Data", std::nullopt));
  ASSERT_EQ(all.changed.size(), 1u);
  awaitTask(loop, database.modify({}, {CloudRecordID{"r1", "Data"}}, CloudSavePolicy::allKeys));
  // The token dates from before the delete, so only the deletion is listed. The record's earlier
  // save is already covered by the token.
  CloudZoneChanges since = awaitTask(loop, database.zoneChanges("Data", all.token));
  EXPECT_TRUE(since.changed.empty());
  ASSERT_EQ(since.deleted.size(), 1u);
  CloudDatabaseChanges zones = awaitTask(loop, database.databaseChanges(std::nullopt));
  EXPECT_EQ(zones.changedZones, std::vector<std::string>{"Data"});
  container->expireChangeTokens();
  EXPECT_EQ(codeOf([&] { awaitTask(loop, database.zoneChanges("Data", since.token)); }), CloudError::changeTokenExpired);
  // Expiry reaches the tokens of the database as well as those of a zone; a caller then has to
  // start over without a token.
  EXPECT_EQ(codeOf([&] { awaitTask(loop, database.databaseChanges(zones.token)); }), CloudError::changeTokenExpired);
}

TEST_F(SimCloudKitTest, AssetsAreCopiedAtSaveAndAMissingCopyShows) {
  std::filesystem::path source = folder / "payload.json";
  std::ofstream(source) << "{}";
  CloudRecord record = backup("with-asset");
  record.set("payload", CloudAsset{source});
  awaitTask(loop, database.save(record));
  // With the source gone, the fetched asset can only exist if the save made its own copy.
  std::filesystem::remove(source);
  CloudRecord fetched = *awaitTask(loop, database.fetch(CloudRecordID{"with-asset"}));
  auto asset = fetched.asset("payload");
  ASSERT_TRUE(asset);
  EXPECT_TRUE(std::filesystem::exists(asset->fileURL));
  std::filesystem::remove(asset->fileURL);  // the service lost the file
  // The record still names the asset after its file is lost, so having an asset does not mean that
  // the file can be read. A caller must check for the file.
  EXPECT_FALSE(std::filesystem::exists(fetched.asset("payload")->fileURL));
}

// The server's file read as found: another process (or a damaged disk) may have written anything there.
TEST_F(SimCloudKitTest, AHostileServerFileFailsOnlyItsOwnRecordsAndNeverLeavesTheFolder) {
  for (const char* name : {"sound", "not-json", "wrong-shape", "escaping", "absolute", "far-future"}) awaitTask(loop, database.save(backup(name)));
  {
    // A direct connection writes the damage behind the service's back. It is closed before the
    // query, so the service reads the finished changes.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((container->folder() / "server.sqlite").c_str(), &db), SQLITE_OK);
    for (const char* sql : {"UPDATE records SET fields = 'not json at all' WHERE name = 'not-json'",
                            "UPDATE records SET fields = '{\"deviceName\": 7}' WHERE name = 'wrong-shape'",
                            "UPDATE records SET fields = '{\"payload\": [\"a\", \"../../../outside\"]}' WHERE name = 'escaping'",
                            "UPDATE records SET fields = '{\"payload\": [\"a\", \"/etc/passwd\"]}' WHERE name = 'absolute'",
                            "UPDATE records SET fields = '{\"createdAt\": [\"t\", 253402300800000]}' WHERE name = 'far-future'"})
      EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  }
  CloudQuery query;
  query.recordType = "LibraryBackup";
  CloudQueryPage page = awaitTask(loop, database.query(query));
  std::map<std::string, bool> readable;
  for (const auto& result : page.results) readable[result.id.recordName] = result.record.has_value();
  // Fields that do not parse, or a known field of the wrong type, cost the whole record. A bad
  // asset path or a far date costs no more than that one value, so those records stay readable.
  EXPECT_EQ(readable, (std::map<std::string, bool>{{"sound", true}, {"not-json", false}, {"wrong-shape", false},
                                                   {"escaping", true}, {"absolute", true}, {"far-future", true}}));
  // A query reports an unreadable record within its own result, but a direct fetch has nothing
  // else to return and throws.
  EXPECT_EQ(codeOf([&] { awaitTask(loop, database.fetch(CloudRecordID{"not-json"})); }), CloudError::internalError);
  // An asset name that is not one plain name inside the service's folder is no asset.
  EXPECT_FALSE(awaitTask(loop, database.fetch(CloudRecordID{"escaping"}))->asset("payload"));
  EXPECT_FALSE(awaitTask(loop, database.fetch(CloudRecordID{"absolute"}))->asset("payload"));
  // The year 9999 is beyond the clock: the date is the latest it holds, not a wrapped-around one.
  auto far = awaitTask(loop, database.fetch(CloudRecordID{"far-future"}))->date("createdAt");
  ASSERT_TRUE(far);
  // The division also keeps this bound inside the clock: the full number of seconds is about
  // 2.5e20 nanoseconds, more than the 9.2e18 a 64-bit count holds, while a fortieth of it is about
  // 6.3e18.
  EXPECT_GT(*far, std::chrono::system_clock::from_time_t(253402300800 / 40));  // far beyond 1970 + 200 years
}

TEST_F(SimCloudKitTest, InjectedFailuresEmptyRepliesLatencyAndSuspension) {
  DefaultsValue::Dictionary info{{"retryAfterSeconds", 2.5}};
  container->failNext(SimCloudContainer::kSave, CloudError(CloudError::requestRateLimited, info));
  try {
    awaitTask(loop, database.save(backup("a")));
    ADD_FAILURE() << "the save succeeded";
  } catch (const CloudError& error) {
    EXPECT_EQ(error.code(), CloudError::requestRateLimited);
    EXPECT_EQ(error.retryAfterSeconds(), 2.5);
  }
  container->replyEmptyNext(SimCloudContainer::kSave);
  // The reply is empty but not an error, so a caller must handle a save that returns no record.
  // The failure injected earlier was used up by one save and does not show here.
  EXPECT_EQ(awaitTask(loop, database.save(backup("a"))), std::nullopt);

  container->setOffline(true);
  EXPECT_EQ(codeOf([&] { awaitTask(loop, container->accountStatus()); }), CloudError::networkUnavailable);
  container->setOffline(false);

  container->setLatency(seconds(2));
  container->suspend();
  Promise<CloudAccountStatus> promise;
  Future<CloudAccountStatus> status = promise.future();
  // Spawned with a promise instead of awaited, because no answer can come before resume() and the
  // test has to look at the pending state.
  spawn(loop, container->accountStatus(), promise);
  // Ten seconds is well past the latency of two, so it must be the suspension that holds the
  // answer back.
  loop.advance(seconds(10));
  EXPECT_FALSE(status.ready());
  container->resume();
  loop.runUntilIdle();
  ASSERT_TRUE(status.ready());
  EXPECT_EQ(status.get(), CloudAccountStatus::available);
}

TEST_F(SimCloudKitTest, TheAccountLivesInTheContainerFolderAndItsChangesArePosted) {
  // Without this, the notice of the sign-in could arrive after the observer is added and be
  // counted.
  loop.runUntilIdle();  // the fixture's sign-in
  int posted = 0;
  auto token = notifications.addObserver(kCloudAccountChangedNotification, [&](const Notification&) { ++posted; });
  // A second process on the same folder.
  NotificationCenter otherNotifications{&loop};
  sim::SimCloudKit other{folder.path(), loop, &otherNotifications};
  auto seen = other.simContainer("iCloud.test");
  EXPECT_EQ(seen->currentUserRecordName(), "_alice");
  seen->setAccount(3, std::nullopt);
  // The change was made through the other instance, so this container must read the shared folder
  // and not a remembered account.
  EXPECT_EQ(codeOf([&] { awaitTask(loop, container->userRecordName()); }), CloudError::notAuthenticated);
  EXPECT_EQ(awaitTask(loop, container->accountStatus()), CloudAccountStatus::noAccount);
  EXPECT_EQ(container->currentUserRecordName(), std::nullopt);
  loop.runUntilIdle();
  // Several account reads and a drained loop still add up to one notification for one change.
  EXPECT_EQ(posted, 1);
  seen->setAccount(42, std::nullopt);
  // A status number without a name here is passed on as it is, not folded into a known status.
  EXPECT_EQ(static_cast<int>(awaitTask(loop, container->accountStatus())), 42);
}

// The account's query, kept from one check to the next, holds no read of the server's file between them:
// another process on the folder empties the file's log at once, and a change it makes is read at the next.
TEST_F(SimCloudKitTest, AnAccountCheckHoldsNoReadOfTheServersFileAfterIt) {
  sqlite3* opened = nullptr;
  const int rc = sqlite3_open((container->folder() / "server.sqlite").c_str(), &opened);
  // The handle gets its owner before the result is checked, since sqlite3_open may hand back a
  // handle even when it fails, and that one needs closing too.
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> other(opened, &sqlite3_close);
  ASSERT_EQ(rc, SQLITE_OK);
  // A first read, with which the connection finds the file's log.
  ASSERT_EQ(sqlite3_exec(other.get(), "SELECT status FROM account", nullptr, nullptr, nullptr), SQLITE_OK);
  // A truncating checkpoint cannot finish while another connection still reads from the log, so
  // success means that no read was left open. The frame count must be 0; SQLite reports -1 for a
  // database that has no write-ahead log.
  const auto emptiesTheLog = [&] {
    int logged = -1, copied = -1;
    return sqlite3_wal_checkpoint_v2(other.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logged, &copied) == SQLITE_OK && logged == 0;
  };
  // The second round runs the query that was kept from the first, which must let go of its read
  // just as the first did.
  for (int check = 0; check < 2; ++check) {
    SCOPED_TRACE(check);
    EXPECT_EQ(awaitTask(loop, container->accountStatus()), CloudAccountStatus::available);
    EXPECT_TRUE(emptiesTheLog());
  }
  ASSERT_EQ(sqlite3_exec(other.get(), "UPDATE account SET status = 3, user = NULL WHERE id = 1", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(awaitTask(loop, container->accountStatus()), CloudAccountStatus::noAccount);
  EXPECT_TRUE(emptiesTheLog());
}

}  // namespace
}  // namespace quillmere::platform
