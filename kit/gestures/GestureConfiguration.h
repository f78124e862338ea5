// GestureConfiguration: the fixed tuning values of the gesture engine, built once by its owner and handed
// to the recogniser, the state machine and the title-bar resolver. Nothing reads them from settings.
#pragma once

namespace quillmere {

struct GestureConfiguration {
  double pinchStartThreshold{0.08};       // magnification that starts a pinch
  double levelChangeThreshold{0.5};       // travel of one wheel zoom step
  double directionFlipThreshold{0.15};    // magnification against a pinch's direction that flips it
  double swipeThreshold{30};              // per-axis points before a swipe sample is classified
  double secondStagePauseDuration{0.1};   // seconds of stillness that arm a second stage
  double secondStageDistance{0.16};       // progress past the pause that reaches the second stage
  double titleBarHitTestFallbackHeight{50};          // points: title row without readable controls
  double hoveredWindowLookupCacheTimeWindow{1.0 / 90};  // seconds a hovered-window lookup is reused
  double hoveredWindowLookupCacheMaxCursorDrift{8};     // points the pointer may move meanwhile
  float forceClickFallbackPressure{0.6f};            // a deep press that counts as a force click

  friend bool operator==(const GestureConfiguration&, const GestureConfiguration&) = default;
};

}  // namespace quillmere
