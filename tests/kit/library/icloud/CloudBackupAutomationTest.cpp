// The automatic backups over the cloud stand-in: the cadence of passes, pruning to the kept backup and
// nine others, stop() against a pass in flight, and what a test process does by default.
#include <gtest/gtest.h>

#include <filesystem>

#include "ICloudTestSupport.h"
#include "kit/library/icloud/CloudBackupAutomation.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/RunTask.h"

namespace quillmere {
namespace {

using platform::CloudError;
using sim::SimCloudContainer;
using testing_support::ICloudTest;
using testing::awaitTask;

// Seconds. Besides serving as a unit for backup ages, this is the wait performRun() returns after
// a failure, when it may not run, and when the newest backup gives no usable cadence.
constexpr double kHour = 3600;

class CloudBackupAutomationTest : public ICloudTest {
 protected:
  // The member initializers have already built the store and the automation, so the body can
  // replace the automation's hooks. The lambdas read fixture members when called, so a test can
  // change `enabled` or `version` between passes.
  CloudBackupAutomationTest() {
    automation->isEnabled = [this] { return enabled; };
    // Keys other than the container list get the plain string "CloudKit"; the model tests answer
    // with a one-entry list instead, and backups go through with either form.
    automation->entitlements = [](const std::string& key) -> std::optional<platform::DefaultsValue> {
      if (key == "com.apple.developer.icloud-container-identifiers")
        return platform::DefaultsValue(std::vector<std::string>{kICloudContainerIdentifier});
      return platform::DefaultsValue(std::string("CloudKit"));
    };
    // Passes share the fixture's store, so the tests see the same container and staging directory
    // that the automation writes to.
    automation->makeStore = [this] { return store; };
    automation->origin = [this] { return CloudBackupOrigin{"Studio", "Quillix", version}; };
    automation->now = [this] { return whole(loop.now()); };
    // Summaries are collected in the order they are announced. A notification without a summary
    // under kBackupKey is skipped, because info() then gives null.
    saves = sim.notifications().addObserver(CloudBackupAutomation::kDidSaveNotification, [this](const platform::Notification& n) {
      if (const auto* summary = n.info<CloudBackupSummary>(CloudBackupAutomation::kBackupKey)) announced.push_back(*summary);
    });
  }

  // The service keeps dates to the millisecond.
  static CloudBackupAutomation::Date whole(CloudBackupAutomation::Date date) { return std::chrono::time_point_cast<std::chrono::milliseconds>(date); }

  // A backup already in the container, made `age` seconds ago by `madeBy`; one second after the one before.
  CloudBackupSummary existing(double age, const std::string& madeBy) {
    // The clock moves before the save, so backups made in a loop get distinct times and "newest
    // first" is well defined.
    loop.advance(platform::seconds(1));
    // A negative age dates the backup ahead of the loop's clock: with -3600 it claims to be made
    // an hour from now.
    CloudBackupMetadata metadata{whole(loop.now() - platform::seconds(age)), "Other", "Quillix", madeBy, 1};
    // The save goes straight to the store and not through the automation, so backups made here
    // never appear in `announced`.
    return awaitTask(loop, store->save("{}", metadata));
  }
  // Newest first, as the store lists them. The call sends a query of its own, so compare kQuery
  // counts before calling it.
  std::vector<std::string> ids() { 
    std::vector<std::string> all;
    for (const auto& s : awaitTask(loop, store->listBackups(std::nullopt))) all.push_back(s.id);
    return all;
  }
  // The automation's own error lines since `from` (the store logs its classifications beside them).
  std::vector<std::string> automationErrors(std::size_t from = 0) const {
    // `from` is an index into log.errors(), so take that size just before the pass under test. The
    // rfind(prefix, 0) == 0 form matches only at the start of a line.
    std::vector<std::string> lines;
    auto all = log.errors();
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i].rfind("Automatic iCloud backup", 0) == 0) lines.push_back(all[i]);
    return lines;
  }
  // is_empty() throws for a path that does not exist, so existence is tested first; a directory
  // that was never created counts as nothing left.
  bool stagedFilesLeft() const {
    return std::filesystem::exists(staging.path()) && !std::filesystem::is_empty(staging.path());
  }

  bool enabled{true};
  std::string version{"2.0"};
  // Declared before `store`, whose initializer takes this directory's path; members are built in
  // declaration order.
  platform::TemporaryDirectory staging{"quillmere-automation-staging"};
  std::shared_ptr<CloudBackupStore> store = std::make_shared<CloudKitBackupStore>(cloud, staging.path());
  std::shared_ptr<CloudBackupAutomation> automation = CloudBackupAutomation::make([] { return std::string("{\"library\":1}"); }, [] { return true; });
  std::vector<CloudBackupSummary> announced;
  platform::ObserverToken saves;
};

TEST_F(CloudBackupAutomationTest, FirstPassAtStartBacksUpAndTheNextComesADayLater) {
  automation->start();
  // No latency is set, so the whole first pass completes without the clock moving. The metadata
  // check below relies on that when it compares the backup's date with the current time.
  loop.runUntilIdle();
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(ids(), std::vector<std::string>{announced[0].id});
  EXPECT_EQ(awaitTask(loop, store->payload(announced[0].id)), "{\"library\":1}");
  EXPECT_EQ(announced[0].metadata, (CloudBackupMetadata{whole(loop.now()), "Studio", "Quillix", "2.0", 1}));
  EXPECT_EQ(log.messages(LogLevel::info), std::vector<std::string>{"Automatic iCloud backup saved"});
  // The two steps bracket the day: after 86398 s there is still one backup, and at 86400 s the
  // second pass has run.
  loop.advance(platform::seconds(86400 - 2));
  EXPECT_EQ(announced.size(), 1u);
  loop.advance(platform::seconds(2));
  EXPECT_EQ(announced.size(), 2u);
  EXPECT_FALSE(stagedFilesLeft());
  automation->stop();
  EXPECT_FALSE(automation->isScheduled());
  // Three days would hold three more daily passes if stop() had left the schedule alive.
  loop.advance(platform::seconds(3 * 86400));
  EXPECT_EQ(announced.size(), 2u);
}

// One pass over a container whose newest backup is given: what it waits and whether it saved.
TEST_F(CloudBackupAutomationTest, CadenceFollowsTheNewestBackupAndTheVersions) {
  struct Case {
    const char* what;
    std::optional<double> age;  // none: the container is empty
    const char* madeBy;
    const char* running;
    double wait;
    bool saves;
  };
  // Worked waits: a backup 3 h old leaves 86400 - 10800 = 75600 s. Going from 1.9 to 1.10 is an
  // upgrade, since 10 > 9 as numbers, so it saves at once. 1.01 and 1.1 compare equal but are
  // different strings, so a recent backup gives an hour's wait and not the rest of the day.
  for (const Case& c : {Case{"empty", std::nullopt, "", "2.0", 86400, true},
                        Case{"3 h old, same version", 3 * kHour, "2.0", "2.0", 86400 - 3 * kHour, false},
                        Case{"newer version runs", 3 * kHour, "1.9", "1.10", 86400, true},
                        Case{"older version runs", 3 * kHour, "2.1", "2.0", kHour, false},
                        Case{"made in the future", -kHour, "2.0", "2.0", kHour, false},
                        Case{"numerically equal, recent", 3 * kHour, "1.01", "1.1", kHour, false},
                        Case{"numerically equal, a day old", 25 * kHour, "1.01", "1.1", 86400, true},
                        Case{"same version, a day old", 25 * kHour, "2.0", "2.0", 86400, true}}) {
    SCOPED_TRACE(c.what);
    // The container is emptied first, because the cadence follows the newest backup and one left
    // by the previous case would decide this one.
    for (const auto& id : ids()) awaitTask(loop, store->deleteBackups({id}));
    // This tests whether an age is present, not whether it is nonzero.
    if (c.age) existing(*c.age, c.madeBy);
    version = c.running;
    // Counted after existing(), so the difference below is the pass's own save.
    const std::size_t before = ids().size();
    EXPECT_DOUBLE_EQ(awaitTask(loop, automation->performRun()), c.wait);
    EXPECT_EQ(ids().size(), before + (c.saves ? 1 : 0));
    EXPECT_FALSE(automation->isRunning());
  }
}

TEST_F(CloudBackupAutomationTest, AMissingListCountsAsNoBackupAndFailuresWaitAnHour) {
  // The next query fails with unknownItem, which the pass takes as an empty list: it saves and
  // waits a day. Other errors end the pass with an hour's wait.
  cloud->failNext(SimCloudContainer::kQuery, CloudError(CloudError::unknownItem));
  EXPECT_DOUBLE_EQ(awaitTask(loop, automation->performRun()), 86400);
  EXPECT_EQ(ids().size(), 1u);

  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* logged;  // none: silent
  };
  for (const Case& c : {Case{"account status fails", [&] { cloud->failNext(SimCloudContainer::kAccountStatus, CloudError(CloudError::networkFailure)); },
                             "Automatic iCloud backup failed: network"},
                        Case{"export fails", [&] { automation->exportLibrary = []() -> std::string { throw std::runtime_error("disk"); }; },
                             "Automatic iCloud backup failed: disk"},
                        Case{"save fails", [&] { cloud->failNext(SimCloudContainer::kSave, CloudError(CloudError::quotaExceeded)); },
                             "Automatic iCloud backup failed: quotaExceeded"},
                        Case{"no account", [&] { cloud->setAccount(3, std::nullopt); }, nullptr},
                        Case{"disabled", [&] { enabled = false; }, nullptr},
                        Case{"not entitled", [&] { automation->entitlements = [](const std::string&) { return std::nullopt; }; }, nullptr}}) {
    SCOPED_TRACE(c.what);
    // Two of the cases overwrite these hooks, so copies are kept and put back after the pass.
    CloudBackupAutomation::ExportFunction exporter = automation->exportLibrary;
    auto entitlements = automation->entitlements;
    loop.advance(platform::seconds(2 * 86400));  // a backup is due
    // Taken before arrange(), since listing needs the account that one case signs out. For the
    // same reason the account is restored before ids() is called again.
    const std::size_t before = ids().size();
    c.arrange();
    const std::size_t from = log.errors().size();
    EXPECT_DOUBLE_EQ(awaitTask(loop, automation->performRun()), kHour);
    // The whole vector is compared, so a failing pass must log exactly one line of its own.
    if (c.logged) EXPECT_EQ(automationErrors(from), std::vector<std::string>{c.logged});
    else EXPECT_TRUE(automationErrors(from).empty());
    cloud->setAccount(1, std::string("_alice"));
    enabled = true;
    automation->exportLibrary = exporter;
    automation->entitlements = entitlements;
    EXPECT_EQ(ids().size(), before);
  }
  EXPECT_FALSE(stagedFilesLeft());
}

TEST_F(CloudBackupAutomationTest, PruningKeepsTheNewBackupAndNineOthersInOneRequest) {
  // Twelve old backups and the new one make 13; ten stay, so three ids go in a single delete
  // request.
  for (int i = 0; i < 12; ++i) existing(30 * kHour, "2.0");
  // Saves are counted under kSave, which is why one full pass adds just the delete to this count.
  int deletes = cloud->callCount(SimCloudContainer::kModify);
  EXPECT_DOUBLE_EQ(awaitTask(loop, automation->performRun()), 86400);
  auto kept = ids();
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.front(), announced.at(0).id);
  EXPECT_EQ(cloud->callCount(SimCloudContainer::kModify), deletes + 1);

  // With nine others, nothing is deleted and nothing is sent.
  loop.advance(platform::seconds(86400));
  deletes = cloud->callCount(SimCloudContainer::kModify);
  // prune() is called outside a pass here, so the test supplies the current generation itself.
  awaitTask(loop, automation->prune(store, kept.front(), automation->generation()));
  EXPECT_EQ(cloud->callCount(SimCloudContainer::kModify), deletes);
}

// The kept backup is never collected, wherever it stands in the list.
TEST_F(CloudBackupAutomationTest, TheKeptBackupIsNeverDeleted) {
  // With 12 backups, keeping position 0 or 5 leaves positions 0 to 9. Keeping position 11 leaves 0
  // to 8 and 11, so 9 and 10 are deleted.
  for (std::size_t position : {std::size_t{0}, std::size_t{5}, std::size_t{11}}) {
    SCOPED_TRACE(position);
    for (const auto& id : ids()) awaitTask(loop, store->deleteBackups({id}));
    for (int i = 0; i < 12; ++i) existing(30 * kHour, "2.0");
    const auto before = ids();  // newest first
    const std::string keep = before[position];
    awaitTask(loop, automation->prune(store, keep, automation->generation()));
    std::vector<std::string> expected;
    std::size_t others = 0;
    // The short circuit leaves `others` untouched for the kept id, so it does not use up one of
    // the nine places.
    for (const auto& id : before)
      if (id == keep || others++ < 9) expected.push_back(id);
    EXPECT_EQ(ids(), expected);
  }
}

TEST_F(CloudBackupAutomationTest, StopDuringTheSaveLetsItFinishButAnnouncesAndPrunesNothing) {
  // Eleven and the new one make 12, so a pass that went on to prune would delete two.
  for (int i = 0; i < 11; ++i) existing(30 * kHour, "2.0");
  cloud->setLatency(platform::seconds(5));
  automation->start();
  // At 5 s a call the status is answered at 5 s and the list at 10 s; the save runs until 15 s, so
  // stop() at 12 s falls inside it.
  loop.advance(platform::seconds(12));  // account status and the list are answered; the save is on its way
  const int queries = cloud->callCount(SimCloudContainer::kQuery);
  const std::size_t lines = log.entries().size();
  automation->stop();
  loop.advance(platform::seconds(30));
  // Checked before ids(), which sends a query itself.
  EXPECT_EQ(cloud->callCount(SimCloudContainer::kQuery), queries) << "no pruning list";
  EXPECT_EQ(log.entries().size(), lines);
  EXPECT_EQ(ids().size(), 12u) << "the save completed and nothing was pruned";
  EXPECT_TRUE(announced.empty());
  EXPECT_FALSE(automation->isRunning());
  EXPECT_FALSE(stagedFilesLeft());
}

TEST_F(CloudBackupAutomationTest, StartRightAfterStopWaitsAnHourWhileTheOldPassRuns) {
  cloud->setLatency(platform::seconds(5));
  automation->start();
  loop.advance(platform::seconds(2));
  automation->stop();
  // At 2 s the old pass still waits for its status answer, so the new task's first pass finds it
  // running and retries at 3602 s.
  automation->start();
  loop.advance(platform::seconds(10));  // the old pass ends at its first check after the account status
  const int statusCalls = cloud->callCount(SimCloudContainer::kAccountStatus);
  EXPECT_EQ(statusCalls, 1);
  EXPECT_FALSE(automation->isRunning());
  // The clock now reads 3592 s, ten seconds before the retry. The next 60 s cover the retry and
  // its calls of 5 s each.
  loop.advance(platform::seconds(kHour - 20));
  EXPECT_EQ(cloud->callCount(SimCloudContainer::kAccountStatus), statusCalls) << "the new task's first pass found the old one running";
  EXPECT_TRUE(announced.empty());
  loop.advance(platform::seconds(60));
  EXPECT_EQ(announced.size(), 1u);
}

TEST_F(CloudBackupAutomationTest, ATestProcessNeverBacksUpByDefault) {
  // isEnabled, origin and now stay as make() set them. Store and entitlements are working ones, so
  // the empty container cannot be put down to either of those.
  auto untouched = CloudBackupAutomation::make([] { return std::string("{}"); }, [] { return true; });
  untouched->makeStore = [this] { return store; };
  untouched->entitlements = automation->entitlements;
  untouched->start();
  loop.advance(platform::seconds(3 * 86400));
  EXPECT_TRUE(ids().empty());
}

TEST(CompareVersions, DigitRunsCompareAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    // Compared with EXPECT_EQ, so compareVersions() must return exactly -1, 0 or 1 and not just
    // the right sign.
    int order;
  };
  // "01" and "1" are both the number 1, so 1.01 equals 1.1. A version that is a prefix of the
  // other is the lower one: "2.0" < "2.0.1", and "" < "1".
  for (const Case& c : {Case{"1.10", "1.9", 1}, Case{"1.9", "1.10", -1}, Case{"1.01", "1.1", 0}, Case{"2.0", "2.0", 0},
                        Case{"2.0", "2.0.1", -1}, Case{"2.0b", "2.0a", 1}, Case{"", "1", -1}, Case{"10", "9", 1},
                        Case{"1.0", "1.00", 0}})
    EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace quillmere
