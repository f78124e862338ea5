// The switcher gesture demos: in the switcher's panel of previews (or its icon layout), the pointer rests
// on the middle item and a two-finger swipe to the left places that window on the left half.
#pragma once

#include "kit/help/HelpDemoScene.h"

namespace quillmere {

// What both switcher gesture scenes drive from the phase.
struct SwitcherGestureState {
  double swipe{0};
  double placement{0};
  double fingerPresence{0};
  double pointerOpacity{0};
  static SwitcherGestureState at(double t);
  static const std::vector<HelpDemoRange>& motionRanges();
  static platform::Rect trackpadRect() { return {99, 116.25, 42, 31.5}; }
};

struct SwitcherGesturesDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 4.5;
  static constexpr double stillTime = 0.5;
  static const std::vector<HelpDemoRange>& motionRanges() { return SwitcherGestureState::motionRanges(); }

  static constexpr platform::Point pointer{141.76, 84.8};
  static const std::vector<platform::Rect>& cardWindowFrames();
  SwitcherGestureState state() const { return SwitcherGestureState::at(time); }
  // The middle card's window frame (fractions of its slot).
  platform::Rect movingFrame() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct SwitcherGesturesIconsDemo : HelpDemoSceneBase {
  using HelpDemoSceneBase::HelpDemoSceneBase;
  static constexpr double cycleDuration = 4.5;
  static constexpr double stillTime = 0.5;
  static const std::vector<HelpDemoRange>& motionRanges() { return SwitcherGestureState::motionRanges(); }

  static constexpr platform::Point pointer{138.6, 87.4};
  static platform::Size stripSize();
  SwitcherGestureState state() const { return SwitcherGestureState::at(time); }

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
