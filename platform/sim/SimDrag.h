// SimDrag: what the window server does with the simulated user's left-button drags. A press on a window's
// title bar (its top 28 points) and then drag events move the window; a press within 4 points of an edge,
// inside or outside the frame, resizes it by that edge (by two at a corner), keeping the window's minimum
// and maximum sizes and its size steps. The press and every drag and release arrive through the event
// chain first (SimEvents calls handle() for each event no tap dropped), so taps see the mouse events
// while the window list shows the frame as it changes.
//
//   events.moveMouse({300, 110}); events.pressButton(MouseButton::left);   // on the title bar
//   events.moveMouse({400, 160});   // the window moved by (100, 50)
//   events.releaseButton(MouseButton::left);
//
// Main thread. One grab at a time; it ends with the release, or when its window goes away.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/cg/Event.h"
#include "platform/sim/Desktop.h"

namespace quillmere::sim {

class SimDrag {
 public:
  static constexpr double kTitleBarHeight = 28;
  static constexpr double kEdgeBand = 4;  // points on either side of a border that grab it

  // Edges of a resize grab, a bit each.
  enum EdgeBit : uint8_t { kLeftEdge = 1, kRightEdge = 2, kTopEdge = 4, kBottomEdge = 8 };

  struct Grab {
    uint32_t window{0};
    bool resizes{false};  // false: the title bar moves the window
    uint8_t edges{0};     // EdgeBit bits of a resize
    Point pressPoint;
    Rect startFrame;
    friend bool operator==(const Grab&, const Grab&) = default;
  };

  explicit SimDrag(Desktop& desktop) : desktop_(desktop) {}

  // One event that went through the event chain: a left press may start a grab, a left drag carries it
  // out, a left release ends it.
  void handle(const platform::Event& event);
  // The grab in progress (also once its window closed: the next event ends it).
  const std::optional<Grab>& grab() const { return grab_; }

  // What a press at the point would grab, if anything: the frontmost on-screen window whose frame, grown
  // by the edge band, holds the point; the program's own windows and the system's surfaces cover what is
  // beneath them.
  std::optional<Grab> grabAt(Point point) const;
  // The frame a resize grab gives for the pointer at `point`: the grabbed edges follow the pointer, the
  // size is kept within the window's minimum and maximum and snapped to its steps, and the opposite edges
  // stay where they were.
  static Rect resizedFrame(const Grab& grab, const AppWindow& window, Point point);

 private:
  Desktop& desktop_;
  std::optional<Grab> grab_;
};

}  // namespace quillmere::sim
