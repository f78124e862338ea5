// Pinch to close on the simulated desktop: the live Accessibility access (the time-out it leaves behind,
// trust, own windows, stale elements after a press, slow elements), the gesture manager's ownership of a
// claimed pinch and the ways it ends one, and the close indicator's cursor and placement.
#include <gtest/gtest.h>

#include "core/backends/WindowControlBackend.h"
#include "core/services/AXAccess.h"
#include "core/services/OwnWindowProtection.h"
#include "core/services/ExecutionAvailability.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/gestures/GestureEventSource.h"
#include "kit/gestures/GestureManager.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/pinch/AXPinchCloseTargetResolver.h"
#include "kit/pinch/PinchCloseIndicator.h"
#include "kit/pinch/PinchToCloseController.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimGestures.h"
#include "platform/ui/Window.h"
#include "tests/kit/gestures/GestureTestFixture.h"

namespace quillmere {
namespace {

using platform::Event;
using platform::EventPhase;
using platform::Point;
using platform::Rect;
using Kind = AXPinchCloseTargetResolver::Resolution::Kind;

class PinchDesktopTest : public SimDesktopTest {
 protected:
  PinchDesktopTest() {
    OwnWindowProtection::resetEventSnapshotCache();
    OwnWindowProtection::resetWindowListCache();
    sim::AppSpec app;
    app.bundleIdentifier = "com.example.browser";
    pid = desktop.launchApplication(app);
    loop.runUntilIdle();
    sim::WindowSpec spec;
    spec.frame = Rect{100, 100, 800, 600};
    window = desktop.openWindow(pid, spec);
    loop.runUntilIdle();
    desktop.addTabGroup(window, {"One", "Two"});
  }
  ~PinchDesktopTest() override {
    OwnWindowProtection::resetEventSnapshotCache();
    OwnWindowProtection::resetWindowListCache();
  }
  // Global centre of the tab at `index`.
  Point tabCentre(std::size_t index) const {
    const Rect f = desktop.tabs(window)[index]->frame;
    return {f.x() + f.width() / 2, f.y() + f.height() / 2};
  }
  float systemWideTimeout() { return sim.accessibility().messagingTimeout(platform::AXElement::systemWide()); }

  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  pid_t pid{0};
  uint32_t window{0};
};

TEST_F(PinchDesktopTest, AResolutionLeavesTheProcessTimeOutAtOneSecond) {
  AXTimeoutPolicy::configureSystemWideDefault();
  ASSERT_FLOAT_EQ(systemWideTimeout(), 1.0f);
  AXPinchCloseTargetResolver resolver;
  auto r = resolver.resolve(tabCentre(1));
  ASSERT_EQ(r.kind, Kind::target);
  EXPECT_FLOAT_EQ(systemWideTimeout(), AXTimeoutPolicy::defaultTimeout);
  // The elements it read keep their own short time-out.
  EXPECT_FLOAT_EQ(sim.accessibility().messagingTimeout(r.target->container), 0.025f);

  // The press closes that tab; the other takes its place and the closed one's elements are stale.
  const uint32_t closedTab = static_cast<uint32_t>(r.target->container.part());
  EXPECT_TRUE(resolver.press(*r.target));
  ASSERT_EQ(desktop.tabs(window).size(), 1u);
  EXPECT_EQ(desktop.tabs(window)[0]->title, "One");
  EXPECT_EQ(desktop.windowElement(window, closedTab), nullptr);
  platform::AXValue role;
  EXPECT_EQ(sim.accessibility().copyAttribute(r.target->button, "AXRole", role), platform::AXError::invalidUIElement);
  EXPECT_FALSE(resolver.press(*r.target));
}

TEST_F(PinchDesktopTest, UntrustedOwnWindowsAndSlowElementsGiveNoTarget) {
  AXPinchCloseTargetResolver resolver;
  desktop.setAccessibilityTrusted(false);
  EXPECT_EQ(resolver.resolve(tabCentre(0)).kind, Kind::none);
  desktop.setAccessibilityTrusted(true);

  sim::OwnWindow own;
  own.frame = Rect{100, 100, 300, 200};
  const uint32_t ownNumber = desktop.addOwnWindow(own);
  OwnWindowProtection::resetWindowListCache();
  EXPECT_EQ(resolver.resolve(tabCentre(0)).kind, Kind::none);
  desktop.removeOwnWindow(ownNumber);
  OwnWindowProtection::resetWindowListCache();
  ASSERT_EQ(resolver.resolve(tabCentre(0)).kind, Kind::target);

  // A tab that answers slowly: each call is cut at 0.025 s on the virtual clock and answers nothing.
  const uint32_t tabId = desktop.tabs(window)[0]->id;
  const auto before = loop.uptime();
  desktop.setWindowElementLatency(window, tabId, platform::seconds(0.5));
  EXPECT_NE(resolver.resolve(tabCentre(0)).kind, Kind::target);
  EXPECT_LE(loop.uptime() - before, platform::seconds(0.2));
}

// The manager over the live controller: a claimed pinch's later events never reach the state machine,
// and every began event does.
TEST_F(PinchDesktopTest, TheManagerWithholdsAClaimedPinchButShowsEveryBegan) {
  GestureManager::Parts parts;
  parts.makePinchToClose = [](const GestureConfiguration& configuration) {
    PinchToCloseController::Environment e = PinchToCloseController::Environment::live();
    e.isActive = [] { return true; };
    e.isExecutionAvailable = [] { return true; };
    return std::unique_ptr<PinchToCloseHandling>(
        std::make_unique<PinchToCloseController>(AXPinchCloseTargetResolver(), std::move(e), configuration));
  };
  parts.pinchToCloseAllowed = [] { return true; };
  auto manager = GestureManager::make(std::move(parts));
  ASSERT_NE(manager->pinchToClose(), nullptr);

  uint64_t time = 0;
  auto send = [&](Point at, uint32_t phase, double delta) {
    time += 10'000'000;
    sim.events().warpPointer(at);
    Event e = sim::GestureEvents::magnify(at, 0, delta, phase);
    e.timestamp = time;
    manager->handle(e);
  };
  auto pinch = [&](Point at) {
    send(at, EventPhase::began, 0);
    for (int i = 0; i < 4; ++i) send(at, EventPhase::changed, -0.05);
  };
  const int beganBefore = logged("magnify pretracking began");
  pinch(tabCentre(1));
  EXPECT_TRUE(manager->pinchOwnsSequence());
  const int changedWhileOwned = logged("magnify pretracking changed");
  send(tabCentre(1), EventPhase::changed, -0.05);
  send(tabCentre(1), EventPhase::ended, 0);
  EXPECT_EQ(logged("magnify pretracking changed"), changedWhileOwned);  // withheld
  EXPECT_FALSE(manager->pinchOwnsSequence());
  EXPECT_EQ(desktop.tabs(window).size(), 1u);
  EXPECT_EQ(desktop.windows().size(), 1u);

  // Over plain content the pinch is let go: the state machine receives it.
  pinch(Point{500, 500});
  EXPECT_FALSE(manager->pinchOwnsSequence());
  EXPECT_GT(logged("magnify pretracking changed"), changedWhileOwned + 2);
  send(Point{500, 500}, EventPhase::ended, 0);
  EXPECT_EQ(logged("magnify pretracking began"), beganBefore + 2);
}

// The manager ends pinch to close's sequence where it must, with the pinch arriving through the taps: a
// refresh that finds pinch to close no longer allowed, and input over one of the program's own windows,
// hide the badge and keep swallowing the claimed pinch but close nothing; stopping monitoring forgets it.
TEST_F(PinchDesktopTest, TheManagerEndsAClaimedPinchWithoutClosingAnything) {
  auto settings = std::make_shared<LibraryRuntimeSnapshot>();
  settings->behavior.pinchToCloseEnabled = true;
  ExecutionAvailabilityController::Dependencies d;
  d.isUserEnabledProvider = [] { return true; };
  d.isAccessibilityTrustedProvider = [] { return true; };
  d.isPostEventGrantedProvider = [] { return true; };
  d.backendProvider = [] { return WindowControlBackend::accessibility; };
  ExecutionAvailabilityController availability(d);
  ActionRegistry registry{std::make_shared<ActionCatalog>()};
  bool allowed = true;
  bool badgeShown = false;

  GestureManager::Parts parts;
  parts.makeEventSource = [&] {
    GestureEventSource::Dependencies deps;
    deps.availability = &availability;
    deps.snapshot = [settings] { return std::shared_ptr<const LibraryRuntimeSnapshot>(settings); };
    deps.registry = [&registry]() -> const ActionRegistry* { return &registry; };
    return GestureEventSource::make(OwnWindowProtection::isOverOwnWindow, GestureTapDecider::Environment::live(), deps);
  };
  parts.makePinchToClose = [&](const GestureConfiguration& configuration) {
    PinchToCloseController::Environment e = PinchToCloseController::Environment::live();
    e.isActive = [&] { return allowed; };
    e.isExecutionAvailable = [] { return true; };
    e.feedback = [&](std::optional<Point> at) { badgeShown = at.has_value(); };
    return std::unique_ptr<PinchToCloseHandling>(
        std::make_unique<PinchToCloseController>(AXPinchCloseTargetResolver(), std::move(e), configuration));
  };
  parts.pinchToCloseAllowed = [&] { return allowed; };
  auto manager = GestureManager::make(std::move(parts));
  manager->startMonitoring();
  auto* controller = dynamic_cast<PinchToCloseController*>(manager->pinchToClose());
  ASSERT_NE(controller, nullptr);
  using State = PinchToCloseController::State;

  enum class Ending { notAllowed, protectedInput, stopped };
  struct Case {
    Ending ending;
    const char* name;
    State afterEnding;
    State afterLift;  // the protected window also takes the rest of the pinch
  };
  const Case cases[] = {{Ending::notAllowed, "not allowed", State::consumed, State::idle},
                        {Ending::protectedInput, "protected input", State::consumed, State::consumed},
                        {Ending::stopped, "stopped", State::idle, State::idle}};
  sim::GestureScript script(sim.events(), loop);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.events().moveMouse(tabCentre(1));
    script.magnifySample(0, EventPhase::began);
    for (int i = 0; i < 3; ++i) script.magnifySample(-0.05, EventPhase::changed);
    ASSERT_EQ(controller->state(), State::claimed);
    ASSERT_TRUE(badgeShown);
    ASSERT_TRUE(manager->pinchOwnsSequence());

    std::optional<uint32_t> own;
    switch (c.ending) {
      case Ending::notAllowed:
        allowed = false;
        manager->refreshAvailability();
        break;
      case Ending::protectedInput: {
        sim::OwnWindow w;
        w.frame = Rect{100, 100, 800, 300};
        own = desktop.addOwnWindow(w);
        OwnWindowProtection::resetWindowListCache();
        script.magnifySample(-0.05, EventPhase::changed);
        break;
      }
      case Ending::stopped: manager->stopMonitoring(); break;
    }
    EXPECT_EQ(controller->state(), c.afterEnding);
    EXPECT_FALSE(badgeShown);
    EXPECT_EQ(manager->pinchOwnsSequence(), c.ending != Ending::stopped);

    script.magnifySample(-0.05, EventPhase::changed);
    script.magnifySample(0, EventPhase::ended);
    EXPECT_EQ(controller->state(), c.afterLift);
    EXPECT_EQ(desktop.tabs(window).size(), 2u);
    EXPECT_EQ(desktop.windows().size(), 1u);

    allowed = true;
    if (own) {
      desktop.removeOwnWindow(*own);
      OwnWindowProtection::resetWindowListCache();
    }
    if (c.ending == Ending::stopped) manager->startMonitoring();
    script.pause(std::chrono::milliseconds(300));
  }
  manager->stopMonitoring();
}

TEST_F(PinchDesktopTest, TheIndicatorHidesTheCursorOnceAndSitsOnThePointersScreen) {
  ScopedRuntimeSurfaces shown(true);
  desktop.addDisplay(platform::Size{1000, 800}, Point{1440, 0}, 1.0);
  int hides = 0, shows = 0;
  PinchCursorHiding cursor;
  cursor.hide = [&] { ++hides; };
  cursor.show = [&] { ++shows; };
  {
    PinchCloseIndicator indicator(cursor);
    indicator.update(Point{200.3, 150.6});
    indicator.update(Point{210.3, 160.6});
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(shows, 0);
    ASSERT_NE(indicator.window(), nullptr);
    EXPECT_TRUE(indicator.window()->isVisible());
    EXPECT_TRUE(indicator.window()->ignoresMouseEvents());
    EXPECT_FALSE(indicator.window()->canBecomeKeyWindow());
    // The primary screen is at scale 2: the origin lies on half points.
    const Rect f = indicator.window()->globalFrame();
    EXPECT_EQ(f.size, (platform::Size{28, 28}));
    EXPECT_DOUBLE_EQ(f.x(), 196.5);
    // On the second screen (scale 1) whole points.
    indicator.update(Point{1600.3, 300.6});
    const Rect g = indicator.window()->globalFrame();
    EXPECT_DOUBLE_EQ(g.x(), std::round(g.x()));
    EXPECT_NEAR(g.x(), 1586.3, 0.5);
    indicator.update(std::nullopt);
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(indicator.window()->isVisible());
    indicator.update(std::nullopt);
    EXPECT_EQ(shows, 1);
    // Outside every screen: hidden, cursor back.
    indicator.update(Point{5000, 5000});
    EXPECT_EQ(hides, 1);
    indicator.update(Point{300, 300});
    EXPECT_EQ(hides, 2);
  }
  EXPECT_EQ(shows, 2);  // released while shown: the cursor comes back
}

TEST_F(PinchDesktopTest, TheIndicatorShowsNothingWhileSurfacesAreSuppressed) {
  ScopedRuntimeSurfaces hidden(false);
  int hides = 0;
  PinchCursorHiding cursor;
  cursor.hide = [&] { ++hides; };
  PinchCloseIndicator indicator(cursor);
  indicator.update(Point{200, 150});
  EXPECT_EQ(hides, 0);
  EXPECT_EQ(indicator.window(), nullptr);
}

}  // namespace
}  // namespace quillmere
