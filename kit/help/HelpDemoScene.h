// What every help demo scene shares: the default canvas and the rule that a scene is its loop phase
// alone. A scene type has canvasSize(), cycleDuration, stillTime, motionRanges() (built once), a
// constructor from the phase, state() (what the phase makes of the picture) and body (a view of it).
#pragma once

#include <vector>

#include "kit/help/HelpDemo.h"
#include "kit/help/HelpDemoStage.h"

namespace quillmere {

struct HelpDemoSceneBase {
  double time{0};
  explicit HelpDemoSceneBase(double t) : time(t) {}
  static platform::Size canvasSize() { return HelpDemoStage::canvasSize(); }
};

}  // namespace quillmere
