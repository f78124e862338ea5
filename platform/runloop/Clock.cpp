/*
 * Reads the host's clocks as nanosecond durations and derives absolute time by shifting the wall
 * date to the 2001 epoch.
 */
#include "platform/runloop/Clock.h"

#include <time.h>

namespace quillmere::platform {

double Clock::absoluteTime() const {
  // A wall date 978307201 s after 1970 gives 1.0; dates before 2001 come out negative.
  return std::chrono::duration<double>(now().time_since_epoch()).count() - kAbsoluteTimeEpochOffset;
}

namespace {
Duration read(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}
}  // namespace

Duration SystemClock::uptime() const { return read(CLOCK_MONOTONIC); }
Duration SystemClock::continuous() const { return read(CLOCK_BOOTTIME); }
WallTime SystemClock::now() const { return std::chrono::system_clock::now(); }

}  // namespace quillmere::platform
