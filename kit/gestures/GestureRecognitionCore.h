// Gesture recognition: GestureRecognitionCore turns raw samples into gestures (swipes from trackpad
// scrolls and hot-key pointer moves, pinches with direction flips and a second stage, rotations, and
// mouse-wheel zoom steps); GestureRecognizer owns one core, filters events by type and by the trigger
// settings, and feeds it. The zoom vocabulary carries pinch and wheel progress to the state machine.
//
//   GestureRecognizer recognizer(trackpadOn, mouseOn, GestureRecognitionCore(GestureConfiguration{}));
//   if (auto g = recognizer.handleScroll(event)) ...;   // swipeLeft ... swipeBottomRight
//
// A core is a plain value mutated by one caller at a time; the recogniser lives on the main thread.
// Distances are event-delta points, times event seconds, angles radians.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/gestures/GestureConfiguration.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "platform/cg/Event.h"

namespace quillmere {

enum class ZoomDirection { zoomIn, zoomOut };
enum class ZoomStage { primary, secondary };
enum class ZoomInputModality { trackpadMagnify, mouseWheel };
std::string_view rawValue(ZoomInputModality modality);  // "trackpadMagnify", "mouseWheel"

struct ZoomSessionEvent {
  ZoomDirection direction{ZoomDirection::zoomIn};
  ZoomStage stage{ZoomStage::primary};
  double accumulatedValue{0};
  ZoomInputModality modality{ZoomInputModality::trackpadMagnify};
  friend bool operator==(const ZoomSessionEvent&, const ZoomSessionEvent&) = default;

  // The trackpad zoom event of a pinch gesture (none for other gestures).
  static std::optional<ZoomSessionEvent> fromPinch(GestureType gesture, double accumulatedMagnification);
  // The gesture a zoom event stands for: magnifyIn/Out, or their second stages.
  GestureType gesture() const;
};

// The pause detector shared by pinches and wheel steps.
struct SecondPinchStageDetector {
  double pauseDuration{0.1};
  double distance{0.16};
  std::optional<double> lastTimestamp;
  std::optional<double> pausePosition;
};

struct GestureInputNormalizer {
  struct NormalizedDelta {
    double x{0};
    double y{0};
    double timestamp{0};
  };
};

class GestureRecognitionCore {
 public:
  struct Vector {
    double x{0};
    double y{0};
  };

  explicit GestureRecognitionCore(const GestureConfiguration& configuration = GestureConfiguration{});

  // One trackpad scroll sample; positive y: the fingers moved down. `phase` holds EventPhase bits.
  std::optional<GestureType> scroll(double deltaX, double deltaY, double timestamp, uint32_t phase);
  // One pointer move while the gesture hot key is held.
  std::optional<GestureType> pointerMove(double deltaX, double deltaY, double timestamp);
  // One magnification sample; `phase` compared for exactly began, changed or ended.
  std::optional<GestureType> magnify(double delta, uint32_t phase, double timestamp);
  // One rotation sample in degrees, counter-clockwise positive.
  std::optional<GestureType> rotate(double delta, uint32_t phase);
  // One wheel zoom step while the hot key is held.
  ZoomStage hotkeyScroll(ZoomDirection direction, double timestamp);
  // Clears the pinch and wheel state (the rotation sum stays).
  void resetMagnifyTracking();
  // Every state field back to its initial value except lastEventTimestamp and lastMagnifyWasCommitted.
  void reset();

  // The swipe sector of an angle (radians, positive y down); none for NaN.
  static std::optional<GestureType> sector(double angle);

  // Tuning, as the configuration gave it.
  double scrollThreshold;
  double recognitionDistance{40};
  double historyWindow{0.2};
  double pauseResetThreshold{0.15};
  double pinchStartThreshold;
  double directionFlipThreshold;
  double mouseWheelStepMagnitude;
  double lockDistance{48};
  double unlockRetractDistance{20};
  double angleHysteresisThreshold{0.2617993877991494};
  double lockedSwitchAngleThreshold{0.7853981633974483};

  // State.
  bool isGestureLocked{false};
  std::optional<double> lockedAngle;
  std::vector<GestureInputNormalizer::NormalizedDelta> swipeBuffer;
  Vector accumulativeDelta;
  bool isTrackingSwipe{false};
  double lastEventTimestamp{0};
  std::optional<GestureType> lastRecognizedGesture;
  double accumulativeMagnification{0};
  double accumulativeRotation{0};
  bool lastMagnifyWasCommitted{false};
  std::optional<GestureType> currentMagnifyDirection;
  double reverseTrendAccumulator{0};
  bool isVirtualMagnifyActive{false};
  SecondPinchStageDetector secondStage;
  std::optional<ZoomDirection> wheelDirection;
  double wheelTravel{0};

 private:
  void clearSwipe();
  void armSwipe(Vector initial);
  std::optional<GestureType> accumulate(double x, double y, double timestamp);
  std::optional<GestureType> classify(double now);
  std::optional<GestureType> acceptSector(GestureType sector, double angle, double distance);
  GestureType secondStageResult(double progress, GestureType direction);
};

// Owns one core and feeds it from events. The closures answer the current trigger settings; the drag
// check answers whether a window drag is in progress (then swipes are not recognised).
class GestureRecognizer {
 public:
  using Flag = std::function<bool()>;

  GestureRecognizer(Flag isTrackpadGestureEnabled, Flag isMouseGestureEnabled,
                    GestureRecognitionCore core = GestureRecognitionCore(), Flag isWindowDragInProgress = nullptr);
  virtual ~GestureRecognizer() = default;

  virtual std::optional<GestureType> handleScroll(const platform::Event& event);
  virtual std::optional<GestureType> handlePointerMove(const platform::Event& event);
  // Rotation, scroll, magnify and pressure events.
  virtual std::optional<GestureType> handleMagnify(const platform::Event& event);
  virtual void reset();

  GestureRecognitionCore core;
  Flag isTrackpadGestureEnabled;
  Flag isMouseGestureEnabled;
  Flag isWindowDragInProgress;

 private:
  bool dragging() const { return isWindowDragInProgress && isWindowDragInProgress(); }
};

// Event timestamps are nanoseconds of uptime; recognition works in seconds.
inline double eventSeconds(const platform::Event& event) { return static_cast<double>(event.timestamp) / 1e9; }

}  // namespace quillmere
