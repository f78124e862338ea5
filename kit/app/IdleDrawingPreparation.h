// IdleDrawingPreparation: what the first texts of any surface would wait for (the text engine's fonts, those
// of application icons' initials, the type styles' line heights, the shortcut chips' modifier symbols),
// loaded while the program waits for input after its start: a step a turn of the main loop, each a short
// rest after the last, so that input that comes meanwhile is answered first and nothing of it lies on the
// start's path.
#pragma once

#include <functional>

namespace quillmere {

namespace platform {
class MainLoop;
}

class IdleDrawingPreparation {
 public:
  // Starts the steps on `loop`, the first `kFirstRest` from now. Once a program run.
  static void start(platform::MainLoop& loop);
  // Whether every step has run.
  static bool finished();

  // How long the program rests after its start before the first step, and between steps.
  static constexpr double kFirstRest = 0.05;
  static constexpr double kStepRest = 0.002;
};

}  // namespace quillmere
