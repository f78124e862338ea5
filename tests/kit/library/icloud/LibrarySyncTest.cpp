/*
 * Drives one or two libraries against a simulated iCloud account and checks what their tables, the
 * cloud's records and the log hold afterwards. The libraries share the fixture's cloud, loop and
 * log, so a row written in one reaches another only when the writer's sync runs first and the
 * reader's after it; the order of the runSync calls is therefore part of the scenario. Time is
 * moved by hand through the loop, which lets the tests decide which of two changes is the later
 * one and when a retry, a restart or the next periodic run falls due. The scenarios go from edits,
 * deletes and conflicts, through rows filed under differing ids, to account changes, the seeding
 * of new libraries, the on/off switch and a replacing import.
 */
#include <gtest/gtest.h>

#include "ICloudTestSupport.h"
#include "core/services/AppPreferences.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/LibraryNormalizer.h"
#include "kit/library/SQLiteLibrary.h"
#include "platform/cloud/SQLiteSyncEngine.h"

namespace quillmere {
namespace {

using testing_support::ICloudTest;
using Status = LibrarySync::Status;

// A slot's application and placement as the library writes them.
constexpr const char* kApp = R"({"bundleID":"com.example.a"})";
// Both texts are pasted between single quotes in the SQL below, so they must not contain a single
// quote themselves.
constexpr const char* kPlacement = R"({"x":0,"y":0,"width":0.5,"height":1})";

// A random id, so it will not match the canonical id that the library derives from a row's key.
// Tests use it for rows that must be filed anew.
std::string newID() { return UUID::random().lowercaseText(); }

class LibrarySyncTest : public ICloudTest {};

// A row makes the full round: created in A, renamed in B, deleted in A. Both libraries first sync
// while empty, so what follows travels as changes between two libraries already in step.
TEST_F(LibrarySyncTest, TwoLibrariesOnOneAccountConvergeOnEditsAndDeletes) {
  auto a = makeMac("A");
  auto b = makeMac("B");
  runSync(*a);
  runSync(*b);
  ASSERT_EQ(a->sync->status(), Status::current);

  // Ids as the library makes them: the palette's fixed id, and the item's canonical id; the item names its
  // palette by that id, which the fetch checks.
  const std::string palette = PaletteRecord::defaultID().lowercaseText();
  const std::string item = canonicalID("paletteItem:left-half");
  execute(*a, "INSERT INTO paletteRecord (id, name) VALUES ('" + palette + "', 'Work')");
  execute(*a, "INSERT INTO paletteItemRecord (id, paletteID, actionID) VALUES ('" + item + "', '" + palette + "', 'left-half')");
  runSync(*a);
  runSync(*b);
  EXPECT_EQ(text(*b, "SELECT name FROM paletteRecord WHERE id = '" + palette + "'"), "Work");
  EXPECT_EQ(text(*b, "SELECT actionID FROM paletteItemRecord WHERE id = '" + item + "'"), "left-half");

  // The edit goes the other way this time, so B must run before A: B sends the new name, then A
  // fetches it.
  execute(*b, "UPDATE paletteRecord SET name = 'Home' WHERE id = '" + palette + "'");
  runSync(*b);
  runSync(*a);
  EXPECT_EQ(text(*a, "SELECT name FROM paletteRecord WHERE id = '" + palette + "'"), "Home");
  // The applied row is not sent back as a local change.
  EXPECT_FALSE(a->sync->engine()->hasPendingChanges());

  // One DELETE removes two rows, and both deletions must be sent. If the cascaded one were missed,
  // the item's record would stay in the cloud and the check for an empty zone would fail.
  execute(*a, "DELETE FROM paletteRecord WHERE id = '" + palette + "'");  // cascades to its item
  runSync(*a);
  runSync(*b);
  EXPECT_EQ(count(*b, "paletteRecord"), 0);
  EXPECT_EQ(count(*b, "paletteItemRecord"), 0);
  EXPECT_TRUE(cloud->allRecords("QuillmereData").empty());
  EXPECT_EQ(a->sync->status(), Status::current);
  EXPECT_EQ(b->sync->status(), Status::current);
}

// Both libraries start from the same synced record and then change it apart. A sends first, so B's
// save is based on an outdated record; B drops "From B" and takes the server's. A's last run shows
// that B's name did not reach the server afterwards either.
TEST_F(LibrarySyncTest, ServerRecordWinsAConflict) {
  auto a = makeMac("A");
  auto b = makeMac("B");
  const std::string l1 = insertLayout(*a, "layout.place.custom.l1", "Original");
  runSync(*a);
  runSync(*b);
  execute(*a, "UPDATE layoutRecord SET name = 'From A' WHERE id = '" + l1 + "'");
  execute(*b, "UPDATE layoutRecord SET name = 'From B' WHERE id = '" + l1 + "'");
  runSync(*a);
  runSync(*b);  // its save meets A's newer record on the server
  runSync(*a);
  EXPECT_EQ(text(*a, "SELECT name FROM layoutRecord WHERE id = '" + l1 + "'"), "From A");
  EXPECT_EQ(text(*b, "SELECT name FROM layoutRecord WHERE id = '" + l1 + "'"), "From A");
}

TEST_F(LibrarySyncTest, NormalizerMergeOfSyncedDuplicatesKeepsTheNewestRowAndReachesTheOtherLibrary) {
  auto a = makeMac("A");
  auto b = makeMac("B");
  runSync(*a);
  runSync(*b);
  // The id "from-a" is deliberately not canonical. Both libraries use levelIndex 1, which is the
  // key that makes their rows duplicates although their ids differ.
  execute(*a, "INSERT INTO gestureLevelRecord (id, levelIndex, aux) VALUES ('from-a', 1, 'older')");
  runSync(*a);  // A files its row under the canonical id
  // Puts B's row five seconds after A's. The merge keeps the newest row, so the expected "newer"
  // depends on this gap.
  loop.advance(platform::seconds(5));
  execute(*b, "INSERT INTO gestureLevelRecord (id, levelIndex, aux) VALUES ('from-b', 1, 'newer')");
  runSync(*b);  // B now holds two rows of level 1 and merges them, sending the merge
  runSync(*a);
  const std::string canonical = LibraryInvariants::canonicalID("gestureLevel:1").lowercaseText();
  // Checking the id as well as the text matters: the surviving content comes from B's row, but it
  // must sit under the canonical id of level 1, not under "from-b".
  for (auto* mac : {a.get(), b.get()}) {
    EXPECT_EQ(count(*mac, "gestureLevelRecord"), 1);
    EXPECT_EQ(text(*mac, "SELECT id FROM gestureLevelRecord"), canonical);
    EXPECT_EQ(text(*mac, "SELECT aux FROM gestureLevelRecord"), "newer");
  }
  EXPECT_EQ(b->sync->status(), Status::current);
}

// Rows another computer holds under ids of their own (an earlier edition's, a damaged library's): this
// library files each under the canonical id of its key, the more recent change winning over its own row of
// that key, keeps what names them, and tells the server, so the other computer ends canonical too and
// nobody logs them again at a sync or an open.
TEST_F(LibrarySyncTest, RowsFromAnotherComputerUnderOtherIdsEndCanonicalWithTheirLinksAndAreLoggedNoMore) {
  auto b = makeMac("B");
  auto other = makeMac("other");
  const std::string behavior = BehaviorRecord::singletonID().lowercaseText();
  // This library's own row has the value 1 and is the older one. The other computer writes 0 five
  // seconds later under a different id, so reading 0 at the end proves which row won.
  execute(*b, "INSERT INTO behaviorRecord (id, dockGesturesEnabled) VALUES ('" + behavior + "', 1)");
  runSync(*b);
  loop.advance(platform::seconds(5));

  // These four ids are kept because a later statement or check names them. The remaining rows get
  // a throwaway id, as nothing refers to them by it.
  const std::string workspace = newID(), slot = newID(), palette = newID(), item = newID();
  // Owners stand before the rows that name them, palette before item and workspace before slot.
  // The cycle step names its cycle by actionID and not by id, so giving the cycle a new id leaves
  // that link as it is.
  for (const std::string& sql : {
           "INSERT INTO behaviorRecord (id, dockGesturesEnabled) VALUES ('" + newID() + "', 0)",
           "INSERT INTO paletteRecord (id, name) VALUES ('" + palette + "', 'Mine')",
           "INSERT INTO paletteItemRecord (id, paletteID, actionID) VALUES ('" + item + "', '" + palette + "', 'left-half')",
           "INSERT INTO layoutRecord (id, actionID, name, gridRectJSON) VALUES ('" + newID() + "', 'layout.place.custom.A', 'A', '" +
               kLayoutRect + "')",
           "INSERT INTO gestureBindingRecord (id, gesture, levelIndex, actionID) VALUES ('" + newID() + "', 'swipeUp', 1, 'left-half')",
           "INSERT INTO cycleRecord (id, actionID, name) VALUES ('" + newID() + "', 'cycle.custom.x', 'X')",
           "INSERT INTO cycleStepRecord (id, cycleActionID, positionIndex, memberActionID) VALUES ('" + newID() +
               "', 'cycle.custom.x', 0, 'left-half')",
           "INSERT INTO workspaceRecord (id, actionID, name) VALUES ('" + workspace + "', 'workspace.place.desk', 'Desk')",
           "INSERT INTO workspaceSlotRecord (id, workspaceID, appJSON, placementJSON) VALUES ('" + slot + "', '" + workspace + "', '" +
               kApp + "', '" + kPlacement + "')",
       })
    execute(*other, sql);
  runSync(*other);
  // The log is shared by both libraries, so this counts the reports of either one. The count is
  // compared before and after later steps to show that none of them adds a line.
  const auto nonCanonicalLines = [&] {
    const auto errors = log.errors();
    return std::count_if(errors.begin(), errors.end(), [](const std::string& e) { return e.find("non-canonical ids") != std::string::npos; });
  };
  ASSERT_EQ(nonCanonicalLines(), 1) << "the other computer's own report of its rows";

  // In this one run B fetches the foreign rows, files them under canonical ids and sends the
  // result, as the check for pending changes further down confirms.
  runSync(*b);
  const std::string canonicalWorkspace = canonicalID("workspace:workspace.place.desk");
  const std::string defaultPalette = PaletteRecord::defaultID().lowercaseText();
  EXPECT_EQ(nonCanonicalLines(), 1) << "this library never held them";
  // The slot is looked up by its original random id: it keeps that id, and only its workspaceID
  // moves to the canonical workspace. The palette item differs, as both its own id and its
  // paletteID are changed.
  EXPECT_EQ(text(*b, "SELECT workspaceID FROM workspaceSlotRecord WHERE id = '" + slot + "'"), canonicalWorkspace);
  EXPECT_EQ(text(*b, "SELECT paletteID FROM paletteItemRecord WHERE id = '" + canonicalID("paletteItem:left-half") + "'"), defaultPalette);
  EXPECT_EQ(text(*b, "SELECT name FROM paletteRecord WHERE id = '" + defaultPalette + "'"), "Mine");
  EXPECT_EQ(text(*b, "SELECT CAST(dockGesturesEnabled AS TEXT) FROM behaviorRecord"), "0") << "the more recent row wins";
  EXPECT_EQ(text(*b, "SELECT memberActionID FROM cycleStepRecord WHERE id = '" + canonicalID("cycleStep:cycle.custom.x:0") + "'"), "left-half");
  EXPECT_EQ(b->sync->status(), Status::current);
  EXPECT_EQ(b->sync->engine()->setAsideCount(), 0u);
  EXPECT_FALSE(b->sync->engine()->hasPendingChanges()) << "the canonical rows were sent in the same run";

  // Before it hears of the new ids, the other computer adds a slot to its workspace under the old id.
  const std::string lateSlot = newID();
  // The other computer still knows its workspace by the old random id, so this slot arrives naming
  // an id that B has already replaced. B must lead it to the canonical workspace too, which gives
  // the two slots counted below.
  execute(*other, "INSERT INTO workspaceSlotRecord (id, workspaceID, positionIndex, appJSON, placementJSON) VALUES ('" + lateSlot + "', '" +
                      workspace + "', 1, '" + kApp + "', '" + kPlacement + "')");
  runSync(*other);
  runSync(*b);
  runSync(*other);

  // Taken before the loop, because the loop runs the normalizer as an opening library would. Equal
  // counts afterwards show that it found nothing left to report.
  const auto lines = nonCanonicalLines();
  for (auto* mac : {b.get(), other.get()}) {
    SCOPED_TRACE(mac == b.get() ? "B" : "other");
    EXPECT_TRUE(mac->database->read([](DatabaseConnection& db) { return LibraryInvariants::violations(db); }).empty());
    EXPECT_EQ(count(*mac, "behaviorRecord"), 1);
    EXPECT_EQ(count(*mac, "workspaceRecord"), 1);
    // The helper takes the text that follows the table name along with it, so a WHERE clause can
    // be passed in the same string.
    EXPECT_EQ(count(*mac, "workspaceSlotRecord WHERE workspaceID = '" + canonicalWorkspace + "'"), 2);
    EXPECT_EQ(count(*mac, "paletteItemRecord WHERE paletteID = '" + defaultPalette + "'"), 1);
    EXPECT_EQ(count(*mac, "cycleStepRecord"), 1);
    EXPECT_EQ(mac->sync->status(), Status::current);
    EXPECT_EQ(mac->sync->engine()->setAsideCount(), 0u);
    LibraryNormalizer::run(*mac->database, "Library open");
  }
  EXPECT_EQ(nonCanonicalLines(), lines);
  EXPECT_EQ(lines, 1);
  // Rebuilds the expected id of each cloud record from its own key columns and compares it with
  // the record's name. Slots are left out, since they keep the ids they were made with.
  for (const auto& record : cloud->allRecords("QuillmereData"))
    if (record.recordType() != "workspaceSlotRecord") {
      // The integer columns are turned into text first. For the cycle step the key parts are
      // "cycle.custom.x" and 0, which becomes "0", matching the key "cycleStep:cycle.custom.x:0"
      // used above. The assertion on keys has to come first because the loop dereferences them.
      const auto keys = LibraryInvariants::keyColumns(record.recordType());
      ASSERT_TRUE(keys) << record.recordType();
      std::vector<std::string> texts;
      for (const auto& column : *keys)
        texts.push_back(LibraryInvariants::isIntegerKeyColumn(column) ? std::to_string(*record.int64(column)) : *record.string(column));
      EXPECT_EQ(record.recordID().recordName, LibraryInvariants::expectedID(record.recordType(), texts).lowercaseText()) << record.recordType();
    }

  // Nothing is sent or set aside again.
  const int modifies = cloud->callCount(sim::SimCloudContainer::kModify);
  // With both libraries settled, another run of each must make no modify call at all. Two
  // libraries that kept correcting each other's ids would raise the count here.
  runSync(*b);
  runSync(*other);
  EXPECT_EQ(cloud->callCount(sim::SimCloudContainer::kModify), modifies);
  EXPECT_EQ(nonCanonicalLines(), lines);
}

// A row of this library and another computer's record of the same key under another id: the more recent
// change wins, whichever computer made it, and both libraries end with that one row.
class DuplicateUnderAnotherIDTest : public ICloudTest, public ::testing::WithParamInterface<bool> {};

// The parameter only swaps the order of writing. With true, "Ours" is written first and "Theirs"
// five seconds later, so "Theirs" is expected in both libraries; with false it is the reverse.
TEST_P(DuplicateUnderAnotherIDTest, KeepsTheMoreRecentChange) {
  const bool theirsIsNewer = GetParam();
  auto b = makeMac("B");
  auto other = makeMac("other");
  runSync(*b);
  runSync(*other);  // from now on each change is noted with its time
  auto ours = [&] { insertLayout(*b, "layout.place.custom.A", "Ours"); };
  auto theirs = [&] {
    execute(*other, "INSERT INTO layoutRecord (id, actionID, name, gridRectJSON) VALUES ('" + newID() + "', 'layout.place.custom.A', 'Theirs', '" +
                        kLayoutRect + "')");
  };
  if (theirsIsNewer) ours();
  else theirs();
  loop.advance(platform::seconds(5));
  if (theirsIsNewer) theirs();
  else ours();
  // The other computer syncs first in both cases, so the order of arrival at the server stays the
  // same and only the time of the change can decide the winner. Its second run brings it the
  // result that B sent.
  runSync(*other);
  runSync(*b);
  runSync(*other);
  for (auto* mac : {b.get(), other.get()}) {
    SCOPED_TRACE(mac == b.get() ? "B" : "other");
    EXPECT_EQ(count(*mac, "layoutRecord"), 1);
    EXPECT_EQ(text(*mac, "SELECT name FROM layoutRecord WHERE id = '" + canonicalID("layout:layout.place.custom.A") + "'"),
              theirsIsNewer ? "Theirs" : "Ours");
    EXPECT_EQ(mac->sync->status(), Status::current);
  }
}

// Bool() yields false and true, and the name generator turns them into readable test names.
INSTANTIATE_TEST_SUITE_P(Sides, DuplicateUnderAnotherIDTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "TheirsIsNewer" : "OursIsNewer"); });

TEST_F(LibrarySyncTest, OfflineChangeIsSentByALaterRun) {
  auto a = makeMac("A");
  auto b = makeMac("B");
  runSync(*a);
  cloud->setOffline(true);
  // Written while the cloud is offline, so the row is stored locally and the run that follows
  // fails to send it.
  const std::string l1 = insertLayout(*a, "layout.place.custom.l1", "Offline");
  runSync(*a);
  EXPECT_EQ(a->sync->status(), Status::failed);
  EXPECT_EQ(a->sync->lastError(), std::optional<std::string>("The network is unavailable."));
  cloud->setOffline(false);
  // No runSync is called for A here. Only the timer left by the failed run can send the row, so
  // moving the loop forward is what proves that the retry exists.
  loop.advance(platform::seconds(60));  // the retry timer of a failed run
  loop.runUntilIdle();
  EXPECT_EQ(a->sync->status(), Status::current);
  EXPECT_EQ(a->sync->lastError(), std::nullopt);
  runSync(*b);
  EXPECT_EQ(text(*b, "SELECT name FROM layoutRecord WHERE id = '" + l1 + "'"), "Offline");
}

TEST_F(LibrarySyncTest, ChangesWrittenWhileSyncWasOffAreQueuedWhenItComesBack) {
  auto a = makeMac("A");
  runSync(*a);
  a->sync->setEnabled(false);
  // Lets the switching off finish before the row is written, so the insert really happens while
  // sync is off.
  loop.runUntilIdle();
  EXPECT_EQ(a->sync->status(), Status::off);
  // The switch is also stored in the preferences, not just held by the running controller.
  EXPECT_FALSE(defaults()->boolForKey(AppPreferences::Key::iCloudSyncEnabled));
  execute(*a, "INSERT INTO cycleRecord (id, name) VALUES ('c1', 'Cycle')");
  a->sync->setEnabled(true);
  loop.runUntilIdle();
  EXPECT_EQ(a->sync->status(), Status::current);
  auto records = cloud->allRecords("QuillmereData");
  // The row's id becomes the record's name in the cloud, which is how the record is found here.
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const auto& r) { return r.recordID().recordName == "c1"; }));
}

// Follows one controller through sign-out, sign-in and a switch of account. Sign-out and switch
// clear the shown state at once, and the new run starts only after a second; a plain sign-in must
// leave the running state alone.
TEST_F(LibrarySyncTest, SignOutAndSwitchRestartSyncAfterOneSecondAndSignInDoesNothing) {
  auto a = makeMac("A");
  runSync(*a);
  ASSERT_TRUE(a->sync->lastSyncDate());

  cloud->setAccount(3, std::nullopt);  // sign-out
  loop.runUntilIdle();
  EXPECT_EQ(a->sync->lastSyncDate(), std::nullopt);
  EXPECT_EQ(a->sync->availability(), CloudBackupAvailability::checking());
  // The wait is split to pin the delay from both sides: after 0.9 seconds no run may be under way,
  // and the remaining 0.1 completes the second and lets one start.
  loop.advance(platform::seconds(0.9));
  EXPECT_FALSE(a->sync->isAttempting());
  loop.advance(platform::seconds(0.1));
  loop.runUntilIdle();
  EXPECT_EQ(a->sync->availability(), CloudBackupAvailability::unavailable(CloudBackupUnavailableReason::Kind::notSignedIn));
  EXPECT_EQ(a->sync->status(), Status::waiting);

  // A reset would change the generation, so an equal number after the sign-in shows that none took
  // place.
  std::uint64_t generation = a->sync->generation();
  cloud->setAccount(1, std::string("_alice"));  // sign-in: no reset
  loop.runUntilIdle();
  EXPECT_EQ(a->sync->generation(), generation);

  // The library was bound to the first account by its first run. After the switch the restarted
  // run therefore ends in a refusal and not in a sync with the new account.
  cloud->setAccount(1, std::string("_bob"));  // switch
  loop.runUntilIdle();
  EXPECT_EQ(a->sync->availability(), CloudBackupAvailability::checking());
  loop.advance(platform::seconds(1));
  loop.runUntilIdle();
  // The library stays with the account it was bound to.
  EXPECT_EQ(a->sync->lastError(), std::optional<std::string>(LibrarySync::kBoundElsewhereMessage));
  EXPECT_EQ(a->sync->availability(),
            CloudBackupAvailability::unavailable(CloudBackupUnavailableReason::failed(CloudBackupStoreError::accountNeedsAttention)));
}

// The binding is written before the first run, as if the library had already been used with
// another account. The layout row gives the run something to send, so zero modify calls means that
// it was held back and not that there was nothing to do.
TEST_F(LibrarySyncTest, LibraryBoundToAnotherAccountIsRefusedAndSendsNothing) {
  auto a = makeMac("A");
  execute(*a, "INSERT INTO metadata (key, value) VALUES ('icloud_account', '_bob')");
  execute(*a, "INSERT INTO layoutRecord (id, name) VALUES ('l1', 'Mine')");
  runSync(*a);
  EXPECT_EQ(a->sync->status(), Status::waiting);
  EXPECT_EQ(a->sync->lastError(), std::optional<std::string>("The library is bound to another iCloud account"));
  // Comparing the whole list also proves that the refusal is logged once and that no other error
  // accompanies it.
  EXPECT_EQ(log.errors(), std::vector<std::string>{"iCloud sync blocked: the library is bound to another iCloud account"});
  EXPECT_EQ(cloud->callCount(sim::SimCloudContainer::kModify), 0);
  EXPECT_EQ(text(*a, "SELECT value FROM metadata WHERE key = 'icloud_account'"), "_bob");
}

// The first run stores the account's name in the library's metadata, the same entry that the
// refusal test fills in beforehand.
TEST_F(LibrarySyncTest, FirstRunBindsTheLibraryToTheAccount) {
  auto a = makeMac("A");
  runSync(*a);
  EXPECT_EQ(text(*a, "SELECT value FROM metadata WHERE key = 'icloud_account'"), "_alice");
}

// One way in which iCloud can be unusable: the account status that the cloud reports, whether the
// build is entitled to iCloud, and the reason that the controller must show for them.
struct UnseededCase {
  const char* name;
  int status;
  bool entitled;
  CloudBackupUnavailableReason::Kind reason;
};

class NewLibraryWithoutUsableICloudTest : public ICloudTest, public ::testing::WithParamInterface<UnseededCase> {};

// With no usable account there is nothing to fetch, so waiting for iCloud would leave the new
// library empty. The seeding therefore runs once, is no longer held, and the library stays
// unbound, so a later sign-in can still bind it.
TEST_P(NewLibraryWithoutUsableICloudTest, IsSeededLocally) {
  cloud->setAccount(GetParam().status, std::nullopt);
  auto a = makeMac("A", GetParam().entitled);
  runSync(*a, a->seeding());
  EXPECT_EQ(a->seedings, 1);
  EXPECT_FALSE(a->sync->holdsSeeding());
  EXPECT_EQ(count(*a, "layoutRecord"), 1);
  EXPECT_EQ(a->sync->availability(), CloudBackupAvailability::unavailable(GetParam().reason));
  EXPECT_EQ(a->sync->status(), Status::waiting);
  EXPECT_EQ(text(*a, "SELECT value FROM metadata WHERE key = 'icloud_account'"), "<none>");
}

// Status 17 is none of the listed ones and must be treated like 0, could not determine. The last
// case has the status of a signed-in account, 1, but no entitlement, so the missing entitlement
// alone must decide the reason.
INSTANTIATE_TEST_SUITE_P(
    Availabilities, NewLibraryWithoutUsableICloudTest,
    ::testing::Values(UnseededCase{"notSignedIn", 3, true, CloudBackupUnavailableReason::Kind::notSignedIn},
                      UnseededCase{"restricted", 2, true, CloudBackupUnavailableReason::Kind::restricted},
                      UnseededCase{"temporarilyUnavailable", 4, true, CloudBackupUnavailableReason::Kind::temporarilyUnavailable},
                      UnseededCase{"couldNotDetermine", 0, true, CloudBackupUnavailableReason::Kind::couldNotDetermine},
                      UnseededCase{"unlistedStatus", 17, true, CloudBackupUnavailableReason::Kind::couldNotDetermine},
                      UnseededCase{"buildWithoutICloud", 1, false, CloudBackupUnavailableReason::Kind::buildWithoutICloud}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibrarySyncTest, NewLibraryTakesTheICloudDataAndNoDefaults) {
  auto a = makeMac("A");
  insertLayout(*a, "layout.place.custom.synced", "Synced");
  runSync(*a);
  auto b = makeMac("B");
  runSync(*b, b->seeding());
  // The counter tells that the seeding was called, not that it wrote anything. The single layout
  // named "Synced" shows that it added no defaults.
  EXPECT_EQ(b->seedings, 1);  // it ran after the fetch and found the library filled
  EXPECT_EQ(count(*b, "layoutRecord"), 1);
  EXPECT_EQ(text(*b, "SELECT name FROM layoutRecord"), "Synced");
}

TEST_F(LibrarySyncTest, NewLibraryOnAnEmptyAccountIsSeededAfterTheFirstFetchAndUploadsTheDefaults) {
  auto a = makeMac("A");
  // Calls start directly, without running the loop, so that the moment before iCloud has answered
  // can be observed.
  a->sync->start(a->seeding());
  EXPECT_EQ(a->seedings, 0);  // held until iCloud has answered
  loop.runUntilIdle();
  EXPECT_EQ(a->seedings, 1);
  EXPECT_EQ(cloud->allRecords("QuillmereData").size(), 1u);
}

// Unlike a missing account, a failed lookup says nothing about what the account holds. Seeding now
// could mix defaults into a library whose data is still to be fetched, so the seeding stays held
// for a later run.
TEST_F(LibrarySyncTest, FailedAccountLookupIsAFailedRunAndKeepsTheSeedingHeld) {
  cloud->failNext(sim::SimCloudContainer::kAccountStatus, platform::CloudError(platform::CloudError::networkFailure));
  auto a = makeMac("A");
  runSync(*a, a->seeding());
  EXPECT_EQ(a->seedings, 0);
  EXPECT_TRUE(a->sync->holdsSeeding());
  EXPECT_EQ(a->sync->lastError(), std::optional<std::string>("The network connection failed."));
  ASSERT_EQ(log.errors().size(), 1u);
  // A position of 0 means that the line begins with this prefix; the rest of the message is left
  // open.
  EXPECT_EQ(log.errors()[0].rfind("iCloud sync failed: ", 0), 0u);
}

// The latency keeps the first run open long enough to look at it. Without a delay the run could
// finish before the checking state is seen.
TEST_F(LibrarySyncTest, StatusIsCheckingDuringTheFirstRunAndTheNextRunFollowsAfterFiveMinutes) {
  cloud->setLatency(platform::seconds(1));
  auto a = makeMac("A");
  auto task = a->sync->start();
  ASSERT_TRUE(task);
  std::uint64_t generation = a->sync->generation();
  EXPECT_TRUE(a->sync->start().has_value());  // the same run: no new generation
  EXPECT_EQ(a->sync->generation(), generation);
  EXPECT_EQ(a->sync->status(), Status::checking);
  // Moves time on only until the run has finished, 60 seconds at the most, so the five minutes
  // below are counted from about that moment.
  loop.advanceUntil([&] { return a->sync->status() == Status::current; }, platform::seconds(60));
  ASSERT_EQ(a->sync->status(), Status::current);
  auto first = a->sync->lastSyncDate();
  // Just short of the 300 seconds, nothing may have run. The next 60 bring the total to 359, which
  // passes the due time and leaves room for the delayed answers.
  loop.advance(platform::seconds(299));
  EXPECT_EQ(a->sync->lastSyncDate(), first);
  loop.advance(platform::seconds(60));
  EXPECT_GT(a->sync->lastSyncDate(), first);
}

TEST_F(LibrarySyncTest, SwitchingOffDuringARunWritesNothingAndLeavesNoTimer) {
  cloud->setLatency(platform::seconds(1));
  auto a = makeMac("A");
  a->sync->start();
  // With one second for each answer, 1.5 seconds falls between two answers, so the switch is
  // turned off while the run is still waiting.
  loop.advance(platform::seconds(1.5));
  a->sync->setEnabled(false);
  EXPECT_EQ(a->sync->status(), Status::off);
  // Twice the five-minute interval: a periodic or retry timer that had survived would have fired
  // by now and left a date, an error or a running attempt.
  loop.advance(platform::seconds(600));
  EXPECT_EQ(a->sync->lastError(), std::nullopt);
  EXPECT_EQ(a->sync->lastSyncDate(), std::nullopt);
  EXPECT_FALSE(a->sync->isAttempting());
}

// The switch goes off and on again before the loop runs, so the stop task first gets its turn when
// sync is already on. It has to notice this and leave the seeding to the new run.
TEST_F(LibrarySyncTest, SwitchingOffReleasesAHeldSeedingUnlessSwitchedOnAgain) {
  cloud->setLatency(platform::seconds(1));
  auto a = makeMac("A");
  a->sync->start(a->seeding());
  a->sync->setEnabled(false);
  a->sync->setEnabled(true);
  loop.runUntilIdle();
  EXPECT_EQ(a->seedings, 0);  // the stop task did not run it; the new run holds it
  EXPECT_TRUE(a->sync->holdsSeeding());
  // This time the switch stays off, so no run remains that could release the seeding. It must now
  // run locally, and exactly once, or the library would stay empty.
  a->sync->setEnabled(false);
  loop.advance(platform::seconds(10));
  EXPECT_EQ(a->seedings, 1);
}

// The type decides and not the text: the stored string "no" still reads as on, and only a real
// false switches sync off. While it is off, start returns no task.
TEST_F(LibrarySyncTest, StoredSwitchThatIsNotABoolReadsAsOn) {
  defaults()->set(AppPreferences::Key::iCloudSyncEnabled, platform::DefaultsValue("no"));
  EXPECT_TRUE(makeMac("A")->sync->isEnabled());
  defaults()->set(AppPreferences::Key::iCloudSyncEnabled, false);
  auto off = makeMac("B");
  EXPECT_FALSE(off->sync->isEnabled());
  EXPECT_TRUE(off->sync->needsLocalReconciliation());
  EXPECT_FALSE(off->sync->start().has_value());
}

TEST_F(LibrarySyncTest, ReplacingImportRefusesASecondImportAndRestartsSync) {
  auto a = makeMac("A");
  runSync(*a);
  int imports = 0;
  // Stands in for the real import and only counts its calls, so the test can tell a refused import
  // from one that ran.
  a->sync->setImportFunction([&](std::string_view) {
    ++imports;
    return LibraryImportOutcome{};
  });
  platform::Promise<LibraryImportOutcome> first;
  platform::Promise<LibraryImportOutcome> second;
  // The controller is passed by value, so the coroutine's frame keeps it alive while suspended.
  // The Run object itself is a temporary and holds nothing that the coroutine needs later.
  struct Run {
    platform::Task<LibraryImportOutcome> operator()(std::shared_ptr<LibrarySync> sync) const {
      co_return co_await sync->importReplacingLibrary("{}");
    }
  };
  // Both imports are queued before the loop runs. The first one takes hold of the library, and the
  // second, finding a replacement in progress, ends with a CancellationError without calling the
  // import function.
  platform::spawn(loop, Run{}(a->sync), first);
  platform::spawn(loop, Run{}(a->sync), second);
  loop.runUntilIdle();
  EXPECT_TRUE(first.future().ready());
  EXPECT_THROW(second.future().get(), platform::CancellationError);
  EXPECT_EQ(imports, 1);
  EXPECT_FALSE(a->sync->isReplacing());
  EXPECT_EQ(a->sync->status(), Status::current);  // restarted, and the run completed
}

TEST_F(LibrarySyncTest, EngineCapturesTheThirteenTablesInOrderButNeverMetadata) {
  auto tables = CloudLibrarySyncEngine::tables();
  std::vector<std::string> names;
  for (const auto& table : tables) {
    names.push_back(table.name);
    EXPECT_EQ(table.primaryKey, "id");
  }
  // Parents before their children (palette items, cycle steps and slots after their owners).
  EXPECT_EQ(names, (std::vector<std::string>{"triggerSettingsRecord", "behaviorRecord", "gestureLevelRecord", "paletteLayoutPrefRecord",
                                             "gestureBindingRecord", "shortcutBindingRecord", "paletteRecord", "paletteItemRecord",
                                             "layoutRecord", "cycleRecord", "cycleStepRecord", "workspaceRecord", "workspaceSlotRecord"}));
  auto a = makeMac("A");
  runSync(*a);
  EXPECT_TRUE(std::filesystem::exists(home / "A" / ".library.metadata.sqlite"));
  // Captured while stopped, sent by the next run.
  a->sync->engine()->stop();
  // Two writes while the engine is stopped, of which only the second touches a captured table.
  // That is why exactly one record, the workspace, reaches the cloud.
  execute(*a, "UPDATE metadata SET value = '2' WHERE key = 'schema_version'");
  execute(*a, "INSERT INTO workspaceRecord (id, name) VALUES ('w1', 'Desk')");
  EXPECT_TRUE(a->sync->engine()->hasPendingChanges());
  runSync(*a);
  auto records = cloud->allRecords("QuillmereData");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].recordType(), "workspaceRecord");
}

// The delegate may outlive the controller. It holds only a weak pointer, so a late account change
// finds nothing to reset.
TEST_F(LibrarySyncTest, AccountChangeAfterTheControllerIsGoneDoesNothing) {
  auto a = makeMac("A");
  runSync(*a);
  LibrarySyncAccountDelegate delegate{std::weak_ptr<LibrarySync>(a->sync)};
  // Drops the test's own reference, after which the delegate's weak pointer no longer leads to a
  // controller.
  a->sync.reset();
  const char* operations[] = {sim::SimCloudContainer::kAccountStatus, sim::SimCloudContainer::kUserRecord,
                              sim::SimCloudContainer::kDatabaseChanges, sim::SimCloudContainer::kZoneChanges,
                              sim::SimCloudContainer::kModify};
  // Calls are counted for each kind of operation and not as one sum, so a failure shows which of
  // them was made. The number of log entries is compared as well, since a reset could leave a line
  // without reaching the cloud.
  std::vector<int> before;
  for (const char* operation : operations) before.push_back(cloud->callCount(operation));
  const auto lines = log.entries().size();
  delegate.accountChanged(platform::SyncAccountChange::signOut);
  loop.advance(platform::seconds(2));  // a reset would restart the sync after one second
  loop.runUntilIdle();
  std::vector<int> after;
  for (const char* operation : operations) after.push_back(cloud->callCount(operation));
  EXPECT_EQ(after, before);
  EXPECT_EQ(log.entries().size(), lines);
}

}  // namespace
}  // namespace quillmere
