// The input handlers of the gesture state machine (trackpad scroll, hot-key pointer move and wheel step,
// pinch / rotation / force press) and the selection of a recognised gesture's action.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/services/Logger.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/analytics/ActionAnalytics.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/vocabulary/AnalyticsActionNames.h"

namespace quillmere {

using platform::Event;
using platform::EventPhase;
using platform::EventType;
using platform::Point;
using Reducer = GestureSessionReducer::Input;
namespace GSR = GestureSessionReducer;

namespace {

// Covers both stages of both directions, so second-stage gestures pass through the same pending
// and preview handling as primary ones.
bool isMagnifyGesture(GestureType g) {
  return g == GestureType::magnifyOut || g == GestureType::magnifyIn || g == GestureType::magnifyOutSecondStage ||
         g == GestureType::magnifyInSecondStage;
}

std::string_view directionName(ZoomDirection d) { return d == ZoomDirection::zoomIn ? "zoomIn" : "zoomOut"; }
std::string_view stageName(ZoomStage s) { return s == ZoomStage::primary ? "primary" : "secondary"; }

GestureType zoomGesture(ZoomDirection d, ZoomStage s) {
  if (d == ZoomDirection::zoomIn) return s == ZoomStage::secondary ? GestureType::magnifyInSecondStage : GestureType::magnifyIn;
  return s == ZoomStage::secondary ? GestureType::magnifyOutSecondStage : GestureType::magnifyOut;
}

// The magnitude of an outside count, safe for the most negative value, at least 1 and at most `cap`.
std::int64_t boundedStepCount(std::int64_t raw, std::int64_t cap) {
  // Negating the most negative value overflows a signed integer, so it is answered with the cap
  // before the negation below.
  if (raw == std::numeric_limits<std::int64_t>::min()) return cap;
  const std::int64_t magnitude = raw < 0 ? -raw : raw;
  // A reported count of zero still yields one step, because the caller has already seen a nonzero
  // scroll delta.
  if (magnitude < 1) return 1;
  return magnitude > cap ? cap : magnitude;
}

}  // namespace

// --- Gesture resolution -----------------------------------------------------------------------------------

std::string gestureBindingKey(GestureType gesture, GestureLevel level) {
  // The level is part of the key, so one gesture bound at levels 0 and 1 gives two keys that
  // differ only in their last part, ":0" and ":1".
  return "gesture:" + std::string(gesture.rawValue()) + ":" + std::to_string(level.index);
}

// The table has priority over the default action. A disabled gesture, or one bound to an
// unavailable action, gives no action at all, while an unbound gesture or a bound id that the
// registry does not know falls back to the default. A null registry gives nothing.
std::optional<Action> resolvedGestureAction(GestureType gesture, GestureLevel level, const GestureBindingTable& table,
                                            const ActionRegistry* registry) {
  if (!registry) return std::nullopt;
  // Can still come back empty: the gesture may have no default at this level, or the registry may
  // not hold the default id.
  auto defaultAction = [&]() -> std::optional<Action> {
    const auto id = GestureLevels::defaultActionID(gesture, level.index);
    if (!id) return std::nullopt;
    const auto* entry = registry->find(*id);
    return entry ? std::optional<Action>(entry->action) : std::nullopt;
  };
  const GestureBindingLookup binding = GestureLevels::boundActionID(gesture, level.index, table);
  switch (binding.kind) {
    case GestureBindingLookup::Kind::disabled: return std::nullopt;
    case GestureBindingLookup::Kind::unbound: return defaultAction();
    case GestureBindingLookup::Kind::bound: {
      if (!binding.actionID) return defaultAction();
      // Tested before the registry lookup, so an unavailable binding ends here and does not turn
      // into the default action.
      if (!binding.actionID->isAvailable()) return std::nullopt;
      const auto* entry = registry->find(*binding.actionID);
      return entry ? std::optional<Action>(entry->action) : defaultAction();
    }
  }
  return std::nullopt;
}

// --- Selection --------------------------------------------------------------------------------------------

std::optional<std::string> GestureStateMachine::magnifyGuardBypassReason(GestureType gesture, bool hasAction,
                                                                         const GSR::SessionState& state) {
  // Other gestures get no reason and go to shouldBlockMagnifyTransition, which also returns at
  // once for them.
  if (!isMagnifyGesture(gesture)) return std::nullopt;
  // A pending commit is checked before the mapped action, so its reason is given even when the
  // gesture has no action. The callers only test whether a reason exists; the text itself goes to
  // the log.
  if (const auto* pending = std::get_if<GSR::Pending>(&state.value)) {
    const bool fullscreen = pending->kind == GSR::PendingNativeCommit::fullscreen;
    switch (gesture) {
      case GestureType::magnifyOut: return fullscreen ? "pendingFullscreenReturnToFill" : "pendingMinimize";
      case GestureType::magnifyIn: return fullscreen ? "pendingFullscreen" : "pendingMinimizeReturnToCenter";
      case GestureType::magnifyOutSecondStage: return fullscreen ? "pendingFullscreenContinue" : "pendingMinimize";
      case GestureType::magnifyInSecondStage: return fullscreen ? "pendingFullscreen" : "pendingMinimizeContinue";
      default: return std::nullopt;
    }
  }
  // Outside a pending commit, a magnify gesture with an action skips the preview in
  // shouldBlockMagnifyTransition, and one without an action does not.
  if (hasAction) return std::string("mappedAction");
  return std::nullopt;
}

// Hands no verdict back: both callers run the reducer afterwards in either case. Its effect is to
// emit a preview of the selection that the tracking session already holds, so a magnify gesture
// without an action shows the current choice again. In states other than tracking it does nothing.
void GestureStateMachine::shouldBlockMagnifyTransition(GestureType gesture, double magnification) {
  if (!isMagnifyGesture(gesture)) return;
  const auto* tracking = std::get_if<GSR::Tracking>(&sessionState_.value);
  if (!tracking) return;
  Logger::info("[GestureStateMachine] Allowing magnify transition gesture=" + std::string(gesture.rawValue()) +
               " magnification=" + gestureLogNumber(magnification));
  emit(GestureStateMachineIntent::preview(tracking->context.selectedAction, tracking->context.window,
                                          tracking->context.source));
}

void GestureStateMachine::processGesture(GestureType gesture, double magnification) {
  // Set before the action is resolved, so a gesture with no action also counts when the input
  // handlers later ask whether there is a selection to clear.
  currentGesture_ = gesture;
  // Needed for more than the guard: resolveAction also records the binding that
  // analyticsContextFor looks up, so it has to run before the reducer result is applied.
  const auto action = resolveAction(gesture);
  if (auto reason = magnifyGuardBypassReason(gesture, action.has_value(), sessionState_)) {
    Logger::info("[GestureStateMachine] Bypassing pre-reducer magnify guards for gesture=" + std::string(gesture.rawValue()) +
                 " reason=" + *reason);
  } else {
    shouldBlockMagnifyTransition(gesture, magnification);
  }
  apply(GSR::reduce(sessionState_, Reducer::gesture(gesture, magnification), resolver()));
}

// Lowers a second-stage zoom to the primary stage when the second stage resolves to no action. For
// example, zoomIn at the secondary stage becomes magnifyIn when magnifyInSecondStage has no
// action, and stays magnifyInSecondStage when it has one.
void GestureStateMachine::processZoomEvent(const ZoomSessionEvent& event) {
  ZoomStage effective = ZoomStage::primary;
  if (event.stage == ZoomStage::secondary && resolveAction(zoomGesture(event.direction, ZoomStage::secondary))) {
    effective = ZoomStage::secondary;
  }
  const GestureType gesture = zoomGesture(event.direction, effective);
  currentGesture_ = gesture;
  const auto action = resolveAction(gesture);
  const std::string modality(rawValue(event.modality));
  Logger::info("[GestureStateMachine] processing zoom event modality=" + modality + " direction=" +
               std::string(directionName(event.direction)) + " rawStage=" + std::string(stageName(event.stage)) +
               " effectiveStage=" + std::string(stageName(effective)) + " accumulatedValue=" + gestureLogNumber(event.accumulatedValue));
  if (auto reason = magnifyGuardBypassReason(gesture, action.has_value(), sessionState_)) {
    Logger::info("[GestureStateMachine] Bypassing pre-reducer magnify guards for zoom modality=" + modality +
                 " gesture=" + std::string(gesture.rawValue()) + " reason=" + *reason);
  } else {
    shouldBlockMagnifyTransition(gesture, event.accumulatedValue);
  }
  // The reducer gets a copy with the effective stage, so it works on the same stage as the action
  // resolved above. Direction, accumulated value and modality stay as they came.
  ZoomSessionEvent effectiveEvent = event;
  effectiveEvent.stage = effective;
  apply(GSR::reduce(sessionState_, Reducer::zoom(effectiveEvent), resolver()));
}

// With an explicit target, the surface alone decides whether the gesture has an action, and
// neither the binding table nor the registry is read. Without one, the action comes from the table
// at the session's level, and resolvedGestureBindings_ is brought up to date as a side effect.
std::optional<Action> GestureStateMachine::resolveAction(GestureType gesture) {
  if (explicitTarget_) {
    auto surface = explicitTargetProvider.lock();
    const auto* context = sessionState_.context();
    // The surface may be gone by now, and without a session context there is no source to build
    // the explicit gesture from; both cases count as having no action.
    if (!surface || !context) return std::nullopt;
    if (!surface->hasAssignedAction(ExplicitGesture::make(gesture, context->source))) return std::nullopt;
    // Stands for the surface's own action; the surface acts on it.
    return Action(CycleAction{"explicit-target-selection", ""});
  }
  const ActionRegistry* registry = deps_.registryProvider();
  const GestureBindingTable table = deps_.gestureMappingsProvider();
  auto action = resolvedGestureAction(gesture, currentSessionLevel_, table, registry);
  if (!action) {
    // Removes what an earlier call recorded, so analytics cannot report a binding that no longer
    // resolves.
    resolvedGestureBindings_.erase(gesture);
    return std::nullopt;
  }
  std::optional<std::string> key;
  // resolvedGestureAction returns only the action, so the id behind it is worked out again from
  // the same table copy, which keeps both lookups consistent.
  const auto bound = GestureLevels::boundActionID(gesture, currentSessionLevel_.index, table);
  const std::optional<ActionID> id = bound.kind == GestureBindingLookup::Kind::bound && bound.actionID
                                         ? bound.actionID
                                         : GestureLevels::defaultActionID(gesture, currentSessionLevel_.index);
  if (id && registry) {
    // The key is kept only if this id really leads to the resolved action. When a bound id is
    // absent from the registry, the default action was resolved instead; the lookup of the bound
    // id then fails and the binding is stored without a key.
    if (const auto* entry = registry->find(*id); entry && entry->action == *action) {
      key = gestureBindingKey(gesture, currentSessionLevel_);
    }
  }
  resolvedGestureBindings_.insert_or_assign(gesture, ResolvedBinding{*action, key, currentSessionLevel_});
  return action;
}

// Keeps one context per selection: as long as action, gesture, level and source all stay equal,
// the stored context is returned, so repeated calls for one selection share it. A change in any of
// the four builds a new context and replaces the stored one.
ProductAnalytics::ExecutionContext GestureStateMachine::analyticsContextFor(const Action& action,
                                                                            std::optional<GestureType> gesture,
                                                                            TriggerSource source) {
  if (analyticsSelection_ && analyticsSelection_->action == action && analyticsSelection_->gesture == gesture &&
      analyticsSelection_->level == currentSessionLevel_ && analyticsSelection_->source == source) {
    return analyticsSelection_->context;
  }
  ProductAnalytics::ExecutionContext context;
  if (explicitTarget_) {
    context = deps_.productAnalytics->executionContext(analyticsAction(action), source);
  } else {
    const ResolvedBinding* entry = nullptr;
    if (gesture) {
      auto it = resolvedGestureBindings_.find(*gesture);
      // A binding recorded at another level is ignored; otherwise the context would carry the key
      // and level of an earlier selection.
      if (it != resolvedGestureBindings_.end() && it->second.level == currentSessionLevel_) entry = &it->second;
    }
    if (entry) {
      context = deps_.productAnalytics->executionContext(analyticsAction(action), source, entry->key);
      // Reading the gesture is valid here because an entry is only found when the gesture has a
      // value.
      context.gesture = std::string(analyticsName(*gesture));
      context.gestureLevel = entry->level.index;
    } else {
      context = deps_.productAnalytics->executionContext(analyticsAction(action), source);
    }
  }
  analyticsSelection_ = AnalyticsSelection{action, gesture, currentSessionLevel_, source, context};
  return context;
}

// --- Input handlers ---------------------------------------------------------------------------------------

void GestureStateMachine::updatePressurePress(const Event& event, std::int64_t stage) {
  // Stage 0 ends the press and discards its peak, so the next nonzero stage starts a new record.
  if (stage == 0) {
    currentPressurePress_.reset();
    return;
  }
  if (!currentPressurePress_) {
    // The pressure behavior is judged on the first event of the press only; later events can do no
    // more than raise the peak.
    currentPressurePress_ = PressurePress{event.pressureBehavior == 5, event.pressure};
  } else {
    currentPressurePress_->peakPressure = std::max(currentPressurePress_->peakPressure, event.pressure);
  }
}

void GestureStateMachine::noteActivity() {
  deps_.idleTimeoutController->update(true, deps_.hotkeyStateTracker.isHotkeyHeld);
}

void GestureStateMachine::clearSelection() {
  apply(GSR::reduce(sessionState_, Reducer::clearSelection(), resolver()));
}

void GestureStateMachine::handleTrackpadScroll(const Event& event) {
  // A session started by another event type keeps its input to itself, so scroll events neither
  // feed it nor end it.
  if (isRunning() && trackingSource_ != EventType::scrollWheel) return;
  const std::uint32_t phase = event.phase;
  const bool held = deps_.hotkeyStateTracker.isHotkeyHeld;
  if (phase & EventPhase::began) {
    isScrollSequenceRejected_ = false;
    beginTrackingIfNeeded(event);
    // Remembers that this sequence could not start a session, so its later changed events do not
    // try again while the hot key is up. Holding the hot key lifts that block.
    isScrollSequenceRejected_ = !isRunning();
  } else if ((phase & EventPhase::changed) && !isRunning() && event.momentumPhase == EventPhase::none &&
             (!isScrollSequenceRejected_ || held)) {
    // Late start in the middle of a sequence, for instance when the hot key goes down after the
    // fingers began to scroll. Momentum events are excluded, so coasting after the fingers lift
    // cannot open a session.
    beginTrackingIfNeeded(event);
    isScrollSequenceRejected_ = !isRunning();
  }
  if (phase & (EventPhase::ended | EventPhase::cancelled)) {
    isScrollSequenceRejected_ = false;
    // While the hot key is held, the end of a scroll leaves the session running, so another scroll
    // can continue it. Otherwise the session finishes here, marked as cancelled if the phase says
    // so.
    if (!held) finishSession((phase & EventPhase::cancelled) != 0);
    return;
  }
  if (!isRunning()) return;
  noteActivity();
  if (auto g = deps_.recognizer->handleMagnify(event)) {
    processGesture(*g, deps_.recognizer->core.accumulativeMagnification);
  } else if (currentGesture_) {
    // Movement that no longer amounts to a gesture withdraws the earlier selection; if there has
    // been no gesture yet, there is nothing to clear.
    clearSelection();
  }
}

void GestureStateMachine::handleHotkeyMouseMove(const Event& event) {
  auto& tracker = deps_.hotkeyStateTracker;
  if (!tracker.acceptMouseMove()) return;
  // Checked before a session is begun, so an event without movement cannot open one.
  if (event.pointerDeltaX() == 0 && event.pointerDeltaY() == 0) return;
  beginTrackingIfNeeded(event);
  if (!isRunning()) {
    // The lock also applies when no session could start, so the accepted move does not carry the
    // cursor away.
    enforceCursorLock();
    return;
  }
  if (auto g = deps_.recognizer->handlePointerMove(event)) {
    processGesture(*g, deps_.recognizer->core.accumulativeMagnification);
  } else if (currentGesture_) {
    clearSelection();
  }
  enforceCursorLock();
}

// Compares the current cursor position with the tracker's lock and warps only when the tracker
// names a target, so it can be called after each move.
void GestureStateMachine::enforceCursorLock() {
  if (auto target = deps_.hotkeyStateTracker.cursorLockTarget(deps_.cursorLockController.mouseLocation())) {
    deps_.warpCursor(*target);
  }
}

// The order of the steps matters: first a scroll session shuts other input out, then a pinch
// without a session goes to pretracking, then a session may begin, then endings are handled, and
// only after that is a gesture recognised and applied.
void GestureStateMachine::handleSpatial(const Event& event, std::uint32_t phase, std::int64_t stage) {
  if (isRunning() && trackingSource_ == EventType::scrollWheel) {
    logDroppedForceClick("a scroll session is still tracking window", event);
    return;
  }
  // A pinch does not open a session on its first event; pretracking waits until it has grown past
  // a threshold.
  if (event.type == EventType::magnify && !isRunning()) {
    handlePinchPretracking(event, phase);
    return;
  }
  const bool forceClick = isForceClick(event);
  if (event.type == EventType::rotate || event.type == EventType::magnify || forceClick) {
    // Pressure events start a session whatever their phase, while the other types need a began
    // phase or the late start below.
    if (event.type == EventType::pressure || (phase & EventPhase::began)) {
      beginTrackingIfNeeded(event);
    } else if ((phase & EventPhase::changed) && !isRunning()) {
      // In practice this serves rotation: a pinch without a session has already returned, and
      // pressure took the branch above.
      beginTrackingIfNeeded(event);
    }
  }
  // Releasing the pressure ends only a session that pressure started; one begun by another event
  // type goes on.
  if (event.type == EventType::pressure && stage == 0 && isRunning() && trackingSource_ == EventType::pressure) {
    finishSession(false);
    return;
  }
  // An unset callback counts as trackpad gestures being off, and is tested first because calling
  // an empty function would throw.
  const bool trackpadOn = deps_.recognizer->isTrackpadGestureEnabled && deps_.recognizer->isTrackpadGestureEnabled();
  if (phase & (EventPhase::ended | EventPhase::cancelled)) {
    if (isRunning() && event.type == EventType::magnify && trackpadOn) {
      // The recogniser is given the closing phase too, so it sees the pinch through to its end;
      // the gesture it returns is not used.
      deps_.recognizer->core.magnify(event.magnification, phase, eventSeconds(event));
    }
    if (!deps_.hotkeyStateTracker.isHotkeyHeld) finishSession((phase & EventPhase::cancelled) != 0);
    return;
  }
  if (!isRunning()) return;
  noteActivity();
  std::optional<GestureType> gesture;
  if (trackpadOn) {
    switch (event.type) {
      case EventType::rotate: gesture = deps_.recognizer->core.rotate(event.rotation, phase); break;
      case EventType::pressure:
        if (forceClick) gesture = GestureType::forceClick;
        break;
      case EventType::magnify:
        gesture = deps_.recognizer->core.magnify(event.magnification, phase, eventSeconds(event));
        break;
      default: break;
    }
  }
  if (gesture) {
    // Gestures that convert to a zoom take the route with the second-stage fallback; the others go
    // straight to processGesture.
    if (auto zoom = ZoomSessionEvent::fromPinch(*gesture, deps_.recognizer->core.accumulativeMagnification)) {
      processZoomEvent(*zoom);
    } else {
      processGesture(*gesture, deps_.recognizer->core.accumulativeMagnification);
    }
    return;
  }
  // An event without a gesture is treated by type: a pinch keeps the selection and repeats its
  // preview, pressure leaves everything as it is, and what remains, such as rotation, clears the
  // selection.
  if (keepsSelectionDuringMagnify(event.type)) return;
  if (event.type == EventType::pressure) return;
  clearSelection();
}

// Feeds the recogniser while no session exists, so the pinch size is already accumulated when the
// session opens. Once a session runs, handleSpatial takes the following events itself, including
// the end phase.
void GestureStateMachine::handlePinchPretracking(const Event& event, std::uint32_t phase) {
  const bool trackpadOn = deps_.recognizer->isTrackpadGestureEnabled && deps_.recognizer->isTrackpadGestureEnabled();
  auto& core = deps_.recognizer->core;
  if (phase & EventPhase::began) {
    Logger::info("[GestureStateMachine] magnify pretracking began");
    if (trackpadOn) core.magnify(event.magnification, phase, eventSeconds(event));
  }
  if (phase & EventPhase::changed) {
    std::optional<GestureType> gesture;
    if (trackpadOn) gesture = core.magnify(event.magnification, phase, eventSeconds(event));
    Logger::info("[GestureStateMachine] magnify pretracking changed gesture=" +
                 (gesture ? std::string(gesture->rawValue()) : std::string("nil")) +
                 " accumulativeMagnification=" + gestureLogNumber(core.accumulativeMagnification) +
                 " threshold=" + gestureLogNumber(pinchPretrackingThreshold));
    // The sign is ignored, so pinching in either direction can cross, and a value exactly equal to
    // the threshold does not.
    if (std::abs(core.accumulativeMagnification) > pinchPretrackingThreshold) {
      Logger::info("[GestureStateMachine] magnify pretracking threshold-crossed -> beginTrackingIfNeeded");
      beginTrackingIfNeeded(event);
    }
    // The event that crosses the threshold also carries its gesture into the new session, so that
    // first step is not lost. beginTrackingIfNeeded may decline, hence the second check.
    if (isRunning() && gesture) {
      if (auto zoom = ZoomSessionEvent::fromPinch(*gesture, core.accumulativeMagnification)) processZoomEvent(*zoom);
    }
  }
  if (phase & (EventPhase::ended | EventPhase::cancelled)) {
    Logger::info("[GestureStateMachine] magnify pretracking ended -> resetMagnifyTracking");
    core.resetMagnifyTracking();
  }
}

// Returns true for a magnify event in a running session even if no preview was emitted; the caller
// then leaves the selection alone.
bool GestureStateMachine::keepsSelectionDuringMagnify(EventType type) {
  if (type != EventType::magnify || !isRunning()) return false;
  if (const auto* tracking = std::get_if<GSR::Tracking>(&sessionState_.value)) {
    emit(GestureStateMachineIntent::preview(tracking->context.selectedAction, tracking->context.window,
                                            tracking->context.source));
  } else if (const auto* pending = std::get_if<GSR::Pending>(&sessionState_.value)) {
    // While a commit is pending, the preview shows the native action of that commit and not the
    // selected action.
    emit(GestureStateMachineIntent::preview(GSR::nativeAction(pending->kind), pending->context.window,
                                            pending->context.source));
  }
  return true;
}

void GestureStateMachine::handleHotkeyMouseScroll(const Event& event) {
  const std::int64_t lines = event.lineDeltaY();
  const double fixed = event.fixedPointDeltaY();
  bool positive = false;
  // The line delta decides the direction when it is nonzero, and the fixed-point delta only stands
  // in for it. With both at zero the event is dropped before a session can begin.
  if (lines != 0) {
    positive = lines > 0;
  } else if (fixed != 0) {
    positive = fixed > 0;
  } else {
    return;
  }
  // Used in the log line only, with the opposite sign to the step that is accumulated.
  const double stepDirection = positive ? -1.0 : 1.0;
  const double step = positive ? 0.5 : -0.5;
  // The count comes from the device: bounded, so that one event cannot queue unbounded work here.
  const std::int64_t count = boundedStepCount(event.scrollCount(), maximumWheelStepsPerEvent);
  beginTrackingIfNeeded(event);
  // Returns before the tracker's total is touched, so wheel steps without a session do not build
  // up.
  if (!isRunning()) return;
  auto& tracker = deps_.hotkeyStateTracker;
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    // The total lives in the tracker and carries over from one event to the next. Starting at 1.0,
    // a positive event with three steps gives 1.5, 2.0 and 2.5.
    tracker.accumulatedMouseScrollMagnitude += step;
    values.push_back(tracker.accumulatedMouseScrollMagnitude);
  }
  std::string list = "[";
  for (std::size_t i = 0; i < values.size(); ++i) list += (i ? ", " : "") + gestureLogNumber(values[i]);
  list += "]";
  Logger::info("[GestureStateMachine] hotkey mouse scroll stepDirection=" + gestureLogNumber(stepDirection) +
               " stepCount=" + std::to_string(count) + " cumulativeMagnifications=" + list);
  const ZoomDirection direction = positive ? ZoomDirection::zoomIn : ZoomDirection::zoomOut;
  for (double v : values) {
    // The recogniser is asked once per step, so the stage can change within one event, and each
    // step is applied with its own stage and total.
    const ZoomStage stage = deps_.recognizer->core.hotkeyScroll(direction, eventSeconds(event));
    processZoomEvent(ZoomSessionEvent{direction, stage, v, ZoomInputModality::mouseWheel});
  }
}

}  // namespace quillmere
