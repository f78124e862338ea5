// The palette drag demo: the pointer grabs a window, the palette fades in at the bottom of the desktop,
// the window is dragged onto the left-half card, which lights up with the left half outlined; on release
// the window settles into the outline and the palette fades away.
#pragma once

#include <optional>

#include "kit/help/HelpDemoPalette.h"
#include "kit/help/HelpDemoScene.h"

namespace quillmere {

struct PaletteDragDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 4;
  static constexpr double stillTime = 0.55;
  static const std::vector<HelpDemoRange>& motionRanges();

  static constexpr double paletteScale = 0.3;
  static const HelpDemoPaletteLayout& paletteLayout();
  static platform::Point plateOrigin();
  static platform::Rect cardRect(int slot);
  // The card the window is dropped on: the left half's, or slot 0 when the palette lacks it.
  static int targetSlot();
  static platform::Rect windowStart() { return {118, 10, 104, 58}; }
  static platform::Point grabPoint() { return {52, 56}; }
  static platform::Rect leftHalf() { return {4, 4, 112, 142}; }

  struct State {
    platform::Point pointer;
    HelpDemoPointer::Kind pointerKind{HelpDemoPointer::Kind::arrow};
    platform::Rect window;
    std::optional<int> hoveredCard;
    double paletteOpacity{0};
    double outlineOpacity{0};
    double sceneOpacity{0};
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
