/*
 * Turns raw scroll, pointer, pinch, rotation and wheel deltas into gesture types. The recogniser
 * checks the enabling flags, brings scroll signs into one convention and passes the numbers to the
 * core, which keeps the running totals. Swipes go through accumulate(), which waits for enough
 * travel, and classify(), which picks one of eight direction sectors and resists small changes of
 * angle. Pinches and hot-key wheel steps share the second-stage state: a pause followed by further
 * travel raises the stage. Timestamps are compared by difference, so events have to arrive in time
 * order.
 */
#include "kit/gestures/GestureRecognitionCore.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "core/services/Logger.h"

namespace quillmere {

using platform::EventPhase;
using platform::EventType;

namespace {

// Sector borders at 15, 75, 105 and 165 degrees in radians: straight directions get 30 degrees
// each, diagonals 60.
constexpr double kDeg15 = 0.2617993877991494;
constexpr double kDeg75 = 1.3089969389957472;
constexpr double kDeg105 = 1.832595714594046;
constexpr double kDeg165 = 2.8797932657906435;
// Samples closer together than this span no time for classification.
constexpr double kMinimumSpan = 0.001;
constexpr double kLaterRecognitionFactor = 0.8;
constexpr double kRotationThresholdDegrees = 5;
// A first-stage pinch is worth a log line once it is this large.
constexpr double kMagnifyLogThreshold = 0.08;

// Brings a difference of angles into -pi to pi. From 170 to -170 degrees the raw difference is
// -340, which becomes 20, so crossing the left axis is not taken for a large turn.
double wrapAngle(double a) {
  a = std::remainder(a, 2 * std::numbers::pi);
  return a;
}

// The shortest decimal text that reads back as the same double.
std::string shortest(double v) {
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::string_view caseName(GestureType g) {
  switch (g) {
    case GestureType::magnifyIn: return "magnifyIn";
    case GestureType::magnifyOut: return "magnifyOut";
    default: return g.rawValue();
  }
}

}  // namespace

std::string_view rawValue(ZoomInputModality modality) {
  return modality == ZoomInputModality::trackpadMagnify ? "trackpadMagnify" : "mouseWheel";
}

std::optional<ZoomSessionEvent> ZoomSessionEvent::fromPinch(GestureType gesture, double accumulatedMagnification) {
  auto make = [&](ZoomDirection d, ZoomStage s) {
    return ZoomSessionEvent{d, s, accumulatedMagnification, ZoomInputModality::trackpadMagnify};
  };
  switch (gesture) {
    case GestureType::magnifyIn: return make(ZoomDirection::zoomIn, ZoomStage::primary);
    case GestureType::magnifyOut: return make(ZoomDirection::zoomOut, ZoomStage::primary);
    case GestureType::magnifyInSecondStage: return make(ZoomDirection::zoomIn, ZoomStage::secondary);
    case GestureType::magnifyOutSecondStage: return make(ZoomDirection::zoomOut, ZoomStage::secondary);
    default: return std::nullopt;
  }
}

GestureType ZoomSessionEvent::gesture() const {
  const bool in = direction == ZoomDirection::zoomIn;
  if (stage == ZoomStage::secondary) return in ? GestureType::magnifyInSecondStage : GestureType::magnifyOutSecondStage;
  return in ? GestureType::magnifyIn : GestureType::magnifyOut;
}

// ---- Core -----------------------------------------------------------------------------------------------

GestureRecognitionCore::GestureRecognitionCore(const GestureConfiguration& configuration)
    : scrollThreshold(configuration.swipeThreshold),
      pinchStartThreshold(configuration.pinchStartThreshold),
      directionFlipThreshold(configuration.directionFlipThreshold),
      mouseWheelStepMagnitude(configuration.levelChangeThreshold) {
  secondStage.pauseDuration = configuration.secondStagePauseDuration;
  secondStage.distance = configuration.secondStageDistance;
  swipeBuffer.reserve(32);
}

// Positive y points down, so positive angles are the bottom sectors: 45 degrees gives
// swipeBottomRight and -90 gives swipeUp.
std::optional<GestureType> GestureRecognitionCore::sector(double a) {
  // NaN fails every comparison and would otherwise drop through to the last return as
  // swipeTopRight.
  if (std::isnan(a)) return std::nullopt;
  if (a > -kDeg15 && a < kDeg15) return GestureType::swipeRight;
  if (a >= kDeg15 && a < kDeg75) return GestureType::swipeBottomRight;
  if (a >= kDeg75 && a < kDeg105) return GestureType::swipeDown;
  if (a >= kDeg105 && a < kDeg165) return GestureType::swipeBottomLeft;
  if (a >= kDeg165 || a <= -kDeg165) return GestureType::swipeLeft;
  if (a > -kDeg165 && a < -kDeg105) return GestureType::swipeTopLeft;
  if (a >= -kDeg105 && a < -kDeg75) return GestureType::swipeUp;
  return GestureType::swipeTopRight;  // -75 <= a <= -15: the -15 boundary goes to the diagonal
}

void GestureRecognitionCore::clearSwipe() {
  isTrackingSwipe = false;
  swipeBuffer.clear();
  accumulativeDelta = {};
  lastRecognizedGesture.reset();
  isGestureLocked = false;
  lockedAngle.reset();
}

void GestureRecognitionCore::armSwipe(Vector initial) {
  swipeBuffer.clear();
  lastRecognizedGesture.reset();
  isGestureLocked = false;
  lockedAngle.reset();
  isTrackingSwipe = true;
  accumulativeDelta = initial;
}

std::optional<GestureType> GestureRecognitionCore::scroll(double deltaX, double deltaY, double timestamp,
                                                          uint32_t phase) {
  // A long gap starts a new swipe even without an ending phase. A timestamp of zero means that no
  // event has been seen yet.
  if (lastEventTimestamp > 0 && timestamp - lastEventTimestamp > pauseResetThreshold) clearSwipe();
  lastEventTimestamp = timestamp;
  if (phase & EventPhase::began) {
    armSwipe({deltaX, deltaY});
  } else if ((phase & EventPhase::changed) && !isTrackingSwipe) {
    armSwipe({});
  }
  if (phase & (EventPhase::ended | EventPhase::cancelled)) {
    clearSwipe();
    return std::nullopt;
  }
  if (!isTrackingSwipe) return std::nullopt;
  return accumulate(deltaX, deltaY, timestamp);
}

std::optional<GestureType> GestureRecognitionCore::pointerMove(double deltaX, double deltaY, double timestamp) {
  if (lastEventTimestamp > 0 && timestamp - lastEventTimestamp > pauseResetThreshold) clearSwipe();
  lastEventTimestamp = timestamp;
  // Halved, so the pointer has to travel twice as far as a scroll for the same result.
  const double x = deltaX / 2, y = deltaY / 2;
  if (!isTrackingSwipe) armSwipe({x, y});
  return accumulate(x, y, timestamp);
}

std::optional<GestureType> GestureRecognitionCore::accumulate(double x, double y, double timestamp) {
  accumulativeDelta.x += x;
  accumulativeDelta.y += y;
  // Each axis is tested alone, so a diagonal of 0.9 times the threshold on both axes still waits
  // although its length is above the threshold.
  if (std::abs(accumulativeDelta.x) < scrollThreshold && std::abs(accumulativeDelta.y) < scrollThreshold)
    return lastRecognizedGesture;
  std::erase_if(swipeBuffer, [&](const auto& s) { return !(timestamp - s.timestamp < historyWindow); });
  swipeBuffer.push_back({x, y, timestamp});
  auto result = classify(timestamp);
  // No result keeps the total and samples, so slow travel adds up. A result starts both afresh,
  // and the next one is measured from there.
  if (!result) return lastRecognizedGesture;
  accumulativeDelta = {};
  swipeBuffer.clear();
  return result;
}

std::optional<GestureType> GestureRecognitionCore::acceptSector(GestureType s, double angle, double distance) {
  lastRecognizedGesture = s;
  lockedAngle = angle;
  if (distance > lockDistance) isGestureLocked = true;
  return s;
}

std::optional<GestureType> GestureRecognitionCore::classify(double now) {
  // One sample spans no time, so at least two that passed the threshold test, more than a
  // millisecond apart, are needed. accumulate() empties the buffer after each result, so this
  // holds for later results too.
  if (swipeBuffer.empty() || !(now - swipeBuffer.front().timestamp > kMinimumSpan)) return std::nullopt;
  const double d = std::hypot(accumulativeDelta.x, accumulativeDelta.y);
  const double a = std::atan2(accumulativeDelta.y, accumulativeDelta.x);
  if (isGestureLocked) {
    // Travel here counts from the last result. A short or retracted movement gives up the lock and
    // the gesture together, so the next call must recognize from scratch.
    if (d < unlockRetractDistance || !lockedAngle) {
      isGestureLocked = false;
      lockedAngle.reset();
      lastRecognizedGesture.reset();
      return std::nullopt;
    }
    auto s = sector(a);
    if (!s) return lastRecognizedGesture;
    // While locked, crossing a sector border changes nothing until the angle has also turned this
    // far from the stored one.
    if (std::abs(wrapAngle(a - *lockedAngle)) >= lockedSwitchAngleThreshold) {
      lastRecognizedGesture = s;
      lockedAngle = a;
      return s;
    }
    return lastRecognizedGesture;
  }
  if (!lastRecognizedGesture) {
    auto s = sector(a);
    if (d > recognitionDistance && s) return acceptSector(*s, a, d);
    return std::nullopt;
  }
  // Once something is recognized, 0.8 of the distance is enough; a distance of 10 would need more
  // than 8.
  if (!(d > kLaterRecognitionFactor * recognitionDistance)) return std::nullopt;
  auto s = sector(a);
  if (!s) return std::nullopt;
  if (!lockedAngle) return acceptSector(*s, a, d);
  // The stored angle is left as it was, so slow drift inside the sector still counts towards the
  // hysteresis.
  if (*s == *lastRecognizedGesture) return lastRecognizedGesture;
  if (std::abs(wrapAngle(a - *lockedAngle)) >= angleHysteresisThreshold) return acceptSector(*s, a, d);
  return lastRecognizedGesture;
}

// Callers make sure that a pause position exists. With a pause at 0.30 and a distance of 0.15,
// progress 0.40 stays in the first stage and 0.50 reaches the second.
GestureType GestureRecognitionCore::secondStageResult(double progress, GestureType direction) {
  if (progress - *secondStage.pausePosition > secondStage.distance)
    return direction == GestureType::magnifyIn ? GestureType::magnifyInSecondStage : GestureType::magnifyOutSecondStage;
  return direction;
}

std::optional<GestureType> GestureRecognitionCore::magnify(double delta, uint32_t phase, double timestamp) {
  if (phase == EventPhase::began) {
    accumulativeMagnification = 0;
    reverseTrendAccumulator = 0;
    secondStage.pausePosition.reset();
    secondStage.lastTimestamp = timestamp;
    lastMagnifyWasCommitted = false;
    currentMagnifyDirection.reset();
    return std::nullopt;
  }
  if (phase != EventPhase::changed && phase != EventPhase::ended) return std::nullopt;
  const double previous = accumulativeMagnification;
  accumulativeMagnification += delta;
  const double s = accumulativeMagnification;
  std::optional<GestureType> result;
  if (!currentMagnifyDirection) {
    if (std::abs(s) <= pinchStartThreshold) return std::nullopt;
    currentMagnifyDirection = s > 0 ? GestureType::magnifyIn : GestureType::magnifyOut;
    reverseTrendAccumulator = 0;
    if (!secondStage.pausePosition) {
      secondStage.lastTimestamp = timestamp;
      result = *currentMagnifyDirection;
    } else {
      secondStage.lastTimestamp = timestamp;
      result = secondStageResult(std::abs(s), *currentMagnifyDirection);
    }
  } else {
    const bool in = *currentMagnifyDirection == GestureType::magnifyIn;
    const bool against = in ? delta < 0 : delta > 0;
    // Only an unbroken run against the direction counts. While magnifying in, -0.02 and -0.02 add
    // up to -0.04, and a following +0.01 sets the run back to zero.
    reverseTrendAccumulator = against ? reverseTrendAccumulator + delta : 0;
    if (std::abs(reverseTrendAccumulator) > directionFlipThreshold) {
      currentMagnifyDirection = in ? GestureType::magnifyOut : GestureType::magnifyIn;
      reverseTrendAccumulator = 0;
      secondStage.pausePosition.reset();
      Logger::info("[GestureRecognizer] Direction flipped to " + std::string(caseName(*currentMagnifyDirection)));
    }
    const GestureType direction = *currentMagnifyDirection;
    const double sign = direction == GestureType::magnifyIn ? 1.0 : -1.0;
    // A flip does not clear the total, so progress can be negative: a total of 0.25 flipped to
    // magnifyOut gives -0.25. The second stage still works because it looks at the difference from
    // the pause position.
    const double progress = sign * s;
    if (!secondStage.pausePosition) {
      if (!secondStage.lastTimestamp) {
        secondStage.lastTimestamp = timestamp;
        result = direction;
      } else if (timestamp - *secondStage.lastTimestamp > secondStage.pauseDuration) {
        // Only a gap between two consecutive events is a pause. Its position, the travel before
        // this delta, then stays until a flip, a new pinch or a reset, and later events are
        // measured against it.
        secondStage.pausePosition = previous * sign;
      } else {
        secondStage.lastTimestamp = timestamp;
        result = direction;
      }
    }
    if (!result) {
      secondStage.lastTimestamp = timestamp;
      result = secondStageResult(progress, direction);
    }
  }
  if ((*result == GestureType::magnifyIn || *result == GestureType::magnifyOut) && std::abs(s) > kMagnifyLogThreshold) {
    Logger::info("[GestureRecognizer] Magnify recognized direction=" + std::string(result->rawValue()) +
                 " magnitude=" + shortest(std::abs(s)));
  }
  return result;
}

std::optional<GestureType> GestureRecognitionCore::rotate(double delta, uint32_t phase) {
  if (phase == EventPhase::began) {
    accumulativeRotation = 0;
    return std::nullopt;
  }
  if (phase != EventPhase::changed && phase != EventPhase::ended) return std::nullopt;
  accumulativeRotation += delta;
  // The total is not reset after a result: 3 and 3 degrees give 6 and a counter-clockwise turn,
  // and further events report it again while the total stays above 5.
  if (std::abs(accumulativeRotation) <= kRotationThresholdDegrees) return std::nullopt;
  return accumulativeRotation > 0 ? GestureType::rotateCounterClockwise : GestureType::rotateClockwise;
}

ZoomStage GestureRecognitionCore::hotkeyScroll(ZoomDirection direction, double timestamp) {
  double previous = 0;
  if (wheelDirection == direction) {
    previous = wheelTravel;
  } else {
    wheelDirection = direction;
    secondStage.pausePosition.reset();
  }
  wheelTravel = previous + mouseWheelStepMagnitude;
  if (!secondStage.pausePosition) {
    // A pause counts only after earlier steps have passed the start threshold, so a slow first
    // step cannot open the second stage.
    if (previous > pinchStartThreshold && secondStage.lastTimestamp &&
        timestamp - *secondStage.lastTimestamp > secondStage.pauseDuration) {
      secondStage.pausePosition = previous;
    } else {
      secondStage.lastTimestamp = timestamp;
      return ZoomStage::primary;
    }
  }
  secondStage.lastTimestamp = timestamp;
  return wheelTravel - *secondStage.pausePosition > secondStage.distance ? ZoomStage::secondary : ZoomStage::primary;
}

// Leaves swipe and rotation state alone; clearing the last timestamp keeps a later event from
// being read as following a pause.
void GestureRecognitionCore::resetMagnifyTracking() {
  accumulativeMagnification = 0;
  reverseTrendAccumulator = 0;
  lastMagnifyWasCommitted = false;
  currentMagnifyDirection.reset();
  isVirtualMagnifyActive = false;
  secondStage.pausePosition.reset();
  secondStage.lastTimestamp.reset();
  wheelDirection.reset();
  wheelTravel = 0;
}

void GestureRecognitionCore::reset() {
  // Both survive the reset: the timestamp lets the next swipe event still notice a long gap, and
  // the commit flag is left for magnify() or resetMagnifyTracking() to clear.
  const double keptTimestamp = lastEventTimestamp;
  const bool keptCommitted = lastMagnifyWasCommitted;
  clearSwipe();
  accumulativeMagnification = 0;
  accumulativeRotation = 0;
  currentMagnifyDirection.reset();
  reverseTrendAccumulator = 0;
  isVirtualMagnifyActive = false;
  secondStage.lastTimestamp.reset();
  secondStage.pausePosition.reset();
  wheelDirection.reset();
  wheelTravel = 0;
  lastEventTimestamp = keptTimestamp;
  lastMagnifyWasCommitted = keptCommitted;
}

// ---- Recogniser -----------------------------------------------------------------------------------------

GestureRecognizer::GestureRecognizer(Flag trackpad, Flag mouse, GestureRecognitionCore core, Flag windowDrag)
    : core(std::move(core)),
      isTrackpadGestureEnabled(std::move(trackpad)),
      isMouseGestureEnabled(std::move(mouse)),
      isWindowDragInProgress(std::move(windowDrag)) {}

std::optional<GestureType> GestureRecognizer::handleScroll(const platform::Event& event) {
  if (!isTrackpadGestureEnabled || !isTrackpadGestureEnabled() || dragging()) return std::nullopt;
  if (event.type != EventType::scrollWheel) return std::nullopt;
  // Natural scrolling reports the content's way; undo the user's choice so that +y is the fingers going down.
  const double factor = event.directionInvertedFromDevice ? 1.0 : -1.0;
  return core.scroll(event.scrollingDeltaX * factor, event.scrollingDeltaY * factor, eventSeconds(event), event.phase);
}

std::optional<GestureType> GestureRecognizer::handlePointerMove(const platform::Event& event) {
  if (!isMouseGestureEnabled || !isMouseGestureEnabled() || dragging()) return std::nullopt;
  return core.pointerMove(event.pointerDeltaX(), event.pointerDeltaY(), eventSeconds(event));
}

std::optional<GestureType> GestureRecognizer::handleMagnify(const platform::Event& event) {
  // Pinch and rotation need only the trackpad flag; a scroll goes through handleScroll(), which
  // adds its drag and type checks.
  const bool trackpad = isTrackpadGestureEnabled && isTrackpadGestureEnabled();
  switch (event.type) {
    case EventType::rotate: return trackpad ? core.rotate(event.rotation, event.phase) : std::nullopt;
    case EventType::scrollWheel: return handleScroll(event);
    case EventType::magnify:
      return trackpad ? core.magnify(event.magnification, event.phase, eventSeconds(event)) : std::nullopt;
    case EventType::pressure:
      if (trackpad && event.stage == 2) return GestureType::forceClick;
      return std::nullopt;
    default: return std::nullopt;
  }
}

void GestureRecognizer::reset() { core.reset(); }

}  // namespace quillmere
