/*
 * Turns input events into gesture sessions on one window and reports them through onIntent.
 * handle() first screens an event (protected pointer, leftovers of a cancelled gesture, the gate
 * after an idle timeout), then updates the hot-key state and routes by event type.
 * beginTrackingIfNeeded opens a session once resolveTrackingCandidate has found a window;
 * GestureSessionReducer decides the state changes and apply() carries out their effects.
 * finishSession, cancelActiveInput, resetSession and the idle timeout close a session. While the
 * hot key stays held, targetWindow_ can outlive a session, so later gestures of the same hold act
 * on the same window.
 */
#include "kit/gestures/GestureStateMachine.h"

#include <charconv>
#include <cmath>

#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "kit/execution/WindowScreen.h"
#include "kit/gestures/WindowDragWatcher.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/windows/DockLayout.h"
#include "kit/windows/WindowUtil.h"
#include "platform/Platform.h"
#include "platform/cg/EventSystem.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

using platform::Event;
using platform::EventPhase;
using platform::EventType;
using platform::Point;
using platform::Rect;
using Reducer = GestureSessionReducer::Input;
namespace GSR = GestureSessionReducer;

// Writes the shortest text that reads back as the same double, with a mark of being floating
// point: 40 becomes "40.0", while 0.25 and 1e+20 already hold a point or an exponent and stay as
// they are. Not-a-number and the infinities return early, because ".0" would otherwise be added to
// their names.
std::string gestureLogNumber(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string s(buffer, ec == std::errc() ? end : buffer);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

namespace {

std::string describeFrame(const std::optional<Rect>& r) {
  if (!r) return "nil";
  return "(" + gestureLogNumber(r->x()) + ", " + gestureLogNumber(r->y()) + ", " + gestureLogNumber(r->width()) + ", " +
         gestureLogNumber(r->height()) + ")";
}

std::string describeWindowID(const Window& w) {
  const auto id = w.windowId();
  return id ? std::to_string(*id) : "nil";
}

int typeNumber(const Event& e) { return static_cast<int>(e.type); }

// The phase is read only for the types that carry one.
std::uint32_t phaseOf(const Event& e) {
  switch (e.type) {
    case EventType::rotate:
    case EventType::scrollWheel:
    case EventType::magnify:
    case EventType::swipe:
    case EventType::smartMagnify:
    case EventType::directTouch: return e.phase;
    default: return EventPhase::none;
  }
}

// The types for which resolveTrackingCandidate trusts the event's own location; for the others,
// such as magnify or pressure, it asks the cursor lock controller.
bool isPointerType(EventType t) {
  switch (t) {
    case EventType::mouseMoved:
    case EventType::leftMouseDragged:
    case EventType::rightMouseDragged:
    case EventType::scrollWheel:
    case EventType::otherMouseDown:
    case EventType::otherMouseUp:
    case EventType::otherMouseDragged: return true;
    default: return false;
  }
}

// Trackpad scrolls are continuous; a device without the field tells by its precise deltas.
bool isContinuous(const Event& e) {
  if (e.hasField(platform::EventField::scrollWheelEventIsContinuous)) return e.isContinuousScroll();
  return e.scrollingDeltaX != 0 || e.scrollingDeltaY != 0;
}

const GSR::TrackingContext* contextOf(const GSR::SessionState& s) { return s.context(); }

}  // namespace

// --- Intents ----------------------------------------------------------------------------------------------

GestureStateMachineIntent GestureStateMachineIntent::sessionStarted(WindowRef w, TriggerSource s) {
  // The fields are filled by position. The last two flags carry isActive and centersPreview, and
  // mean something only for hotkeyTriggerChanged.
  return {Kind::sessionStarted, std::move(w), s, std::nullopt, false, false};
}
GestureStateMachineIntent GestureStateMachineIntent::preview(std::optional<Action> layout, WindowRef w, TriggerSource s) {
  return {Kind::preview, std::move(w), s, std::move(layout), false, false};
}
GestureStateMachineIntent GestureStateMachineIntent::commit(Action layout, WindowRef w, TriggerSource s) {
  return {Kind::commit, std::move(w), s, std::move(layout), false, false};
}
GestureStateMachineIntent GestureStateMachineIntent::hotkeyTriggerChanged(bool isActive, bool centersPreview) {
  return {Kind::hotkeyTriggerChanged, nullptr, TriggerSource::unknown, std::nullopt, isActive, centersPreview};
}
GestureStateMachineIntent GestureStateMachineIntent::cancel() {
  return {Kind::cancel, nullptr, TriggerSource::unknown, std::nullopt, false, false};
}
GestureStateMachineIntent GestureStateMachineIntent::end() {
  return {Kind::end, nullptr, TriggerSource::unknown, std::nullopt, false, false};
}

// --- Construction -----------------------------------------------------------------------------------------

void GestureStateMachine::Dependencies::fillDefaults() {
  // Each provider is filled only when it is empty, so injected ones stay. The order matters for
  // windowDraggingStateProvider: the default recogniser copies it below and would get an empty
  // function if it were built first.
  if (!draggingWindowProvider) draggingWindowProvider = [] { return WindowDragManager::shared().draggingWindow(); };
  if (!windowDraggingStateProvider) windowDraggingStateProvider = [] { return WindowDragManager::shared().press().isDragging; };
  if (!recognizer) {
    // Makes a getter for one trigger setting. It reads the current snapshot at each call, so a
    // changed setting counts from the next event on; without a snapshot the gesture counts as
    // enabled.
    auto snapshotFlag = [](bool LibraryRuntimeSnapshot::TriggerSettings::*field) {
      return [field] {
        auto s = LibraryRuntimeSnapshot::current();
        return s ? s->triggerSettings.*field : true;
      };
    };
    recognizer = std::make_unique<GestureRecognizer>(
        snapshotFlag(&LibraryRuntimeSnapshot::TriggerSettings::triggerTrackpadGestureEnabled),
        snapshotFlag(&LibraryRuntimeSnapshot::TriggerSettings::triggerMouseGestureEnabled),
        GestureRecognitionCore(configuration),
        // The same watcher the state machine asks about window drags.
        windowDraggingStateProvider);
  }
  if (!idleTimeoutController) idleTimeoutController = std::make_unique<GestureIdleTimeoutController>(1.0);
  if (!windowUnderCursorProvider) {
    // A fresh look at the program's own windows: the lookup must not trust an older event's snapshot.
    windowUnderCursorProvider = [](Point p) {
      return OwnWindowProtection::withSnapshot(OwnWindowProtection::makeDefaultSnapshot(),
                                               [p] { return Window::resolveWindow(p, true); });
    };
  }
  if (!windowFrameProvider) windowFrameProvider = [](const Window& w) { return w.frame(); };
  if (!windowsUnderCursorProvider) {
    // The on-screen windows holding the point, front to back.
    windowsUnderCursorProvider = [](Point p) {
      std::vector<TitleBarCandidateWindow> list;
      const WindowUtil::WindowInfoList windows = WindowUtil::onScreenWindowInfos();
      for (const WindowInfo& w : *windows) {
        if (w.frame.contains(p)) list.push_back({w.id, w.frame});
      }
      return list;
    };
  }
  if (!primaryMouseButtonPressedProvider) {
    primaryMouseButtonPressedProvider = [] {
      // Bit 0 of the mask is the primary button. Without an event system the button counts as up.
      auto* events = platform::Platform::current().events;
      return events && (events->pressedMouseButtons() & 1u) != 0;
    };
  }
  if (!trackingWindowCandidateResolver) trackingWindowCandidateResolver = &GestureStateMachine::chooseTrackingWindow;
  if (!windowEligibilityChecker) {
    // A window the program can both move and resize; full-screen and System Events windows are judged by
    // the action that runs on them. A failed settable test counts as not settable.
    windowEligibilityChecker = [](const Window& w) {
      if (w.isFullscreen() || !w.isAccessibilityBacked() || !w.element()) return true;
      for (const char* attribute : {"AXSize", "AXPosition"}) {
        auto settable = w.element()->isAttributeSettable(attribute);
        if (!settable || !*settable) return false;
      }
      return true;
    };
  }
  if (!isOwnWindowProvider) {
    isOwnWindowProvider = [](const Window& w) { return !OwnWindowProtection::isExternal(w.pid(), w.windowId()); };
  }
  if (!currentDateProvider) {
    // Answers seconds of uptime, not a calendar date; the commit cooldown only takes differences
    // of these values.
    currentDateProvider = [] {
      auto* clock = platform::Platform::current().clock;
      return clock ? platform::toSeconds(clock->uptime()) : 0.0;
    };
  }
  if (!mouseGestureEnabledProvider) {
    mouseGestureEnabledProvider = [] {
      auto s = LibraryRuntimeSnapshot::current();
      return s ? s->triggerSettings.triggerMouseGestureEnabled : true;
    };
  }
  if (!isPointerProtectedProvider) isPointerProtectedProvider = [](Point p) { return OwnWindowProtection::isOverOwnWindow(p); };
  if (!isPointerOverDockProvider) {
    isPointerOverDockProvider = [](Point p) {
      const DockLayout& dock = DockLayout::current();
      // A point in a reserved strip belongs to the Dock without asking for elements, so the lookup
      // by containsDockElement is needed only in the bands.
      for (const Rect& strip : dock.reservedStrips) {
        if (strip.contains(p)) return true;
      }
      // Near the Dock only the Dock's own elements count: a window may reach into the band.
      for (const Rect& band : dock.nearDockBands) {
        // The first band holding the point decides; later bands are not tried.
        if (band.contains(p)) return DockLayout::containsDockElement(p);
      }
      return false;
    };
  }
  if (!warpCursor) {
    warpCursor = [](Point p) {
      if (auto* events = platform::Platform::current().events) events->warpPointer(p);
    };
  }
  if (!gestureMappingsProvider) {
    gestureMappingsProvider = [] {
      auto s = LibraryRuntimeSnapshot::current();
      // Without a snapshot the table is empty.
      return s ? s->gestureMappings : GestureBindingTable{};
    };
  }
  if (!registryProvider) registryProvider = [] { return static_cast<const ActionRegistry*>(ActionRegistry::current()); };
  if (!productAnalytics) productAnalytics = &ProductAnalytics::shared();
}

GestureStateMachine::GestureStateMachine(Dependencies dependencies) : deps_(std::move(dependencies)) {
  // Must come first: the lines below dereference idleTimeoutController, which the caller may have
  // left null.
  deps_.fillDefaults();
  // The callbacks capture the bare this pointer, so the object must stay at its address. The weak
  // reference turns a call into a no-op once alive_ has been released.
  std::weak_ptr<bool> alive = alive_;
  deps_.idleTimeoutController->onTimeout = [this, alive] {
    if (!alive.expired()) handleIdleTimeout();
  };
  deps_.idleTimeoutController->shouldDeferTimeout = [this, alive] { return !alive.expired() && shouldDeferIdleTimeout(); };
  deps_.hotkeyStateTracker.explicitHeldModifiers = [this, alive](Point p) -> std::uint64_t {
    return alive.expired() ? 0 : explicitHeldModifiers(p);
  };
}

GestureStateMachine::~GestureStateMachine() {
  *alive_ = false;
  // Detaches both callbacks before the members go, so the controller can't call into a
  // half-destroyed machine.
  deps_.idleTimeoutController->onTimeout = nullptr;
  deps_.idleTimeoutController->shouldDeferTimeout = nullptr;
}

void GestureStateMachine::emit(const GestureStateMachineIntent& intent) {
  if (onIntent) onIntent(intent);
}

// A pressure event is a force click at stage 2, or when its press began on a deep-click view and
// peaked at 0.6 or more. Example: at stage 1 with a peak of 0.7 it counts if the press began on
// such a view and not otherwise. Since the peak is tested and not the momentary pressure, the
// press still counts while the finger eases off.
bool GestureStateMachine::isForceClick(const Event& e) const {
  if (e.type != EventType::pressure) return false;
  if (e.stage == 2) return true;
  return currentPressurePress_ && currentPressurePress_->peakPressure >= 0.6f && currentPressurePress_->startedOnDeepClickView;
}

// Can be called for any event; only those that pass isForceClick are logged, so callers need no
// test of their own.
void GestureStateMachine::logDroppedForceClick(const std::string& reason, const Event& event) const {
  if (!isForceClick(event)) return;
  Logger::warning("[GestureStateMachine] Force Click dropped: " + reason);
}

// --- Event entry ------------------------------------------------------------------------------------------

void GestureStateMachine::handle(const Event& event) {
  const Point pointer = deps_.cursorLockController.mouseLocation();
  // Over a protected point nothing may go on: a running session is cancelled, the hot-key state is
  // dropped and the event goes no further.
  if (deps_.isPointerProtectedProvider(pointer)) {
    cancelActiveInput();
    return;
  }

  const std::uint32_t phase = phaseOf(event);
  // After resetSession took a session away, the fingers may still be moving. Without this block
  // the rest of that gesture would open a new session at once.
  if (externallyCancelledInput_) {
    const EventType t = *externallyCancelledInput_;
    // Rotation and magnification are treated as one gesture: if a rotation was cancelled, magnify
    // events are swallowed too, and the other way round.
    const bool spatial = (t == EventType::rotate || t == EventType::magnify) &&
                         (event.type == EventType::rotate || event.type == EventType::magnify);
    const bool scroll = t == EventType::scrollWheel && event.type == EventType::scrollWheel;
    if (spatial || scroll) {
      // A began bit marks a new gesture, so swallowing stops and this event is handled normally.
      if (phase & EventPhase::began) {
        externallyCancelledInput_.reset();
      } else if (scroll && phase == EventPhase::none && event.momentumPhase == EventPhase::none) {
        externallyCancelledInput_.reset();
      } else {
        // The closing event stops the swallowing but is itself still dropped, as it belongs to the
        // cancelled gesture.
        if (phase & (EventPhase::ended | EventPhase::cancelled)) externallyCancelledInput_.reset();
        return;
      }
    }
  }

  // Ahead of the timeout gate, so that pressure events which the gate drops still reach the press
  // record that isForceClick reads.
  if (event.type == EventType::pressure) updatePressurePress(event, event.stage);

  if (timeoutSessionGateState_ == TimeoutSessionGateState::waitingForNewGestureBeganAfterTimeout) {
    // After an idle timeout the rest of the old gesture must not revive the session. Example: a
    // magnify event with only the changed bit is dropped, one with the began bit opens the gate. A
    // stage 2 press opens it as well.
    bool passes = (phase & EventPhase::began) || (event.type == EventType::pressure && event.stage == 2);
    // Pointer moves and wheel steps carry no began phase, so while the hot key is held these types
    // open the gate by themselves.
    if (!passes && deps_.hotkeyStateTracker.isHotkeyHeld) {
      switch (event.type) {
        case EventType::mouseMoved:
        case EventType::leftMouseDragged:
        case EventType::rightMouseDragged:
        case EventType::scrollWheel:
        case EventType::otherMouseDown:
        case EventType::otherMouseDragged: passes = true; break;
        default: break;
      }
    }
    if (!passes) return;
    timeoutSessionGateState_ = TimeoutSessionGateState::open;
  }

  // True means that this event released the hot key and the session has been finished; handling it
  // further could start a new one. A press returns false, and the same event goes on to its
  // handler.
  if (updateHotkeyState(event)) return;

  const bool held = deps_.hotkeyStateTracker.isHotkeyHeld;
  switch (event.type) {
    case EventType::mouseMoved:
      if (held && event.subtype() != platform::EventSubtype::touch && deps_.mouseGestureEnabledProvider()) {
        handleHotkeyMouseMove(event);
      }
      break;
    case EventType::rotate:
    case EventType::magnify:
    case EventType::pressure:
      handleSpatial(event, phase, event.type == EventType::pressure ? event.stage : 0);
      break;
    case EventType::scrollWheel:
      // Only discrete wheel steps with the hot key held are wheel gestures. Everything else goes
      // the trackpad way, including wheel steps without the hot key, which triggerSource then
      // calls unknown.
      if (held && !isContinuous(event)) {
        if (deps_.mouseGestureEnabledProvider()) handleHotkeyMouseScroll(event);
      } else {
        handleTrackpadScroll(event);
      }
      break;
    case EventType::otherMouseDown:
      if (held && deps_.mouseGestureEnabledProvider() && event.buttonNumber() == 2) {
        // A middle click is a whole session in one event: cancel what is running, begin, select,
        // commit. isRunning() is asked again after the begin, because no suitable window may have
        // been found.
        if (isRunning()) finishSession(true);
        beginTrackingIfNeeded(event);
        if (isRunning()) {
          processGesture(GestureType::forceClick, 0);
          finishSession(false);
        }
      }
      break;
    default: break;
  }
}

// --- Session start ----------------------------------------------------------------------------------------

void GestureStateMachine::beginTrackingIfNeeded(const Event& event) {
  timeoutSessionGateState_ = TimeoutSessionGateState::open;
  if (isRunning()) {
    if (trackingSource_ != EventType::pressure) logDroppedForceClick("a session is already in flight", event);
    return;
  }
  const bool exempt = isForceClick(event) || event.type == EventType::otherMouseDown;
  // Shortly after a commit, leftover movement must not open the next session. Force clicks and
  // middle clicks are deliberate single acts and skip the wait. The test is strict: a gap of
  // exactly commitCooldown passes.
  if (!exempt && lastCommitAt_ && deps_.currentDateProvider() - *lastCommitAt_ < commitCooldown) return;

  auto candidate = resolveTrackingCandidate(event);
  if (!candidate) return;
  const TriggerSource source = triggerSource(event);
  const Window& window = *candidate->window;

  // Reuses the frame already read during the candidate search when the hovered window was chosen;
  // a kept, dragged or explicit window is asked for its frame here.
  const Rect frame = candidate->hoveredWindow == candidate->window && candidate->hoveredWindowFrame
                         ? *candidate->hoveredWindowFrame
                         : deps_.windowFrameProvider(window);
  // These two frames only feed the log line below; the session starts even if no screen is found.
  std::optional<Rect> safe, visible;
  auto screen = WindowScreen::screen(candidate->window, frame);
  if (!screen) screen = WindowScreen::mainScreen();
  if (screen) {
    safe = ScreenSafeFrame::safeFrame(*screen);
    visible = screen->visibleFrame;
  }
  Logger::info("[GestureStateMachine] beginTrackingIfNeeded eventType=" + std::to_string(typeNumber(event)) +
               " triggerSource=" + std::string(source.rawValue()) + " windowID=" + describeWindowID(window) +
               " windowFrame=" + describeFrame(std::optional<Rect>(frame)) + " safeScreenFrame=" + describeFrame(safe) +
               " visibleScreenFrame=" + describeFrame(visible));

  // The level starts at 0 and comes from the activation path only for hot-key sources on an
  // ordinary window, and then only if the path is not the primary trigger.
  currentSessionLevel_ = GestureLevel{0};
  if (!candidate->explicitTarget &&
      (source == TriggerSource::hotkeyMouseDrag || source == TriggerSource::hotkeyMouseScroll ||
       source == TriggerSource::hotkeyMouseButton || source == TriggerSource::hotkeyTrackpadGesture)) {
    const auto& path = deps_.hotkeyStateTracker.activationPath;
    if (path && path->kind != HotkeyStateTracker::ActivationPath::Kind::primaryTrigger) currentSessionLevel_ = path->level;
  }
  // The fields of the session are set before apply(), which reads explicitTarget_ and emits
  // sessionStarted: a listener called from there already finds the new window and source.
  targetWindow_ = candidate->window;
  explicitTarget_ = candidate->explicitTarget;
  isExplicitSessionEndEmitted_ = false;
  trackingSource_ = event.type;
  hoveredWindowLookupCacheEntry_.reset();

  GSR::TrackingContext context{candidate->window, source, std::nullopt, std::nullopt};
  apply(GSR::reduce(sessionState_, Reducer::beginSession(std::move(context)), resolver()));
}

bool GestureStateMachine::isPointerInTitleBarSafeZone(const Event& event, Point point) {
  // The list of windows under the point is fetched at every call, as it is an argument; the
  // hovered window is looked up only if decide() calls the function passed to it.
  return titleBarDecisionCache_.decide(
      point, eventSeconds(event), deps_.windowsUnderCursorProvider(point),
      [this, &event](Point p) { return hoveredWindow(event, p); }, deps_.trackingWindowResolver,
      deps_.windowFrameProvider);
}

// Compares the activation found for this event with the stored one and acts on the edges only.
// Returns true just for a release.
bool GestureStateMachine::updateHotkeyState(const Event& event) {
  if (event.type == EventType::flagsChanged) titleBarDecisionCache_.clear();
  auto& tracker = deps_.hotkeyStateTracker;
  const Point pointer = deps_.cursorLockController.mouseLocation();
  const auto path = tracker.evaluateActivation(pointer, [this, &event](Point p) { return isPointerInTitleBarSafeZone(event, p); });
  const bool held = path.has_value();
  if (held == tracker.isHotkeyHeld) {
    // The hot key may stay held while its path changes, for instance in level; the next session
    // takes its level from here.
    tracker.activationPath = path;
    return false;
  }
  // The hovered window and the title-bar decisions were found under the other hot-key state, so
  // both edges look them up afresh.
  hoveredWindowLookupCacheEntry_.reset();
  titleBarDecisionCache_.clear();
  if (!held) {
    tracker.release();
    // Listeners hear that the hot key is off before the finish below commits the selection made
    // during the hold.
    emit(GestureStateMachineIntent::hotkeyTriggerChanged(false, true));
    if (isRunning()) finishSession(false);
    // The window was kept for the whole hold. Left in place, it would be chosen for the next
    // session wherever the pointer is.
    targetWindow_.reset();
    trackingSource_.reset();
    return true;
  }
  tracker.press(*path, pointer);
  deps_.idleTimeoutController->update(false, true);
  emit(GestureStateMachineIntent::hotkeyTriggerChanged(
      true, path->kind != HotkeyStateTracker::ActivationPath::Kind::auxOnlyInSafeZone));
  enforceCursorLock();
  return false;
}

// Names the source from hot-key state and event type. The same event can differ: a continuous
// scroll is hotkeyTrackpadGesture with the hot key held and trackpadGesture without, and a
// discrete wheel step is hotkeyMouseScroll or unknown.
TriggerSource GestureStateMachine::triggerSource(const Event& e) const {
  if (deps_.hotkeyStateTracker.isHotkeyHeld) {
    switch (e.type) {
      case EventType::mouseMoved:
      case EventType::leftMouseDragged:
      case EventType::rightMouseDragged:
      case EventType::otherMouseDragged: return TriggerSource::hotkeyMouseDrag;
      case EventType::rotate:
      case EventType::magnify:
      case EventType::pressure: return TriggerSource::hotkeyTrackpadGesture;
      case EventType::scrollWheel: return isContinuous(e) ? TriggerSource::hotkeyTrackpadGesture : TriggerSource::hotkeyMouseScroll;
      case EventType::otherMouseDown: return TriggerSource::hotkeyMouseButton;
      default: return TriggerSource::unknown;
    }
  }
  switch (e.type) {
    case EventType::rotate:
    case EventType::magnify: return TriggerSource::trackpadGesture;
    case EventType::scrollWheel: return isContinuous(e) ? TriggerSource::trackpadGesture : TriggerSource::unknown;
    case EventType::pressure:
      return isForceClick(e) || e.subtype() == platform::EventSubtype::touch ? TriggerSource::trackpadGesture
                                                                             : TriggerSource::unknown;
    default: return TriggerSource::unknown;
  }
}

// --- Reductions -------------------------------------------------------------------------------------------

GSR::Resolver GestureStateMachine::resolver() {
  return [this](GestureType g) { return resolveAction(g); };
}

// Carries out one reduction and returns whether it held a commit. The new state is stored before
// the effects run, so a listener reached through emit() sees the machine as it is after the step.
bool GestureStateMachine::apply(const GSR::Reduction& reduction) {
  // A copy, not a reference: setSessionState overwrites sessionState_ below, while oldContext is
  // still needed to tell which gesture was selected.
  const GSR::SessionState old = sessionState_;
  const GSR::SessionState& next = reduction.nextState;
  const auto* nextContext = contextOf(next);
  const auto* oldContext = contextOf(old);
  // A commit moves to idle, where there is no context, so the gesture comes from the old state.
  // Example: finishing after swipeLeft still gives swipeLeft to the analytics context.
  const std::optional<GestureType> selected =
      nextContext ? nextContext->selectedGesture : (oldContext ? oldContext->selectedGesture : std::nullopt);

  bool suppress = false;
  // Collected before anything else, because the automatic reset comes ahead of the effect loop.
  for (const auto& e : reduction.effects) suppress |= e.kind == GSR::Effect::Kind::suppressAutomaticMagnifyReset;
  const bool oldTracking = std::holds_alternative<GSR::Tracking>(old.value);
  const bool nextTracking = std::holds_alternative<GSR::Tracking>(next.value);
  const bool nextPending = std::holds_alternative<GSR::Pending>(next.value);
  // The pinch sum starts over when tracking begins and when it turns into a pending native commit.
  // A pinch selected out of the pending state also enters tracking, but carries the suppress
  // effect, so its progress survives.
  if (!suppress && ((oldTracking && nextPending) || (!oldTracking && nextTracking))) {
    deps_.recognizer->core.resetMagnifyTracking();
    deps_.hotkeyStateTracker.accumulatedMouseScrollMagnitude = 0;
  }

  setSessionState(next);

  // Mirrors the selection for an explicit target. A step to idle has no context and leaves the
  // mirror alone, so it can still be read during the commit; endExplicitSession clears it.
  if (explicitTarget_ && nextContext) {
    explicitSelection_.reset();
    if (nextContext->selectedGesture) explicitSelection_ = ExplicitGesture::make(*nextContext->selectedGesture, nextContext->source);
  }

  bool committed = false;
  for (const auto& e : reduction.effects) {
    switch (e.kind) {
      case GSR::Effect::Kind::sessionStarted:
        analyticsSelection_.reset();
        analyticsContext_.reset();
        emit(GestureStateMachineIntent::sessionStarted(e.window, e.source));
        break;
      case GSR::Effect::Kind::preview:
        if (e.layout) {
          analyticsContext_ = analyticsContextFor(*e.layout, selected, e.source);
        } else {
          analyticsSelection_.reset();
          analyticsContext_.reset();
        }
        emit(GestureStateMachineIntent::preview(e.layout, e.window, e.source));
        break;
      case GSR::Effect::Kind::commit:
        if (e.layout) analyticsContext_ = analyticsContextFor(*e.layout, selected, e.source);
        if (e.layout) emit(GestureStateMachineIntent::commit(*e.layout, e.window, e.source));
        // The intent has already told of the end, so endExplicitSession must not call
        // explicitGestureSessionDidEnd as well. Cancel and end set the same mark.
        if (explicitTarget_) isExplicitSessionEndEmitted_ = true;
        // Starts the cooldown that beginTrackingIfNeeded tests; cancel and end don't start it.
        lastCommitAt_ = deps_.currentDateProvider();
        committed = true;
        break;
      case GSR::Effect::Kind::cancel:
        if (explicitTarget_) isExplicitSessionEndEmitted_ = true;
        emit(GestureStateMachineIntent::cancel());
        break;
      case GSR::Effect::Kind::end:
        if (explicitTarget_) isExplicitSessionEndEmitted_ = true;
        emit(GestureStateMachineIntent::end());
        break;
      case GSR::Effect::Kind::resetMagnifyTracking: deps_.recognizer->core.resetMagnifyTracking(); break;
      case GSR::Effect::Kind::resetHotkeyMouseScrollMagnitude:
        deps_.hotkeyStateTracker.accumulatedMouseScrollMagnitude = 0;
        break;
      case GSR::Effect::Kind::suppressAutomaticMagnifyReset: break;
    }
  }
  return committed;
}

// The idle timeout restarts only when the state really differs and a session runs without the hot
// key. An unbound swipe, which leaves the state equal, does not prolong the session.
void GestureStateMachine::setSessionState(const GSR::SessionState& state) {
  const bool changed = !(state == sessionState_);
  sessionState_ = state;
  if (changed && !state.isIdle()) {
    if (deps_.hotkeyStateTracker.isHotkeyHeld) {
      deps_.idleTimeoutController->update(false, true);
    } else {
      deps_.idleTimeoutController->restart();
    }
  }
}

// --- Session end ------------------------------------------------------------------------------------------

void GestureStateMachine::finishSession(bool cancelled) {
  deps_.idleTimeoutController->update(false, true);
  if (!isRunning()) {
    // Even without a session, recogniser sums and caches may be left from samples that never
    // opened one.
    reset(false);
    return;
  }
  const bool committed = apply(GSR::reduce(sessionState_, Reducer::finish(cancelled), resolver()));
  // Must come before the resets below clear trackingSource_. The core's own reset leaves this flag
  // as it is.
  if (committed && trackingSource_ == EventType::magnify) deps_.recognizer->core.lastMagnifyWasCommitted = true;
  if (!deps_.hotkeyStateTracker.isHotkeyHeld) {
    reset(false);
    return;
  }
  // With the hot key still held a full reset would be too much: an ordinary targetWindow_ stays
  // for the next gesture of the hold, and only the data of this session goes.
  trackingSource_.reset();
  currentGesture_.reset();
  endExplicitSession();
  sessionState_ = GSR::SessionState::idle();
}

void GestureStateMachine::cancelActiveInput() {
  // A window kept between two gestures of a hold also counts as active, so cancel is emitted even
  // if no session is running.
  if (isRunning() || targetWindow_) {
    if (explicitTarget_) isExplicitSessionEndEmitted_ = true;
    emit(GestureStateMachineIntent::cancel());
  }
  if (deps_.hotkeyStateTracker.isHotkeyHeld) emit(GestureStateMachineIntent::hotkeyTriggerChanged(false, false));
  reset(false);
  // reset() keeps the window and the tracker while the hot key is held, so a full cancel has to
  // clear both itself.
  targetWindow_.reset();
  deps_.hotkeyStateTracker.reset();
  currentPressurePress_.reset();
}

// Brings the machine back to idle without emitting an intent; callers that need one emit it first.
// keepingTimeoutGate is true only for the idle timeout, whose closed gate would otherwise reopen
// here.
void GestureStateMachine::reset(bool keepingTimeoutGate) {
  deps_.idleTimeoutController->update(false, true);
  deps_.recognizer->reset();
  sessionState_ = GSR::SessionState::idle();
  trackingSource_.reset();
  currentGesture_.reset();
  currentSessionLevel_ = GestureLevel{0};
  analyticsContext_.reset();
  analyticsSelection_.reset();
  resolvedGestureBindings_.clear();
  hoveredWindowLookupCacheEntry_.reset();
  titleBarDecisionCache_.clear();
  if (!keepingTimeoutGate) timeoutSessionGateState_ = TimeoutSessionGateState::open;
  endExplicitSession();
  auto& tracker = deps_.hotkeyStateTracker;
  // During a hold, window and hot-key state belong to the hold and not to the session, so they
  // survive.
  if (!tracker.isHotkeyHeld) {
    targetWindow_.reset();
    tracker.reset();
  }
  tracker.accumulatedMouseScrollMagnitude = 0;
}

void GestureStateMachine::endExplicitSession() {
  if (!explicitTarget_) return;
  // The target is moved out and the members cleared before the surface is called: if the surface
  // calls back into this machine, it finds no explicit session to end a second time.
  const ExplicitGestureTarget target = std::move(*explicitTarget_);
  explicitTarget_.reset();
  explicitSelection_.reset();
  targetWindow_.reset();
  if (!isExplicitSessionEndEmitted_) {
    if (auto surface = explicitTargetProvider.lock()) surface->explicitGestureSessionDidEnd(target);
  }
  isExplicitSessionEndEmitted_ = false;
}

// Takes an explicit session away from outside and hands its target to the caller; returns none and
// changes nothing if there is no such session. Since explicitTarget_ is empty before reset() runs,
// the surface gets no end call.
std::optional<ExplicitGestureTarget> GestureStateMachine::resetSession() {
  if (!explicitTarget_) return std::nullopt;
  std::optional<ExplicitGestureTarget> taken = std::move(explicitTarget_);
  explicitTarget_.reset();
  explicitSelection_.reset();
  targetWindow_.reset();
  // Saved first, because reset() clears it and the choice below depends on it.
  const auto source = trackingSource_;
  reset(false);
  externallyCancelledInput_.reset();
  // Only these types go on sending samples after the session is gone, so only they are marked for
  // handle() to swallow.
  if (source == EventType::rotate || source == EventType::scrollWheel || source == EventType::magnify) {
    externallyCancelledInput_ = source;
  }
  return taken;
}

void GestureStateMachine::handleIdleTimeout() {
  // Closes the gate, then reset(true) leaves it closed: the rest of the timed-out gesture is
  // dropped until handle() sees a fresh start.
  timeoutSessionGateState_ = TimeoutSessionGateState::waitingForNewGestureBeganAfterTimeout;
  if (explicitTarget_) isExplicitSessionEndEmitted_ = true;
  emit(GestureStateMachineIntent::cancel());
  reset(true);
}

// A press held still sends no progress, so a pressure session may outlast the timeout for as long
// as the primary button is down.
bool GestureStateMachine::shouldDeferIdleTimeout() const {
  return trackingSource_ == EventType::pressure && deps_.primaryMouseButtonPressedProvider();
}

// Modifiers supplied by the surface count only while the point lies in one of its target
// rectangles; elsewhere, or without a surface, the answer is 0.
std::uint64_t GestureStateMachine::explicitHeldModifiers(Point point) const {
  auto surface = explicitTargetProvider.lock();
  if (!surface) return 0;
  const std::uint64_t flags = surface->explicitHeldModifiers();
  if (flags == 0) return 0;
  for (const auto& r : surface->explicitTargetRects()) {
    if (r.contains(point)) return flags;
  }
  return 0;
}

// --- Tracking candidate -----------------------------------------------------------------------------------

bool GestureStateMachine::isForeignEligible(const Window& window) const {
  return !deps_.isOwnWindowProvider(window) && deps_.windowEligibilityChecker(window);
}

// Finds the window for a new session, or none. Explicit targets are judged first, then the Dock,
// then drags, and only after that the window under the pointer, so a preview surface lying over a
// window wins over that window.
std::optional<GestureStateMachine::TrackingCandidate> GestureStateMachine::resolveTrackingCandidate(const Event& event) {
  const std::string type = std::to_string(typeNumber(event));
  Point point = deps_.cursorLockController.mouseLocation();
  if (isPointerType(event.type)) point = event.location;

  auto surface = explicitTargetProvider.lock();
  const ExplicitGestureHit hit = ExplicitGestureTargets::hit(surface.get(), point);
  if (hit.kind == ExplicitGestureHit::Kind::region) {
    Logger::info("[GestureStateMachine] beginTrackingIfNeeded skipped: explicit target surface eventType=" + type);
    logDroppedForceClick("pointer over a Dock preview", event);
    return std::nullopt;
  }
  if (hit.kind == ExplicitGestureHit::Kind::target && hit.target) return resolveExplicitCandidate(*hit.target, event);
  if (surface && surface->explicitTargetsExclusive()) {
    Logger::info("[GestureStateMachine] beginTrackingIfNeeded skipped: gestures run on explicit targets only eventType=" + type);
    return std::nullopt;
  }
  if (deps_.isPointerOverDockProvider(point)) {
    Logger::info("[GestureStateMachine] beginTrackingIfNeeded skipped: pointer over the Dock eventType=" + type);
    logDroppedForceClick("pointer over the Dock", event);
    return std::nullopt;
  }

  const WindowRef dragging = deps_.draggingWindowProvider();
  const bool isDragging = deps_.windowDraggingStateProvider();
  // 0 is an ordinary gesture, 1 a stage 2 press, 2 a force click known only by its peak pressure.
  // The drag and title-bar tests below depend on it.
  int kind = 0;
  if (event.type == EventType::pressure) kind = event.stage == 2 ? 1 : (isForceClick(event) ? 2 : 0);
  const bool primaryDown = deps_.primaryMouseButtonPressedProvider();
  // For kind 2 a window that is merely set as dragging does not count, only a drag in progress.
  // Otherwise either sign is enough.
  const bool dragActive = kind == 2 ? isDragging : (isDragging || dragging != nullptr);
  const bool held = deps_.hotkeyStateTracker.isHotkeyHeld;
  // The hot key and a stage 2 press override a drag; any other input during one is ignored.
  if (!held && kind != 1 && dragActive) return std::nullopt;

  const WindowRef hovered = hoveredWindow(event, point);
  std::optional<Rect> hoveredFrame;
  if (hovered) hoveredFrame = deps_.windowFrameProvider(*hovered);
  // With the hot key held or its trigger armed, the pointer may be anywhere in the window;
  // otherwise it must be on the title bar.
  const bool allowsBodyHit = held || deps_.hotkeyStateTracker.isTriggerArmed(event, point);
  bool pointerInside = false, titleBarHit = false;
  if (hovered) {
    pointerInside = hoveredFrame->contains(point);
    titleBarHit = deps_.trackingWindowResolver.isInTitleBar(point, *hovered, *hoveredFrame);
  }
  // An ordinary gesture with the primary button down on a title bar is left alone, since that
  // press may be the start of a window drag.
  if (!held && kind == 0 && primaryDown && hovered && titleBarHit) return std::nullopt;

  const WindowRef window = deps_.trackingWindowCandidateResolver(targetWindow_, dragging, isDragging, hovered, allowsBodyHit,
                                                                 pointerInside, titleBarHit);
  if (!window) {
    Logger::info("[GestureStateMachine] beginTrackingIfNeeded skipped: no tracking window candidate eventType=" + type);
    logDroppedForceClick("no title-bar window candidate under the cursor", event);
    return std::nullopt;
  }
  // Applies to whichever window was chosen, so a window kept from an earlier gesture is checked
  // again too.
  if (!isForeignEligible(*window)) {
    Logger::info("[GestureStateMachine] beginTrackingIfNeeded skipped: ineligible window eventType=" + type +
                 " windowID=" + describeWindowID(*window));
    logDroppedForceClick("window is not resizable and movable", event);
    return std::nullopt;
  }
  return TrackingCandidate{window, hovered, hovered ? hoveredFrame : std::nullopt, std::nullopt};
}

std::optional<GestureStateMachine::TrackingCandidate> GestureStateMachine::resolveExplicitCandidate(
    const ExplicitGestureTarget& target, const Event& event) {
  if (event.type == EventType::pressure) {
    logDroppedForceClick("Force Click on a Dock preview", event);
    return std::nullopt;
  }
  if (target.window && isForeignEligible(*target.window)) {
    // No hovered window is given, so beginTrackingIfNeeded asks for the frame of the target
    // itself.
    return TrackingCandidate{target.window, nullptr, std::nullopt, target};
  }
  Logger::info("[GestureStateMachine] beginTrackingIfNeeded skipped: ineligible explicit target eventType=" +
               std::to_string(typeNumber(event)) + " windowID=" + (target.window ? describeWindowID(*target.window) : "nil"));
  return std::nullopt;
}

// Answers from the last lookup while the event is near it in both time and place. A hit does not
// renew the entry, so its age and drift are measured from the real lookup and slow movement can't
// keep an old window alive.
WindowRef GestureStateMachine::hoveredWindow(const Event& event, Point point) {
  const double ts = eventSeconds(event);
  if (hoveredWindowLookupCacheEntry_) {
    const auto& e = *hoveredWindowLookupCacheEntry_;
    const double dx = point.x - e.cursorPosition.x, dy = point.y - e.cursorPosition.y;
    // Squared distances avoid a root: a drift of 3 by 4 points gives 25 to compare with the
    // squared limit. The absolute time difference also covers an event older than the entry.
    if (std::abs(ts - e.eventTimestamp) <= hoveredWindowCacheTimeWindow && dx * dx + dy * dy <= hoveredWindowCacheMaxDriftSquared) {
      return e.window;
    }
  }
  WindowRef window = deps_.windowUnderCursorProvider(point);
  // A lookup that found no window is stored too, so empty places aren't searched again for each
  // sample.
  hoveredWindowLookupCacheEntry_ = HoveredWindowLookupCacheEntry{window, point, ts};
  return window;
}

// Picks by rank: the window kept from this hold, then one really being dragged, then the hovered
// one. Example: over the body of a window without the hot key, allowsBodyHit and titleBarHit are
// false, so the result is null.
WindowRef GestureStateMachine::chooseTrackingWindow(const WindowRef& current, const WindowRef& dragging, bool isDragging,
                                                    const WindowRef& hovered, bool allowsBodyHit, bool pointerInsideHovered,
                                                    bool titleBarHit) {
  if (current) return current;
  if (dragging && isDragging) return dragging;
  if (hovered && (allowsBodyHit ? pointerInsideHovered : titleBarHit)) return hovered;
  return nullptr;
}

}  // namespace quillmere
