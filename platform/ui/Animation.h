// Animation: how a change moves from its old value to its new one over time: timing curves (linear,
// ease-in, ease-out, ease-in-out, custom cubic Bézier control points) over a duration, and springs given
// by response and damping fraction. Values of the view layer; the layer samples them on the run loop's
// clock, so a test steps an animation by advancing the virtual clock.
//
//   Animation::easeOut(0.15)
//   Animation::timingCurve(0.23, 1, 0.32, 1, 0.2)
//   Animation::spring(0.3, 0.6).delay(0.05)
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace quillmere::platform::ui {

// A cubic Bézier easing curve from (0, 0) to (1, 1) with control points (c1x, c1y) and (c2x, c2y).
struct UnitCurve {
  double c1x{0}, c1y{0}, c2x{1}, c2y{1};

  static constexpr UnitCurve linear() { return {0, 0, 1, 1}; }
  static constexpr UnitCurve easeIn() { return {0.42, 0, 1, 1}; }
  static constexpr UnitCurve easeOut() { return {0, 0, 0.58, 1}; }
  static constexpr UnitCurve easeInOut() { return {0.42, 0, 0.58, 1}; }
  // The curve's value (progress) at time fraction x (0...1).
  double value(double x) const;
  friend bool operator==(const UnitCurve&, const UnitCurve&) = default;
};

class Animation {
 public:
  enum class Kind : uint8_t { curve, spring };

  // The framework's default animation: ease-in-out over 0.35 s.
  Animation() = default;
  static Animation linear(double duration = 0.35) { return curve(UnitCurve::linear(), duration); }
  static Animation easeIn(double duration = 0.35) { return curve(UnitCurve::easeIn(), duration); }
  static Animation easeOut(double duration = 0.35) { return curve(UnitCurve::easeOut(), duration); }
  static Animation easeInOut(double duration = 0.35) { return curve(UnitCurve::easeInOut(), duration); }
  static Animation timingCurve(double c1x, double c1y, double c2x, double c2y, double duration = 0.35) {
    return curve(UnitCurve{c1x, c1y, c2x, c2y}, duration);
  }
  static Animation curve(UnitCurve c, double duration);
  // A damped spring: `response` is the period of the undamped spring in seconds, `dampingFraction` 1 is
  // critical damping (no overshoot), below 1 overshoots. `blendDuration` is kept for callers that read it.
  static Animation spring(double response = 0.5, double dampingFraction = 0.825, double blendDuration = 0);
  static Animation interactiveSpring(double response = 0.15, double dampingFraction = 0.86, double blendDuration = 0.25) {
    return spring(response, dampingFraction, blendDuration);
  }
  static Animation smooth(double duration = 0.5) { return spring(duration, 1.0); }
  static Animation snappy(double duration = 0.5) { return spring(duration, 0.85); }

  Animation delay(double seconds) const;

  Kind kind() const { return kind_; }
  double duration() const { return duration_; }
  double response() const { return response_; }
  double dampingFraction() const { return damping_; }
  double blendDuration() const { return blend_; }

  // Progress (0 at the start, 1 at rest; a spring may overshoot) `t` seconds after the change, delay and
  // speed included.
  double progress(double t) const;
  // Seconds from the change until the animation is at rest (a spring: until it stays within 0.1 % of its
  // target), delay and speed included.
  double totalDuration() const;
  // A spring's settling time without delay (the curve's duration for a curve).
  double settlingDuration() const;
  bool isComplete(double t) const { return t >= totalDuration(); }

  std::string description() const;
  friend bool operator==(const Animation&, const Animation&) = default;

 private:
  double rawProgress(double t) const;
  double computeSpringSettling() const;
  Kind kind_{Kind::curve};
  UnitCurve curve_{UnitCurve::easeInOut()};
  double duration_{0.35};
  double response_{0.5};
  double damping_{0.825};
  double blend_{0};
  double delay_{0};
  double speed_{1};
};
std::ostream& operator<<(std::ostream& os, const Animation& a);

}  // namespace quillmere::platform::ui
