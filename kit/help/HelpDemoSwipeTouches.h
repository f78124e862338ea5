// The input side of the two-swipe demos: the trackpad with two fingers swiping, the pointer, and the
// cursor preview of the action each swipe triggers, once in each half of the loop; plus the matching
// timing of the window's own move and fade, and the loop ranges in which the picture moves.
#pragma once

#include <string>
#include <vector>

#include "kit/help/HelpDemo.h"
#include "kit/overlays/CursorPreviewOverlay.h"
#include "kit/vocabulary/ActionID.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/View.h"

namespace quillmere {

struct HelpDemoSwipeTouches {
  struct Swipe {
    platform::Point pointer;
    platform::Point direction;
    ActionID action;
    CursorPreviewOverlay::OverlayMode mode{CursorPreviewOverlay::OverlayMode::followMouse};
  };

  double time{0};
  Swipe first;
  Swipe second;
  std::vector<std::string> keys;

  static double settleTime();
  static double windowProgress(double t);
  static double windowPresence(double t);
  static const std::vector<HelpDemoRange>& motionRanges();
  static platform::Rect trackpadFrame(const std::vector<std::string>& keys, double t);

  struct State {
    double swipeProgress{0};
    double fingerPresence{0};
    double pointerOpacity{0};
    double previewOpacity{0};
    platform::Rect trackpad;
    bool secondHalf{false};
  };
  State state() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
