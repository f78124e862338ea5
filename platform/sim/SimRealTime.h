// SimRealTime: the simulated desktop in real time. The desktop runs on a virtual main loop; this driver,
// a timer of a real main loop, keeps the virtual clock level with the real one: each tick advances virtual
// time to the real uptime passed since start() (running what falls due, in order), then schedules the next
// tick at the virtual loop's next timer, at most `maxStep` later, so that work other threads post to the
// virtual loop is picked up within that step. Machine sleep is not modelled here (the real clock's uptime
// is what both read). Main thread: the thread that runs the real loop.
#pragma once

#include <functional>

#include "platform/runloop/MainLoop.h"
#include "platform/runloop/RealMainLoop.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere::sim {

class SimRealTimeDriver {
 public:
  static constexpr platform::Duration defaultMaxStep = std::chrono::milliseconds(10);

  SimRealTimeDriver(platform::RealMainLoop& real, platform::VirtualMainLoop& simulated,
                    platform::Duration maxStep = defaultMaxStep);
  SimRealTimeDriver(const SimRealTimeDriver&) = delete;
  SimRealTimeDriver& operator=(const SimRealTimeDriver&) = delete;

  // Starts pacing from now: virtual time keeps its present value as the origin.
  void start();
  void stop() { timer_.cancel(); }

 private:
  void tick();

  platform::RealMainLoop& real_;
  platform::VirtualMainLoop& simulated_;
  platform::Duration maxStep_;
  platform::Duration realOrigin_{};
  platform::Duration virtualOrigin_{};
  platform::ScopedTimer timer_;
};

}  // namespace quillmere::sim
