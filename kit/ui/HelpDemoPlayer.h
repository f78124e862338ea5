// The help badges' way to the help demos, which sit above the kit's views: the environment value
// `helpDemo` through which a pane or section names the demo that explains it, and the process-wide
// player that draws a demo playing. The help demos install their player through the composition root;
// until one is installed a badge with a demo behaves as one without (question mark, help text).
// Main thread.
//
//   section.environment(helpDemo, std::optional<HelpDemo>(HelpDemo::paletteDrag))
#pragma once

#include <memory>
#include <optional>

#include "kit/vocabulary/HelpDemo.h"
#include "platform/ui/Environment.h"
#include "platform/ui/View.h"

namespace quillmere {

inline const platform::ui::EnvironmentKey<std::optional<HelpDemo>> helpDemo{"helpDemo", std::optional<HelpDemo>()};

class HelpDemoPlayer {
 public:
  virtual ~HelpDemoPlayer() = default;
  // The demo's looping animation, moving while `isPlaying` (it reads reduce motion from the environment).
  virtual platform::ui::View view(HelpDemo demo, bool isPlaying) const = 0;
  // The width of the canvas the demo's scene declares (240 points for most).
  virtual double canvasWidth(HelpDemo demo) const = 0;

  // The installed player; null until one is installed.
  static const HelpDemoPlayer* installed();
  // Installs `player` (null removes it) and gives back the one it replaces.
  static std::shared_ptr<const HelpDemoPlayer> install(std::shared_ptr<const HelpDemoPlayer> player);
};

}  // namespace quillmere
