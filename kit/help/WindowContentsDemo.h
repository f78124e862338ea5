// The window contents demo: a switch below a preview card turns on and the card's placeholder icon gives
// way to a miniature of the window; it turns off and the icon returns. Also the miniature switch.
#pragma once

#include "kit/help/HelpDemoScene.h"

namespace quillmere {

struct HelpDemoToggle {
  double amount{0};
  platform::Size size{32, 19};
  double knob{15};
  // The knob's offset from the track's left edge: a 2-point margin at both ends of its travel.
  double knobOffset() const { return 2 + amount * (size.width - knob - 4); }
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WindowContentsDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 4;
  static constexpr double stillTime = 0.45;
  static const std::vector<HelpDemoRange>& motionRanges();

  struct State {
    double toggle{0};
    double contents{0};
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
