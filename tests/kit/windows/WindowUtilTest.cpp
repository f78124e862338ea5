/*
 * Checks how raw window-server entries become WindowInfo values, which of them survive, and when
 * the server is asked at all. A fake server replaces the simulated one in a copy of the platform
 * record; a test sets its list, calls WindowUtil and compares both the result and the recorded
 * requests. The unfiltered conversion, the filter for ordinary windows, queries by id and the
 * short-lived cache are tested apart. The closing tests cover owner names and one list read from
 * the simulated desktop.
 */
#include "kit/windows/WindowUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "WindowsFixture.h"
#include "platform/cg/WindowServer.h"

namespace quillmere::testing {
namespace {

using platform::WindowDict;
using platform::WindowValue;

// A window server that answers a fixed list and counts the reads.
class FakeWindowServer final : public platform::WindowServer {
 public:
  // An empty optional means that the list can't be read, which differs from a readable list
  // without windows.
  std::optional<std::vector<WindowDict>> list{std::vector<WindowDict>{}};
  int reads{0};
  std::vector<std::pair<uint32_t, uint32_t>> requests;

  std::optional<std::vector<WindowDict>> copyWindowList(uint32_t options, uint32_t relativeTo) override {
    // Counted before the list is looked at, so failed reads count as well.
    ++reads;
    requests.emplace_back(options, relativeTo);
    return list;
  }
  // The remaining overrides give fixed answers so that the class can be instantiated.
  int normalWindowLevel() override { return 0; }
  platform::Expected<std::vector<uint32_t>, int> activeDisplays() override { return std::vector<uint32_t>{}; }
  Rect displayBounds(uint32_t) override { return {}; }
  uint32_t mainDisplay() override { return 0; }
  std::optional<double> refreshRate(uint32_t) override { return std::nullopt; }
  std::optional<std::string> displayUUID(uint32_t) override { return std::nullopt; }
  platform::ObserverToken onDisplayReconfiguration(platform::DisplayReconfigurationCallback) override { return {}; }
  bool preflightPostEvent() override { return true; }
  bool requestPostEvent() override { return true; }
  bool preflightScreenCapture() override { return true; }
  bool requestScreenCapture() override { return true; }
};

// Fills in number, pid, bounds and owner name. Layer, title, alpha and the on-screen flag are left
// out on purpose, so a test that needs them sets them and the others run on the defaults.
WindowDict entry(uint32_t number, int64_t pid, Rect bounds, std::string owner = "App") {
  WindowDict d;
  d[platform::WindowKey::number] = number;
  d[platform::WindowKey::ownerPID] = pid;
  d[platform::WindowKey::bounds] = WindowValue::Dictionary{
      {"X", bounds.x()}, {"Y", bounds.y()}, {"Width", bounds.width()}, {"Height", bounds.height()}};
  d[platform::WindowKey::ownerName] = std::move(owner);
  return d;
}

class WindowUtilTest : public WindowsTest {
 protected:
  WindowUtilTest() : fakeRecord(withServer(record, server)), fakeInstalled(fakeRecord) {}
  // Takes the record by value, so the fixture's own record keeps its server. The pointer doesn't
  // own the fake.
  static platform::Platform withServer(platform::Platform p, FakeWindowServer& server) {
    p.windowServer = &server;
    return p;
  }
  std::vector<uint32_t> ids(const std::vector<WindowInfo>& infos) {
    std::vector<uint32_t> out;
    for (const auto& i : infos) out.push_back(i.id);
    return out;
  }

  // The order of these members matters: server must exist before its address goes into fakeRecord,
  // and fakeRecord before it is installed. Teardown runs the other way, so the fake is uninstalled
  // before it is destroyed.
  FakeWindowServer server;
  platform::Platform fakeRecord;
  platform::ScopedPlatform fakeInstalled;
};

TEST_F(WindowUtilTest, ConvertsEntriesWithTheirDefaultsAndDropsIncompleteOnes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  WindowDict noNumber = entry(1, 10, {0, 0, 100, 100});
  noNumber.erase(platform::WindowKey::number);
  WindowDict noPid = entry(2, 10, {0, 0, 100, 100});
  noPid.erase(platform::WindowKey::ownerPID);
  WindowDict noHeight = entry(3, 10, {0, 0, 100, 100});
  noHeight[platform::WindowKey::bounds] = WindowValue::Dictionary{{"X", 0}, {"Y", 0}, {"Width", 10}};
  WindowDict notANumber = entry(4, 10, {nan, 0, 100, 100});
  // Finite, unlike the NaN and infinity cases, but too large to be a usable width.
  WindowDict huge = entry(5, 10, {0, 0, 1e300, 100});
  WindowDict infinite = entry(6, 10, {0, std::numeric_limits<double>::infinity(), 100, 100});
  WindowDict negativeNumber = entry(7, 10, {0, 0, 100, 100});
  // A window number is an unsigned 32-bit value, so -3 can't be one and the entry is dropped, not
  // wrapped round.
  negativeNumber[platform::WindowKey::number] = int64_t{-3};
  WindowDict plain = entry(8, 10, {5, 6, 70, 80}, "Notes");
  WindowDict full = entry(9, 11, {1, 2, 3, 4});
  full[platform::WindowKey::layer] = 3;
  full[platform::WindowKey::name] = "Title";
  full[platform::WindowKey::alpha] = 0.5;
  full[platform::WindowKey::isOnscreen] = false;
  // The seven bad entries come first, so the two good ones show that a dropped entry doesn't end
  // the conversion.
  server.list = std::vector<WindowDict>{noNumber, noPid, noHeight, notANumber, huge, infinite, negativeNumber, plain, full};

  auto infos = WindowUtil::windowList(0, 0);
  ASSERT_EQ(ids(infos), (std::vector<uint32_t>{8, 9}));
  // Missing alpha, on-screen flag, layer and name take their defaults.
  EXPECT_EQ(infos[0], WindowInfo(8, 10, Rect{5, 6, 70, 80}, 0, "Notes", std::nullopt, std::nullopt, 1.0, true));
  // Alpha 0.5 and the cleared on-screen flag survive, because windowList converts without applying
  // the filter for ordinary windows.
  EXPECT_EQ(infos[1], WindowInfo(9, 11, Rect{1, 2, 3, 4}, 3, "App", std::nullopt, "Title", 0.5, false));
}

// The frames of some processes' windows are those of the entries the converted list keeps for them, in
// its order: an entry without a number or usable bounds is left out here too.
TEST_F(WindowUtilTest, TheFramesOfSomeProcessesAreThoseOfTheirConvertedEntries) {
  WindowDict noNumber = entry(1, 10, {0, 0, 100, 100});
  noNumber.erase(platform::WindowKey::number);
  WindowDict noHeight = entry(2, 10, {0, 0, 100, 100});
  noHeight[platform::WindowKey::bounds] = WindowValue::Dictionary{{"X", 0}, {"Y", 0}, {"Width", 10}};
  // Pid 12 owns this bad entry and a good one, so dropping one mustn't lose the process's other
  // window.
  WindowDict huge = entry(3, 12, {0, 0, 1e300, 100});
  server.list = std::vector<WindowDict>{noNumber, noHeight, huge, entry(4, 10, {5, 6, 70, 80}), entry(5, 11, {1, 2, 3, 4}),
                                        entry(6, 12, {9, 8, 7, 6}), entry(7, 10, {0, 0, 20, 10})};
  // No process, one, two, the full set, and a pid that owns no window.
  const std::vector<pid_t> cases[] = {{}, {10}, {11, 12}, {10, 11, 12}, {13}};
  for (const std::vector<pid_t>& pids : cases) {
    SCOPED_TRACE(::testing::PrintToString(pids));
    std::vector<Rect> expected;
    for (const WindowInfo& info : WindowUtil::windowList(2, 0))
      if (std::find(pids.begin(), pids.end(), info.pid) != pids.end()) expected.push_back(info.frame);
    // Taken after the loop above, whose windowList call reads the server too. The difference then
    // counts just the reads of windowFramesOf.
    const int reads = server.reads;
    EXPECT_EQ(WindowUtil::windowFramesOf(pids, 2, 0), expected);
    // Asked of the window server as the list is, and not at all for no process.
    EXPECT_EQ(server.reads, reads + (pids.empty() ? 0 : 1));
    if (!pids.empty()) {
      EXPECT_EQ(server.requests.back(), (std::pair<uint32_t, uint32_t>{2, 0}));
    }
  }
  // Spelled out in numbers, because the comparison above would also hold if both functions dropped
  // too much. Pid 10 keeps its entries 4 and 7, in list order.
  EXPECT_EQ(WindowUtil::windowFramesOf(std::vector<pid_t>{10}, 2, 0), (std::vector<Rect>{{5, 6, 70, 80}, {0, 0, 20, 10}}));
}

TEST_F(WindowUtilTest, TheOnScreenListKeepsOnlyOrdinaryWindows) {
  // One row for each reason to drop an entry, and neighbours on both sides of the layer limit: 500
  // is kept and 501 is not.
  struct Case {
    const char* what;
    WindowDict dict;
    bool kept;
  };
  // Works on its own copy of the entry and returns it, so a row can change one key in place.
  auto with = [](WindowDict d, const char* key, WindowValue v) {
    d[key] = std::move(v);
    return d;
  };
  const Rect frame{0, 0, 200, 200};
  std::vector<Case> cases{
      {"plain", entry(1, 10, frame), true},
      {"Dock", entry(2, 10, frame, "Dock"), false},
      {"Window Server", entry(3, 10, frame, "Window Server"), false},
      {"ControlCenter", entry(4, 10, frame, "ControlCenter"), false},
      {"Control Center", entry(5, 10, frame, "Control Center"), false},
      {"windowEngine", entry(6, 10, frame, "windowEngine"), false},
      {"case and spaces", entry(7, 10, frame, "control  CENTER"), false},
      {"alpha 0.01", with(entry(8, 10, frame), platform::WindowKey::alpha, 0.01), false},
      {"width 1", entry(9, 10, {0, 0, 1, 100}), false},
      {"height 1", entry(10, 10, {0, 0, 100, 1}), false},
      {"layer 501", with(entry(11, 10, frame), platform::WindowKey::layer, 501), false},
      {"layer 500", with(entry(12, 10, frame), platform::WindowKey::layer, 500), true},
      {"negative layer", with(entry(13, 10, frame), platform::WindowKey::layer, -20), true},
      {"off screen", with(entry(14, 10, frame), platform::WindowKey::isOnscreen, false), false},
  };
  std::vector<WindowDict> list;
  std::vector<uint32_t> expected;
  // Builds the server's list and the expected ids in the same pass, so the comparison checks the
  // order as well.
  for (auto& c : cases) {
    list.push_back(c.dict);
    if (c.kept) expected.push_back(c.dict[platform::WindowKey::number].integer().value());
  }
  server.list = list;
  EXPECT_EQ(ids(WindowUtil::windowInfos()), expected);
  EXPECT_EQ(server.requests.back(), std::make_pair(17u, 0u));
}

TEST_F(WindowUtilTest, QueriesByIdReadTheServerAsTheirCountAsks) {
  // Invisible and off screen, so the list of ordinary windows would leave it out. A query for this
  // single id must find it all the same.
  WindowDict hidden = entry(1, 10, {0, 0, 100, 100});
  hidden[platform::WindowKey::alpha] = 0.0;
  hidden[platform::WindowKey::isOnscreen] = false;
  server.list = std::vector<WindowDict>{entry(3, 10, {0, 0, 50, 50}), hidden, entry(2, 10, {0, 0, 60, 60})};

  // An explicitly empty id list isn't the same as giving none: it yields nothing, while the call
  // without arguments returns the ordinary windows.
  EXPECT_TRUE(WindowUtil::windowInfos(std::span<const uint32_t>{}).empty());
  EXPECT_EQ(server.reads, 0) << "an empty id list asks nothing";

  // One id: that window even when invisible, read with the including-window option relative to it.
  EXPECT_EQ(ids(WindowUtil::windowInfos({1})), std::vector<uint32_t>{1});
  // The fake returns its three entries whatever it is asked, so picking out id 1 is the work of
  // WindowUtil.
  EXPECT_EQ(server.requests.back(), std::make_pair(8u, 1u));

  // Several ids: the server's order, not the argument's.
  EXPECT_EQ(ids(WindowUtil::windowInfos({2, 3, 99})), (std::vector<uint32_t>{3, 2}));
  // Several ids are looked up in the same on-screen request as the list without ids. The unknown
  // id 99 is left out without an error.
  EXPECT_EQ(server.requests.back(), std::make_pair(17u, 0u));
}

TEST_F(WindowUtilTest, TheListWithoutIdsIsCachedForAThirtiethOfASecond) {
  server.list = std::vector<WindowDict>{entry(1, 10, {0, 0, 100, 100})};
  EXPECT_EQ(ids(WindowUtil::windowInfos()), std::vector<uint32_t>{1});
  // Changes the server behind the cache: a result without id 2 must come from the stored list.
  server.list->push_back(entry(2, 10, {0, 0, 100, 100}));

  loop.charge(std::chrono::milliseconds(20));
  EXPECT_EQ(ids(WindowUtil::windowInfos()), std::vector<uint32_t>{1}) << "served from the cache";
  EXPECT_EQ(server.reads, 1);

  // Only 20 ms have passed, too few for the list to expire, so the new entry shows up because of
  // this call.
  WindowUtil::invalidateCache();
  EXPECT_EQ(ids(WindowUtil::windowInfos()), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(server.reads, 2);

  // Counted from the second read, which stored a new list. The limit is about 33.3 ms, so 34 ms is
  // just past it.
  loop.charge(std::chrono::milliseconds(34));
  WindowUtil::windowInfos();
  EXPECT_EQ(server.reads, 3) << "older than 1/30 s";
  // Queries by id never use the cache.
  WindowUtil::windowInfos({1});
  // Repeated at once, yet both queries reach the server: 3 reads plus 2 make 5.
  WindowUtil::windowInfos({1});
  EXPECT_EQ(server.reads, 5);
}

TEST_F(WindowUtilTest, AnUnreadableListIsEmptyAndCachedAsSuch) {
  server.list = std::nullopt;
  EXPECT_TRUE(WindowUtil::windowInfos().empty());
  EXPECT_TRUE(WindowUtil::windowInfos({1}).empty());
  EXPECT_TRUE(WindowUtil::windowInfos({1, 2}).empty());
  // Taken after the queries by id, which read the server themselves. No time is charged in this
  // test, so the list stored by the first call is still fresh.
  const int reads = server.reads;
  EXPECT_TRUE(WindowUtil::windowInfos().empty());
  // Without storing the failure, every call would ask a server that can't answer.
  EXPECT_EQ(server.reads, reads) << "the empty list was stored with a new time";
}

TEST(WindowIdentityNamesTest, OwnerNamesAreComparedWithoutSpacesOrCase) {
  EXPECT_EQ(WindowIdentity::normalizedIgnoredOwnerNames(),
            (std::set<std::string>{"dock", "windowserver", "controlcenter", "windowengine"}));
  EXPECT_EQ(WindowIdentity::normalizedOwnerName("Window Server"), "windowserver");
  // Lower-casing reaches beyond ASCII: the accented capital becomes its small form.
  EXPECT_EQ(WindowIdentity::normalizedOwnerName("\u00C9CRAN DE VEILLE"), "\u00E9crandeveille");
  EXPECT_TRUE(WindowIdentity::isIgnoredOwner("D o c k"));
  // The whole name is compared, so a name that merely begins with an ignored one is kept.
  EXPECT_FALSE(WindowIdentity::isIgnoredOwner("Docker"));
  EXPECT_EQ(WindowIdentity::ignoredFrontmostBundleIdentifiers(), std::set<std::string>{"com.apple.controlcenter"});
}

// On the simulated desktop: the running application's bundle identifier fills each entry.
TEST_F(WindowsTest, EntriesCarryTheirApplicationsBundleIdentifier) {
  pid_t notes = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
  // The fake isn't installed here, so the list comes from the simulated desktop and may hold other
  // windows; the entry is therefore looked up by pid.
  auto infos = WindowUtil::windowInfos();
  auto it = std::find_if(infos.begin(), infos.end(), [&](const WindowInfo& i) { return i.pid == notes; });
  ASSERT_NE(it, infos.end());
  EXPECT_EQ(it->bundleIdentifier, std::optional<std::string>("com.example.notes"));
  EXPECT_EQ(it->title, std::optional<std::string>("Note"));
  // Looks at the complete list, since an ignored owner anywhere in it would mean that the filter
  // let one through.
  for (const auto& info : infos) EXPECT_FALSE(WindowIdentity::isIgnoredOwner(info.processName)) << info.processName;
}

}  // namespace
}  // namespace quillmere::testing
