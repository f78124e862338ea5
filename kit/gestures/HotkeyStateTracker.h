// HotkeyStateTracker: the arming state of the gesture hot key for the gesture state machine. The trigger
// modifier alone arms level 0, the trigger with a level's extra modifier arms that level, and a level's
// extra modifier alone arms it only while the pointer is in the title bar of the window under it (the
// aux safe zone). The level mappings themselves are GestureLevels' pure functions.
//
//   auto path = tracker.evaluateActivation(pointer, [&](Point p) { return inTitleBar(p); });
//   if (path && !tracker.isHotkeyHeld) tracker.press(*path, pointer);
//
// Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/services/TriggerVocabulary.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "platform/cg/Event.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

class HotkeyStateTracker {
 public:
  // How the current level was armed.
  struct ActivationPath {
    enum class Kind { triggerWithAux, auxOnlyInSafeZone, primaryTrigger };
    Kind kind{Kind::primaryTrigger};
    GestureLevel level{0};
    static ActivationPath triggerWithAux(GestureLevel l) { return {Kind::triggerWithAux, l}; }
    static ActivationPath auxOnlyInSafeZone(GestureLevel l) { return {Kind::auxOnlyInSafeZone, l}; }
    static ActivationPath primaryTrigger() { return {Kind::primaryTrigger, GestureLevel{0}}; }
    friend bool operator==(const ActivationPath&, const ActivationPath&) = default;
  };

  // Defaults: the published library snapshot's trigger settings and levels, and the system's flags now.
  HotkeyStateTracker();

  // The event's own flags (less those an explicit surface holds at the point) arm a level with the trigger.
  bool isTriggerArmed(const platform::Event& event, platform::Point point) const;
  // The path that the flags held now arm at the point; updates the safe-zone memo.
  std::optional<ActivationPath> evaluateActivation(platform::Point point,
                                                   const std::function<bool(platform::Point)>& isInSafeZone);

  // -- State changes the state machine makes
  // Newly held: anchored at the pointer, no ignored move, no wheel travel.
  void press(ActivationPath path, platform::Point anchor);
  // Released: nothing held, no anchor.
  void release();
  // The whole reset of a cancel, the safe-zone memo included.
  void reset();
  // The point to warp the pointer back to when it drifted more than half a point from the anchor; marks
  // the next pointer move as the warp's echo.
  std::optional<platform::Point> cursorLockTarget(platform::Point current);
  // A pointer move while held: false (and the mark cleared) when it is the echo of a warp.
  bool acceptMouseMove();

  bool isHotkeyHeld{false};
  std::optional<ActivationPath> activationPath;
  std::optional<platform::Point> anchorPosition;
  bool shouldIgnoreNextMouseMove{false};
  double accumulatedMouseScrollMagnitude{0};

  std::function<bool()> triggerHotkeyEnabledProvider;
  std::function<GestureTriggerModifier()> triggerModifierProvider;
  std::function<std::uint64_t()> globalModifierFlagsProvider;
  std::function<GestureLevels()> gestureLevelsProvider;
  // Flags the state machine's explicit surface holds for itself at a point (none off its targets).
  std::function<std::uint64_t(platform::Point)> explicitHeldModifiers;

  struct AuxSafeZoneEvaluation {
    std::uint64_t flags{0};
    platform::Point position;
    bool result{false};
  };
  const std::optional<AuxSafeZoneEvaluation>& lastAuxSafeZoneEvaluation() const { return lastAuxSafeZoneEvaluation_; }

  static constexpr double cursorLockTolerance = 0.5;
  static constexpr double safeZoneReuseDistanceSquared = 16;

 private:
  std::uint64_t heldFlags(std::uint64_t flags, platform::Point point) const;
  std::optional<AuxSafeZoneEvaluation> lastAuxSafeZoneEvaluation_;
};

}  // namespace quillmere
