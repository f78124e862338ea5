// The workspace restore demo: three windows wander off their saved places while dashed outlines of the
// places appear, the workspace's shortcut is pressed, and the windows glide back. Also the two small
// views it is made of: a miniature window with its application's icon, and a saved place's outline.
#pragma once

#include <array>

#include "kit/help/HelpDemoScene.h"

namespace quillmere {

struct HelpDemoAppWindow {
  int app{0};
  bool isActive{false};
  // The icon's side in a window of this size: 0.45 of the body's smaller side, within 8...20.
  static double iconSide(platform::Size size);
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct HelpDemoSavedOutline {
  int app{0};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceRestoreDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 6;
  static constexpr double stillTime = 0.49;
  static constexpr int appCount = 3;
  static const std::vector<HelpDemoRange>& motionRanges();

  struct App {
    int icon;
    platform::ui::Color tint;
  };
  static const std::array<App, 3>& apps();
  static const std::array<platform::Rect, 3>& savedPlaces();
  static const std::array<platform::Rect, 3>& scatteredPlaces();
  static platform::Rect screenArea();
  static platform::Rect mapped(const platform::Rect& place);
  static const std::array<std::string, 4>& keyGlyphs();
  static const std::array<double, 4>& pressTimes();
  static constexpr double releaseTime = 0.72;

  struct State {
    std::array<double, 3> scatter{};
    std::array<platform::Rect, 3> windows{};
    std::array<double, 3> outlineOpacity{};
    std::array<bool, 4> keysDown{};
    double capsuleOpacity{0};
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
