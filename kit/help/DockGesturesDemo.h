// The Dock gestures demo: the pointer rests on a Dock icon, two fingers swipe left on the trackpad, the
// Dock's gesture bubble shows the left-half action, and the window grows out of the icon into the left
// half of the screen.
#pragma once

#include "kit/help/HelpDemoScene.h"

namespace quillmere {

struct DockGesturesDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 4.5;
  static constexpr double stillTime = 0.45;
  static const std::vector<HelpDemoRange>& motionRanges();

  static constexpr platform::Point iconCentre{120, 135};
  static platform::Rect trackpadRect() { return {177, 114.5, 42, 31.5}; }
  static platform::Rect bubbleRect() { return {95, 86.5, 50, 33.5}; }
  static platform::Rect windowStart() { return {114, 129, 12, 12}; }
  static platform::Rect windowEnd() { return {6, 6, 111, 112}; }

  struct State {
    double iconPresence{0};
    double pointerPresence{0};
    double bubblePresence{0};
    double swipe{0};
    double growth{0};
    double endFade{0};
    platform::Rect window;
    double windowOpacity{0};
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
