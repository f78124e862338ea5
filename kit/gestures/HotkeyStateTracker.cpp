/*
 * Turns the held modifier flags and the pointer position into an activation path, and keeps the
 * state of a held hot key. evaluateActivation only proposes a path; the caller commits it with
 * press, and the next evaluation reads that committed state back. Settings, levels and flags come
 * through replaceable providers that are asked again on each evaluation.
 */
#include "kit/gestures/HotkeyStateTracker.h"

#include <cmath>

#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "platform/Platform.h"
#include "platform/cg/EventSystem.h"

namespace quillmere {

using platform::Point;

namespace {

std::shared_ptr<const LibraryRuntimeSnapshot> published() {
  auto s = LibraryRuntimeSnapshot::current();
  // The fallback is an object this pointer must not destroy, hence the deleter that does nothing.
  if (!s) s = std::shared_ptr<const LibraryRuntimeSnapshot>(&LibraryRuntimeSnapshot::empty(), [](const auto*) {});
  return s;
}

}  // namespace

HotkeyStateTracker::HotkeyStateTracker()
    : triggerHotkeyEnabledProvider([] { return published()->triggerSettings.triggerHotkeyEnabled; }),
      triggerModifierProvider([] { return published()->triggerSettings.gestureTriggerModifier; }),
      globalModifierFlagsProvider([]() -> std::uint64_t {
        // Without an installed platform no modifier counts as held.
        if (!platform::Platform::installed() || !platform::Platform::current().events) return 0;
        return platform::Platform::current().events->modifierFlags();
      }),
      gestureLevelsProvider([] { return published()->gestureLevels; }),
      explicitHeldModifiers([](Point) -> std::uint64_t { return 0; }) {}

std::uint64_t HotkeyStateTracker::heldFlags(std::uint64_t flags, Point point) const {
  const std::uint64_t surface = explicitHeldModifiers ? explicitHeldModifiers(point) : 0;
  // Clears the surface's bits only: flags 0b110 with surface 0b010 leave 0b100.
  return flags & ~surface;
}

bool HotkeyStateTracker::isTriggerArmed(const platform::Event& event, Point point) const {
  if (!triggerHotkeyEnabledProvider || !triggerHotkeyEnabledProvider()) return false;
  const std::uint64_t flags = heldFlags(event.flags, point);
  // Judges the event's own flags, not the system's current ones, and ignores levels armed by an
  // extra modifier alone.
  return gestureLevelsProvider().levelIndex(flags, triggerModifierProvider()).has_value();
}

std::optional<HotkeyStateTracker::ActivationPath> HotkeyStateTracker::evaluateActivation(
    Point point, const std::function<bool(Point)>& isInSafeZone) {
  const bool enabled = triggerHotkeyEnabledProvider && triggerHotkeyEnabledProvider();
  const GestureTriggerModifier trigger = triggerModifierProvider();
  const std::uint64_t flags = heldFlags(globalModifierFlagsProvider ? globalModifierFlagsProvider() : 0, point);
  const GestureLevels levels = gestureLevelsProvider();
  if (enabled) {
    if (auto n = levels.levelIndex(flags, trigger)) {
      // Index 0 is the trigger by itself; index 2, for example, becomes triggerWithAux with level
      // 2.
      if (*n == 0) return ActivationPath::primaryTrigger();
      return ActivationPath::triggerWithAux(GestureLevel{*n});
    }
  }
  // Also reached when the trigger is disabled, so extra modifiers can still arm a level.
  auto n = levels.levelIndexForAuxFlags(flags, trigger);
  if (!n) {
    // Forgetting the answer here makes the next press ask the safe zone afresh, even at the same
    // point.
    lastAuxSafeZoneEvaluation_.reset();
    return std::nullopt;
  }
  const auto path = ActivationPath::auxOnlyInSafeZone(GestureLevel{*n});
  // Once armed through the safe zone, the level stays armed when the pointer leaves the title bar.
  if (isHotkeyHeld && activationPath == path) return path;
  const std::uint64_t relevant = flags & GestureLevels::relevantFlags;
  bool result = false;
  // Reuse needs equal relevant flags and at most 4 points of travel: a move of (3, 2) gives 13 and
  // reuses, (4, 1) gives 17 and asks again. Reuse leaves the stored position alone, so slow drift
  // cannot stretch the range.
  if (lastAuxSafeZoneEvaluation_ && lastAuxSafeZoneEvaluation_->flags == relevant &&
      std::pow(point.x - lastAuxSafeZoneEvaluation_->position.x, 2) +
              std::pow(point.y - lastAuxSafeZoneEvaluation_->position.y, 2) <=
          safeZoneReuseDistanceSquared) {
    result = lastAuxSafeZoneEvaluation_->result;
  } else {
    result = isInSafeZone && isInSafeZone(point);
    lastAuxSafeZoneEvaluation_ = AuxSafeZoneEvaluation{relevant, point, result};
  }
  if (!result) return std::nullopt;
  return path;
}

void HotkeyStateTracker::press(ActivationPath path, Point anchor) {
  isHotkeyHeld = true;
  activationPath = path;
  anchorPosition = anchor;
  accumulatedMouseScrollMagnitude = 0;
}

void HotkeyStateTracker::release() {
  isHotkeyHeld = false;
  activationPath.reset();
  anchorPosition.reset();
  accumulatedMouseScrollMagnitude = 0;
}

void HotkeyStateTracker::reset() {
  release();
  // release alone keeps this memo.
  lastAuxSafeZoneEvaluation_.reset();
}

std::optional<Point> HotkeyStateTracker::cursorLockTarget(Point current) {
  if (!anchorPosition) return std::nullopt;
  // An offset of (0.3, 0.3) is about 0.42 and gives no target; (0.6, 0) returns the anchor.
  if (std::hypot(current.x - anchorPosition->x, current.y - anchorPosition->y) <= cursorLockTolerance) return std::nullopt;
  return anchorPosition;
}

}  // namespace quillmere
