/*
 * Turns the seconds since a change into a progress fraction, for easing curves and for springs.
 * progress() takes off the delay, applies the speed, pins both ends and leaves the part between to
 * rawProgress(). A spring has no given duration, so its factory samples rawProgress() once to find
 * when it settles and stores that as the duration.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace quillmere::platform::ui {

double UnitCurve::value(double x) const {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  // Solve bx(t) = x for t by Newton's method with a bisection fallback, then return by(t).
  auto bez = [](double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  auto dbez = [](double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
  };
  double t = x;
  for (int i = 0; i < 8; ++i) {
    const double err = bez(t, c1x, c2x) - x;
    if (std::abs(err) < 1e-9) return bez(t, c1y, c2y);
    const double d = dbez(t, c1x, c2x);
    // Where the curve is nearly flat the Newton step would divide by almost zero, so the bisection
    // below takes over.
    if (std::abs(d) < 1e-9) break;
    t = std::clamp(t - err / d, 0.0, 1.0);
  }
  // Halving works because x(t) does not decrease while c1x and c2x lie within 0...1. The y values
  // are free to leave that range.
  double lo = 0, hi = 1;
  t = x;
  for (int i = 0; i < 60; ++i) {
    const double v = bez(t, c1x, c2x);
    if (std::abs(v - x) < 1e-10) break;
    (v < x ? lo : hi) = t;
    t = (lo + hi) / 2;
  }
  return bez(t, c1y, c2y);
}

Animation Animation::curve(UnitCurve c, double duration) {
  Animation a;
  a.kind_ = Kind::curve;
  a.curve_ = c;
  a.duration_ = std::max(0.0, duration);
  return a;
}

Animation Animation::spring(double response, double dampingFraction, double blendDuration) {
  Animation a;
  a.kind_ = Kind::spring;
  // The floor keeps the division by `response_` in rawProgress() finite.
  a.response_ = std::max(response, 1e-3);
  a.damping_ = std::max(dampingFraction, 0.0);
  a.blend_ = std::max(blendDuration, 0.0);
  // Must follow the assignments above, since the sampling reads the response and the damping.
  a.duration_ = a.computeSpringSettling();
  return a;
}

Animation Animation::delay(double seconds) const {
  Animation a = *this;
  // Delays add up: delay(0.05).delay(0.1) waits 0.15 s. Negative ones count as zero.
  a.delay_ += std::max(0.0, seconds);
  return a;
}

double Animation::rawProgress(double t) const {
  if (t <= 0) return 0;
  if (kind_ == Kind::curve) {
    if (duration_ <= 0) return 1;
    return curve_.value(t / duration_);
  }
  // Unit mass spring from displacement 1 at rest velocity: x(t) is the remaining displacement.
  const double omega = 2 * std::numbers::pi / response_;
  const double zeta = damping_;
  double x;
  // Critical damping needs its own formula: at zeta 1, `wd` and `s` are both zero and the other
  // two branches would divide by zero.
  if (zeta < 1) {
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    x = std::exp(-zeta * omega * t) * (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t));
  } else if (zeta == 1) {
    x = std::exp(-omega * t) * (1 + omega * t);
  } else {
    const double s = std::sqrt(zeta * zeta - 1);
    const double r1 = -omega * (zeta - s), r2 = -omega * (zeta + s);
    // x(0) = 1, x'(0) = 0.
    const double c2 = r1 / (r1 - r2), c1 = 1 - c2;
    x = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
  }
  return 1 - x;
}

double Animation::progress(double t) const {
  const double local = (t - delay_) * speed_;
  if (local <= 0) return 0;
  // Snaps to exactly 1, dropping the small remainder a spring still has when it counts as settled.
  if (local >= settlingDuration()) return 1;
  return rawProgress(local);
}

double Animation::settlingDuration() const { return duration_; }

double Animation::computeSpringSettling() const {
  // Step until the displacement stays below 0.1 % for a full response period.
  const double dt = 1.0 / 240.0;
  double lastOutside = 0;
  // Bounds the search for a spring with little or no damping: a response of 0.5 s stops at 25 s.
  const double limit = 30 * response_ + 10;
  for (double t = 0; t < limit; t += dt) {
    if (std::abs(1 - rawProgress(t)) > 1e-3) lastOutside = t;
    // Waiting a whole response period keeps a spring that merely crosses its target from passing
    // as settled.
    if (t - lastOutside > response_) break;
  }
  return lastOutside + dt;
}

// The speed stretches only the motion, not the delay, matching the order of operations in
// progress().
double Animation::totalDuration() const { return delay_ + settlingDuration() / speed_; }

std::string Animation::description() const {
  char buf[160];
  if (kind_ == Kind::spring)
    std::snprintf(buf, sizeof buf, "spring(response: %g, dampingFraction: %g)", response_, damping_);
  else
    std::snprintf(buf, sizeof buf, "timingCurve(%g, %g, %g, %g, duration: %g)", curve_.c1x, curve_.c1y, curve_.c2x,
                  curve_.c2y, duration_);
  std::string s = buf;
  if (delay_ > 0) s += " delay " + std::to_string(delay_);
  return s;
}

std::ostream& operator<<(std::ostream& os, const Animation& a) { return os << a.description(); }

}  // namespace quillmere::platform::ui
