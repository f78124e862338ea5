// The sync under faults: a process killed between the two files of one commit, and records on the server
// that cannot be applied (hostile fields, a slot whose workspace is gone).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <limits>
#include <map>
#include <optional>

#include "ICloudTestSupport.h"
#include "kit/library/icloud/LibraryRecordCheck.h"
#include "kit/library/icloud/LibraryRecordPayloadCheck.h"
#include "kit/library/store/SQLiteLibraryRepository.h"
#include "kit/vocabulary/UUID.h"
#include "platform/cloud/SQLiteSyncEngine.h"

namespace quillmere {
namespace {

using platform::CloudRecord;
using platform::CloudValue;
using testing_support::ICloudTest;
using Status = LibrarySync::Status;

constexpr const char* kZone = "QuillmereData";
// A slot's application and placement as the library writes them.
constexpr const char* kApp = R"({"bundleID":"com.example.a"})";
constexpr const char* kPlacement = R"({"x":0,"y":0,"width":0.5,"height":1})";

// The unix file layer's write calls, replaced in a forked child: the first write to the sync metadata's
// files (its database or its log) kills the process. The library's own file has taken the save by then.
namespace crash {
sqlite3_syscall_ptr realWrite = nullptr, realPwrite = nullptr, realPwrite64 = nullptr;

bool isMetadataFile(int fd) {
  char target[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  const std::string path(target, static_cast<std::size_t>(n));
  auto endsWith = [&](std::string_view s) { return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0; };
  return endsWith(".metadata.sqlite") || endsWith(".metadata.sqlite-wal");
}
ssize_t write(int fd, const void* bytes, size_t n) {
  if (isMetadataFile(fd)) ::raise(SIGKILL);
  return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(realWrite)(fd, bytes, n);
}
ssize_t pwrite(int fd, const void* bytes, size_t n, off_t at) {
  if (isMetadataFile(fd)) ::raise(SIGKILL);
  return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(realPwrite)(fd, bytes, n, at);
}
ssize_t pwrite64(int fd, const void* bytes, size_t n, off_t at) {
  if (isMetadataFile(fd)) ::raise(SIGKILL);
  return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(realPwrite64)(fd, bytes, n, at);
}
void arm() {
  sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
  realWrite = vfs->xGetSystemCall(vfs, "write");
  realPwrite = vfs->xGetSystemCall(vfs, "pwrite");
  realPwrite64 = vfs->xGetSystemCall(vfs, "pwrite64");
  vfs->xSetSystemCall(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(&crash::write));
  if (realPwrite) vfs->xSetSystemCall(vfs, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&crash::pwrite));
  if (realPwrite64) vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&crash::pwrite64));
}
}  // namespace crash

// The unix file layer's write calls, replaced in this process: a write fails with ENOSPC as on a full disk
// once `failFrom` writes have gone (a disk filling up), when it would grow the file whose name ends in
// `refusedGrowth`, or when it would grow the files past the `room` left (a nearly full disk). With
// `onlyUnder`, only the files inside that folder and SQLite's temporary files count and fail (one
// computer's disk; the service's file lives elsewhere). Counts the writes, and whether one was refused.
namespace fulldisk {
sqlite3_syscall_ptr realWrite = nullptr, realPwrite = nullptr, realPwrite64 = nullptr;
std::optional<int> failFrom;
std::string refusedGrowth;
std::string onlyUnder;
std::optional<std::int64_t> room;  // bytes the files may still grow by, all together (a nearly full disk)
int writes = 0;
bool refused = false;

std::string pathOf(int fd) {
  char target[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}
bool refuses(int fd, std::size_t n, off_t at) {
  // SQLite's temporary files (statement journals, sorts) are on the same disk, wherever their folder is.
  if (!onlyUnder.empty() && pathOf(fd).rfind(onlyUnder, 0) != 0 && pathOf(fd).find("/etilqs_") == std::string::npos) return false;
  ++writes;
  bool refuse = failFrom && writes > *failFrom;
  if (!refusedGrowth.empty()) {
    const std::string path = pathOf(fd);
    struct stat info {};
    const bool named = path.size() >= refusedGrowth.size() && path.compare(path.size() - refusedGrowth.size(), refusedGrowth.size(), refusedGrowth) == 0;
    if (named && ::fstat(fd, &info) == 0 && at + static_cast<off_t>(n) > info.st_size) refuse = true;
  }
  if (room) {
    struct stat info {};
    const std::int64_t growth = ::fstat(fd, &info) == 0 ? std::max<std::int64_t>(0, at + static_cast<off_t>(n) - info.st_size) : 0;
    if (growth > *room) refuse = true;
    else if (!refuse) *room -= growth;
  }
  if (refuse) {
    refused = true;
    errno = ENOSPC;
  }
  return refuse;
}
ssize_t write(int fd, const void* bytes, size_t n) {
  if (refuses(fd, n, ::lseek(fd, 0, SEEK_CUR))) return -1;
  return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(realWrite)(fd, bytes, n);
}
ssize_t pwrite(int fd, const void* bytes, size_t n, off_t at) {
  if (refuses(fd, n, at)) return -1;
  return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(realPwrite)(fd, bytes, n, at);
}
ssize_t pwrite64(int fd, const void* bytes, size_t n, off_t at) {
  if (refuses(fd, n, at)) return -1;
  return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(realPwrite64)(fd, bytes, n, at);
}
// Installs the refusing calls for as long as it lives.
struct Armed {
  Armed(std::optional<int> from, std::string growth, std::string folder = {}, std::optional<std::int64_t> free = std::nullopt) {
    failFrom = from;
    refusedGrowth = std::move(growth);
    onlyUnder = std::move(folder);
    room = free;
    writes = 0;
    refused = false;
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    realWrite = vfs->xGetSystemCall(vfs, "write");
    realPwrite = vfs->xGetSystemCall(vfs, "pwrite");
    realPwrite64 = vfs->xGetSystemCall(vfs, "pwrite64");
    vfs->xSetSystemCall(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(&fulldisk::write));
    if (realPwrite) vfs->xSetSystemCall(vfs, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&fulldisk::pwrite));
    if (realPwrite64) vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&fulldisk::pwrite64));
  }
  ~Armed() {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    vfs->xSetSystemCall(vfs, "write", realWrite);
    if (realPwrite) vfs->xSetSystemCall(vfs, "pwrite", realPwrite);
    if (realPwrite64) vfs->xSetSystemCall(vfs, "pwrite64", realPwrite64);
  }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;
};
}  // namespace fulldisk

std::int64_t countIn(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  std::int64_t result = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
    result = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

class LibrarySyncFaultTest : public ICloudTest {
 protected:
  // Writes records straight into the server, as another computer (or a damaged one) would.
  void put(std::vector<CloudRecord> records) {
    struct Put {
      platform::Task<void> operator()(std::shared_ptr<sim::SimCloudContainer> container, std::vector<CloudRecord> saves) const {
        std::vector<platform::CloudRecordID> none;
        co_await container->modify(std::move(saves), std::move(none), platform::CloudSavePolicy::allKeys);
      }
    };
    platform::Promise<void> done;
    platform::Future<void> finished = done.future();
    platform::spawn(loop, Put{}(cloud, std::move(records)), done);
    loop.runUntilIdle();
    ASSERT_TRUE(finished.ready());
    finished.get();
  }
  static CloudRecord record(const std::string& type, const std::string& id, std::map<std::string, CloudValue> fields) {
    CloudRecord r(type, platform::CloudRecordID{id, kZone});
    for (auto& [key, value] : fields) r.set(key, std::move(value));
    return r;
  }
  std::vector<std::string> setAsideLines() {
    std::vector<std::string> out;
    for (const auto& entry : sim.systemLog().entries("Sync"))
      if (entry.message.rfind("Set aside the record ", 0) == 0) out.push_back(entry.message);
    return out;
  }
  static std::string newID() { return UUID::random().lowercaseText(); }
};

TEST_F(LibrarySyncFaultTest, AChangeWhoseMarkACrashLostIsSentByTheNextEngine) {
  auto a = makeMac("A");
  auto b = makeMac("B");
  runSync(*a);
  runSync(*b);
  a.reset();  // the first process quits
  loop.runUntilIdle();

  const std::filesystem::path library = home / "A" / "library.sqlite";
  const std::string crashed = canonicalID("layout:layout.place.custom.crash");
  const pid_t child = ::fork();
  if (child == 0) {
    // Two more runs of the program on A's library: the first saves and quits before it sends, the next is
    // killed when it first writes the marks of the journalled save.
    auto database = DatabaseQueue::open(library);
    auto engine = std::make_unique<CloudLibrarySyncEngine>(database, kICloudContainerIdentifier, nullptr);
    database->write([&](DatabaseConnection& db) {
      db.execute("INSERT INTO layoutRecord (id, actionID, name, gridRectJSON) VALUES ('" + crashed + "', 'layout.place.custom.crash', 'Survivor', '" +
                 kLayoutRect + "')");
    });
    engine.reset();
    database.reset();
    database = DatabaseQueue::open(library);
    crash::arm();
    CloudLibrarySyncEngine next(database, kICloudContainerIdentifier, nullptr);
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed inside its save: " << status;
  // The kill fell between the two files: the row is kept, its mark in the metadata is not.
  ASSERT_EQ(countIn(library, "SELECT count(*) FROM layoutRecord WHERE id = '" + crashed + "'"), 1);
  ASSERT_EQ(countIn(home / "A" / ".library.metadata.sqlite", "SELECT count(*) FROM recordMetadata WHERE recordPrimaryKey = '" + crashed + "'"), 0);

  auto again = makeMac("A");
  runSync(*again);
  EXPECT_EQ(again->sync->status(), Status::current);
  EXPECT_FALSE(again->sync->engine()->hasPendingChanges());
  runSync(*b);
  EXPECT_EQ(text(*b, "SELECT name FROM layoutRecord WHERE id = '" + crashed + "'"), "Survivor");
}

// A save whose commit meets a full disk at each point in turn (the disk full from the Nth write on, or the
// growth of each file of the library refused): whatever the save reports is what the library holds, and a
// save that landed is sent at the next sync.
TEST_F(LibrarySyncFaultTest, ASaveMeetingAFullDiskAnywhereInItsCommitReportsWhatTheLibraryHolds) {
  auto other = makeMac("other");
  insertLayout(*other, "layout.place.custom.first", "First");  // makes the zone
  runSync(*other);
  struct Case {
    std::string name;
    std::optional<int> failFrom;
    std::string growth;
  };
  std::vector<Case> cases;
  for (const char* file : {"/library.sqlite", "/library.sqlite-wal", "/.library.metadata.sqlite", "/.library.metadata.sqlite-wal"})
    cases.push_back({std::string("growth of ") + file, std::nullopt, file});
  for (int n = 0; n < 40; ++n) cases.push_back({"full after " + std::to_string(n) + " writes", n, ""});
  int landed = 0, refused = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string name = "mac" + std::to_string(i);
    auto mac = makeMac(name);
    runSync(*mac);
    ASSERT_FALSE(mac->sync->engine()->hasPendingChanges());
    const std::string id = newID();
    bool reported = true;
    bool wasRefused = false;
    {
      fulldisk::Armed armed(c.failFrom, c.growth);
      try {
        // A workspace and its slot, in the one transaction of a save.
        mac->database->write([&](DatabaseConnection& db) {
          db.execute("INSERT INTO workspaceRecord (id, actionID, name) VALUES ('" + id + "', 'workspace." + id + "', 'Saved')");
          db.execute("INSERT INTO workspaceSlotRecord (id, workspaceID) VALUES ('" + newID() + "', '" + id + "')");
        });
      } catch (const std::exception&) {
        reported = false;
      }
      wasRefused = fulldisk::refused;
    }
    const auto held = countIn(home / name / "library.sqlite", "SELECT count(*) FROM workspaceRecord WHERE id = '" + id + "'");
    EXPECT_EQ(held, reported ? 1 : 0) << (reported ? "reported saved, not in the library" : "reported failed, in the library");
    if (held == 1) {
      ++landed;
      EXPECT_TRUE(mac->sync->engine()->hasPendingChanges()) << "a landed save waits to be sent";
      runSync(*mac);
      const auto records = cloud->allRecords(kZone);
      EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const CloudRecord& r) { return r.recordID().recordName == id; }))
          << "the landed save did not reach iCloud";
    }
    if (!reported) ++refused;
    if (c.failFrom && !wasRefused) break;  // the save's commit needed fewer writes: the sweep is done
  }
  EXPECT_GT(refused, 0) << "no write was refused";
  EXPECT_GT(landed, 0);
}

// A sync whose disk fills at each point in turn of its run, while another computer's change waits to be
// fetched: where the change reached the library the failed run says so, and that what could not be
// recorded is tried again (the tokens and marks live in the sync's own file, which a full disk refuses
// after the library's commit); where it did not, it does not claim it. With room again, the next sync
// records it and is current.
TEST_F(LibrarySyncFaultTest, ARunMeetingAFullDiskSaysWhetherTheChangesFromICloudAreIn) {
  auto other = makeMac("other");
  insertLayout(*other, "layout.place.custom.first", "First");
  runSync(*other);
  const std::string inText = "The changes from iCloud are in the library; what could not be recorded is tried again at the next sync.";
  int landedAndFailed = 0, refusedRuns = 0;
  for (int n = 0; n < 80; ++n) {
    SCOPED_TRACE("full after " + std::to_string(n) + " writes");
    const std::string name = "mac" + std::to_string(n);
    auto mac = makeMac(name);
    runSync(*mac);
    ASSERT_EQ(mac->sync->status(), Status::current);
    const std::string id = insertLayout(*other, "layout.place.custom.change" + std::to_string(n), "Change");
    runSync(*other);
    bool refused = false;
    {
      fulldisk::Armed armed(n, "", (home / name).string() + "/");
      runSync(*mac);
      refused = fulldisk::refused;
    }
    const bool landed = count(*mac, "layoutRecord WHERE id = '" + id + "'") == 1;
    if (mac->sync->status() == Status::failed) {
      ++refusedRuns;
      ASSERT_TRUE(mac->sync->lastError());
      if (landed) {
        ++landedAndFailed;
        EXPECT_EQ(*mac->sync->lastError(), inText) << ::testing::PrintToString(log.errors());
      } else {
        EXPECT_NE(*mac->sync->lastError(), inText);
      }
    }
    runSync(*mac);
    EXPECT_EQ(mac->sync->status(), Status::current) << mac->sync->lastError().value_or("");
    EXPECT_EQ(count(*mac, "layoutRecord WHERE id = '" + id + "'"), 1) << "the change did not arrive with room again";
    if (!refused) break;  // the run needed fewer writes: the sweep is done
  }
  EXPECT_GT(refusedRuns, 0) << "no run failed";
  EXPECT_GT(landedAndFailed, 0) << "no run failed after the change reached the library";
}

// A peer's batch of ten new workspaces of 22 slots each, fetched by a computer whose disk has only some
// kilobytes free, at each size of that room in turn: a failed run claims the changes are in the library
// only when they are, also where the write failed in its body (a record set aside for the full disk, whose
// note then found no room), which puts nothing in, whatever the file's version did meanwhile.
TEST_F(LibrarySyncFaultTest, ABatchMeetingANearlyFullDiskSaysWhetherItsChangesAreIn) {
  auto other = makeMac("other");
  insertLayout(*other, "layout.place.custom.first", "First");
  runSync(*other);
  const std::string inText = "The changes from iCloud are in the library; what could not be recorded is tried again at the next sync.";
  int landedAndFailed = 0, failedRuns = 0, failedSettingARecordAside = 0;
  for (int kilobytes = 0; kilobytes <= 240; kilobytes += 16) {
    SCOPED_TRACE(std::to_string(kilobytes) + " KB free");
    const std::string name = "mac" + std::to_string(kilobytes);
    auto mac = makeMac(name);
    runSync(*mac);
    ASSERT_EQ(mac->sync->status(), Status::current);
    other->database->write([&](DatabaseConnection& db) {
      for (int w = 0; w < 10; ++w) {
        const std::string actionID = "workspace." + newID();
        const std::string workspace = canonicalID("workspace:" + actionID);
        db.execute("INSERT INTO workspaceRecord (id, actionID, name) VALUES ('" + workspace + "', '" + actionID + "', 'Desk " +
                   std::to_string(kilobytes) + "-" + std::to_string(w) + "')");
        for (int slot = 0; slot < 22; ++slot)
          db.execute("INSERT INTO workspaceSlotRecord (id, workspaceID, appJSON, placementJSON) VALUES ('" + newID() + "', '" + workspace +
                     "', '" + kApp + "', '" + kPlacement + "')");
      }
    });
    runSync(*other);
    const std::string batch = "workspaceRecord WHERE name LIKE 'Desk " + std::to_string(kilobytes) + "-%'";
    const std::string slots = "workspaceSlotRecord WHERE workspaceID IN (SELECT id FROM " + batch + ")";
    {
      fulldisk::Armed armed(std::nullopt, "", (home / name).string() + "/", std::int64_t{kilobytes} * 1024);
      runSync(*mac);
    }
    const auto held = count(*mac, batch);
    if (mac->sync->status() == Status::failed) {
      ++failedRuns;
      const auto errors = log.errors();
      if (!errors.empty() && errors.back().find(std::string("INTO syncMetadata.") + platform::SQLiteSyncEngine::kSetAsideTable) != std::string::npos)
        ++failedSettingARecordAside;
      ASSERT_TRUE(mac->sync->lastError());
      if (held > 0) {
        ++landedAndFailed;
        EXPECT_EQ(*mac->sync->lastError(), inText);
      } else {
        EXPECT_EQ(*mac->sync->lastError(), "The library could not be updated with the changes from iCloud.");
      }
    }
    runSync(*mac);
    EXPECT_EQ(mac->sync->status(), Status::current) << mac->sync->lastError().value_or("");
    EXPECT_EQ(count(*mac, batch), 10) << "the batch did not arrive with room again";
    EXPECT_EQ(count(*mac, slots), 220);
  }
  EXPECT_GT(failedRuns, 0);
  EXPECT_GT(failedSettingARecordAside, 0) << "no run failed setting a record aside";
}

struct HostileCase {
  const char* name;
  const char* type;
  std::map<std::string, CloudValue> fields;
  const char* reason;  // a part of the logged reason
};

TEST_F(LibrarySyncFaultTest, RecordsThatCannotBeAppliedAreSetAsideOnceAndTheRestAppliesAndLaterChangesArrive) {
  std::string displays = "{\"displays\": [";
  for (int i = 0; i < 65; ++i) displays += std::string(i ? "," : "") + "{}";
  displays += "]}";
  const std::vector<HostileCase> cases = {
      {"textInAnInteger", "shortcutBindingRecord", {{"actionID", std::string("left-half")}, {"keyCode", std::string("twelve")}},
       "\"keyCode\" is not an integer"},
      {"hugeNumberInAnInteger", "cycleRecord", {{"name", std::string("C")}, {"sortOrder", 1e308}}, "\"sortOrder\" is not an integer"},
      {"bytesInAText", "layoutRecord", {{"name", platform::CloudBytes{1, 2, 3}}}, "\"name\" is not a text"},
      {"overlongText", "layoutRecord", {{"name", std::string(2 * 1024 * 1024, 'x')}}, "bytes, more than"},
      {"textInANumber", "layoutRecord", {{"name", std::string("L")}, {"createdAt", std::string("yesterday")}}, "\"createdAt\" is not a number"},
      {"notAnID", "paletteItemRecord", {{"paletteID", std::string("nowhere")}, {"actionID", std::string("x")}}, "\"paletteID\" is not an id"},
      {"notJSON", "layoutRecord", {{"gridRectJSON", std::string("{")}}, "\"gridRectJSON\" is not JSON"},
      {"switchBeyondOne", "behaviorRecord", {{"switcherEnabled", std::int64_t{7}}}, "\"switcherEnabled\" is not 0 or 1"},
      {"missingRequiredColumn", "paletteRecord", {}, "NOT NULL"},
      {"tooManyDisplays", "workspaceRecord", {{"name", std::string("W")}, {"displayTopologyJSON", displays}}, "65 displays"},
      {"slotWithoutItsWorkspace", "workspaceSlotRecord",
       {{"workspaceID", newID()}, {"positionIndex", std::int64_t{0}}, {"appJSON", std::string(kApp)}, {"placementJSON", std::string(kPlacement)},
        {"displayIndex", std::int64_t{0}}, {"windowSelectorJSON", std::string("{}")}, {"schemaVersion", std::int64_t{1}}},
       "its parent record is missing"},
  };
  auto a = makeMac("A");
  auto b = makeMac("B");
  insertLayout(*a, "layout.place.custom.first", "First");  // A's first send makes the zone
  runSync(*a);
  runSync(*b);
  std::vector<CloudRecord> records;
  std::vector<std::string> ids;
  for (const auto& c : cases) {
    ids.push_back(newID());
    records.push_back(record(c.type, ids.back(), c.fields));
  }
  // A record as this program sends one: under its row's canonical id.
  const std::string good = canonicalID("layout:layout.place.custom.fine");
  records.push_back(record("layoutRecord", good,
                           {{"actionID", std::string("layout.place.custom.fine")}, {"name", std::string("Fine")}, {"gridRectJSON", std::string(kLayoutRect)},
                            {"createdAt", 1.0}, {"updatedAt", 2.0}, {"schemaVersion", std::int64_t{1}}}));
  put(std::move(records));
  ASSERT_EQ(cloud->allRecords(kZone).size(), cases.size() + 2);

  runSync(*b);
  EXPECT_EQ(text(*b, "SELECT name FROM layoutRecord WHERE id = '" + good + "'"), "Fine");
  EXPECT_EQ(b->sync->status(), Status::current);
  EXPECT_EQ(b->sync->lastError(), std::nullopt);
  // The missing column and the missing parent depend on what the library holds; the rest wait for a new version.
  EXPECT_EQ(b->sync->setAsideNote(), std::optional<std::string>("11 changes from iCloud could not be applied: 2 are tried again at each "
                                                                "sync, 9 wait until they change in iCloud."));
  const auto lines = setAsideLines();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(count(*b, std::string(cases[i].type) + " WHERE id = '" + ids[i] + "'"), 0);
    const auto matching = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(std::string(cases[i].type) + " " + ids[i] + " ") != std::string::npos && line.find(cases[i].reason) != std::string::npos;
    });
    EXPECT_EQ(matching, 1) << (lines.empty() ? std::string("no line") : lines.front());
  }
  EXPECT_EQ(lines.size(), cases.size()) << ::testing::PrintToString(lines);

  // The token moved: the next change of another computer arrives, and the set-aside records, asked for
  // again, are not logged again (A, fetching them for the first time, logs its own lines once).
  const std::string later = insertLayout(*a, "layout.place.custom.later", "Later");
  runSync(*a);
  runSync(*b);
  EXPECT_EQ(text(*b, "SELECT name FROM layoutRecord WHERE id = '" + later + "'"), "Later");
  EXPECT_EQ(setAsideLines().size(), 2 * cases.size()) << ::testing::PrintToString(setAsideLines());
  EXPECT_EQ(b->sync->status(), Status::current);
}

TEST_F(LibrarySyncFaultTest, ASlotAddedWhileAnotherComputerDeletedItsWorkspaceWaitsAsideUntilTheWorkspaceComesBack) {
  auto a = makeMac("A");
  auto b = makeMac("B");
  const std::string workspace = insertWorkspace(*a, "workspace.place.desk", "Desk"), slot = newID();
  runSync(*a);
  runSync(*b);
  ASSERT_EQ(count(*b, "workspaceRecord"), 1);

  // B deletes the workspace; A, not yet told, adds a slot to it.
  execute(*b, "DELETE FROM workspaceRecord WHERE id = '" + workspace + "'");
  runSync(*b);
  execute(*a, "INSERT INTO workspaceSlotRecord (id, workspaceID, appJSON, placementJSON) VALUES ('" + slot + "', '" + workspace + "', '" +
                  kApp + "', '" + kPlacement + "')");
  runSync(*a);
  const std::string after = insertLayout(*a, "layout.place.custom.after", "After");
  runSync(*a);

  runSync(*b);
  EXPECT_EQ(text(*b, "SELECT name FROM layoutRecord WHERE id = '" + after + "'"), "After");
  EXPECT_EQ(count(*b, "workspaceSlotRecord"), 0);
  EXPECT_EQ(b->sync->status(), Status::current);
  EXPECT_EQ(b->sync->lastError(), std::nullopt);
  EXPECT_EQ(b->sync->setAsideNote(), std::optional<std::string>("1 change from iCloud could not be applied; it is tried again at each sync."));

  // The workspace comes back (restored on A): the slot, asked for again, now applies.
  put({record("workspaceRecord", workspace,
              {{"actionID", std::string("workspace.place.desk")}, {"name", std::string("Desk")}, {"autoApplyOnTopologyMatch", std::int64_t{0}},
               {"launchMissingApps", std::int64_t{0}}, {"createdAt", 1.0}, {"updatedAt", 2.0}, {"schemaVersion", std::int64_t{1}}})});
  runSync(*b);
  EXPECT_EQ(count(*b, "workspaceSlotRecord"), 1);
  EXPECT_EQ(b->sync->setAsideNote(), std::nullopt);
}

// What the snapshot would drop at every read (a slot whose placement does not decode, a workspace's behaviour
// that does not) is set aside at the
// fetch with its reason, and so is a record the service cannot read (logged by the service); neither they
// nor a record refused for its size are asked for again until they change.
TEST_F(LibrarySyncFaultTest, PayloadsTheSnapshotCannotReadAndUnreadableRecordsWaitAsideUntilTheyChange) {
  auto a = makeMac("A");
  auto b = makeMac("B");
  const std::string workspace = insertWorkspace(*a, "workspace.place.desk", "Desk");
  runSync(*a);
  runSync(*b);
  auto slot = [&](const std::string& placement) {
    return std::map<std::string, CloudValue>{{"workspaceID", workspace}, {"positionIndex", std::int64_t{0}},
                                             {"appJSON", std::string(R"({"bundleID":"com.example.a"})")}, {"placementJSON", placement},
                                             {"displayIndex", std::int64_t{0}}, {"windowSelectorJSON", std::string("{}")},
                                             {"schemaVersion", std::int64_t{1}}};
  };
  const std::string good = newID(), listPlacement = newID(), oversize = newID(), unreadable = newID(), badBehavior = newID();
  put({record("workspaceSlotRecord", good, slot(kPlacement)), record("workspaceSlotRecord", listPlacement, slot("[]")),
       record("workspaceRecord", badBehavior, {{"name", std::string("Odd")}, {"behaviorJSON", std::string("[1]")}}),
       record("layoutRecord", oversize, {{"name", std::string(2 * 1024 * 1024, 'x')}}),
       record("layoutRecord", unreadable, {{"name", std::string("Unreadable")}})});
  {
    // The service's file damaged under one record's fields.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((cloud->folder() / "server.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 1000);
    EXPECT_EQ(sqlite3_exec(db, ("UPDATE records SET fields = '{\"name\": [\"s\", 7]}' WHERE name = '" + unreadable + "'").c_str(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
  }
  runSync(*b);
  EXPECT_EQ(count(*b, "workspaceSlotRecord WHERE id = '" + good + "'"), 1);
  for (const auto& id : {listPlacement, oversize, unreadable})
    EXPECT_EQ(count(*b, "workspaceSlotRecord WHERE id = '" + id + "'") + count(*b, "layoutRecord WHERE id = '" + id + "'"), 0) << id;
  const auto lines = setAsideLines();
  auto logged = [&](const std::string& id, const std::string& reason) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(id) != std::string::npos && line.find(reason) != std::string::npos;
    });
  };
  EXPECT_EQ(logged(listPlacement, "\"placementJSON\" does not decode"), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(logged(oversize, "bytes, more than"), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(logged(unreadable, "the service cannot read it"), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(logged(badBehavior, "\"behaviorJSON\" does not decode"), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(count(*b, "workspaceRecord WHERE id = '" + badBehavior + "'"), 0);
  const auto serviceLines = sim.systemLog().entries("SimCloudKit");
  EXPECT_TRUE(std::any_of(serviceLines.begin(), serviceLines.end(),
                          [&](const auto& entry) { return entry.message.find("Cannot read the record layoutRecord " + unreadable) != std::string::npos; }));
  EXPECT_EQ(b->sync->engine()->setAsideCount(), 4u) << ::testing::PrintToString(lines);
  EXPECT_EQ(b->sync->status(), Status::current);
  EXPECT_EQ(b->sync->setAsideNote(), std::optional<std::string>("4 changes from iCloud could not be applied; they wait until they change in iCloud."));

  // A, fetching them for the first time, sets them aside too; then neither asks for them again.
  const std::string later = insertLayout(*a, "layout.place.custom.later", "Later");
  runSync(*a);
  const int fetches = cloud->callCount("fetch");
  const auto loggedLines = setAsideLines().size();
  runSync(*b);
  runSync(*b);
  runSync(*a);
  EXPECT_EQ(text(*b, "SELECT name FROM layoutRecord WHERE id = '" + later + "'"), "Later");
  EXPECT_EQ(cloud->callCount("fetch"), fetches) << "a record set aside for its own fields was asked for again";
  EXPECT_EQ(setAsideLines().size(), loggedLines) << "logged again";

  // Its next version arrives with the zone's changes and applies.
  put({record("workspaceSlotRecord", listPlacement, slot(kPlacement))});
  runSync(*b);
  EXPECT_EQ(count(*b, "workspaceSlotRecord WHERE id = '" + listPlacement + "'"), 1);
  EXPECT_EQ(b->sync->engine()->setAsideCount(), 3u);
}

// A layout the action catalogue could not use (a rectangle that does not decode, one off the grid or of no
// size, an id that names no custom layout, as the importer refuses them) and a payload carrying a megabyte
// this program does not read wait aside with their reason instead of being stored; a payload with a small
// member of a newer version is kept as it came.
TEST_F(LibrarySyncFaultTest, UnusableLayoutsAndOversizePayloadsWaitAsideWithTheirReason) {
  auto a = makeMac("A");
  auto b = makeMac("B");
  const std::string workspace = insertWorkspace(*a, "workspace.place.desk", "Desk");
  runSync(*a);
  runSync(*b);
  const std::string megabyte(1000 * 1000, 'm');
  auto layout = [](const std::string& key, const std::string& rect) {
    const std::string actionID = "layout.place.custom." + key;
    return std::pair{canonicalID("layout:" + actionID),
                     std::map<std::string, CloudValue>{{"actionID", actionID}, {"name", std::string("L")}, {"gridRectJSON", rect},
                                                       {"createdAt", 1.0}, {"updatedAt", 2.0}, {"schemaVersion", std::int64_t{1}}}};
  };
  auto slot = [&](const std::string& app) {
    return std::map<std::string, CloudValue>{{"workspaceID", workspace}, {"positionIndex", std::int64_t{0}}, {"appJSON", app},
                                             {"placementJSON", std::string(kPlacement)}, {"displayIndex", std::int64_t{0}},
                                             {"windowSelectorJSON", std::string("{}")}, {"schemaVersion", std::int64_t{1}}};
  };
  struct Case {
    const char* name;
    CloudRecord record;
    const char* reason;  // none: applied
  };
  auto layoutCase = [&](const char* name, const std::string& key, const std::string& rect, const char* reason) {
    auto [id, fields] = layout(key, rect);
    return Case{name, record("layoutRecord", id, fields), reason};
  };
  std::vector<Case> cases = {
      layoutCase("an empty list", "list", "[]", "\"gridRectJSON\" does not decode"),
      layoutCase("texts for numbers", "texts", R"({"x":"0","y":0,"width":6,"height":12})", "\"gridRectJSON\" does not decode"),
      layoutCase("no rectangle", "none", "{}", "\"gridRectJSON\" does not decode"),
      layoutCase("off the grid", "off", R"({"x":10,"y":0,"width":6,"height":12})", "\"gridRectJSON\" is not whole cells of the grid"),
      layoutCase("of no size", "empty", R"({"x":0,"y":0,"width":0,"height":12})", "\"gridRectJSON\" is not whole cells of the grid"),
      layoutCase("a megabyte beside the rectangle", "large", R"({"x":0,"y":0,"width":6,"height":12,"note":")" + megabyte + "\"}",
                 "\"gridRectJSON\" holds 1000045 bytes for 35 bytes of content"),
      layoutCase("a newer version's member", "newer", R"({"x":0,"y":0,"width":6,"height":12,"corner":"round"})", nullptr),
      layoutCase("a plain layout", "plain", R"({"x":6,"y":0,"width":6,"height":12})", nullptr),
      {"a slot with a megabyte beside its application", record("workspaceSlotRecord", newID(), slot(R"({"bundleID":"com.example.a","icon":")" + megabyte + "\"}")),
       "\"appJSON\" holds 1000038 bytes for 28 bytes of content"},
      {"a plain slot", record("workspaceSlotRecord", newID(), slot(kApp)), nullptr},
  };
  {
    auto [id, fields] = layout(" ", R"({"x":0,"y":0,"width":6,"height":12})");
    cases.push_back({"a blank custom id", record("layoutRecord", id, fields), "\"actionID\" is not the id of a custom layout"});
  }
  std::vector<CloudRecord> records;
  for (const auto& c : cases) records.push_back(c.record);
  put(std::move(records));
  runSync(*b);
  EXPECT_EQ(b->sync->status(), Status::current);
  const auto lines = setAsideLines();
  std::size_t refused = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& id = c.record.recordID().recordName;
    EXPECT_EQ(count(*b, c.record.recordType() + " WHERE id = '" + id + "'"), c.reason ? 0 : 1);
    if (!c.reason) continue;
    ++refused;
    const auto matching = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(c.record.recordType() + " " + id + " ") != std::string::npos && line.find(c.reason) != std::string::npos;
    });
    EXPECT_EQ(matching, 1) << ::testing::PrintToString(lines);
  }
  EXPECT_EQ(text(*b, "SELECT gridRectJSON FROM layoutRecord WHERE id = '" + layout("newer", "").first + "'"),
            R"({"x":0,"y":0,"width":6,"height":12,"corner":"round"})");
  EXPECT_EQ(b->sync->setAsideNote(), std::optional<std::string>(std::to_string(refused) +
                                                                " changes from iCloud could not be applied; they wait until they change in iCloud."));
  // Every layout stored is one the catalogue makes an action of.
  const auto snapshot = b->database->read([](DatabaseConnection& db) { return SQLiteLibraryRepository::snapshot(db); });
  EXPECT_EQ(snapshot.customLayouts.size(), 2u);
  for (const auto& [id, stored] : snapshot.customLayouts) EXPECT_TRUE(stored.gridRect.isWithinGrid()) << id.rawValue();
  EXPECT_LT(std::filesystem::file_size(home / "B" / "library.sqlite") + std::filesystem::file_size(home / "B" / "library.sqlite-wal"),
            std::uintmax_t{1000 * 1000})
      << "a megabyte no one reads was stored";
}

// A workspace beyond the bound stops at it: the slot past the thousandth waits aside, the rest applies.
TEST_F(LibrarySyncFaultTest, AWorkspaceFromICloudTakesAtMostAThousandSlots) {
  auto a = makeMac("A");
  auto b = makeMac("B");
  const std::string workspace = newID();
  execute(*a, "INSERT INTO workspaceRecord (id, name) VALUES ('" + workspace + "', 'Wall')");
  runSync(*a);
  std::vector<CloudRecord> slots;
  for (int i = 0; i < 1001; ++i)
    slots.push_back(record("workspaceSlotRecord", newID(),
                           {{"workspaceID", workspace}, {"positionIndex", std::int64_t{i}}, {"appJSON", std::string(kApp)},
                            {"placementJSON", std::string(kPlacement)}, {"displayIndex", std::int64_t{0}}, {"windowSelectorJSON", std::string("{}")},
                            {"schemaVersion", std::int64_t{1}}}));
  put(std::move(slots));
  runSync(*b);
  EXPECT_EQ(count(*b, "workspaceRecord"), 1);
  EXPECT_EQ(count(*b, "workspaceSlotRecord"), 1000);
  EXPECT_EQ(b->sync->status(), Status::current);
  EXPECT_EQ(b->sync->setAsideNote(), std::optional<std::string>("1 change from iCloud could not be applied; it is tried again at each sync."));
  const auto lines = setAsideLines();
  ASSERT_EQ(lines.size(), 1u) << lines.front();
  EXPECT_NE(lines[0].find("the workspace would hold more than 1000 slots"), std::string::npos) << lines[0];
}

// Names from another computer are kept as this one writes them: valid UTF-8, no control characters, not
// blank, within the bound; longer names and slot texts wait aside with the reason.
TEST_F(LibrarySyncFaultTest, NamesFromICloudAreCleanedAndLongOnesAreSetAsideWithTheReason) {
  auto a = makeMac("A");
  auto b = makeMac("B");
  insertLayout(*a, "layout.place.custom.first", "First");
  runSync(*a);
  runSync(*b);
  // A layout record as this program sends one, under the canonical id of its action id; answers both.
  auto layout = [](std::string name) {
    const std::string actionID = "layout.place.custom." + UUID::random().uppercaseText();
    return std::pair{canonicalID("layout:" + actionID),
                     std::map<std::string, CloudValue>{{"actionID", actionID},
                                                       {"name", std::move(name)},
                                                       {"gridRectJSON", std::string(kLayoutRect)},
                                                       {"createdAt", 1.0},
                                                       {"updatedAt", 2.0},
                                                       {"schemaVersion", std::int64_t{1}}}};
  };
  const auto controls = layout(std::string("Two\nLines\x1B\0!", 13)), blank = layout(" \t "), longest = layout(std::string(256, 'l')),
             tooLong = layout(std::string(257, 'l'));
  const std::string longTitle = newID();
  const std::string workspace = newID();
  execute(*a, "INSERT INTO workspaceRecord (id, name) VALUES ('" + workspace + "', 'Desk')");
  runSync(*a);
  put({record("layoutRecord", controls.first, controls.second), record("layoutRecord", blank.first, blank.second),
       record("layoutRecord", longest.first, longest.second), record("layoutRecord", tooLong.first, tooLong.second),
       record("workspaceSlotRecord", longTitle,
              {{"workspaceID", workspace}, {"positionIndex", std::int64_t{0}}, {"appJSON", std::string("{\"bundleID\": \"com.example.a\"}")},
               {"placementJSON", std::string("{}")}, {"displayIndex", std::int64_t{0}},
               {"windowSelectorJSON", "{\"titleMatch\": \"similar\", \"titleSnapshot\": \"" + std::string(1025, 't') + "\"}"},
               {"schemaVersion", std::int64_t{1}}})});
  runSync(*b);
  EXPECT_EQ(text(*b, "SELECT name FROM layoutRecord WHERE id = '" + controls.first + "'"), "TwoLines!");
  EXPECT_EQ(text(*b, "SELECT name FROM layoutRecord WHERE id = '" + blank.first + "'"), "Untitled");
  EXPECT_EQ(text(*b, "SELECT name FROM layoutRecord WHERE id = '" + longest.first + "'"), std::string(256, 'l'));
  EXPECT_EQ(count(*b, "layoutRecord WHERE id = '" + tooLong.first + "'"), 0);
  EXPECT_EQ(count(*b, "workspaceSlotRecord WHERE id = '" + longTitle + "'"), 0);
  EXPECT_EQ(b->sync->status(), Status::current);
  const auto lines = setAsideLines();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  auto lineFor = [&](const std::string& id) {
    for (const auto& line : lines)
      if (line.find(id) != std::string::npos) return line;
    return std::string();
  };
  EXPECT_NE(lineFor(tooLong.first).find("the field \"name\" has 257 characters (at most 256)"), std::string::npos)
      << lineFor(tooLong.first);
  EXPECT_NE(lineFor(longTitle).find("\"titleSnapshot\" that has 1,025 characters (at most 1,024)"), std::string::npos) << lineFor(longTitle);
}

// A display's name and id from another computer stay within the bound of the texts a capture saves: a
// longer one waits aside with the reason, as a 4 MiB one does by its field's size, and never reaches a
// window of the workspace.
TEST_F(LibrarySyncFaultTest, DisplayTextsFromICloudBeyondTheBoundAreSetAsideWithTheReason) {
  auto a = makeMac("A");
  insertLayout(*a, "layout.place.custom.first", "First");
  runSync(*a);
  struct Case {
    const char* what;
    std::string name;
    std::string uuid;
    std::string reason;  // empty: applied
  };
  const Case cases[] = {
      {"a long but real name", std::string(1024, 'd'), "37D8832A-2D66-02CA-B9F7-8F30A301B230", ""},
      {"one character more", std::string(1025, 'd'), "37D8832A-2D66-02CA-B9F7-8F30A301B230",
       "the field \"displayTopologyJSON\" holds display 2 with a \"name\" that has 1,025 characters (at most 1,024)"},
      {"half a megabyte", std::string(512 * 1024, 'd'), "37D8832A-2D66-02CA-B9F7-8F30A301B230",
       "the field \"displayTopologyJSON\" holds display 2 with a \"name\" that has 524,288 bytes (at most 65,536)"},
      // Refused by the field's size before its JSON is read.
      {"4 MiB", std::string(4 << 20, 'd'), "37D8832A-2D66-02CA-B9F7-8F30A301B230", "the field \"displayTopologyJSON\" holds %zu bytes, more than 1048576"},
      {"a long id", "Studio Display", std::string(70000, 'u'),
       "the field \"displayTopologyJSON\" holds display 2 with a \"uuid\" that has 70,000 bytes (at most 65,536)"},
  };
  std::vector<CloudRecord> records;
  std::vector<std::string> ids, reasons;
  for (const Case& c : cases) {
    const std::string actionID = "workspace.place." + UUID::random().uppercaseText();
    nlohmann::json topology;
    topology["displays"] = nlohmann::json::array(
        {nlohmann::json{{"frame", {{0, 0}, {1440, 900}}}, {"isPrimary", true}, {"name", "Built-in Display"}},
         nlohmann::json{{"frame", {{1440, 0}, {2560, 1440}}}, {"isPrimary", false}, {"name", c.name}, {"uuid", c.uuid}}});
    ids.push_back(canonicalID("workspace:" + actionID));
    const std::string json = topology.dump();
    const std::size_t at = c.reason.find("%zu");
    reasons.push_back(at == std::string::npos ? c.reason : c.reason.substr(0, at) + std::to_string(json.size()) + c.reason.substr(at + 3));
    records.push_back(record("workspaceRecord", ids.back(),
                             {{"actionID", actionID}, {"name", std::string(c.what)}, {"displayTopologyJSON", json},
                              {"autoApplyOnTopologyMatch", std::int64_t{0}}, {"launchMissingApps", std::int64_t{0}}, {"createdAt", 1.0}, {"updatedAt", 2.0}, {"schemaVersion", std::int64_t{1}}}));
  }
  put(std::move(records));
  auto b = makeMac("B");
  runSync(*b);
  EXPECT_EQ(b->sync->status(), Status::current);
  const auto lines = setAsideLines();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    std::string line;
    for (const auto& l : lines)
      if (l.find(ids[i]) != std::string::npos) line = l;
    EXPECT_EQ(count(*b, "workspaceRecord WHERE id = '" + ids[i] + "'"), reasons[i].empty() ? 1 : 0);
    if (reasons[i].empty()) {
      EXPECT_EQ(line, "");
    } else {
      EXPECT_NE(line.find(reasons[i]), std::string::npos) << line.substr(0, 400);
    }
  }
}

// A row this library already holds under a record's name is updated in place when another computer
// changes that record, ids as they are: filing it elsewhere would leave behind the slots that name it.
TEST_F(LibrarySyncFaultTest, ARowAlreadyHeldUnderARecordsNameStaysUnderItWithItsSlots) {
  auto b = makeMac("B");
  const std::string workspace = newID(), slot = newID();
  execute(*b, "INSERT INTO workspaceRecord (id, actionID, name) VALUES ('" + workspace + "', 'workspace.place.desk', 'Desk')");
  execute(*b, "INSERT INTO workspaceSlotRecord (id, workspaceID, appJSON, placementJSON) VALUES ('" + slot + "', '" + workspace + "', '" +
                  kApp + "', '" + kPlacement + "')");
  runSync(*b);
  put({record("workspaceRecord", workspace,
              {{"actionID", std::string("workspace.place.desk")}, {"name", std::string("Renamed")}, {"autoApplyOnTopologyMatch", std::int64_t{0}},
               {"launchMissingApps", std::int64_t{0}}, {"createdAt", 1.0}, {"updatedAt", 2.0}, {"schemaVersion", std::int64_t{1}}})});
  runSync(*b);
  EXPECT_EQ(text(*b, "SELECT name FROM workspaceRecord WHERE id = '" + workspace + "'"), "Renamed");
  EXPECT_EQ(count(*b, "workspaceRecord"), 1);
  EXPECT_EQ(text(*b, "SELECT workspaceID FROM workspaceSlotRecord WHERE id = '" + slot + "'"), workspace);
  const auto records = cloud->allRecords(kZone);
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const CloudRecord& r) { return r.recordID().recordName == workspace; }));
  EXPECT_EQ(records.size(), 2u);
  EXPECT_EQ(b->sync->status(), Status::current);
}

// A failed run shows the service's own words, never the database's.
TEST(LibrarySyncFailureText, IsTheServicesTextOrAPlainSentence) {
  EXPECT_EQ(LibrarySync::describeFailure(std::make_exception_ptr(platform::CloudError(platform::CloudError::networkUnavailable))),
            "The network is unavailable.");
  EXPECT_EQ(LibrarySync::describeFailure(std::make_exception_ptr(std::runtime_error("step INSERT INTO main.\"paletteRecord\": NOT NULL"))),
            "The library could not be updated with the changes from iCloud.");
  // The service's words stay its own after changes landed; the library's say that they did.
  EXPECT_EQ(LibrarySync::describeFailure(std::make_exception_ptr(platform::CloudError(platform::CloudError::networkUnavailable)), true),
            "The network is unavailable.");
  EXPECT_EQ(LibrarySync::describeFailure(std::make_exception_ptr(std::runtime_error("database or disk is full")), true),
            "The changes from iCloud are in the library; what could not be recorded is tried again at the next sync.");
}

struct CheckCase {
  const char* name;
  const char* type;
  std::map<std::string, CloudValue> fields;
  bool accepted;
};

// The checks alone, on the edges the table above does not reach.
TEST(LibraryRecordCheckTest, AcceptsWhatTheLibraryWritesAndRefusesTheRest) {
  const std::vector<CheckCase> cases = {
      {"wholeNumberInARealColumn", "layoutRecord", {{"createdAt", std::int64_t{12}}}, true},
      {"infinityInARealColumn", "layoutRecord", {{"createdAt", INFINITY}}, false},
      {"notANumberInARealColumn", "layoutRecord", {{"createdAt", std::nan("")}}, false},
      {"absentOptionalText", "gestureLevelRecord", {{"levelIndex", std::int64_t{1}}}, true},
      {"dateInAnInteger", "gestureLevelRecord", {{"levelIndex", platform::CloudDate{}}}, false},
      {"uuidInAnIDColumn", "paletteItemRecord", {{"paletteID", UUID::random().lowercaseText()}}, true},
      {"unknownFieldIsIgnored", "layoutRecord", {{"somethingNew", platform::CloudBytes{1}}}, true},
      {"modificationTimeNotAnInteger", "layoutRecord", {{"userModificationTime", std::string("now")}}, false},
      {"unknownRecordType", "somethingElse", {{"name", platform::CloudBytes{1}}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CloudRecord r(c.type, platform::CloudRecordID{"id-1", kZone});
    for (const auto& [key, value] : c.fields) r.set(key, value);
    EXPECT_EQ(!LibraryRecordCheck::refusal(r, nullptr).has_value(), c.accepted);
  }
  CloudRecord unnamed("layoutRecord", platform::CloudRecordID{std::string(300, 'n'), kZone});
  EXPECT_TRUE(LibraryRecordCheck::refusal(unnamed, nullptr));
}

// A gesture level, or a binding, at a level no library can have is stored by nothing the snapshot reads.
TEST(LibraryRecordPayloadCheckTest, RefusesGestureLevelsNoLibraryCanHave) {
  struct Case {
    const char* type;
    std::int64_t level;
    bool accepted;
  };
  const Case cases[] = {{"gestureLevelRecord", 0, true},   {"gestureLevelRecord", 3, true},   {"gestureLevelRecord", 4, false},
                        {"gestureLevelRecord", -1, false}, {"gestureBindingRecord", 3, true}, {"gestureBindingRecord", 4, false},
                        {"gestureBindingRecord", std::numeric_limits<std::int64_t>::min(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.level));
    CloudRecord r(c.type, platform::CloudRecordID{"id-1", kZone});
    r.set("levelIndex", c.level);
    const auto refused = LibraryRecordPayloadCheck::refusal(r);
    EXPECT_EQ(!refused.has_value(), c.accepted);
    if (refused) {
      EXPECT_NE(refused->find("\"levelIndex\" is " + std::to_string(c.level) + ", not a level from 0 to 3"), std::string::npos) << *refused;
    }
  }
}

// The service stand-in keeps only valid text; the check makes any record's texts valid before they are
// written, as a field's edit and an accessibility title are.
TEST(LibraryRecordCheckTest, ARecordsTextsAreMadeValidAndItsNameCleanedBeforeTheChecks) {
  CloudRecord r("layoutRecord", platform::CloudRecordID{"id-1", kZone});
  r.set("name", std::string("Caf\xC3 \xFF\n"));
  r.set("gridRectJSON", std::string("{\"x\": \"\xFF\"}"));
  r.set("createdAt", 1.0);
  const auto cleaned = LibraryRecordCheck::cleaned(r);
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(cleaned->string("name"), std::optional<std::string>("Caf\xEF\xBF\xBD \xEF\xBF\xBD"));
  EXPECT_EQ(cleaned->string("gridRectJSON"), std::optional<std::string>("{\"x\": \"\xEF\xBF\xBD\"}"));
  ASSERT_TRUE(cleaned->field("createdAt"));
  EXPECT_EQ(*cleaned->field("createdAt"), CloudValue(1.0));
  EXPECT_FALSE(LibraryRecordCheck::refusal(*cleaned, nullptr));

  CloudRecord blank("cycleRecord", platform::CloudRecordID{"id-2", kZone});
  blank.set("name", std::string("\x1B"));
  ASSERT_TRUE(LibraryRecordCheck::cleaned(blank));
  EXPECT_EQ(LibraryRecordCheck::cleaned(blank)->string("name"), std::optional<std::string>("New Cycle"));
  CloudRecord fine("workspaceRecord", platform::CloudRecordID{"id-3", kZone});
  fine.set("name", std::string("Desk"));
  EXPECT_FALSE(LibraryRecordCheck::cleaned(fine)) << "nothing to change, no copy";

  // A text over its bound is refused by its size, uncleaned: cleaning it first would cost copies of it
  // for a record set aside (and a name that is mostly blank would clean into the bound).
  CloudRecord blanks("layoutRecord", platform::CloudRecordID{"id-4", kZone});
  blanks.set("name", std::string(20000, ' ') + "Desk");
  blanks.set("gridRectJSON", std::string(LibraryRecordCheck::maximumTextBytes + 1, '\xFF'));
  EXPECT_FALSE(LibraryRecordCheck::cleaned(blanks));
  EXPECT_EQ(LibraryRecordCheck::refusal(blanks, nullptr),
            std::optional<std::string>("the field \"gridRectJSON\" holds 1048577 bytes, more than 1048576"));
  blanks.set("gridRectJSON", std::string("{}"));
  EXPECT_EQ(LibraryRecordCheck::refusal(blanks, nullptr), std::optional<std::string>("the field \"name\" has 20,004 bytes (at most 16,384)"));
}

}  // namespace
}  // namespace quillmere
