// The Dock previews demo: the pointer rests on a Dock icon, the panel of its windows' previews rises,
// a click on the second card brings that window to the front, and the pointer goes back to rest.
#pragma once

#include <optional>

#include "kit/help/HelpDemoScene.h"

namespace quillmere {

struct DockPreviewsDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 5;
  static constexpr double stillTime = 0.56;
  static const std::vector<HelpDemoRange>& motionRanges();

  static constexpr platform::Point iconCentre{120, 133};
  static constexpr platform::Point cardPoint{154, 86};
  static constexpr platform::Point pointerRest{210, 70};
  static platform::Rect panelRect() { return {47, 48, 146, 66}; }
  static const std::vector<platform::Rect>& windowFrames();
  static const std::vector<platform::ui::Color>& windowTints();

  struct State {
    double iconPresence{0};
    double panelPresence{0};
    double highlight{0};
    double raise{0};
    // The click ring's side and opacity, only while it expands.
    std::optional<double> ringSide;
    double ringOpacity{0};
    platform::Point pointer;
    bool secondCardLit{false};
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
