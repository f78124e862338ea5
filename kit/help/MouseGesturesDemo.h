// The mouse gestures demo: with Option held the mouse drags left and the window goes to the left half;
// then it drags up and the window fills the desktop. A trail shows the drag and the cursor preview shows
// the action where the drag began.
#pragma once

#include "kit/help/HelpDemoScene.h"

namespace quillmere {

struct MouseGesturesDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 5;
  static constexpr double stillTime = 0.4;
  static const std::vector<HelpDemoRange>& motionRanges();
  // The cursor preview's fades: the fast animation's length as a fraction of the loop.
  static double fastFraction();

  struct State {
    platform::Point dragStart, dragPoint;
    double dragProgress{0};
    platform::Rect window;
    double sceneOpacity{0};
    double trailOpacity{0};
    double previewOpacity{0};
    double pointerOpacity{0};
    bool optionDown{false};
    double capsuleOpacity{0};
    bool secondHalf{false};
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
