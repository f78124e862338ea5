// The gesture levels demo: the same swipe to the right does one thing alone (the window goes to the right
// half of its display) and another with the level's modifier held (it moves to the display on the right).
#pragma once

#include "kit/help/HelpDemoScene.h"
#include "kit/help/HelpDemoSwipeTouches.h"

namespace quillmere {

struct GestureLevelsDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 6;
  static constexpr double stillTime = 0.8;
  static const std::vector<HelpDemoRange>& motionRanges();

  static constexpr platform::Rect windowStart{17, 54, 56, 42};
  static constexpr platform::Rect levelOneTarget{62.5, 45, 51.5, 64};
  static constexpr platform::Rect levelTwoTarget{135, 54, 56, 42};

  struct State {
    platform::Rect window;
    double windowOpacity{0};
    double badgeOne{0};
    double badgeTwo{0};
    bool controlDown{false};
    double capsuleOpacity{0};
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
