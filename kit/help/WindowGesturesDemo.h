// The window gestures demo: a two-finger swipe to the left sends the window to the left half; then,
// with Option held, a swipe to the right sends it to the right half.
#pragma once

#include "kit/help/HelpDemoScene.h"
#include "kit/help/HelpDemoSwipeTouches.h"

namespace quillmere {

struct WindowGesturesDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 6;
  static constexpr double stillTime = 0.8;
  static const std::vector<HelpDemoRange>& motionRanges() { return HelpDemoSwipeTouches::motionRanges(); }

  static const HelpDemoSwipeTouches::Swipe& firstSwipe();
  static const HelpDemoSwipeTouches::Swipe& secondSwipe();
  static platform::Point capsuleCentre();

  struct State {
    platform::Rect window;
    double windowOpacity{0};
    bool optionDown{false};
    double capsuleOpacity{0};
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
