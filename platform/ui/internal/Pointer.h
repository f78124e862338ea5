// The host's record of one mouse sequence (down, drags, up): which nodes take part in it.
//
// A press names its nodes by serial, never by pointer: any handler on the way (the button's action, a
// drag's change) may update the tree and remove them. Each step looks them up again (nodeWithSerial) and
// does without those that are gone; a node that leaves the host is forgotten here (forget), the chain
// keeps its serial and finds nothing.
#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewHost.h"

namespace quillmere::platform::ui {

struct ViewHost::Press {
  // A node named by its serial (Node::serial()); 0 names none.
  using NodeSerial = uint64_t;

  bool down{false};
  MouseButton button{MouseButton::left};
  Point start;
  Point last;
  Duration startTime{0};
  int clickCount{1};
  std::vector<NodeSerial> chain;  // the hit node and its ancestors at mouse down, innermost first
  NodeSerial pressedControl{0};   // the button showing its pressed state
  bool buttonInside{false};
  NodeSerial drag{0};             // the drag gesture that took over
  NodeSerial platformView{0};     // the represented view that receives the whole sequence
  NodeSerial dragSource{0};       // a draggable in a drag-and-drop session
  std::any payload;
  std::string payloadType;
  NodeSerial dropTarget{0};

  void reset() { *this = Press(); }
  void forget(NodeSerial serial) {
    if (pressedControl == serial) pressedControl = 0;
    if (drag == serial) drag = 0;
    if (platformView == serial) platformView = 0;
    if (dragSource == serial) dragSource = 0;
    if (dropTarget == serial) dropTarget = 0;
  }
};

}  // namespace quillmere::platform::ui
