// The gesture state machine over hand-made events and injected surroundings: session starts on title bars
// and (with the hot key) window bodies, the default bindings per gesture and level, commits, cancels, the
// commit cool-down, the idle time-out gate, protected input, wheel zoom steps with their bounded count,
// the hot-key release commit, the middle click, and the hovered-window cache.
#include <gtest/gtest.h>

#include <limits>

#include "GestureTestFixture.h"

#include "core/backends/WindowControlBackend.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/execution/PresetLayout.h"
#include "kit/gestures/GestureManager.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "platform/sim/SimGestures.h"

namespace quillmere {
namespace {

using platform::Event;
using platform::EventFlags;
using platform::EventPhase;
using platform::EventType;
using platform::Point;
using platform::Rect;
using Intent = GestureStateMachineIntent;
using G = GestureType;

class GestureStateMachineTest : public SimDesktopTest {
 protected:
  GestureStateMachineTest() {
    catalog->update(snapshot);
    registry.rebuild();
    analytics.isEnabled = [] { return true; };
    analytics.configurations = [] { return std::vector<AnalyticsConfiguration>{}; };
    makeMachine();
  }

  void makeMachine() {
    machine = std::make_unique<GestureStateMachine>(dependencies());
    machine->onIntent = [this](const Intent& i) {
      intents.push_back(i);
      contexts.push_back(machine->analyticsContext());
      if (i.kind == Intent::Kind::commit) {
        auto it = machine->resolvedGestureBindings().find(machine->currentGesture().value_or(G::swipeLeft));
        commitKeys.push_back(it == machine->resolvedGestureBindings().end() ? std::nullopt : it->second.key);
      }
    };
  }

  GestureStateMachine::Dependencies dependencies() {
    GestureStateMachine::Dependencies d;
    d.recognizer = std::make_unique<GestureRecognizer>([this] { return trackpadOn; }, [this] { return mouseOn; });
    d.cursorLockController = CursorLockController([this] { return pointer; });
    d.hotkeyStateTracker.triggerHotkeyEnabledProvider = [] { return true; };
    d.hotkeyStateTracker.triggerModifierProvider = [] { return GestureTriggerModifier(GestureTriggerModifier::option); };
    d.hotkeyStateTracker.globalModifierFlagsProvider = [this] { return heldFlags; };
    d.hotkeyStateTracker.gestureLevelsProvider = [this] { return snapshot.gestureLevels; };
    d.windowUnderCursorProvider = [this](Point p) -> WindowRef {
      ++windowQueries;
      return frame.contains(p) ? window : nullptr;
    };
    d.windowFrameProvider = [this](const Window&) { return frame; };
    d.draggingWindowProvider = [] { return WindowRef(); };
    d.windowDraggingStateProvider = [] { return false; };
    d.primaryMouseButtonPressedProvider = [this] { return primaryDown; };
    d.windowEligibilityChecker = [](const Window&) { return true; };
    d.isOwnWindowProvider = [](const Window&) { return false; };
    d.currentDateProvider = [this] { return platform::toSeconds(loop.uptime()); };
    d.mouseGestureEnabledProvider = [this] { return mouseOn; };
    d.isPointerProtectedProvider = [this](Point) { return pointerProtected; };
    d.isPointerOverDockProvider = [](Point) { return false; };
    d.warpCursor = [this](Point p) { warps.push_back(p); pointer = p; };
    d.gestureMappingsProvider = [this] { return snapshot.gestureMappings; };
    d.registryProvider = [this]() -> const ActionRegistry* { return &registry; };
    d.productAnalytics = &analytics;
    return d;
  }

  // Events are stamped with the loop's time and 10 ms apart.
  void send(Event e) {
    loop.advance(std::chrono::milliseconds(10));
    e.timestamp = static_cast<uint64_t>(loop.uptime().count());
    if (e.location.x == 0 && e.location.y == 0) e.location = pointer;
    machine->handle(e);
  }
  void scroll(double dx, double dy, uint32_t phase, uint32_t momentum = EventPhase::none) {
    send(sim::GestureEvents::scroll(pointer, heldFlags, dx, dy, phase, momentum, true));
  }
  // A two-finger swipe: began, samples of (dx, dy) each, then ended or cancelled.
  void swipe(double dx, double dy, uint32_t last = EventPhase::ended) {
    scroll(0, 0, EventPhase::began);
    for (int i = 0; i < 6; ++i) scroll(dx / 6, dy / 6, EventPhase::changed);
    scroll(0, 0, last);
  }
  void flags(uint64_t f) {
    heldFlags = f;
    Event e(EventType::flagsChanged, pointer, f);
    send(e);
  }
  Event wheel(int32_t lines, int64_t count) {
    Event e = sim::GestureEvents::wheel(pointer, heldFlags, lines);
    e.setIntegerField(platform::EventField::scrollWheelEventScrollCount, count);
    return e;
  }

  int count(Intent::Kind k) const {
    int n = 0;
    for (const auto& i : intents) n += i.kind == k;
    return n;
  }
  std::optional<Action> lastOf(Intent::Kind k) const {
    for (auto it = intents.rbegin(); it != intents.rend(); ++it) {
      if (it->kind == k) return it->layout;
    }
    return std::nullopt;
  }
  static std::string idOf(const std::optional<Action>& a) { return a ? a->actionID().rawValue() : "none"; }

  LibraryRuntimeSnapshot snapshot;
  std::shared_ptr<ActionCatalog> catalog = std::make_shared<ActionCatalog>();
  ActionRegistry registry{catalog};
  ProductAnalytics analytics{ProductAnalytics::Dependencies{}};
  WindowRef window = Window::make(4242, 77u);
  Rect frame{100, 100, 700, 600};
  Point titleBar{400, 115};
  Point body{400, 400};
  Point pointer = titleBar;
  uint64_t heldFlags{0};
  bool trackpadOn{true};
  bool mouseOn{true};
  bool primaryDown{false};
  bool pointerProtected{false};
  int windowQueries{0};
  std::vector<Point> warps;
  std::vector<Intent> intents;
  std::vector<std::optional<AnalyticsExecutionContext>> contexts;  // the machine's context at each intent
  std::vector<std::optional<std::string>> commitKeys;              // the binding key at each commit
  std::unique_ptr<GestureStateMachine> machine;
};

TEST_F(GestureStateMachineTest, SwipeOnTitleBarPreviewsAndCommitsItsBinding) {
  swipe(-120, 0);
  ASSERT_EQ(count(Intent::Kind::sessionStarted), 1);
  EXPECT_EQ(intents.front().window, window);
  EXPECT_EQ(intents.front().source, TriggerSource::trackpadGesture);
  EXPECT_EQ(idOf(lastOf(Intent::Kind::preview)), "layout.place.preset.leftHalf");
  ASSERT_EQ(count(Intent::Kind::commit), 1);
  EXPECT_EQ(idOf(lastOf(Intent::Kind::commit)), "layout.place.preset.leftHalf");
  ASSERT_TRUE(contexts.back());
  EXPECT_EQ(contexts.back()->gesture, "swipe_left");
  EXPECT_EQ(contexts.back()->gestureLevel, 0);
  EXPECT_EQ(commitKeys.back(), "gesture:swipeLeft:0");
  EXPECT_TRUE(machine->sessionState().isIdle());
  EXPECT_EQ(logged("beginTrackingIfNeeded eventType=22 triggerSource=trackpadGesture windowID=77"), 1);
}

TEST_F(GestureStateMachineTest, CancelledSwipeCommitsNothing) {
  swipe(-120, 0, EventPhase::cancelled);
  EXPECT_EQ(count(Intent::Kind::commit), 0);
  EXPECT_EQ(count(Intent::Kind::cancel), 1);
  EXPECT_TRUE(machine->sessionState().isIdle());
}

TEST_F(GestureStateMachineTest, ScrollOverBodyStaysRejectedUnlessTheHotKeyIsHeld) {
  pointer = body;
  swipe(-120, 0);
  EXPECT_TRUE(intents.empty());
  // The began phase tried once; its changed samples did not retry.
  EXPECT_EQ(logged("no tracking window candidate"), 1);

  flags(EventFlags::option);
  ASSERT_EQ(count(Intent::Kind::hotkeyTriggerChanged), 1);
  EXPECT_TRUE(intents.back().isActive);
  EXPECT_TRUE(intents.back().centersPreview);
  swipe(-120, 0);
  EXPECT_EQ(count(Intent::Kind::sessionStarted), 1);
  EXPECT_EQ(intents[1].source, TriggerSource::hotkeyTrackpadGesture);
  // With the key held, lifting the fingers neither commits nor ends.
  EXPECT_EQ(count(Intent::Kind::commit), 0);
  EXPECT_FALSE(machine->sessionState().isIdle());
  // Releasing the hot key commits the selection and consumes the event.
  flags(0);
  EXPECT_EQ(count(Intent::Kind::commit), 1);
  EXPECT_EQ(idOf(lastOf(Intent::Kind::commit)), "layout.place.preset.leftHalf");
  EXPECT_TRUE(machine->sessionState().isIdle());
}

TEST_F(GestureStateMachineTest, MomentumSamplesNeverStartASession) {
  pointer = body;
  scroll(0, 0, EventPhase::began);
  pointer = titleBar;
  for (int i = 0; i < 4; ++i) scroll(-20, 0, EventPhase::none, EventPhase::changed);
  EXPECT_EQ(count(Intent::Kind::sessionStarted), 0);
}

// The built-in bindings at the first two levels, reached through the hot-key road (level 1 is the trigger
// with control, as the default levels say).
TEST_F(GestureStateMachineTest, DefaultBindingsPerGestureAndLevel) {
  struct Case {
    G gesture;
    int64_t level;
    const char* expected;
  };
  const Case cases[] = {
      {G::swipeLeft, 0, "layout.place.preset.leftHalf"},     {G::swipeRight, 0, "layout.place.preset.rightHalf"},
      {G::swipeUp, 0, "layout.place.preset.fill"},           {G::swipeTopLeft, 0, "layout.place.preset.topLeftQuarter"},
      {G::swipeBottomRight, 0, "layout.place.preset.bottomRightQuarter"},
      {G::swipeLeft, 1, "core.screen.left"},                 {G::swipeRight, 1, "core.screen.right"},
      {G::swipeUp, 1, "core.screen.top"},                    {G::swipeBottomLeft, 1, "core.screen.bottomLeft"},
      {G::magnifyOut, 0, "core.window.closeWindow"},         {G::rotateClockwise, 0, "none"},
      {G::forceClick, 1, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.gesture.rawValue()) + " level " + std::to_string(c.level));
    intents.clear();
    pointer = body;
    flags(c.level == 0 ? EventFlags::option : EventFlags::option | EventFlags::control);
    send(sim::GestureEvents::scroll(pointer, heldFlags, 0, 0, EventPhase::began, EventPhase::none, true));
    ASSERT_FALSE(machine->sessionState().isIdle());
    EXPECT_EQ(machine->currentSessionLevel().index, c.level);
    EXPECT_EQ(idOf(machine->resolveAction(c.gesture)), c.expected);
    flags(0);
    loop.advance(std::chrono::milliseconds(300));  // past the commit cool-down
  }
}

TEST_F(GestureStateMachineTest, BindingResolutionAndKeys) {
  const GestureBindingTable disabled{{"swipeLeft", {{0, ActionID(std::string(ActionID::gestureDisabledSentinel))}}}};
  EXPECT_FALSE(resolvedGestureAction(G::swipeLeft, GestureLevel{0}, disabled, &registry));
  const GestureBindingTable unknown{{"swipeLeft", {{0, ActionID("layout.place.preset.noSuchPreset")}}}};
  EXPECT_EQ(idOf(resolvedGestureAction(G::swipeLeft, GestureLevel{0}, unknown, &registry)), "layout.place.preset.leftHalf");
  EXPECT_FALSE(resolvedGestureAction(G::swipeLeft, GestureLevel{0}, {}, nullptr));

  // A stale bound id falls back to the default, and the binding key is dropped (bound and resolved differ).
  snapshot.gestureMappings = unknown;
  swipe(-120, 0);
  ASSERT_EQ(count(Intent::Kind::commit), 1);
  EXPECT_EQ(commitKeys.back(), std::nullopt);

  // A bound, registered id carries its key.
  loop.advance(std::chrono::milliseconds(300));
  snapshot.gestureMappings = {{"swipeLeft", {{0, ActionID("core.screen.left")}}}};
  swipe(-120, 0);
  EXPECT_EQ(idOf(lastOf(Intent::Kind::commit)), "core.screen.left");
  EXPECT_EQ(commitKeys.back(), "gesture:swipeLeft:0");
}

TEST_F(GestureStateMachineTest, SecondSessionWithinCooldownDoesNotStart) {
  swipe(-120, 0);
  ASSERT_EQ(count(Intent::Kind::commit), 1);
  swipe(120, 0);  // starts 10 ms after the commit
  EXPECT_EQ(count(Intent::Kind::sessionStarted), 1);
  loop.advance(std::chrono::milliseconds(300));
  swipe(120, 0);
  EXPECT_EQ(count(Intent::Kind::sessionStarted), 2);
}

TEST_F(GestureStateMachineTest, ProtectedPointerCancelsAndReleasesTheHotKey) {
  pointer = body;
  flags(EventFlags::option);
  scroll(0, 0, EventPhase::began);
  ASSERT_FALSE(machine->sessionState().isIdle());
  pointerProtected = true;
  scroll(-10, 0, EventPhase::changed);
  EXPECT_EQ(count(Intent::Kind::cancel), 1);
  EXPECT_FALSE(intents.back().isActive);
  EXPECT_FALSE(intents.back().centersPreview);
  EXPECT_FALSE(machine->hotkeyStateTracker().isHotkeyHeld);
  EXPECT_TRUE(machine->sessionState().isIdle());
  EXPECT_FALSE(machine->resetSession());  // no explicit session
}

TEST_F(GestureStateMachineTest, IdleTimeoutGatesTheRestOfTheSequence) {
  scroll(0, 0, EventPhase::began);
  ASSERT_FALSE(machine->sessionState().isIdle());
  loop.advance(std::chrono::milliseconds(1100));
  EXPECT_EQ(count(Intent::Kind::cancel), 1);
  EXPECT_EQ(machine->timeoutSessionGateState(), GestureStateMachine::TimeoutSessionGateState::waitingForNewGestureBeganAfterTimeout);
  scroll(-30, 0, EventPhase::changed);
  EXPECT_EQ(count(Intent::Kind::sessionStarted), 1);
  scroll(0, 0, EventPhase::began);
  EXPECT_EQ(machine->timeoutSessionGateState(), GestureStateMachine::TimeoutSessionGateState::open);
  EXPECT_EQ(count(Intent::Kind::sessionStarted), 2);
}

TEST_F(GestureStateMachineTest, WheelStepsFollowTheScrollCountWithinABound) {
  pointer = body;
  flags(EventFlags::option);
  send(wheel(1, 3));
  EXPECT_EQ(logged("hotkey mouse scroll stepDirection=-1.0 stepCount=3 cumulativeMagnifications=[0.5, 1.0, 1.5]"), 1);
  EXPECT_EQ(logged("processing zoom event modality=mouseWheel direction=zoomIn"), 3);
  EXPECT_EQ(intents[1].source, TriggerSource::hotkeyMouseScroll);

  // A count from the device is outside input: its magnitude is taken safely and capped.
  for (int64_t raw : {std::numeric_limits<int64_t>::min(), int64_t{-1000000}, int64_t{0}}) {
    SCOPED_TRACE(raw);
    const int before = logged("processing zoom event");
    send(wheel(-1, raw));
    const int expected = raw == 0 ? 1 : static_cast<int>(GestureStateMachine::maximumWheelStepsPerEvent);
    EXPECT_EQ(logged("processing zoom event") - before, expected);
  }
  // Both deltas zero: nothing.
  const int before = logged("processing zoom event");
  send(wheel(0, 3));
  EXPECT_EQ(logged("processing zoom event"), before);
}

TEST_F(GestureStateMachineTest, MiddleClickWithHotKeyCommitsTheForceClickAction) {
  snapshot.gestureMappings = {{"forceClick", {{0, ActionID("core.screen.left")}}}};
  pointer = body;
  flags(EventFlags::option);
  Event down = Event::mouse(EventType::otherMouseDown, pointer, platform::MouseButton::center);
  send(down);
  EXPECT_EQ(count(Intent::Kind::sessionStarted), 1);
  EXPECT_EQ(intents[1].source, TriggerSource::hotkeyMouseButton);
  ASSERT_EQ(count(Intent::Kind::commit), 1);
  EXPECT_EQ(idOf(lastOf(Intent::Kind::commit)), "core.screen.left");
  // The hot key stays held: the window is kept for the next session of the hold.
  EXPECT_EQ(machine->targetWindow(), window);
  EXPECT_TRUE(machine->hotkeyStateTracker().anchorPosition.has_value());
}

TEST_F(GestureStateMachineTest, HotKeyPointerMovesSwipeAndTheCursorLockEchoIsIgnoredOnce) {
  pointer = body;
  flags(EventFlags::option);
  auto move = [&](double dx, double dy) {
    Event e(EventType::mouseMoved, Point{pointer.x + dx, pointer.y + dy});
    e.setDoubleField(platform::EventField::mouseEventDeltaX, dx);
    e.setDoubleField(platform::EventField::mouseEventDeltaY, dy);
    pointer = e.location;
    send(e);
  };
  move(-30, 0);
  ASSERT_EQ(count(Intent::Kind::sessionStarted), 1);
  EXPECT_EQ(intents[1].source, TriggerSource::hotkeyMouseDrag);
  ASSERT_EQ(warps.size(), 1u);
  EXPECT_EQ(warps.back(), body);
  EXPECT_TRUE(machine->hotkeyStateTracker().shouldIgnoreNextMouseMove);
  move(-30, 0);  // the echo of the warp
  EXPECT_FALSE(machine->hotkeyStateTracker().shouldIgnoreNextMouseMove);
  for (int i = 0; i < 3; ++i) move(-30, 0);
  EXPECT_EQ(idOf(lastOf(Intent::Kind::preview)), "layout.place.preset.leftHalf");
}

TEST_F(GestureStateMachineTest, HoveredWindowLookupsAreCachedBriefly) {
  pointer = body;
  Event e = sim::GestureEvents::scroll(body, 0, 0, 0, EventPhase::began, EventPhase::none, true);
  machine->handle(e);  // no candidate, one query
  const int first = windowQueries;
  e.timestamp += 5'000'000;
  e.location = Point{body.x + 3, body.y};
  pointer = e.location;
  machine->handle(e);
  EXPECT_EQ(windowQueries, first);
  e.timestamp += 20'000'000;
  machine->handle(e);
  EXPECT_EQ(windowQueries, first + 1);
}

platform::Task<ActionResult> keepRequest(std::vector<ActionExecutionRequest>* log, ActionExecutionRequest request) {
  log->push_back(std::move(request));
  co_return ActionResult::of(ActionResult::Outcome::success);
}

class GestureManagerTest : public GestureStateMachineTest {
 protected:
  GestureManagerTest() {
    analytics.sendEvent = [this](const AnalyticsEvent& e) {
      if (e.name.rawValue() == "action_executed") records.push_back(e);
    };
  }
  // The manager over this fixture's machine, with a recording apply handler and no event source.
  GestureManager::Parts managerParts() {
    GestureManager::Parts parts;
    parts.machine = dependencies();
    parts.executor.actionApplyHandler = [this](ActionExecutionRequest r) { return keepRequest(&requests, std::move(r)); };
    parts.executor.screenProvider = [](const WindowRef&) {
      return std::optional(platform::Screen{1, Rect{0, 0, 1440, 900}, Rect{0, 25, 1440, 875}, 2.0, 60, "Main"});
    };
    parts.executor.windowFrameProvider = [this](const Window&) { return frame; };
    // Preview first: nothing is written before the commit (live apply has its own tests).
    parts.executor.executionSettingsProvider = [] {
      return TriggerExecutionSettings{TriggerPresentation::previewFirst, TriggerPresentation::instant,
                                      TriggerPresentation::instant, false};
    };
    parts.executor.isFullscreenProvider = [](const Window&) { return false; };
    parts.executor.haptic = [] {};
    parts.executor.activateWindow = [](const WindowRef&) {};
    parts.executor.productAnalytics = &analytics;
    parts.executor.loop = &loop;
    parts.makeEventSource = [] { return std::shared_ptr<GestureEventSource>(); };
    return parts;
  }

  std::vector<ActionExecutionRequest> requests;
  std::vector<AnalyticsEvent> records;
};

// The manager's road: a swipe on a title bar reaches the apply handler once, with the gesture's context,
// and analytics get one record for the committed gesture.
TEST_F(GestureManagerTest, RoutesASwipeOnATitleBarToOneRequestAndOneRecord) {
  GestureManager::Parts parts = managerParts();
  auto manager = GestureManager::make(std::move(parts));
  manager->startMonitoring();
  EXPECT_TRUE(manager->isMonitoring());

  auto deliver = [&](double dx, uint32_t phase) {
    loop.advance(std::chrono::milliseconds(10));
    Event e = sim::GestureEvents::scroll(titleBar, 0, dx, 0, phase, EventPhase::none, true);
    e.timestamp = static_cast<uint64_t>(loop.uptime().count());
    manager->handle(e);
  };
  deliver(0, EventPhase::began);
  for (int i = 0; i < 6; ++i) deliver(-20, EventPhase::changed);
  deliver(0, EventPhase::ended);
  loop.runUntilIdle();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].actionID.rawValue(), "layout.place.preset.leftHalf");
  EXPECT_EQ(requests[0].window, window);
  ASSERT_TRUE(requests[0].analyticsContext);
  EXPECT_EQ(requests[0].analyticsContext->gesture, "swipe_left");
  EXPECT_EQ(records.size(), 1u);

  // A cancelled gesture dispatches nothing and records "cancelled".
  loop.advance(std::chrono::milliseconds(300));
  deliver(0, EventPhase::began);
  for (int i = 0; i < 6; ++i) deliver(20, EventPhase::changed);
  deliver(0, EventPhase::cancelled);
  loop.runUntilIdle();
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_EQ(records.size(), 2u);
  manager->stopMonitoring();
  EXPECT_FALSE(manager->isMonitoring());
}

// A change of availability makes the manager re-check the taps. When they had to be replaced, the session
// in progress ends: its record says "cancelled" and nothing of it is applied. Unchanged taps keep it.
TEST_F(GestureManagerTest, EndsTheSessionWhenAvailabilityReplacesTheTaps) {
  bool userEnabled = true;
  ExecutionAvailabilityController::Dependencies ad;
  ad.isUserEnabledProvider = [&] { return userEnabled; };
  ad.isAccessibilityTrustedProvider = [] { return true; };
  ad.isPostEventGrantedProvider = [] { return true; };
  ad.backendProvider = [] { return WindowControlBackend::accessibility; };
  ExecutionAvailabilityController availability(ad);
  auto settings = std::make_shared<const LibraryRuntimeSnapshot>(snapshot);

  std::shared_ptr<GestureEventSource> source;
  GestureManager::Parts parts = managerParts();
  parts.makeEventSource = [&] {
    GestureEventSource::Dependencies deps;
    deps.availability = &availability;
    deps.snapshot = [&] { return settings; };
    deps.registry = [this]() -> const ActionRegistry* { return &registry; };
    source = GestureEventSource::make([](Point) { return false; }, GestureTapDecider::Environment::live(), deps);
    return source;
  };
  auto manager = GestureManager::make(std::move(parts));
  manager->startMonitoring();
  ASSERT_TRUE(source && source->isStarted());
  const auto installed = source->installedPolicy();
  ASSERT_TRUE(installed.any());

  auto* center = platform::Platform::current().notifications;
  ASSERT_NE(center, nullptr);
  const Action leftHalf{LayoutAction(PlacementSpec(PresetLayout::leftHalf))};
  manager->route(Intent::sessionStarted(window, TriggerSource::trackpadGesture));
  manager->route(Intent::preview(leftHalf, window, TriggerSource::trackpadGesture));
  center->post(ExecutionAvailabilityController::didChangeNotification);
  loop.runUntilIdle();
  EXPECT_TRUE(records.empty());  // same taps: the session goes on

  userEnabled = false;
  center->post(kLibrarySnapshotDidChangeNotification);
  loop.runUntilIdle();
  EXPECT_NE(source->installedPolicy(), installed);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].properties.at("outcome"), AnalyticsPropertyValue("cancelled"));
  EXPECT_TRUE(requests.empty());

  // Stopped: nothing is re-checked, so no tap comes back.
  manager->stopMonitoring();
  userEnabled = true;
  center->post(ExecutionAvailabilityController::didChangeNotification);
  EXPECT_FALSE(source->isStarted());
}

TEST(GestureStateMachineRules, CandidateChoiceAndBypassReasons) {
  auto a = Window::make(1, 1u), b = Window::make(2, 2u), c = Window::make(3, 3u);
  EXPECT_EQ(GestureStateMachine::chooseTrackingWindow(a, b, true, c, true, true, true), a);
  EXPECT_EQ(GestureStateMachine::chooseTrackingWindow(nullptr, b, true, c, true, true, true), b);
  EXPECT_EQ(GestureStateMachine::chooseTrackingWindow(nullptr, b, false, c, false, true, true), c);
  EXPECT_EQ(GestureStateMachine::chooseTrackingWindow(nullptr, nullptr, false, c, false, true, false), nullptr);
  EXPECT_EQ(GestureStateMachine::chooseTrackingWindow(nullptr, nullptr, false, c, true, false, true), nullptr);

  using GSR = GestureSessionReducer::SessionState;
  GestureSessionReducer::TrackingContext ctx{a, TriggerSource::trackpadGesture, std::nullopt, std::nullopt};
  const auto full = GSR::pendingNativeCommit(GestureSessionReducer::PendingNativeCommit::fullscreen, ctx);
  const auto mini = GSR::pendingNativeCommit(GestureSessionReducer::PendingNativeCommit::minimize, ctx);
  EXPECT_EQ(GestureStateMachine::magnifyGuardBypassReason(G::magnifyOut, false, full), "pendingFullscreenReturnToFill");
  EXPECT_EQ(GestureStateMachine::magnifyGuardBypassReason(G::magnifyIn, false, mini), "pendingMinimizeReturnToCenter");
  EXPECT_EQ(GestureStateMachine::magnifyGuardBypassReason(G::magnifyInSecondStage, false, mini), "pendingMinimizeContinue");
  EXPECT_EQ(GestureStateMachine::magnifyGuardBypassReason(G::magnifyIn, true, GSR::tracking(ctx)), "mappedAction");
  EXPECT_FALSE(GestureStateMachine::magnifyGuardBypassReason(G::magnifyIn, false, GSR::tracking(ctx)));
  EXPECT_FALSE(GestureStateMachine::magnifyGuardBypassReason(G::swipeLeft, true, full));
  EXPECT_EQ(gestureLogNumber(1), "1.0");
  EXPECT_EQ(gestureLogNumber(0.08), "0.08");
}

}  // namespace
}  // namespace quillmere
