// DockGestureSession: the state machine of one gesture on a Dock icon, a pure value that the tap decider
// keeps under its lock and feeds with every event its tap sees. For each event it answers whether the
// event is swallowed and which effects follow (began, recognised, commit, warp the cursor back, cancel).
// A Dock gesture is a trackpad swipe, pinch or rotation, or, with the trigger keys held, a mouse move or a
// wheel turn, started over an application's icon. Swipe directions and pinch stages come from a
// GestureRecognitionCore it owns; rotation it recognises itself.
//
// Touch bookkeeping: a trackpad touch is owned by the running gesture, passed through from its start to
// its end (passthroughTouches), or swallowed to its end once its gesture finished (swallowedTouches).
// After a scroll touch ends, momentum stays swallowed until the next scroll touch begins.
// Time comes with each event (context.now, the system uptime); no input or output, no allocation when an
// event has no effects.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "kit/gestures/GestureRecognitionCore.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "platform/cg/Event.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct DockGestureSelection {
  GestureType gesture{GestureType::swipeLeft};
  std::int64_t level{0};
  friend bool operator==(const DockGestureSelection& a, const DockGestureSelection& b) {
    return static_cast<GestureType::Value>(a.gesture) == static_cast<GestureType::Value>(b.gesture) && a.level == b.level;
  }
};

enum class DockGesturePhase : std::uint8_t { none, mayBegin, began, changed, ended, cancelled };

struct DockGestureEvent {
  enum class Kind : std::uint8_t { scroll, magnify, rotate, pointerMove, modifiersChanged };
  Kind kind{Kind::modifiersChanged};
  double deltaX{0}, deltaY{0}, fixedPointDeltaY{0};  // scroll, pointerMove (deltas)
  bool isContinuous{false}, isMomentum{false}, isDirectionInverted{false};
  DockGesturePhase phase{DockGesturePhase::none};
  double magnification{0};
  double rotation{0};  // degrees, counter-clockwise positive
  platform::Point location;
  bool isTouchSubtype{false};

  // The decoded form of a tapped event; none for a type the session does not use.
  static std::optional<DockGestureEvent> decode(const platform::Event& event);
};

struct DockGestureContext {
  bool hasTarget{false};
  std::optional<std::int64_t> level;
  bool isTrackpadGestureEnabled{false};
  bool isMouseGestureEnabled{false};
  const std::map<std::int64_t, std::set<GestureType::Value>>* activeGestures{nullptr};
  double now{0};
};

class DockGestureSession {
 public:
  enum class Source : std::uint8_t { trackpadScroll, trackpadMagnify, trackpadRotate, mouseMove, mouseWheel };
  struct Effect {
    enum class Kind : std::uint8_t { began, recognized, commit, warpCursor, cancel };
    Kind kind{Kind::cancel};
    Source source{Source::trackpadScroll};  // began
    DockGestureSelection selection;          // recognized, commit
    platform::Point point;                   // warpCursor
    friend bool operator==(const Effect&, const Effect&) = default;
  };
  using Effects = std::vector<Effect>;

  static constexpr double kDeadline = 1.0;       // s after the last event with no level held
  static constexpr double kWheelDeadline = 0.4;  // s after the last wheel step
  static constexpr double kRotationThreshold = 5.0;
  static constexpr double kWarpDistance = 0.5;

  DockGestureSession();

  // Whether the event is swallowed; the effects are appended to `effects` (left untouched when none).
  bool reduce(const DockGestureEvent& event, const DockGestureContext& context, Effects& effects);
  void finish(bool cancelling, Effects& effects);
  void expire(double now, Effects& effects);
  void cancel(Effects& effects);

  const std::optional<Source>& source() const { return source_; }
  const std::optional<DockGestureSelection>& selection() const { return selection_; }
  std::optional<double> deadline() const { return deadline_; }
  bool isScrollPending() const { return isScrollPending_; }
  // No source, no touch swallowed to its end and no momentum to swallow.
  bool isIdle() const { return !source_ && swallowedTouches_ == 0 && !consumesMomentum_; }

  static bool isTrackpadSource(Source source) { return source <= Source::trackpadRotate; }

 private:
  enum class Family : std::uint8_t { swipe, magnify, rotate };
  using TouchSet = std::uint8_t;  // a bit per trackpad source
  static TouchSet bit(Source s) { return static_cast<TouchSet>(1u << static_cast<unsigned>(s)); }

  bool isActive(Family family, const DockGestureContext& context) const;
  const std::set<GestureType::Value>* levelSet(std::int64_t level, const DockGestureContext& context) const;
  void begin(Source source, const DockGestureContext& context, Effects& effects);
  void recognize(std::optional<GestureType> candidate, const DockGestureContext& context, Effects& effects);
  void refreshDeadline(const DockGestureContext& context);
  void clearCore();
  bool trackpadScroll(const DockGestureEvent& e, const DockGestureContext& c, Effects& effects);
  bool pinchOrRotate(Source s, const DockGestureEvent& e, const DockGestureContext& c, Effects& effects);
  bool mouseMove(const DockGestureEvent& e, const DockGestureContext& c, Effects& effects);
  bool mouseWheel(const DockGestureEvent& e, const DockGestureContext& c, Effects& effects);
  std::optional<GestureType> feedRotation(double rotation, std::uint32_t phaseBits);

  std::optional<Source> source_;
  std::optional<DockGestureSelection> selection_;
  std::int64_t sessionLevel_{0};
  std::optional<double> deadline_;
  GestureRecognitionCore core_;
  bool isTouchDown_{false};
  TouchSet passthroughTouches_{0};
  TouchSet swallowedTouches_{0};
  bool isScrollPending_{false};
  bool consumesMomentum_{false};
  std::optional<platform::Point> cursorAnchor_;
  bool ignoresNextMouseMove_{false};
  bool wasLevelKeyHeld_{false};
};

}  // namespace quillmere
