// The linked resize demo: the pointer takes the edge two windows share and drags it right and back, and
// both windows resize together.
#pragma once

#include "kit/help/HelpDemoScene.h"

namespace quillmere {

struct LinkedResizeDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 4;
  static constexpr double stillTime = 0.55;
  static const std::vector<HelpDemoRange>& motionRanges();

  struct State {
    double edge{112};
    platform::Rect leftWindow, rightWindow;
    platform::Point pointer;
    HelpDemoPointer::Kind pointerKind{HelpDemoPointer::Kind::arrow};
    double pointerOpacity{0};
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
