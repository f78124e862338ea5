// SimGestures: scripted input for the simulated desktop: trackpad swipes with and without momentum,
// pinches, rotations and force clicks, and the hot-key mouse road (modifier changes, pointer moves with
// deltas, wheel steps, the middle button). GestureEvents makes the events; GestureScript injects them
// from the hardware level through the tap chain, a fixed step of virtual time apart, and lets the main
// loop deliver what the taps handed on before the next one. Tests and quillmere-sim commands share it.
//
//   GestureScript script(sim.events(), loop);          // 10 ms between events
//   script.setModifiers(EventFlags::option);
//   script.swipe(-120, 0, {.momentum = true});          // fingers left, then the momentum tail
//   script.pinch({0.05, 0.05, 0.05});
//
// Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cg/Event.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/SimEvents.h"

namespace quillmere::sim {

// Events as the hardware makes them, at a location with the held flags; the time stamp is filled in when
// injected.
struct GestureEvents {
  // One scroll sample of the fingers moving (dx, dy) (positive y: down). With natural scrolling the
  // device reports the deltas as they are and says so; otherwise it reports them reversed.
  static platform::Event scroll(platform::Point at, uint64_t flags, double dx, double dy, uint32_t phase,
                                uint32_t momentumPhase, bool naturalScrolling);
  static platform::Event magnify(platform::Point at, uint64_t flags, double delta, uint32_t phase);
  static platform::Event rotate(platform::Point at, uint64_t flags, double degrees, uint32_t phase);
  static platform::Event pressure(platform::Point at, uint64_t flags, int64_t stage, float pressure, uint32_t phase);
  // One wheel step; positive lines roll the wheel away from the user.
  static platform::Event wheel(platform::Point at, uint64_t flags, int32_t lines);
};

class GestureScript {
 public:
  struct SwipeOptions {
    int samples{6};                 // changed samples between began and ended
    bool momentum{false};           // a momentum tail after the fingers lift
    int momentumSamples{4};
    bool naturalScrolling{true};
  };

  GestureScript(SimEvents& events, platform::VirtualMainLoop& loop,
                platform::Duration step = std::chrono::milliseconds(10));

  // Each call injects its events `step` apart and answers whether no tap dropped any of them.
  bool setModifiers(uint64_t flags);  // one flags-changed event
  bool swipe(double dx, double dy, SwipeOptions options);
  bool swipe(double dx, double dy) { return swipe(dx, dy, SwipeOptions{}); }
  // A pinch: began, one changed sample per delta, ended.
  bool pinch(const std::vector<double>& deltas);
  // A rotation in degrees, counter-clockwise positive: began, one changed sample per delta, ended.
  bool rotate(const std::vector<double>& deltas);
  // A press that deepens to a force click and lets go: left down, pressure stages 1, 2, 1, left up.
  bool forceClick();
  // A pointer move by (dx, dy) with its deltas (a drag while a button is held).
  bool moveBy(double dx, double dy);
  bool wheel(int32_t lines);
  bool middleClick();
  // Single samples, for sequences with pauses inside.
  bool magnifySample(double delta, uint32_t phase);
  // Lets virtual time pass without input.
  void pause(platform::Duration d);

  // Every event injected so far (as it entered the chain), and whether each one passed.
  struct Injected {
    platform::Event event;
    bool passed{true};
  };
  const std::vector<Injected>& injected() const { return injected_; }
  platform::Duration step() const { return step_; }

 private:
  bool send(platform::Event event);
  platform::Point pointer() const;
  uint64_t flags() const;

  SimEvents& events_;
  platform::VirtualMainLoop& loop_;
  const platform::Duration step_;
  std::vector<Injected> injected_;
};

}  // namespace quillmere::sim
