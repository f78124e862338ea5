// A help demo at any size: a box of the given aspect ratio on a window-coloured card, with the demo laid
// out at its own canvas and scaled uniformly to fit, centred. Main thread.
#pragma once

#include "kit/help/HelpDemo.h"

namespace quillmere {

struct HelpDemoThumbnail {
  HelpDemo demo;
  bool isPlaying{true};
  double aspectRatio{1.6};
  double cornerRadius{8};

  // The scale of the demo's canvas in a box of this size, and the scaled demo's frame in the box.
  static double scale(platform::Size canvas, platform::Size box);
  static platform::Rect demoFrame(platform::Size canvas, platform::Size box);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
