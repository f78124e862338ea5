// The small trackpad of the gesture demos: a slab with finger touches that swipe along a direction or
// pinch in, drawn from the gesture's progress, the finger count and how visible the fingers are.
#pragma once

#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/ui/View.h"

namespace quillmere {

struct HelpDemoTrackpad {
  struct Swipe {
    platform::Point direction;
    double progress{0};
    friend bool operator==(const Swipe&, const Swipe&) = default;
  };
  struct Pinch {
    double progress{0};
    friend bool operator==(const Pinch&, const Pinch&) = default;
  };
  struct Gesture {
    bool isPinch{false};
    Swipe swipe;
    Pinch pinch;
    static Gesture swiping(platform::Point direction, double progress) { return {false, {direction, progress}, {}}; }
    static Gesture pinching(double progress) { return {true, {}, {progress}}; }
    friend bool operator==(const Gesture&, const Gesture&) = default;
  };

  Gesture gesture;
  int fingerCount{2};
  double fingerPresence{1};

  static constexpr platform::Size size{42, 31.5};
  // The touch points in the slab's own coordinates.
  std::vector<platform::Point> touchPoints() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
