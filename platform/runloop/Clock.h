// Clock: the one source of every time base the program reads (uptime, continuous, absolute, wall date).
#pragma once

#include <chrono>
#include <cstdint>

namespace quillmere::platform {

using Duration = std::chrono::nanoseconds;
using WallTime = std::chrono::system_clock::time_point;

// Seconds between 1970-01-01 and 2001-01-01, the reference date of absolute time.
inline constexpr double kAbsoluteTimeEpochOffset = 978307200.0;

// The longest duration seconds() answers (about 73 years): a quarter of what the type holds, so that a
// clock reading plus it still fits.
inline constexpr Duration kLongestDuration = Duration::max() / 4;

// Seconds as a duration, clamped to +-kLongestDuration (a value from outside, 1e300, cannot overflow);
// NaN gives 0.
inline constexpr Duration seconds(double s) {
  constexpr double limit = static_cast<double>(kLongestDuration.count()) / 1e9;
  if (!(s == s)) return Duration{0};
  if (s >= limit) return kLongestDuration;
  if (s <= -limit) return -kLongestDuration;
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}
inline constexpr double toSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

class Clock {
 public:
  virtual ~Clock() = default;
  // System uptime; stops while the machine sleeps. Short timings (throttles, cache ages) read this.
  virtual Duration uptime() const = 0;
  // Continuous time; keeps running while the machine sleeps.
  virtual Duration continuous() const = 0;
  // Seconds since 2001-01-01T00:00:00Z, derived from the wall date.
  virtual double absoluteTime() const;
  // Wall date: for timestamps only, never for measuring intervals.
  virtual WallTime now() const = 0;
};

// The host's clocks (CLOCK_MONOTONIC, CLOCK_BOOTTIME, the system clock).
class SystemClock final : public Clock {
 public:
  Duration uptime() const override;
  Duration continuous() const override;
  WallTime now() const override;
};

}  // namespace quillmere::platform
