// Texts of megabytes from another computer: a fetch of a layout record whose name is 60 MB (refused by
// its size, never cleaned), and a listing of iCloud backups whose device name is 60 MB (cut to a name's
// bound before it is cleaned). Each runs once over the simulated cloud, whose server keeps records as
// JSON and decodes the whole record at every read (a cost of the stand-in, not of the program); the
// ...OfTheRecord cases time the program's own part alone, on a record in memory. Run one at a time
// under /usr/bin/time -v (--benchmark_filter) for its peak memory beside BM_PutOnly's and
// BM_RecordOnly's, which hold the same record and do nothing with it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "kit/library/LibraryDatabase.h"
#include "kit/library/LibraryInvariants.h"
#include "kit/library/icloud/CloudBackupAvailability.h"
#include "kit/library/icloud/CloudBackupStore.h"
#include "kit/library/icloud/LibraryRecordCheck.h"
#include "kit/library/icloud/LibrarySync.h"
#include "kit/library/icloud/LibrarySyncEngine.h"
#include "kit/library/sqlite/DatabaseConnection.h"
#include "kit/library/sqlite/DatabaseMigrator.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/vocabulary/LibraryNames.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimCloudKit.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere::bench {
namespace {

constexpr std::size_t kTextBytes = 60'000'000;
// A layout's rectangle as the library writes one: the left half of the grid.
constexpr const char* kGridRect = R"({"x":0,"y":0,"width":6,"height":12})";

// A layout record of another computer whose name is the 60 MB text.
platform::CloudRecord hugeLayoutName() {
  const std::string actionID = "layout.place.custom.00000000-0000-4000-8000-000000000060";
  platform::CloudRecord record("layoutRecord",
                               platform::CloudRecordID{LibraryInvariants::canonicalID("layout:" + actionID).lowercaseText(), "QuillmereData"});
  record.set("actionID", actionID);
  record.set("name", std::string(kTextBytes, 'n'));
  record.set("gridRectJSON", std::string(kGridRect));
  record.set("createdAt", 1.0);
  record.set("updatedAt", 2.0);
  record.set("schemaVersion", std::int64_t{1});
  return record;
}

// A backup of another computer whose device name is the 60 MB text.
platform::CloudRecord hugeDeviceName() {
  platform::CloudRecord record(CloudKitBackupStore::kRecordType, platform::CloudRecordID{"BACKUP-60MB"});
  record.set("createdAt", platform::CloudDate{});
  record.set("deviceName", std::string(kTextBytes, 'd'));
  record.set("productName", std::string("Quillix"));
  record.set("appVersion", std::string("1.0"));
  record.set("backupFormatVersion", std::int64_t{1});
  return record;
}

struct Cloud {
  platform::TemporaryDirectory home{"quillmere-bench-oversize"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
  std::shared_ptr<sim::SimCloudContainer> cloud = sim.cloud().simContainer(kICloudContainerIdentifier);

  Cloud() { cloud->setAccount(1, std::string("_alice")); }

  // Writes `record` straight into the server, as another computer would.
  void put(platform::CloudRecord record) {
    struct Put {
      platform::Task<void> operator()(std::shared_ptr<sim::SimCloudContainer> container, std::vector<platform::CloudRecord> saves) const {
        std::vector<platform::CloudRecordID> none;
        co_await container->modify(std::move(saves), std::move(none), platform::CloudSavePolicy::allKeys);
      }
    };
    std::vector<platform::CloudRecord> saves;
    saves.push_back(std::move(record));
    platform::spawn(loop, Put{}(cloud, std::move(saves)));
    loop.runUntilIdle();
  }

  // A library file with its sync, which fetches what the server holds at its first run.
  struct Mac {
    std::shared_ptr<DatabaseQueue> database;
    std::shared_ptr<LibrarySync> sync;
  };
  Mac makeMac(const std::string& name) {
    Mac mac;
    std::filesystem::create_directories(home.path() / name);
    mac.database = DatabaseQueue::open(home.path() / name / "library.sqlite");
    LibraryDatabase::migrator().migrate(*mac.database);
    auto db = mac.database;
    mac.sync = LibrarySync::make(
        db, sim.defaults().standard().shared_from_this(), [] { return LibrarySync::Account::current(true, kICloudContainerIdentifier); },
        [db](std::shared_ptr<LibrarySyncAccountDelegate> delegate) {
          return std::make_unique<CloudLibrarySyncEngine>(db, kICloudContainerIdentifier, std::move(delegate));
        });
    return mac;
  }
  void run(Mac& mac) {
    mac.sync->start(nullptr);
    loop.runUntilIdle();
  }

  // The library's zone, made by another computer's first send, then that computer's layout record whose
  // name is the 60 MB text.
  void putHugeLayoutName() {
    Mac other = makeMac("A");
    const std::string id = LibraryInvariants::canonicalID("layout:layout.place.custom.first").lowercaseText();
    other.database->write([&](DatabaseConnection& db) {
      db.execute("INSERT INTO layoutRecord (id, actionID, name, gridRectJSON) VALUES (?, 'layout.place.custom.first', 'First', ?)",
                 {id, std::string(kGridRect)});
    });
    run(other);
    put(hugeLayoutName());
  }
};

void BM_PutOnly(benchmark::State& state) {
  for (auto _ : state) {
    Cloud cloud;
    cloud.putHugeLayoutName();
    Cloud::Mac mac = cloud.makeMac("B");
    benchmark::DoNotOptimize(mac);
  }
}
BENCHMARK(BM_PutOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FetchOfA60MBName(benchmark::State& state) {
  std::size_t setAside = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Cloud cloud;
    cloud.putHugeLayoutName();
    Cloud::Mac mac = cloud.makeMac("B");
    state.ResumeTiming();
    cloud.run(mac);
    setAside = mac.sync->engine()->setAsideCount();
  }
  state.counters["setAside"] = static_cast<double>(setAside);
  if (setAside != 1) state.SkipWithError("the record was not set aside");
}
BENCHMARK(BM_FetchOfA60MBName)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BackupListingWithA60MBDeviceName(benchmark::State& state) {
  std::vector<CloudBackupSummary> summaries;
  for (auto _ : state) {
    state.PauseTiming();
    Cloud cloud;
    cloud.put(hugeDeviceName());
    CloudKitBackupStore store(cloud.cloud);
    state.ResumeTiming();
    platform::Promise<std::vector<CloudBackupSummary>> done;
    platform::Future<std::vector<CloudBackupSummary>> listed = done.future();
    platform::spawn(cloud.loop, store.listBackups(std::nullopt), done);
    cloud.loop.runUntilIdle();
    if (listed.ready()) summaries = listed.get();
  }
  if (summaries.size() != 1 || summaries.front().metadata.deviceName.size() > LibraryNames::maximumBytes)
    state.SkipWithError("the backup was not listed with its name cut");
}
BENCHMARK(BM_BackupListingWithA60MBDeviceName)->Iterations(1)->Unit(benchmark::kMillisecond);

// The program's part alone, on the record in memory: what the sync engine asks of a fetched record
// before it writes it (cleaning, then the checks), and what a listing makes of a backup record.
void BM_RecordOnly(benchmark::State& state) {
  for (auto _ : state) {
    platform::CloudRecord record = hugeLayoutName();
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_RecordOnly)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CheckOfTheRecordWithA60MBName(benchmark::State& state) {
  const platform::CloudRecord record = hugeLayoutName();
  bool refused = false;
  for (auto _ : state) {
    const std::optional<platform::CloudRecord> cleaned = LibraryRecordCheck::cleaned(record);
    refused = LibraryRecordCheck::refusal(cleaned ? *cleaned : record, nullptr).has_value();
  }
  if (!refused) state.SkipWithError("the record was not refused");
}
BENCHMARK(BM_CheckOfTheRecordWithA60MBName)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SummaryOfTheRecordWithA60MBDeviceName(benchmark::State& state) {
  const platform::CloudRecord record = hugeDeviceName();
  std::optional<CloudBackupSummary> summary;
  for (auto _ : state) summary = CloudBackupSummary::fromRecord(record);
  if (!summary || summary->metadata.deviceName.size() > LibraryNames::maximumBytes) state.SkipWithError("the name was not cut");
}
BENCHMARK(BM_SummaryOfTheRecordWithA60MBDeviceName)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere::bench
