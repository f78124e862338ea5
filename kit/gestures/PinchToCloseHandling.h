// PinchToCloseHandling: what the gesture manager asks of pinch to close, which lives above the gesture
// engine. The manager hands it every magnify event before its own recognition; an answer of true means
// the event belongs to pinch to close and must not reach the state machine. Main thread.
#pragma once

#include "platform/cg/Event.h"

namespace quillmere {

class PinchToCloseHandling {
 public:
  virtual ~PinchToCloseHandling() = default;
  // `mayTrack`: the gesture engine leaves this pinch free (no gesture of its own in progress, the pointer
  // not over a surface that takes gestures itself).
  virtual bool handleMagnify(const platform::Event& event, bool mayTrack) = 0;
  // Stops following the pinch without letting go of one already claimed: the rest of it is still taken.
  virtual void endSequence() = 0;
  // Forgets the pinch altogether.
  virtual void reset() = 0;
};

}  // namespace quillmere
