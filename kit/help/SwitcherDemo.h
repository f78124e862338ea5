// The keyboard switcher demo: Command held and Tab pressed opens the panel of previews, each Tab moves
// the highlight a card on, releasing Command brings the highlighted window to the front.
#pragma once

#include "kit/help/HelpDemoParts.h"
#include "kit/help/HelpDemoScene.h"

namespace quillmere {

struct SwitcherDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 4;
  static constexpr double stillTime = 0.47;
  static const std::vector<HelpDemoRange>& motionRanges();

  struct State {
    double highlight{0};
    double panelPresence{0};
    double raise{0};
    bool commandDown{false};
    bool tabDown{false};
  };
  State state() const;

  static const std::vector<platform::ui::Color>& windowTints();
  static const std::vector<platform::Rect>& windowFrames();
  static platform::Rect panelRect() { return {13, 38, 214, 66}; }
  static platform::Point keyCapsuleCentre() { return {120, 132}; }

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
