#include "core/services/OwnWindowProtection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CountingWindowServer.h"
#include "ServicesFixture.h"

namespace quillmere {
namespace {

using platform::Event;
using platform::EventType;
using platform::Point;
using platform::Rect;
using Hit = OwnWindowProtection::Hit;

WindowInfo entry(std::uint32_t id, pid_t pid, Rect frame, double alpha = 1.0, bool onScreen = true) {
  return WindowInfo(id, pid, frame, 0, "", std::nullopt, std::nullopt, alpha, onScreen);
}

OwnWindowProtection::WindowsProvider listOf(std::vector<WindowInfo> windows, int* reads = nullptr) {
  auto list = std::make_shared<const std::vector<WindowInfo>>(std::move(windows));
  return [list, reads] {
    if (reads) ++*reads;
    return list;
  };
}

constexpr pid_t kOwn = 500;

class OwnWindowProtectionTest : public ServicesTest {
 protected:
  OwnWindowProtectionTest() : counting(sim.windowServer()) {
    record = sim.record();
    record.windowServer = &counting;
    scope.emplace(record);
    desktop.addDisplay({1920, 1080});
    OwnWindowProtection::resetEventSnapshotCache();
    OwnWindowProtection::resetWindowListCache();
  }
  ~OwnWindowProtectionTest() override {
    OwnWindowProtection::resetEventSnapshotCache();
    OwnWindowProtection::resetWindowListCache();
  }

  std::uint32_t addOwn(Rect frame, bool ignoresMouse = false, bool runtimeSurface = false) {
    sim::OwnWindow window;
    window.frame = frame;
    window.ignoresMouse = ignoresMouse;
    window.runtimeSurface = runtimeSurface;
    return desktop.addOwnWindow(window);
  }
  pid_t launchWithWindow(Rect frame) {
    sim::AppSpec app;
    app.bundleIdentifier = "com.example.editor";
    pid_t pid = desktop.launchApplication(app);
    loop.runUntilIdle();
    sim::WindowSpec spec;
    spec.frame = frame;
    desktop.openWindow(pid, spec);
    loop.runUntilIdle();
    return pid;
  }

  CountingWindowServer counting;
  platform::Platform record;
  std::optional<platform::ScopedPlatform> scope;
};

TEST_F(OwnWindowProtectionTest, WithoutProtectedWindowsNothingIsProtectedAndNoListIsRead) {
  launchWithWindow({100, 100, 400, 300});
  addOwn({600, 100, 200, 200}, /*ignoresMouse=*/true);
  for (Point p : {Point{150, 150}, Point{650, 150}, Point{5, 5}}) EXPECT_EQ(OwnWindowProtection::hit(p), Hit::none());
  EXPECT_EQ(counting.reads, 0);
}

TEST_F(OwnWindowProtectionTest, TheSettingsWindowIsProtectedAndTheRestOfTheScreenIsNot) {
  launchWithWindow({100, 100, 400, 300});
  std::uint32_t settings = addOwn({300, 200, 400, 300});
  EXPECT_EQ(OwnWindowProtection::hit({350, 250}), Hit::protectedWindow());
  EXPECT_TRUE(OwnWindowProtection::isOverOwnWindow({350, 250}));
  EXPECT_EQ(OwnWindowProtection::hit({150, 150}), Hit::none());
  auto geometry = OwnWindowProtection::Geometry::current();
  ASSERT_EQ(geometry.protectedRects.size(), 1u);
  EXPECT_EQ(geometry.protectedRects[0], (Rect{300, 200, 400, 300}));  // back in global coordinates
  EXPECT_EQ(geometry.protectedWindowIDs, std::set<std::uint32_t>{settings});
  EXPECT_EQ(geometry.ownPID, desktop.ownPid());
}

TEST_F(OwnWindowProtectionTest, RuntimeSurfacesAndOverlaysAreLookedThrough) {
  std::uint32_t overlay = addOwn({0, 0, 500, 500}, true);
  std::uint32_t palette = addOwn({0, 0, 500, 500}, false, true);
  std::uint32_t settings = addOwn({600, 0, 300, 300});
  EXPECT_EQ(OwnWindowProtection::ignoredWindowIDs(), (std::set<std::uint32_t>{overlay, palette}));
  EXPECT_EQ(OwnWindowProtection::protectedWindowIDs(), std::set<std::uint32_t>{settings});
  EXPECT_FALSE(OwnWindowProtection::isExternal(desktop.ownPid(), 99));
  EXPECT_TRUE(OwnWindowProtection::isExternal(1234, std::nullopt));
  EXPECT_FALSE(OwnWindowProtection::isExternal(1234, settings));
  EXPECT_TRUE(OwnWindowProtection::isExternal(1234, overlay));
  EXPECT_FALSE(OwnWindowProtection::isExternal(std::nullopt, 1));
}

TEST(OwnWindowProtectionRuleTest, TheFrontmostRelevantEntryDecides) {
  OwnWindowProtection::Geometry geometry({Rect{0, 0, 1000, 1000}}, kOwn, {9}, {7});
  struct Case {
    const char* name;
    std::vector<WindowInfo> windows;
    Hit expected;
  };
  const Case cases[] = {
      {"an overlay above another application's window", {entry(9, kOwn, {0, 0, 500, 500}), entry(42, 77, {0, 0, 500, 500})},
       Hit::externalWindow(42, 77)},
      {"the program's own window", {entry(7, kOwn, {0, 0, 500, 500})}, Hit::protectedWindow()},
      {"a window of this process not listed", {entry(8, kOwn, {0, 0, 500, 500})}, Hit::protectedWindow()},
      {"alpha 0.01 exactly is skipped", {entry(1, 77, {0, 0, 500, 500}, 0.01), entry(2, 78, {0, 0, 500, 500})},
       Hit::externalWindow(2, 78)},
      {"a width of exactly 1 is skipped", {entry(1, 77, {0, 0, 1, 500}), entry(2, 78, {0, 0, 500, 500})},
       Hit::externalWindow(2, 78)},
      {"off-screen entries are skipped", {entry(1, 77, {0, 0, 500, 500}, 1.0, false)}, Hit::none()},
      {"nothing under the point", {entry(1, 77, {600, 600, 10, 10})}, Hit::none()},
      {"an empty list", {}, Hit::none()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OwnWindowProtection::hit({10, 10}, geometry, listOf(c.windows)), c.expected);
  }
  EXPECT_EQ(OwnWindowProtection::hit({10, 10}, geometry, [] { return OwnWindowProtection::WindowList(); }),
            Hit::protectedWindow());
  int reads = 0;
  EXPECT_EQ(OwnWindowProtection::hit({2000, 10}, geometry, listOf({}, &reads)), Hit::none());
  EXPECT_EQ(reads, 0);
}

TEST(OwnWindowProtectionRuleTest, ASnapshotLoadsItsListOnceAndOnlyWhenNeeded) {
  int reads = 0;
  OwnWindowProtection::PointerSnapshot snapshot(OwnWindowProtection::Geometry({Rect{0, 0, 100, 100}}, kOwn),
                                               listOf({entry(3, 77, {0, 0, 100, 100})}, &reads));
  EXPECT_EQ(snapshot.hit({500, 500}), Hit::none());
  EXPECT_FALSE(snapshot.didLoadWindows());
  EXPECT_EQ(snapshot.hit({5, 5}), Hit::externalWindow(3, 77));
  EXPECT_EQ(snapshot.hit({6, 6}), Hit::externalWindow(3, 77));
  EXPECT_EQ(reads, 1);
}

TEST_F(OwnWindowProtectionTest, TheWindowListCacheLivesFiftyMilliseconds) {
  EXPECT_TRUE(OwnWindowProtection::cachedOnScreenWindows());
  loop.advance(platform::seconds(0.05));
  OwnWindowProtection::cachedOnScreenWindows();
  EXPECT_EQ(counting.reads, 1);
  loop.advance(platform::seconds(0.01));
  OwnWindowProtection::cachedOnScreenWindows();
  EXPECT_EQ(counting.reads, 2);
  counting.unreadable = true;
  loop.advance(platform::seconds(1));
  EXPECT_FALSE(OwnWindowProtection::cachedOnScreenWindows());
  EXPECT_FALSE(OwnWindowProtection::cachedOnScreenWindows());  // an unreadable list is cached too
  EXPECT_EQ(counting.reads, 3);
}

TEST_F(OwnWindowProtectionTest, OnScreenWindowsBecomeWindowInfos) {
  pid_t pid = launchWithWindow({100, 100, 400, 300});
  auto windows = OwnWindowProtection::onScreenWindows();
  ASSERT_TRUE(windows);
  auto it = std::find_if(windows->begin(), windows->end(), [&](const WindowInfo& w) { return w.pid == pid; });
  ASSERT_NE(it, windows->end());
  EXPECT_EQ(it->frame, (Rect{100, 100, 400, 300}));
  EXPECT_TRUE(it->processName.empty());
  EXPECT_FALSE(it->title.has_value());
  EXPECT_TRUE(it->isOnScreen);
}

TEST_F(OwnWindowProtectionTest, EventSnapshotsAreMadeOncePerEventAndNestedCallsShareThem) {
  int made = 0;
  OwnWindowProtection::SnapshotFactory factory = [&] {
    ++made;
    return OwnWindowProtection::makeDefaultSnapshot();
  };
  Event event(EventType::mouseMoved, {10, 10}, 0, 1000);
  OwnWindowProtection::withSnapshot(&event, factory, [&] {
    auto installed = OwnWindowProtection::currentSnapshot();
    EXPECT_TRUE(installed);
    OwnWindowProtection::withSnapshot(&event, factory, [&] { EXPECT_EQ(OwnWindowProtection::currentSnapshot(), installed); });
  });
  OwnWindowProtection::withSnapshot(&event, factory, [] {});
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(OwnWindowProtection::currentSnapshot());

  Event nudged = event;
  nudged.location.x = std::nextafter(event.location.x, 100.0);
  OwnWindowProtection::withSnapshot(&nudged, factory, [] {});
  EXPECT_EQ(made, 2);
  Event untimed(EventType::mouseMoved, {10, 10}, 0, 0);
  OwnWindowProtection::withSnapshot(&untimed, factory, [] {});
  OwnWindowProtection::withSnapshot(&untimed, factory, [] {});
  EXPECT_EQ(made, 4);
}

TEST_F(OwnWindowProtectionTest, TheSixtyFifthEventOverwritesTheFirstSlot) {
  int made = 0;
  OwnWindowProtection::SnapshotFactory factory = [&] {
    ++made;
    return OwnWindowProtection::makeDefaultSnapshot();
  };
  auto eventAt = [](std::uint64_t time) { return Event(EventType::mouseMoved, {1, 1}, 0, time); };
  for (std::uint64_t t = 1; t <= 65; ++t) {
    Event e = eventAt(t);
    OwnWindowProtection::withSnapshot(&e, factory, [] {});
  }
  EXPECT_EQ(made, 65);
  Event second = eventAt(2);
  OwnWindowProtection::withSnapshot(&second, factory, [] {});
  EXPECT_EQ(made, 65);
  Event first = eventAt(1);
  OwnWindowProtection::withSnapshot(&first, factory, [] {});
  EXPECT_EQ(made, 66);
}

TEST_F(OwnWindowProtectionTest, WithSnapshotPutsThePreviousBackWhenTheBodyThrows) {
  auto outer = OwnWindowProtection::makeDefaultSnapshot();
  OwnWindowProtection::withSnapshot(outer, [&] {
    struct Boom {};
    EXPECT_THROW(OwnWindowProtection::withSnapshot(OwnWindowProtection::makeDefaultSnapshot(), []() -> int { throw Boom{}; }),
                 Boom);
    EXPECT_EQ(OwnWindowProtection::currentSnapshot(), outer);
    OwnWindowProtection::withSnapshot(nullptr, [&] { EXPECT_EQ(OwnWindowProtection::currentSnapshot(), outer); });
  });
  EXPECT_FALSE(OwnWindowProtection::currentSnapshot());
}

TEST(OwnWindowProtectionRuleTest, ResolveTargetRefusesProtectedHits) {
  int calls = 0;
  std::function<std::optional<int>()> primary = [&]() -> std::optional<int> {
    ++calls;
    return std::nullopt;
  };
  std::function<std::optional<int>()> fallback = [&]() -> std::optional<int> {
    ++calls;
    return 5;
  };
  EXPECT_EQ(OwnWindowProtection::resolveTarget<int>(Hit::protectedWindow(), primary, fallback), std::nullopt);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(OwnWindowProtection::resolveTarget<int>(Hit::none(), primary, fallback), 5);
  EXPECT_EQ(calls, 2);
}

TEST(OwnWindowProtectionRuleTest, ProtectsByMouseAndSurface) {
  platform::OwnWindow window;
  EXPECT_TRUE(OwnWindowProtection::protects(window));
  EXPECT_FALSE(OwnWindowProtection::protects(&window, false));
  EXPECT_FALSE(OwnWindowProtection::protects(nullptr, true));
  window.runtimeSurface = true;
  EXPECT_FALSE(OwnWindowProtection::protects(&window, true));
}

}  // namespace
}  // namespace quillmere
