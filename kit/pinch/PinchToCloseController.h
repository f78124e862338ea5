// PinchToCloseController: turns a two-finger pinch-in without modifiers into a press of the close control
// of the closable part (a tab, a sheet, a popover, an in-window dialog, a panel with its own close button)
// of another application's window under the pointer. While the pinch is claimed the close indicator
// follows the pointer; when the fingers lift the target is checked again and its control pressed. A pinch
// over a whole window is let go, so that the gesture bindings handle it as usual.
//
//   auto controller = PinchToCloseController::makeLive(configuration);   // the gesture manager's
//   bool mine = controller->handleMagnify(event, mayTrack);               // true: keep it from the machine
//
// Main thread, synchronously inside the handling of one event. Sequence: idle -> tracking (a began event
// under an acceptable pointer) -> claimed (a close pinch over a part) or consumed (blocked, or let go of
// after claiming) -> idle at the ended or cancelled event, reset() or endSequence().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "kit/gestures/GestureConfiguration.h"
#include "kit/gestures/GestureRecognitionCore.h"
#include "kit/gestures/PinchToCloseHandling.h"
#include "kit/pinch/AXPinchCloseTargetResolver.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

class PinchToCloseController final : public PinchToCloseHandling {
 public:
  struct Environment {
    std::function<bool()> isActive;              // the feature is available and switched on
    std::function<bool()> isExecutionAvailable;  // actions may run and Accessibility can be used
    std::function<bool(platform::Point)> isPointerProtected;
    std::function<platform::Point()> pointerLocation;  // global top-left; not finite when unknown
    std::function<std::uint32_t()> pressedMouseButtons;
    std::function<void(std::optional<platform::Point>)> feedback;  // the indicator at a point; none hides it

    // The program's: the pinchToClose feature and the library's switch, the user's switch with the
    // accessibility backend and trust, own-window protection, the pointer and buttons of the event system;
    // no feedback.
    static Environment live();
  };

  // Modifier bits that keep a pinch from being followed: caps lock, shift, control, option, command, fn.
  static constexpr std::uint64_t blockingModifiers = 0x9f0000;

  PinchToCloseController(AXPinchCloseTargetResolver resolver, Environment environment,
                         const GestureConfiguration& configuration);
  // The live environment, the live resolver and a close indicator of its own as the feedback.
  static std::unique_ptr<PinchToCloseController> makeLive(const GestureConfiguration& configuration);

  bool handleMagnify(const platform::Event& event, bool mayTrack) override;
  void endSequence() override;
  void reset() override;

  enum class State { idle, tracking, claimed, consumed };
  State state() const;

 private:
  struct Idle {};
  struct Tracking {};
  struct Claimed {
    AXPinchCloseTargetResolver::Target target;
  };
  struct Consumed {};
  using Sequence = std::variant<Idle, Tracking, Claimed, Consumed>;

  // The pointer gate: the location when every condition holds.
  std::optional<platform::Point> gate(const platform::Event& event) const;
  void clearMagnifyState() { recognition_.resetMagnifyTracking(); }
  void hide() { if (environment_.feedback) environment_.feedback(std::nullopt); }
  bool isHeld() const { return std::holds_alternative<Claimed>(sequence_) || std::holds_alternative<Consumed>(sequence_); }

  AXPinchCloseTargetResolver resolver_;
  Environment environment_;
  Sequence sequence_{Idle{}};
  GestureRecognitionCore recognition_;
};

}  // namespace quillmere
