/*
 * Decides for each tapped input event whether it is dropped or passed on, using the pointer
 * position, the held modifiers and the current settings. Callers replace the inputs as a whole and
 * readers take a shared pointer to them, so mutex_ is held only for short reads and writes of
 * state_ while window queries run outside it. A middle press and its release, and the events of
 * one scroll or magnify sequence, share a single answer kept in state_. That state also decides,
 * together with the modifiers, when the key blocker is armed.
 */
#include "kit/gestures/GestureTapDecider.h"

#include <algorithm>
#include <unistd.h>

#include "core/services/Logger.h"

namespace quillmere {

using platform::Event;
using platform::EventPhase;
using platform::EventType;
using platform::Point;
using platform::Rect;

namespace {

constexpr std::int64_t kMiddleButton = 2;
constexpr double kMinimumTargetAlpha = 0.01;
// Both limits are exclusive: a window 1 wide and 500 high is not a target, and neither is one with
// an alpha of exactly 0.01.
constexpr double kMinimumTargetExtent = 1;

bool inAny(const std::vector<Rect>& rects, Point p) {
  return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.contains(p); });
}

bool isPointerType(EventType t) {
  return t == EventType::mouseMoved || t == EventType::leftMouseDragged || t == EventType::rightMouseDragged ||
         t == EventType::otherMouseDragged;
}

// Gives the decider a real object from the start, so code that dereferences the inputs needs no
// null check before the first updateInputs. It already carries this process's id.
std::shared_ptr<const GestureTapInputs> initialInputs() {
  GestureTapInputs inputs;
  inputs.ownWindows = OwnWindowProtection::Geometry({}, ::getpid());
  return std::make_shared<const GestureTapInputs>(std::move(inputs));
}

}  // namespace

// ---- Inputs ---------------------------------------------------------------------------------------------

bool GestureTapInputs::isInExplicitTarget(Point location) const { return inAny(explicitTargetRects, location); }

bool GestureTapInputs::isInDockStrip(Point location) const { return inAny(dockReservedStrips, location); }

std::uint64_t GestureTapInputs::adjustedFlags(std::uint64_t flags, Point location) const {
  // Over an explicit target, the modifiers held on its behalf are taken out before any trigger
  // comparison. With flags 0b110 and held modifiers 0b100, the result is 0b010 inside the target
  // and 0b110 outside.
  if (explicitHeldModifiers != 0 && isInExplicitTarget(location)) return flags & ~explicitHeldModifiers;
  return flags;
}

// ---- Environment ----------------------------------------------------------------------------------------

GestureTapDecider::Environment GestureTapDecider::Environment::live() {
  Environment e;
  e.isPointerProtected = [](Point p, const GestureTapInputs& inputs) {
    // The window list is passed as a function, which leaves it to the hit test when to fetch it.
    return OwnWindowProtection::hit(p, inputs.ownWindows, [] { return OwnWindowProtection::onScreenWindows(); })
               .kind() == OwnWindowProtection::Hit::Kind::protectedWindow;
  };
  e.hasGestureTarget = [](Point p, const GestureTapInputs& inputs) {
    auto windows = OwnWindowProtection::onScreenWindows();
    if (!windows) return true;  // no list: take the gesture
    // Comes after the missing-list case, so without a window list even a point in the Dock strip
    // counts as having a target.
    if (inputs.isInDockStrip(p)) return false;
    return std::any_of(windows->begin(), windows->end(), [&](const WindowInfo& w) {
      // A target has to be a visible window of another process at level 0 under the pointer. Own
      // windows and windows at other levels do not count.
      return w.isOnScreen && w.alpha > kMinimumTargetAlpha && w.frame.width() > kMinimumTargetExtent &&
             w.frame.height() > kMinimumTargetExtent && w.frame.contains(p) && w.pid != inputs.ownWindows.ownPID &&
             w.level == 0;
    });
  };
  return e;
}

// ---- Decider --------------------------------------------------------------------------------------------

GestureTapDecider::GestureTapDecider(Environment environment, SnapshotProvider snapshot)
    : environment_(std::move(environment)), snapshotProvider_(std::move(snapshot)) {
  state_.inputs = initialInputs();
}

GestureTapDecider::Snapshot GestureTapDecider::snapshot() const {
  Snapshot s = snapshotProvider_ ? snapshotProvider_() : LibraryRuntimeSnapshot::current();
  // Callers dereference the result without a check, so a null snapshot is replaced by the empty
  // one. The deleter does nothing because this pointer does not own that object.
  if (!s) s = Snapshot(&LibraryRuntimeSnapshot::empty(), [](const LibraryRuntimeSnapshot*) {});
  return s;
}

// Only the pointer is copied under the lock. The caller keeps its version alive and unchanged even
// if updateInputs installs a new one meanwhile.
std::shared_ptr<const GestureTapInputs> GestureTapDecider::copyInputs() const {
  std::lock_guard lock(mutex_);
  return state_.inputs;
}

GestureTapDecision GestureTapDecider::decide(const Event& event) {
  std::shared_ptr<const GestureTapInputs> inputs;
  bool buttonsProtected = false;
  {
    // One lock covers both reads, and it is released before the hit test, which may have to query
    // the window list.
    std::lock_guard lock(mutex_);
    inputs = state_.inputs;
    buttonsProtected = !state_.protectedMouseButtons.empty();
  }
  const Point location = event.location;
  // As long as a button from a protected press is down, events count as protected wherever the
  // pointer goes, and the hit test is skipped.
  const bool isProtected =
      buttonsProtected || (environment_.isPointerProtected && environment_.isPointerProtected(location, *inputs));

  // Handled before the protected exit below, because presses and releases must be recorded even
  // over protected windows. Arming is updated after the decision, since it reads the swallow and
  // protection state that the decision has just written.
  if (event.type == EventType::otherMouseDown || event.type == EventType::otherMouseUp) {
    const Snapshot s = snapshot();
    GestureTapDecision answer = decideOtherMouseButton(event, isProtected, *inputs, *s);
    updateArming(event.flags, location);
    return answer;
  }
  if (isProtected) return {InputTapVerdict::pass, true, false};
  // In exclusive mode, events outside the explicit targets pass before any trigger setting is
  // looked at.
  if (inputs->explicitTargetsExclusive && !inputs->isInExplicitTarget(location)) return GestureTapDecision::pass();

  const Snapshot s = snapshot();
  const auto& trigger = s->triggerSettings;
  if (!inputs->isExecutionAvailable || !trigger.triggerHotkeyEnabled) return GestureTapDecision::pass();
  if (!trigger.gestureTriggerModifier.matches(inputs->adjustedFlags(event.flags, location)))
    return GestureTapDecision::pass();

  const EventType type = event.type;
  if (!isPointerType(type) && type != EventType::scrollWheel && type != EventType::magnify)
    return GestureTapDecision::pass();
  // Pointer events a trackpad touch makes while the trigger is held disappear.
  if (isPointerType(type) && event.subtype() == platform::EventSubtype::touch) return {InputTapVerdict::drop, false, false};

  switch (type) {
    case EventType::leftMouseDragged:
    case EventType::rightMouseDragged:
    case EventType::otherMouseDragged: return GestureTapDecision::pass();
    case EventType::mouseMoved:
      if (!trigger.triggerMouseGestureEnabled) return GestureTapDecision::pass();
      return {InputTapVerdict::drop, false, true};
    case EventType::scrollWheel:
      // A stepped wheel is dropped without a target check, depending only on the mouse gesture
      // setting. Continuous scrolling goes on to the target check it shares with magnify.
      if (!event.isContinuousScroll()) {
        if (!trigger.triggerMouseGestureEnabled) return GestureTapDecision::pass();
        return {InputTapVerdict::drop, false, true};
      }
      [[fallthrough]];
    case EventType::magnify: {
      const bool target = hasSequenceTarget(type, event.phase, *inputs, location);
      return {target ? InputTapVerdict::drop : InputTapVerdict::pass, false, true};
    }
    default: return GestureTapDecision::pass();
  }
}

GestureTapDecision GestureTapDecider::decideOtherMouseButton(const Event& event, bool isProtected,
                                                             const GestureTapInputs& inputs,
                                                             const LibraryRuntimeSnapshot& snapshot) {
  const std::int64_t button = event.buttonNumber();
  if (event.type == EventType::otherMouseDown) {
    // A middle press over a protected window is never swallowed, and other buttons always pass.
    const bool swallow = button == kMiddleButton && !isProtected && shouldSwallowMiddlePress(event, inputs, snapshot);
    {
      std::lock_guard lock(mutex_);
      if (isProtected) state_.protectedMouseButtons.insert(button);
      // Written on each middle press, also with false, so a swallow left over from a press whose
      // release never arrived cannot drop the next release.
      if (button == kMiddleButton) state_.mouseButtonFilter.isSwallowingMiddlePress = swallow;
    }
    if (swallow) return {InputTapVerdict::drop, isProtected, true};
    return {InputTapVerdict::pass, isProtected, false};
  }
  bool wasSwallowed = false;
  {
    std::lock_guard lock(mutex_);
    state_.protectedMouseButtons.erase(button);
    // Reads and clears the mark in one step, so the release is dropped exactly when its press was
    // and the application under the pointer never receives half a click.
    if (button == kMiddleButton) wasSwallowed = std::exchange(state_.mouseButtonFilter.isSwallowingMiddlePress, false);
  }
  // isProtected was computed before the button was erased, so the release of a protected press is
  // still reported as protected.
  return {wasSwallowed ? InputTapVerdict::drop : InputTapVerdict::pass, isProtected, false};
}

bool GestureTapDecider::shouldSwallowMiddlePress(const Event& event, const GestureTapInputs& inputs,
                                                 const LibraryRuntimeSnapshot& snapshot) const {
  const Point location = event.location;
  const auto& trigger = snapshot.triggerSettings;
  auto level = snapshot.gestureLevels.levelIndex(inputs.adjustedFlags(event.flags, location), trigger.gestureTriggerModifier);
  if (!level) return false;
  // Inside an explicit target, only that target's own middle-click assignment matters. Elsewhere
  // the held level must have a force click binding, and exclusive mode rules the press out.
  if (inputs.isInExplicitTarget(location)) {
    if (!inputs.isExplicitMiddleClickAssigned) return false;
  } else if (inputs.explicitTargetsExclusive || !inputs.forceClickBoundLevels.count(GestureLevel{*level})) {
    return false;
  }
  // Applies to explicit targets as well: a press in the Dock strip is not swallowed even when an
  // assignment exists.
  if (inputs.isInDockStrip(location)) return false;
  return inputs.isMonitoringAvailable && trigger.triggerHotkeyEnabled && trigger.triggerMouseGestureEnabled;
}

// Settles the target once per sequence and event type, so a scroll that began over a window keeps
// its answer when the pointer drifts off it, and its events are not partly dropped and partly
// passed.
bool GestureTapDecider::hasSequenceTarget(EventType type, std::uint32_t phase, const GestureTapInputs& inputs,
                                          Point location) {
  std::optional<bool> answer;
  {
    std::lock_guard lock(mutex_);
    auto it = state_.sequenceTargets.find(type);
    if (phase & EventPhase::began) {
      // A new sequence discards an answer left behind by one that never reported its end.
      if (it != state_.sequenceTargets.end()) state_.sequenceTargets.erase(it);
    } else if (it != state_.sequenceTargets.end()) {
      answer = it->second;
    }
  }
  if (!answer) {
    // Runs without the lock because the live check fetches the window list. A tracking session or
    // an explicit target settles it first, and an unset check counts as having a target.
    answer = inputs.isSessionTracking || inputs.isInExplicitTarget(location) ||
             !environment_.hasGestureTarget || environment_.hasGestureTarget(location, inputs);
  }
  {
    std::lock_guard lock(mutex_);
    // The last event still gets the stored answer, which is then forgotten. An event without a
    // began phase that finds no answer works out a new one, and it stays until the next beginning
    // or end.
    if (phase & (EventPhase::ended | EventPhase::cancelled)) {
      state_.sequenceTargets.erase(type);
    } else {
      state_.sequenceTargets[type] = *answer;
    }
  }
  return *answer;
}

void GestureTapDecider::updateArming(std::uint64_t eventFlags, std::optional<Point> location) {
  const Snapshot s = snapshot();
  const auto inputs = copyInputs();
  // Without a location, it cannot be known whether the pointer is over an explicit target, so the
  // flags are used as they are.
  const std::uint64_t flags = location ? inputs->adjustedFlags(eventFlags, *location) : eventFlags;
  const bool levelHeld =
      s->gestureLevels.levelIndex(flags, s->triggerSettings.gestureTriggerModifier).has_value();
  std::optional<bool> changedTo;
  {
    std::lock_guard lock(mutex_);
    const bool held = state_.mouseButtonFilter.isSwallowingMiddlePress || !state_.protectedMouseButtons.empty();
    // A swallowed middle press or a protected button keeps the blocker armed until its release.
    const bool wanted = held ? true : levelHeld;
    if (wanted != state_.isBlockerArmed) {
      state_.isBlockerArmed = wanted;
      // Called under the same lock that changes the flag, so two threads cannot leave the blocker
      // in the opposite state. The flag changes even if no blocker is set.
      if (state_.blocker) state_.blocker->setPaused(!wanted);
      changedTo = wanted;
    }
  }
  if (changedTo) {
    Logger::debug(*changedTo ? "GestureEventSource: gesture key blocker armed"
                             : "GestureEventSource: gesture key blocker paused");
  }
}

// Records left and right presses as buttons 0 and 1, so decide can treat the whole press as
// protected. Each press is judged anew by its location, and a release always clears the record.
ListenedMouseButton GestureTapDecider::trackListenedMouseButton(const Event& event) {
  switch (event.type) {
    case EventType::leftMouseDown:
    case EventType::rightMouseDown: {
      const auto inputs = copyInputs();
      const bool isProtected = environment_.isPointerProtected && environment_.isPointerProtected(event.location, *inputs);
      const std::int64_t button = event.type == EventType::leftMouseDown ? 0 : 1;
      std::lock_guard lock(mutex_);
      if (isProtected) {
        state_.protectedMouseButtons.insert(button);
      } else {
        // Clears a record that remains when the release of an earlier protected press was not
        // seen.
        state_.protectedMouseButtons.erase(button);
      }
      return isProtected ? ListenedMouseButton::protectedPress : ListenedMouseButton::notProtected;
    }
    case EventType::leftMouseUp:
    case EventType::rightMouseUp: {
      std::lock_guard lock(mutex_);
      state_.protectedMouseButtons.erase(event.type == EventType::leftMouseUp ? 0 : 1);
      return ListenedMouseButton::notProtected;
    }
    default: return ListenedMouseButton::noButton;
  }
}

bool GestureTapDecider::shouldForwardListenedEvent(const Event& event) {
  const auto raw = static_cast<std::uint32_t>(event.type);
  // Relies on the order of the EventType values: whatever comes after otherMouseDragged is
  // forwarded without looking at modifiers.
  if (raw > static_cast<std::uint32_t>(EventType::otherMouseDragged)) return true;  // gesture, magnify, pressure
  switch (event.type) {
    case EventType::leftMouseDown:
    case EventType::leftMouseUp:
    case EventType::rightMouseDown:
    case EventType::rightMouseUp:
    case EventType::keyDown:
    case EventType::keyUp:
    case EventType::otherMouseDown:
    case EventType::otherMouseUp: return false;
    default: break;
  }
  const Snapshot s = snapshot();
  // The wheel is held to the modifier test below only while trackpad gestures are off; with them
  // on, each scroll event is forwarded.
  const bool wheelAsPointer = event.type == EventType::scrollWheel && !s->triggerSettings.triggerTrackpadGestureEnabled;
  if (!isPointerType(event.type) && !wheelAsPointer) return true;
  const auto inputs = copyInputs();
  const std::uint64_t flags = inputs->adjustedFlags(event.flags, event.location);
  const auto trigger = s->triggerSettings.gestureTriggerModifier;
  // Pointer movement is frequent, so it is forwarded only when a session is tracking or the
  // modifiers point to the trigger or one of its levels. The auxiliary flags are the last chance.
  if (inputs->isSessionTracking || trigger.matches(flags) || s->gestureLevels.levelIndex(flags, trigger)) return true;
  return s->gestureLevels.levelIndexForAuxFlags(flags, trigger).has_value();
}

void GestureTapDecider::updateInputs(GestureTapInputs inputs) {
  // Built before the lock is taken, so other threads wait only for the pointer to be exchanged.
  auto shared = std::make_shared<const GestureTapInputs>(std::move(inputs));
  std::lock_guard lock(mutex_);
  state_.inputs = std::move(shared);
}

void GestureTapDecider::setBlocker(std::shared_ptr<InputTapControl> blocker) {
  std::lock_guard lock(mutex_);
  // Only stores the blocker; updateArming pauses or resumes it when the armed flag changes.
  state_.blocker = std::move(blocker);
}

void GestureTapDecider::setMouseButton(std::int64_t button, bool isProtected) {
  std::lock_guard lock(mutex_);
  if (isProtected) {
    state_.protectedMouseButtons.insert(button);
  } else {
    state_.protectedMouseButtons.erase(button);
  }
}

bool GestureTapDecider::hasProtectedMouseButtons() const {
  std::lock_guard lock(mutex_);
  return !state_.protectedMouseButtons.empty();
}

// Forgets presses, the swallow mark, sequence answers and the armed flag, and also releases the
// blocker, so setBlocker has to be called again before arming can reach one. The inputs are kept.
void GestureTapDecider::resetSequenceState() {
  std::lock_guard lock(mutex_);
  state_.protectedMouseButtons.clear();
  state_.mouseButtonFilter = {};
  state_.sequenceTargets.clear();
  state_.isBlockerArmed = false;
  state_.blocker.reset();
}

std::shared_ptr<const GestureTapInputs> GestureTapDecider::inputs() const { return copyInputs(); }

bool GestureTapDecider::isBlockerArmed() const {
  std::lock_guard lock(mutex_);
  return state_.isBlockerArmed;
}

std::uint64_t GestureTapDecider::explicitHeldModifiers() const { return copyInputs()->explicitHeldModifiers; }

}  // namespace quillmere
