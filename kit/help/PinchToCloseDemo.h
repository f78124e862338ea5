// The pinch-to-close demo: the pointer rests on a window's tab, two fingers pinch on the trackpad, a red
// close badge shows on the tab, and the tab closes while its right neighbour slides into its place.
#pragma once

#include <array>

#include "kit/help/HelpDemoScene.h"

namespace quillmere {

struct PinchToCloseDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 4.5;
  static constexpr double stillTime = 0.54;
  static const std::vector<HelpDemoRange>& motionRanges();

  static constexpr platform::Rect windowFrame{28, 10, 184, 102};
  static constexpr double stripTop = 20;
  static constexpr platform::Point tabCentre{113, 29.5};
  static constexpr platform::Point pointerStart{143, 53.5};
  static platform::Rect trackpadRect() { return {99, 116.25, 42, 31.5}; }

  struct Tab {
    double x{0};
    double width{50};
    double opacity{1};
  };
  struct State {
    platform::Point pointer;
    double pointerOpacity{0};
    double fingerPresence{0};
    double pinch{0};
    double badge{0};
    double closing{0};
    std::array<Tab, 3> tabs{};
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
