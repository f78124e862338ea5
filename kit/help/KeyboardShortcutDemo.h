// The keyboard shortcut demo: Control-Option-Left Arrow sends the window to the left half; after a
// short fade Control-Option-Return makes it fill the desktop.
#pragma once

#include "kit/help/HelpDemoScene.h"

namespace quillmere {

struct KeyboardShortcutDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 5;
  static constexpr double stillTime = 0.31;
  static const std::vector<HelpDemoRange>& motionRanges();
  // Each key's two down windows (first half, second half).
  static const std::vector<HelpDemoRange>& keyPresses();

  struct State {
    platform::Rect window;
    double windowOpacity{0};
    std::vector<HelpDemoShortcutHUD::Key> keys;
    double capsuleOpacity{0};
  };
  State state() const;
  static platform::Point capsuleCentre();

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
