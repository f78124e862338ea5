// Scripted input on the simulated desktop through the gesture event source's taps, 10 ms apart: trackpad
// swipes in every direction with and without momentum, pinches into their second stage, rotation, force
// click, the hot-key mouse road, and input over the program's own windows, which passes untouched.
#include <gtest/gtest.h>

#include <set>

#include "GestureTestFixture.h"

#include "core/backends/WindowControlBackend.h"
#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/gestures/GestureEventSource.h"
#include "kit/gestures/GestureRecognitionCore.h"
#include "kit/gestures/GestureSessionReducer.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/gestures/TrackingWindowResolver.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimGestures.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {
namespace {

using platform::Event;
using platform::EventFlags;
using platform::EventPhase;
using platform::EventType;
using platform::Point;
using platform::Rect;
using G = GestureType;

// Puts one application window at (100,100), 700 by 600, and one window of the program itself at
// (1000,100), 300 by 300, on the simulated desktop. A test starts the source and injects input
// through script; the events the source hands on reach recognize(), which records them with the
// gestures they produce. What the windows got is read separately from the simulator's delivery
// list, so a test can tell an observed event from a swallowed one.
class GestureScenarioTest : public SimDesktopTest {
 protected:
  GestureScenarioTest() {
    // These caches are static and outlive a test, so they are emptied before the desktop is built
    // and again in the destructor; entries from an earlier desktop could otherwise describe
    // windows that are gone.
    OwnWindowProtection::resetEventSnapshotCache();
    OwnWindowProtection::resetWindowListCache();
    sim::AppSpec app;
    app.bundleIdentifier = "com.example.editor";
    appPid = desktop.launchApplication(app);
    loop.runUntilIdle();
    sim::WindowSpec spec;
    spec.frame = Rect{100, 100, 700, 600};
    appWindow = desktop.openWindow(appPid, spec);
    loop.runUntilIdle();
    sim::OwnWindow own;
    own.frame = Rect{1000, 100, 300, 300};
    desktop.addOwnWindow(own);

    ExecutionAvailabilityController::Dependencies d;
    // The providers read the fixture's members when called, so a test changes a permission by
    // assigning the member and then calling refresh().
    d.isUserEnabledProvider = [this] { return userEnabled; };
    d.isAccessibilityTrustedProvider = [] { return true; };
    d.isPostEventGrantedProvider = [this] { return postEventGranted; };
    d.backendProvider = [this] { return backend; };
    availability.emplace(d);

    GestureEventSource::Dependencies deps;
    // Passed by address into the optional, so the controller has to stay in place as long as the
    // source exists; the destructor drops the source first.
    deps.availability = &*availability;
    // Hands out the one shared settings object, not a copy, so a test's edits show up even in
    // snapshots taken earlier.
    deps.snapshot = [this] { return std::shared_ptr<const LibraryRuntimeSnapshot>(settings); };
    deps.registry = [this]() -> const ActionRegistry* { return &registry; };
    source = GestureEventSource::make(OwnWindowProtection::isOverOwnWindow, GestureTapDecider::Environment::live(), deps);
    source->onEvent = [this](const Event& e) { recognize(e); };
    source->onProtectedInput = [this] { ++protectedInputs; };
    sim.events().warpPointer({400, 400});
  }
  ~GestureScenarioTest() override {
    // The source's callbacks capture this, so it goes before the members they use.
    source.reset();
    OwnWindowProtection::resetEventSnapshotCache();
    OwnWindowProtection::resetWindowListCache();
  }

  // What the state machine would do with each event: the recogniser by type.
  void recognize(const Event& e) {
    // Recorded before recognition, so events that yield no gesture are counted as well.
    received.push_back(e);
    std::optional<GestureType> g;
    // Line-based wheel steps become zoom stages here; continuous trackpad scrolls fall through to
    // the recogniser.
    if (e.type == EventType::scrollWheel && !e.isContinuousScroll()) {
      wheelStages.push_back(recognizer.core.hotkeyScroll(e.lineDeltaY() > 0 ? ZoomDirection::zoomIn : ZoomDirection::zoomOut,
                                                         eventSeconds(e)));
      return;
    }
    if (e.type == EventType::mouseMoved) {
      g = recognizer.handlePointerMove(e);
    } else {
      // Takes more than pinches: trackpad scrolls, rotation and pressure also go through this
      // call, and the swipe tests depend on it.
      g = recognizer.handleMagnify(e);
    }
    if (g) gestures.push_back(*g);
  }
  // After recognition the core repeats its answer on further samples, so one swipe fills the list
  // with equal entries; the set leaves just the directions seen.
  std::set<GestureType> distinctGestures() const { return {gestures.begin(), gestures.end()}; }
  int deliveredTo(pid_t pid, EventType type) {
    int n = 0;
    for (const auto& d : sim.events().delivered()) n += d.pid == pid && d.event.type == type;
    return n;
  }
  // Starts a fresh measurement within a test. It leaves protectedInputs and the script's list of
  // injected events alone, so those need a baseline or an offset.
  void clear() {
    received.clear();
    gestures.clear();
    wheelStages.clear();
    recognizer.reset();
    sim.events().clearDelivered();
  }

  bool userEnabled{true};
  bool postEventGranted{true};
  WindowControlBackend backend{WindowControlBackend::accessibility};
  std::optional<ExecutionAvailabilityController> availability;
  std::shared_ptr<LibraryRuntimeSnapshot> settings = std::make_shared<LibraryRuntimeSnapshot>();
  ActionRegistry registry{std::make_shared<ActionCatalog>()};
  ProductAnalytics analytics{ProductAnalytics::Dependencies{}};
  std::shared_ptr<GestureEventSource> source;
  GestureRecognizer recognizer{[this] { return settings->triggerSettings.triggerTrackpadGestureEnabled; },
                               [this] { return settings->triggerSettings.triggerMouseGestureEnabled; }};
  pid_t appPid{0};
  uint32_t appWindow{0};
  sim::GestureScript script{sim.events(), loop};
  std::vector<Event> received;
  std::vector<GestureType> gestures;
  std::vector<ZoomStage> wheelStages;
  int protectedInputs{0};
};

TEST_F(GestureScenarioTest, TrackpadSwipesInEveryDirectionWithAndWithoutMomentum) {
  source->start();
  ASSERT_TRUE(source->globalMonitor() && source->globalMonitor()->isEnabled());
  struct Case {
    double dx, dy;
    GestureType expected;
  };
  // Positive y is down. The diagonals use 85 per axis because 85 x 1.414 is about 120, the length
  // of the straight swipes.
  const Case cases[] = {{-120, 0, G::swipeLeft},       {120, 0, G::swipeRight},       {0, -120, G::swipeUp},
                        {0, 120, G::swipeDown},        {-85, -85, G::swipeTopLeft},   {85, -85, G::swipeTopRight},
                        {-85, 85, G::swipeBottomLeft}, {85, 85, G::swipeBottomRight}};
  for (bool momentum : {false, true}) {
    for (bool natural : {true, false}) {
      for (const auto& c : cases) {
        // Resets the recogniser too, so the previous case's direction cannot be held over into
        // this one.
        clear();
        sim::GestureScript::SwipeOptions o;
        o.momentum = momentum;
        o.naturalScrolling = natural;
        // Nothing held: the blocker stays paused and the application under the pointer scrolls as usual.
        EXPECT_TRUE(script.swipe(c.dx, c.dy, o));
        EXPECT_EQ(distinctGestures(), std::set<GestureType>{c.expected}) << c.dx << "," << c.dy << " momentum " << momentum;
        // A run of samples has two events besides the moving ones, and momentum adds a second run
        // of the same shape.
        const int samples = 2 + o.samples + (momentum ? 2 + o.momentumSamples : 0);
        EXPECT_EQ(deliveredTo(appPid, EventType::scrollWheel), samples);
        // The same count as the application got: the source hands the events on without loss or
        // duplicate.
        EXPECT_EQ(static_cast<int>(received.size()), samples);
        // Longer than the 0.15 s gap after which the core starts afresh.
        script.pause(std::chrono::milliseconds(300));
      }
    }
  }
}

// The taps hand the pinch to the gesture state machine, as the gesture manager does: the first stage
// starts the session on the title bar's window, which measures the pinch afresh; once the
// direction is recognised again, a rest and further travel reach the second stage, which commits.
TEST_F(GestureScenarioTest, PinchIntoItsSecondStageCommitsThroughTheStateMachine) {
  source->start();
  sim.events().warpPointer({400, 112});  // on the window's title bar
  // The bindings below name actions by ID, so the registry is rebuilt before the machine looks
  // them up.
  registry.rebuild();
  // The two stages are bound to different actions at level 0, so the committed ID shows which
  // stage won.
  GestureBindingTable mappings{{std::string(G(G::magnifyIn).rawValue()), {{0, ActionID("core.fullscreen.entireScreen")}}},
                               {std::string(G(G::magnifyInSecondStage).rawValue()), {{0, ActionID("layout.place.preset.leftHalf")}}}};
  GestureStateMachine::Dependencies d;
  d.recognizer = std::make_unique<GestureRecognizer>([] { return true; }, [] { return true; });
  d.gestureMappingsProvider = [&mappings] { return mappings; };
  d.registryProvider = [this]() -> const ActionRegistry* { return &registry; };
  d.windowEligibilityChecker = [](const Window&) { return true; };
  d.isOwnWindowProvider = [](const Window&) { return false; };
  d.productAnalytics = &analytics;
  GestureStateMachine machine(std::move(d));
  std::vector<GestureStateMachineIntent> intents;
  machine.onIntent = [&intents](const GestureStateMachineIntent& i) { intents.push_back(i); };
  // Takes the place of the fixture's recognize(), so gestures and received are not filled from
  // here on; the machine uses its own recogniser.
  source->onEvent = [&machine](const Event& e) { machine.handle(e); };

  script.magnifySample(0, EventPhase::began);
  script.magnifySample(0.05, EventPhase::changed);
  script.magnifySample(0.05, EventPhase::changed);  // past the start threshold: the session starts
  ASSERT_FALSE(intents.empty());
  EXPECT_EQ(intents.front().kind, GestureStateMachineIntent::Kind::sessionStarted);
  // The session start dropped the 0.1 travelled so far, so the direction needs another 0.05 +
  // 0.05.
  script.magnifySample(0.05, EventPhase::changed);
  script.magnifySample(0.05, EventPhase::changed);  // the direction again, in the session
  script.pause(std::chrono::milliseconds(150));
  // Still the first stage: 0.1 beyond the rest does not pass 0.16.
  script.magnifySample(0.1, EventPhase::changed);
  script.magnifySample(0.1, EventPhase::changed);  // 0.2 beyond the rest: the second stage
  script.magnifySample(0, EventPhase::ended);
  std::vector<std::string> commits;
  for (const auto& i : intents)
    if (i.kind == GestureStateMachineIntent::Kind::commit && i.layout) commits.push_back(i.layout->actionID().rawValue());
  // Comparing the whole list also shows that the first stage's full screen action was not
  // committed on the way.
  EXPECT_EQ(commits, std::vector<std::string>{"layout.place.preset.leftHalf"});
  EXPECT_GE(logged("[GestureRecognizer] Magnify recognized direction=magnifyIn magnitude=0.1"), 1);
  // The lambda refers to the local machine, while the source lives on until the fixture is
  // destroyed.
  source->onEvent = nullptr;
}

TEST_F(GestureScenarioTest, RotationAndForceClick) {
  source->start();
  script.rotate({2, 2, 2});
  // Past 5 degrees on the third sample, and again on the ended one.
  EXPECT_EQ(gestures, (std::vector<GestureType>{G::rotateCounterClockwise, G::rotateCounterClockwise}));
  clear();
  // -3 - 1 = -4 is not enough; the third sample brings the turn to -7.
  script.rotate({-3, -1, -3});
  EXPECT_EQ(distinctGestures(), std::set<GestureType>{G::rotateClockwise});
  clear();
  EXPECT_TRUE(script.forceClick());
  // One gesture from five pressure events: the other stages give none.
  EXPECT_EQ(gestures, std::vector<GestureType>{G::forceClick});
  // The stages reached the application under the pointer too.
  EXPECT_EQ(deliveredTo(appPid, EventType::pressure), 5);
}

TEST_F(GestureScenarioTest, HotkeyMouseRoad) {
  // Bound before the start; this is what gets the middle click at the end of the test swallowed.
  settings->gestureMappings["forceClick"][0] = ActionID("core.screen.left");
  source->start();
  ASSERT_TRUE(source->hotkeyEventBlocker());
  EXPECT_TRUE(source->hotkeyEventBlocker()->control()->isPaused());
  EXPECT_EQ(logged("[EventTap] tap " + source->hotkeyEventBlocker()->id().uppercaseText() + " started paused"), 1);

  // Option is the trigger here: holding it wakes the paused blocker, which can then swallow input.
  script.setModifiers(EventFlags::option);
  EXPECT_FALSE(source->hotkeyEventBlocker()->control()->isPaused());
  EXPECT_TRUE(source->tapDecider().isBlockerArmed());
  clear();
  // Pointer moves with the trigger held are swallowed and become a swipe.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(script.moveBy(-30, 0));
  EXPECT_EQ(distinctGestures(), std::set<GestureType>{G::swipeLeft});
  EXPECT_EQ(deliveredTo(appPid, EventType::mouseMoved), 0);
  // Wheel steps are swallowed and become zoom steps; a pause makes the next one the second stage.
  EXPECT_FALSE(script.wheel(1));
  EXPECT_FALSE(script.wheel(1));
  // The wheel's second stage needs a rest of 0.2 s between steps in the same direction.
  script.pause(std::chrono::milliseconds(200));
  EXPECT_FALSE(script.wheel(1));
  EXPECT_EQ(wheelStages, (std::vector<ZoomStage>{ZoomStage::primary, ZoomStage::primary, ZoomStage::secondary}));
  EXPECT_EQ(deliveredTo(appPid, EventType::scrollWheel), 0);
  // A middle click with a force-click binding at level 0: swallowed both ways, the press handed on.
  EXPECT_FALSE(script.middleClick());
  EXPECT_EQ(deliveredTo(appPid, EventType::otherMouseDown), 0);
  EXPECT_EQ(deliveredTo(appPid, EventType::otherMouseUp), 0);
  EXPECT_EQ(std::count_if(received.begin(), received.end(), [](const Event& e) { return e.type == EventType::otherMouseDown; }), 1);
  // Releasing the trigger pauses the blocker; moves reach the application again.
  script.setModifiers(0);
  EXPECT_TRUE(source->hotkeyEventBlocker()->control()->isPaused());
  EXPECT_TRUE(script.moveBy(10, 0));
  // The count runs from the clear() above, so the three swallowed moves are missing from it and
  // this single move is the total.
  EXPECT_EQ(deliveredTo(appPid, EventType::mouseMoved), 1);
}

TEST_F(GestureScenarioTest, InputOverTheProgramsOwnWindowsPassesUntouched) {
  source->start();
  sim.events().warpPointer({1100, 200});
  // The trigger is held so that the test covers the blocker as well as the passive tap.
  script.setModifiers(EventFlags::option);
  clear();
  EXPECT_TRUE(script.moveBy(10, 10));
  EXPECT_TRUE(script.swipe(-120, 0));
  EXPECT_TRUE(script.pinch({0.1, 0.1}));
  EXPECT_TRUE(script.wheel(1));
  EXPECT_TRUE(gestures.empty());
  EXPECT_TRUE(received.empty());
  EXPECT_GT(protectedInputs, 0);
  // Every event reached the program's window as it was injected.
  const auto& delivered = sim.events().delivered();
  // Asserted because the loop indexes both lists, shifted by one: delivered[0] pairs with
  // injected()[1].
  ASSERT_EQ(delivered.size(), script.injected().size() - 1);  // the flags change went before clear()
  for (std::size_t i = 0; i < delivered.size(); ++i) {
    const auto& in = script.injected()[i + 1].event;
    EXPECT_EQ(delivered[i].pid, desktop.ownPid());
    EXPECT_EQ(delivered[i].event.type, in.type);
    EXPECT_EQ(delivered[i].event.scrollingDeltaX, in.scrollingDeltaX);
    EXPECT_EQ(delivered[i].event.magnification, in.magnification);
  }
}

TEST_F(GestureScenarioTest, APressOnAnOwnWindowProtectsEverythingUntilItsRelease) {
  source->start();
  sim.events().warpPointer({1100, 200});
  sim.events().pressButton(platform::MouseButton::left);
  loop.runUntilIdle();
  // Protection follows where the button went down, so moving off the window with it held does not
  // end it.
  EXPECT_TRUE(source->tapDecider().hasProtectedMouseButtons());
  sim.events().moveMouse({400, 400});
  loop.runUntilIdle();
  clear();
  // clear() leaves this counter alone, so the comparison needs a baseline.
  const int before = protectedInputs;
  script.pinch({0.1});
  EXPECT_TRUE(received.empty());
  EXPECT_GT(protectedInputs, before);
  sim.events().releaseButton(platform::MouseButton::left);
  loop.runUntilIdle();
  EXPECT_FALSE(source->tapDecider().hasProtectedMouseButtons());
  script.pinch({0.1});
  // Began, one changed and ended: the pointer is over the application and nothing is held any
  // more.
  EXPECT_EQ(received.size(), 3u);
}

TEST_F(GestureScenarioTest, AccessibilityVetoWalksTheElementsUnderThePointer) {
  using Source = TrackingWindowResolver::TitleRow::Source;
  // The toolbar covers y 100 to 140 and the web area 140 to 700, so the hits at 120 and 160 below
  // fall on different elements.
  sim::UIElement toolbar;
  toolbar.role = "AXToolbar";
  toolbar.frame = Rect{100, 100, 700, 40};
  desktop.addWindowElement(appWindow, toolbar);
  sim::UIElement web;
  web.role = "AXWebArea";
  web.frame = Rect{100, 140, 700, 560};
  desktop.addWindowElement(appWindow, web);
  WindowRef window = Window::make(std::optional<pid_t>(appPid), std::optional<std::uint32_t>(appWindow));
  EXPECT_EQ(TrackingWindowResolver::accessibilityTitleBarHitTest(*window, {400, 120}, Source::accessibility), true);
  EXPECT_EQ(TrackingWindowResolver::accessibilityTitleBarHitTest(*window, {400, 160}, Source::fallbackBand), false);
  // Outside the window the answer is empty, meaning no verdict, which is not the same as the false
  // above.
  EXPECT_EQ(TrackingWindowResolver::accessibilityTitleBarHitTest(*window, {1000, 800}, Source::fallbackBand), std::nullopt);
}

TEST_F(GestureScenarioTest, MagnifySeenByBothTapsReachesRecognitionOnce) {
  source->start();
  sim.events().warpPointer({1000, 800});  // the desktop: the blocker passes and hands the event on
  script.setModifiers(EventFlags::option);
  clear();
  script.pinch({0.05, 0.05});
  // Began, two changed and ended make 4; forwarding from both taps would give 8.
  EXPECT_EQ(std::count_if(received.begin(), received.end(), [](const Event& e) { return e.type == EventType::magnify; }), 4);
  EXPECT_EQ(deliveredTo(desktop.ownPid(), EventType::magnify) + deliveredTo(appPid, EventType::magnify), 0);
}

TEST_F(GestureScenarioTest, PolicyStartsStopsAndRefreshes) {
  EXPECT_FALSE(source->refresh());  // not started
  userEnabled = false;
  EXPECT_EQ(source->currentPolicy(), GestureEventSource::GlobalInputMonitoringPolicy{});
  // Starting with the user switch off installs no tap but still counts as started, which lets a
  // later refresh() install them.
  source->start();
  EXPECT_EQ(logged("GestureEventSource: no global event taps"), 1);
  EXPECT_FALSE(source->tapThread());
  EXPECT_TRUE(source->isStarted());
  userEnabled = true;
  postEventGranted = false;  // listening allowed, intercepting not
  settings->triggerSettings.triggerHotkeyEnabled = true;
  EXPECT_TRUE(source->refresh());
  EXPECT_EQ(logged("hotkey blocker withheld"), 0);  // the accessibility backend intercepts with the trust alone
  EXPECT_TRUE(source->hotkeyEventBlocker());
  // With this backend the missing posting grant does matter, so the blocker goes while the passive
  // tap stays.
  backend = WindowControlBackend::systemEvents;
  EXPECT_TRUE(source->refresh());
  EXPECT_FALSE(source->hotkeyEventBlocker());
  EXPECT_TRUE(source->installedPolicy().observesPointerMoves);
  EXPECT_EQ(logged("GestureEventSource: hotkey blocker withheld (event posting not allowed)"), 1);
  EXPECT_EQ(logged("GestureEventSource: passive tap installed=true hotkey blocker installed=false"), 1);
  backend = WindowControlBackend::accessibility;
  settings->triggerSettings.triggerHotkeyEnabled = false;
  settings->gestureLevels = GestureLevels{{GestureLevelConfig{}, GestureLevelConfig{}}};
  EXPECT_TRUE(source->refresh());
  // With the hot key off and two default levels, nothing asks for pointer moves any more, so the
  // tap listens with the narrower mask.
  EXPECT_EQ(source->installedPolicy().observesPointerMoves, false);
  EXPECT_EQ(source->globalMonitor()->control()->hasPort(), true);
  EXPECT_EQ(sim.events().taps(platform::TapLocation::session).front()->mask(), GestureEventSource::listenMaskWithoutPointerMoves);
  EXPECT_FALSE(source->refresh());  // nothing changed
  // A delivery queued before a stop does nothing after it.
  const auto generation = source->installGeneration();
  source->stop();
  EXPECT_GT(source->installGeneration(), generation);
  EXPECT_FALSE(source->refresh());
  // Literal values pin the masks: adding or dropping an event type in either combination fails
  // here.
  EXPECT_EQ(GestureEventSource::listenMask(false, true), 0x60000000u);
  EXPECT_EQ(GestureEventSource::listenMask(true, false), 0x4684410FEu);
}

}  // namespace
}  // namespace quillmere
