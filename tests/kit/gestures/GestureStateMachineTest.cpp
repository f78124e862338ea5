// The gesture state machine over hand-made events and injected surroundings: session starts on title bars
// and (with the hot key) window bodies, the default bindings per gesture and level, commits, cancels, the
// commit cool-down, the idle time-out gate, protected input, wheel zoom steps with their bounded count,
// the hot-key release commit, the middle click, and the hovered-window cache. Then the manager around it:
// routing, the taps' reinstallation and the window-drag watcher's taps on availability changes, the live
// linked resize after a gesture on real simulated windows, and the cursor label's self-dismissal.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

#include "GestureTestFixture.h"

#include "core/backends/WindowControlBackend.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/gestures/GestureManager.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/gestures/WindowDragWatcher.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/vocabulary/PresetLayout.h"
#include "kit/windows/WindowUtil.h"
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

// The linked drag tracking of the drag watcher the manager drives: it only counts its stops.
struct CountingDragTracking final : LinkedDragTracking {
  void mouseDown(Point) override {}
  void mouseDragged(Point) override {}
  void mouseUp(Point) override {}
  void stop() override { ++stops; }
  AdjacentEdgeGeometry::EdgeSet followedEdges() const override { return {}; }
  std::set<std::uint32_t> followedWindowIDs() const override { return {}; }
  int stops{0};
};

class GestureManagerTest : public GestureStateMachineTest {
 protected:
  GestureManagerTest() {
    analytics.sendEvent = [this](const AnalyticsEvent& e) {
      if (e.name.rawValue() == "action_executed") records.push_back(e);
    };
    WindowDragManager::Environment env = WindowDragManager::Environment::live();
    env.paletteEnabled = [this] { return paletteEnabled; };
    env.linkedResizeActive = [this] { return linkedResizeOn; };
    env.isMonitoringAvailable = [] { return true; };
    env.canListen = [] { return true; };
    LinkedResizeSplitCursor::Dependencies split;
    split.controller = [this]() -> CursorShapeControlling& { return cursorShapes; };
    split.isActive = [this] { return linkedResizeOn; };
    split.loop = &loop;
    drags = WindowDragManager::make(env, dragTracking, LinkedResizeSplitCursor::make(split));
  }
  ~GestureManagerTest() override {
    drags->setNeeds({});
    drags->removeTaps();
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
    parts.windowDragManager = drags;
    parts.dragToPaletteAvailable = [this] { return dragToPalette; };
    parts.linkedResizeActive = [this] { return linkedResizeOn; };
    parts.linkedResizeCoordinator = &coordinator;
    parts.windowHistory = &history;
    return parts;
  }
  // One trackpad scroll sample on the title bar, 10 ms after the last, handed to the manager.
  void scrollOnTitleBar(GestureManager& manager, double dx, uint32_t phase) {
    loop.advance(std::chrono::milliseconds(10));
    Event e = sim::GestureEvents::scroll(titleBar, 0, dx, 0, phase, EventPhase::none, true);
    e.timestamp = static_cast<uint64_t>(loop.uptime().count());
    manager.handle(e);
  }
  // A real event source over this fixture's settings and availability.
  std::function<std::shared_ptr<GestureEventSource>()> eventSource(ExecutionAvailabilityController& availability,
                                                                   std::shared_ptr<GestureEventSource>& made) {
    return [this, &availability, &made] {
      GestureEventSource::Dependencies deps;
      deps.availability = &availability;
      deps.snapshot = [this] { return std::make_shared<const LibraryRuntimeSnapshot>(snapshot); };
      deps.registry = [this]() -> const ActionRegistry* { return &registry; };
      made = GestureEventSource::make([](Point) { return false; }, GestureTapDecider::Environment::live(), deps);
      return made;
    };
  }
  // The manager over a real event source, made on its first start and kept in `tapSource`.
  std::shared_ptr<GestureManager> managerWithEventSource() {
    GestureManager::Parts parts = managerParts();
    parts.makeEventSource = eventSource(tapAvailability, tapSource);
    return GestureManager::make(std::move(parts));
  }
  static ExecutionAvailabilityController::Dependencies availabilityOf(const bool& userEnabled) {
    ExecutionAvailabilityController::Dependencies ad;
    ad.isUserEnabledProvider = [&userEnabled] { return userEnabled; };
    ad.isAccessibilityTrustedProvider = [] { return true; };
    ad.isPostEventGrantedProvider = [] { return true; };
    ad.backendProvider = [] { return WindowControlBackend::accessibility; };
    return ad;
  }

  std::vector<ActionExecutionRequest> requests;
  std::vector<AnalyticsEvent> records;
  bool paletteEnabled{true};
  bool dragToPalette{true};
  bool linkedResizeOn{false};
  NoCursorShapeController cursorShapes;
  std::shared_ptr<CountingDragTracking> dragTracking = std::make_shared<CountingDragTracking>();
  std::shared_ptr<WindowDragManager> drags;
  LinkedResizeCoordinator coordinator{LinkedResizeEnvironment::live(), [] { return true; }};
  WindowHistory history;
  bool tapsUserEnabled{true};
  ExecutionAvailabilityController tapAvailability{availabilityOf(tapsUserEnabled)};
  std::shared_ptr<GestureEventSource> tapSource;
};

// The manager's road: a swipe on a title bar reaches the apply handler once, with the gesture's context,
// and analytics get one record for the committed gesture.
TEST_F(GestureManagerTest, RoutesASwipeOnATitleBarToOneRequestAndOneRecord) {
  GestureManager::Parts parts = managerParts();
  auto manager = GestureManager::make(std::move(parts));
  manager->startMonitoring();
  EXPECT_TRUE(manager->isMonitoring());

  auto deliver = [&](double dx, uint32_t phase) { scrollOnTitleBar(*manager, dx, phase); };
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

// Monitoring decides the window-drag watcher's taps: started, it re-checks them whenever availability
// changes; stopped, it takes them away and stops the linked drag tracking.
TEST_F(GestureManagerTest, MonitoringDecidesTheWindowDragTaps) {
  auto manager = GestureManager::make(managerParts());
  manager->startMonitoring();
  EXPECT_TRUE(drags->hasDragTap());
  EXPECT_EQ(drags->needs(), (WindowDragManager::TapNeeds{true, false}));

  auto* center = platform::Platform::current().notifications;
  dragToPalette = false;  // the feature went away: nothing needs the taps
  center->post(ExecutionAvailabilityController::didChangeNotification);
  EXPECT_FALSE(drags->hasDragTap());
  linkedResizeOn = true;
  center->post(kLibrarySnapshotDidChangeNotification);
  EXPECT_TRUE(drags->hasDragTap());
  EXPECT_TRUE(drags->hasPointerTap());
  EXPECT_EQ(drags->needs(), (WindowDragManager::TapNeeds{false, true}));

  const int stopsBefore = dragTracking->stops;
  manager->stopMonitoring();
  EXPECT_FALSE(drags->hasDragTap());
  EXPECT_FALSE(drags->hasPointerTap());
  EXPECT_EQ(drags->needs(), WindowDragManager::TapNeeds{});
  EXPECT_EQ(dragTracking->stops, stopsBefore + 1);
  center->post(ExecutionAvailabilityController::didChangeNotification);
  EXPECT_FALSE(drags->hasDragTap());  // stopped: nothing is re-checked
}

// A tap that could not be made is tried again at the next refresh; the reinstallation ends the session in
// progress, whose record says "cancelled". Once the taps run, a refresh leaves the session alone.
TEST_F(GestureManagerTest, ATapThatCouldNotBeMadeIsReinstalledAtTheNextRefresh) {
  auto manager = managerWithEventSource();
  const auto& source = tapSource;

  sim.events().setRunLoopSourcesFail(true);
  manager->startMonitoring();
  ASSERT_TRUE(source && source->globalMonitor());
  EXPECT_FALSE(source->globalMonitor()->isEnabled());
  const Action leftHalf{LayoutAction(PlacementSpec(PresetLayout::leftHalf))};
  manager->route(Intent::sessionStarted(window, TriggerSource::trackpadGesture));
  manager->route(Intent::preview(leftHalf, window, TriggerSource::trackpadGesture));

  sim.events().setRunLoopSourcesFail(false);
  auto* center = platform::Platform::current().notifications;
  center->post(ExecutionAvailabilityController::didChangeNotification);
  loop.runUntilIdle();
  ASSERT_TRUE(source->globalMonitor());
  EXPECT_TRUE(source->globalMonitor()->isEnabled());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].properties.at("outcome"), AnalyticsPropertyValue("cancelled"));

  manager->route(Intent::sessionStarted(window, TriggerSource::trackpadGesture));
  manager->route(Intent::preview(leftHalf, window, TriggerSource::trackpadGesture));
  center->post(ExecutionAvailabilityController::didChangeNotification);
  loop.runUntilIdle();
  EXPECT_EQ(records.size(), 1u);
  manager->stopMonitoring();
}

// The window server switches the gesture taps off, for secure input or for a slow callback; they are
// switched on again at once, so a swipe on a title bar still reaches recognition and commits.
TEST_F(GestureManagerTest, TapsTheSystemSwitchedOffAreOnAgainForTheNextSwipe) {
  auto manager = managerWithEventSource();
  const auto& source = tapSource;
  manager->startMonitoring();
  ASSERT_TRUE(source && source->globalMonitor() && source->globalMonitor()->isEnabled());

  sim.events().disableTapsByUserInput();
  EXPECT_GE(logged("tap enabled again after a disable by user input"), 1);
  pointer = titleBar;
  sim.events().warpPointer(titleBar);
  sim::GestureScript script(sim.events(), loop);
  script.swipe(-120, 0);
  loop.runUntilIdle();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].actionID.rawValue(), "layout.place.preset.leftHalf");

  // Every callback now takes longer than the window server waits: each time-out switches the tap off,
  // and it is switched on again at once, so the swipe still arrives whole.
  sim.events().setTapTimeout(platform::Duration{0});
  loop.advance(std::chrono::milliseconds(300));  // past the commit cool-down
  script.swipe(120, 0);
  loop.runUntilIdle();
  EXPECT_GE(logged("tap enabled again after a disable by timeout"), 1);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].actionID.rawValue(), "layout.place.preset.rightHalf");
  manager->stopMonitoring();
}

// Writes each requested layout to its window on the simulated desktop, as the action engine would.
platform::Task<ActionResult> writeOnDesktop(sim::Desktop* desktop, const std::map<std::string, Rect>* targets,
                                            std::vector<ActionExecutionRequest>* log, ActionExecutionRequest request) {
  log->push_back(request);
  const Rect target = targets->at(request.actionID.rawValue());
  desktop->setWindowFrame(*request.window->windowId(), target);
  WindowUtil::invalidateCache();
  ActionResult result = ActionResult::of(ActionResult::Outcome::success);
  result.updatedFrame = target;
  co_return result;
}

// Two tiled windows of two applications: the leader on the left half, its neighbour on the right half.
class GestureLiveLinkTest : public GestureManagerTest {
 protected:
  GestureLiveLinkTest() {
    OwnWindowProtection::resetEventSnapshotCache();
    OwnWindowProtection::resetWindowListCache();
    leader = openWindow("com.example.left", leaderStart);
    neighbour = openWindow("com.example.right", neighbourStart);
    window = Window::find(leader);
    frame = leaderStart;
    titleBar = Point{300, 34};
    pointer = titleBar;
  }
  ~GestureLiveLinkTest() override {
    OwnWindowProtection::resetEventSnapshotCache();
    OwnWindowProtection::resetWindowListCache();
  }
  std::uint32_t openWindow(const std::string& bundle, Rect at) {
    sim::AppSpec app;
    app.bundleIdentifier = bundle;
    const pid_t pid = desktop.launchApplication(app);
    loop.runUntilIdle();
    sim::WindowSpec spec;
    spec.frame = at;
    const std::uint32_t number = desktop.openWindow(pid, spec);
    loop.runUntilIdle();
    WindowUtil::invalidateCache();
    return number;
  }
  void restore() {
    desktop.setWindowFrame(leader, leaderStart);
    desktop.setWindowFrame(neighbour, neighbourStart);
    WindowUtil::invalidateCache();
    requests.clear();
    records.clear();
  }
  // Gestures apply live (animated presentation); the executor reads the real windows and screens.
  GestureManager::Parts liveParts() {
    GestureManager::Parts parts = managerParts();
    parts.executor.actionApplyHandler = [this](ActionExecutionRequest r) {
      return writeOnDesktop(&desktop, &targets, &requests, std::move(r));
    };
    parts.executor.screenProvider = {};
    parts.executor.windowFrameProvider = {};
    parts.executor.executionSettingsProvider = [] {
      return TriggerExecutionSettings{TriggerPresentation::animated, TriggerPresentation::instant,
                                      TriggerPresentation::instant, false};
    };
    return parts;
  }
  Rect frameOf(std::uint32_t number) const { return desktop.window(number)->frame; }

  const Rect leaderStart{0, 24, 720, 812};
  const Rect neighbourStart{720, 24, 720, 812};
  std::map<std::string, Rect> targets{{"layout.place.preset.leftThird", Rect{0, 24, 480, 812}},
                                      {"layout.place.preset.leftHalf", Rect{0, 24, 480, 812}}};
  std::uint32_t leader{0};
  std::uint32_t neighbour{0};
};

// The window follows the gesture live and its neighbour follows once, at the end, where the flavour has
// live application and linked resizing is on; never in the sandboxed flavour (no live writes at all),
// with linked resizing off, or when the window ended on another display.
TEST_F(GestureLiveLinkTest, LiveApplyLinksTheNeighbourWhereTheFlavourAllowsIt) {
  desktop.addDisplay(platform::Size{1440, 900});
  struct Case {
    const char* name;
    WindowControlBackend backend;
    bool linked;
    Rect target;
    bool commits;  // else the gesture ends without a commit
    int liveWrites;
    Rect neighbourAfter;
  };
  const Rect moved{480, 24, 960, 812};
  const std::vector<Case> cases{
      {"full flavour, ended", WindowControlBackend::accessibility, true, Rect{0, 24, 480, 812}, false, 1, moved},
      {"full flavour, committed", WindowControlBackend::accessibility, true, Rect{0, 24, 480, 812}, true, 1, moved},
      {"linked resizing off", WindowControlBackend::accessibility, false, Rect{0, 24, 480, 812}, false, 1, neighbourStart},
      {"sandboxed flavour", WindowControlBackend::systemEvents, true, Rect{0, 24, 480, 812}, false, 0, neighbourStart},
      {"another display", WindowControlBackend::accessibility, true, Rect{1440, 24, 720, 812}, false, 1, neighbourStart},
  };
  const Action leftThird{LayoutAction(PlacementSpec(PresetLayout::leftThird))};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restore();
    ScopedWindowControlBackend backend(c.backend);
    linkedResizeOn = c.linked;
    targets["layout.place.preset.leftThird"] = c.target;
    history = WindowHistory();
    auto manager = GestureManager::make(liveParts());
    manager->route(Intent::sessionStarted(window, TriggerSource::trackpadGesture));
    manager->route(Intent::preview(leftThird, window, TriggerSource::trackpadGesture));
    loop.runUntilIdle();
    EXPECT_EQ(static_cast<int>(requests.size()), c.liveWrites);
    if (c.commits) {
      manager->route(Intent::commit(leftThird, window, TriggerSource::trackpadGesture));
    } else {
      manager->route(Intent::end());
    }
    loop.runUntilIdle();
    EXPECT_EQ(frameOf(neighbour), c.neighbourAfter);
    const bool linked = c.neighbourAfter == moved;
    auto record = history.lastLayoutRecord(leader);
    EXPECT_EQ(record.has_value(), linked);
    if (linked && record) {
      EXPECT_EQ(record->frameBefore, leaderStart);
      ASSERT_EQ(record->linkedChanges.size(), 1u);
      EXPECT_EQ(record->linkedChanges[0].windowID, neighbour);
    }
    if (c.liveWrites == 1) {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].properties.at("outcome"), AnalyticsPropertyValue("success"));
    }
  }
}

// When the cursor label goes away on its own, the session ends as if the gesture had ended: the state
// machine lets go of the window and the neighbours of the live-applied window follow.
TEST_F(GestureLiveLinkTest, ACursorLabelThatDismissesItselfEndsTheSession) {
  ScopedWindowControlBackend backend(WindowControlBackend::accessibility);
  linkedResizeOn = true;
  std::shared_ptr<CursorPreviewOverlay> label;
  GestureManager::Parts parts = liveParts();
  parts.executor.cursorPreviewWindowProvider = [&label] { return label = CursorPreviewOverlay::make(); };
  auto manager = GestureManager::make(std::move(parts));
  auto deliver = [&](double dx, uint32_t phase) { scrollOnTitleBar(*manager, dx, phase); };
  deliver(0, EventPhase::began);
  for (int i = 0; i < 6; ++i) deliver(-20, EventPhase::changed);
  loop.runUntilIdle();
  ASSERT_FALSE(manager->stateMachine().sessionState().isIdle());
  ASSERT_EQ(requests.size(), 1u);  // leftHalf, applied live
  ASSERT_TRUE(label && label->onAutoDismiss);

  label->onAutoDismiss();
  loop.runUntilIdle();
  EXPECT_TRUE(manager->stateMachine().sessionState().isIdle());
  EXPECT_FALSE(manager->stateMachine().targetWindow());
  EXPECT_EQ(frameOf(neighbour), (Rect{480, 24, 960, 812}));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].properties.at("outcome"), AnalyticsPropertyValue("success"));
  // The rest of the swipe starts nothing new and writes nothing more.
  deliver(0, EventPhase::ended);
  loop.runUntilIdle();
  EXPECT_EQ(requests.size(), 1u);
}

// Left to its defaults, the state machine tracks only windows that can be both moved and resized; a
// System Events window is left to the action that runs on it.
TEST_F(GestureLiveLinkTest, TheDefaultEligibilityWantsAMovableResizableWindow) {
  GestureStateMachine::Dependencies none;
  GestureStateMachine defaults(std::move(none));
  const auto& eligible = defaults.dependencies().windowEligibilityChecker;
  EXPECT_TRUE(eligible(*Window::find(leader)));
  sim::WindowRules fixedSize;
  fixedSize.sizeSettable = false;
  desktop.setWindowRules(neighbour, fixedSize);
  EXPECT_FALSE(eligible(*Window::find(neighbour)));
  EXPECT_TRUE(eligible(*Window::make(desktop.window(neighbour)->pid, neighbour)));
  const auto under = defaults.dependencies().windowsUnderCursorProvider(Point{800, 100});
  ASSERT_EQ(under.size(), 1u);
  EXPECT_EQ(under[0].id, neighbour);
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
