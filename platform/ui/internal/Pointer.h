// The host's record of one mouse sequence (down, drags, up): which nodes take part in it.
//
// A press names its nodes by serial, never by pointer: any handler on the way (the button's action, a
// drag's change) may update the tree and remove them. Each step looks them up again (nodeWithSerial) and
// does without those that are gone; a node that leaves the host is forgotten here (forget): it owns or
// holds the sequence no more, and its recognisers find nothing.
#pragma once

#include <cstdint>

#include "platform/ui/ViewHost.h"
#include "platform/ui/internal/Gestures.h"

namespace quillmere::platform::ui {

struct ViewHost::Press {
  // A node named by its serial (Node::serial()); 0 names none.
  using NodeSerial = uint64_t;

  bool down{false};
  Point start;
  Duration startTime{0};
  int clickCount{1};
  bool hit{false};                // the press landed on a view
  NodeSerial platformView{0};     // the represented view that receives the whole sequence
  internal::GestureArena gestures;  // those of the views along the hit chain at mouse down

  void reset() { *this = Press(); }
  void forget(NodeSerial serial) {
    if (platformView == serial) platformView = 0;
    gestures.forget(serial);
  }
};

}  // namespace quillmere::platform::ui
