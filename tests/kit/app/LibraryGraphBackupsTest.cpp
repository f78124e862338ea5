// The library graph's automatic backups, as the composition root assembles them: made with the sync,
// started when the sync reports ready and stopped when it no longer is, backing up the graph's library.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/backends/WindowControlBackend.h"
#include "kit/app/AppDependencyContainer.h"
#include "kit/app/LibraryGraph.h"
#include "kit/library/LibraryDatabase.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "platform/cloud/CloudKit.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {
namespace {

class LibraryGraphBackupsTest : public ::testing::Test {
 protected:
  LibraryGraphBackupsTest() {
    // The entitlements, the signed-in account and the migrated database are all in place before
    // the graph is made, which comes last.
    sim.ownApplication().setEntitlement("com.apple.developer.icloud-container-identifiers",
                                        platform::DefaultsValue(std::vector<std::string>{kICloudContainerIdentifier}));
    sim.ownApplication().setEntitlement("com.apple.developer.icloud-services", platform::DefaultsValue(std::vector<std::string>{"CloudKit"}));
    cloud->setAccount(1, std::string("_alice"));
    auto database = DatabaseQueue::open(home.path() / "library.sqlite");
    LibraryDatabase::migrator().migrate(*database);
    graph = AppDependencyContainer::makeLibraryGraph(std::move(database), std::nullopt);
  }
  // Runs before the members are destroyed, so no shared graph is left pointing at the one this
  // fixture owns.
  ~LibraryGraphBackupsTest() override { LibraryGraph::installShared(nullptr); }

  std::size_t backupCount() {
    std::size_t n = 0;
    // Adds 1 for each backup record and 0 for any other, since the zone may hold records of other
    // types too.
    for (const auto& record : cloud->allRecords(platform::kDefaultCloudZoneName)) n += record.recordType() == "LibraryBackup";
    return n;
  }

  // Members are built from here downwards and destroyed in reverse. The graph comes last, so it is
  // made and destroyed while the simulated platform, its desktop and its loop still exist.
  ScopedWindowControlBackend fullFlavour{WindowControlBackend::accessibility};
  platform::TemporaryDirectory home{"quillmere-graph-backups"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
  // The container is looked up by the identifier that the entitlement names, so the test can
  // change its account and read its records directly.
  std::shared_ptr<sim::SimCloudContainer> cloud = sim.cloud().simContainer(kICloudContainerIdentifier);
  std::unique_ptr<LibraryGraph> graph;
};

TEST_F(LibraryGraphBackupsTest, TheSyncsReadinessStartsAndStopsTheBackupsOfTheGraphsLibrary) {
  ASSERT_TRUE(graph->sync());
  CloudBackupAutomation* automation = graph->backupAutomation();
  ASSERT_TRUE(automation);
  // Making the graph schedules nothing; the sync first has to become ready, which takes
  // bootstrap() and some turns of the loop.
  EXPECT_FALSE(automation->isScheduled());
  EXPECT_FALSE(graph->isBackupAutomationEnabled());

  // The enable test as the graph gives it; the field answers false in a test process otherwise.
  automation->isEnabled = [g = graph.get()] { return g->isBackupAutomationEnabled(); };
  graph->bootstrap();
  // Two simulated seconds are enough for the sync to reach `current`, and this is what starts the
  // schedule.
  loop.advance(platform::seconds(2));
  ASSERT_EQ(graph->sync()->status(), LibrarySync::Status::current);
  EXPECT_TRUE(automation->isScheduled());
  EXPECT_TRUE(graph->isBackupAutomationEnabled());
  // One simulated hour brings exactly one backup.
  loop.advance(platform::seconds(3600));
  ASSERT_EQ(backupCount(), 1u);
  const auto records = cloud->allRecords(platform::kDefaultCloudZoneName);
  auto backup = std::find_if(records.begin(), records.end(), [](const platform::CloudRecord& r) { return r.recordType() == "LibraryBackup"; });
  ASSERT_NE(backup, records.end());
  auto payload = backup->asset("payload");
  ASSERT_TRUE(payload);
  // The library has not been changed since the backup, so an export made now must equal the stored
  // payload. This shows that the backup was taken from this graph's library.
  EXPECT_EQ(platform::readWholeFile(payload->fileURL).value(), graph->exportLibraryData());

  // Signed out: the sync is no longer ready, so the backups stop.
  cloud->setAccount(3, std::nullopt);
  loop.advance(platform::seconds(2));
  EXPECT_FALSE(automation->isScheduled());
  // Two days would be ample for further backups if the schedule had survived the sign-out.
  loop.advance(platform::seconds(2 * 86400));
  // The loop is not advanced after this sign-in, so the count below covers the signed-out days and
  // nothing later.
  cloud->setAccount(1, std::string("_alice"));
  EXPECT_EQ(backupCount(), 1u);
}

}  // namespace
}  // namespace quillmere
