/*
 * Paces the virtual loop with a one-shot real timer that rearms itself: start() fixes both
 * origins, and tick() measures from them rather than from the previous tick, so a late tick leaves
 * no lasting drift.
 */
#include "platform/sim/SimRealTime.h"

#include <algorithm>

namespace quillmere::sim {

SimRealTimeDriver::SimRealTimeDriver(platform::RealMainLoop& real, platform::VirtualMainLoop& simulated,
                                     platform::Duration maxStep)
    : real_(real), simulated_(simulated), maxStep_(maxStep) {}

void SimRealTimeDriver::start() {
  realOrigin_ = real_.clock().uptime();
  virtualOrigin_ = simulated_.uptime();
  timer_ = real_.after(platform::Duration::zero(), [this] { tick(); });
}

void SimRealTimeDriver::tick() {
  const platform::Duration target = virtualOrigin_ + (real_.clock().uptime() - realOrigin_);
  simulated_.runUntilIdle();
  if (target > simulated_.uptime()) simulated_.advance(target - simulated_.uptime());
  platform::Duration wait = maxStep_;
  // An overdue timer gives a negative wait, clamped to zero; with the default step, one due in 3
  // ms waits 3 ms and one due in 50 ms waits 10 ms.
  if (auto next = simulated_.nextFireDate()) wait = std::clamp(*next - simulated_.uptime(), platform::Duration::zero(), maxStep_);
  timer_ = real_.after(wait, [this] { tick(); });
}

}  // namespace quillmere::sim
