// The help demos' catalogue and player. Each demo is a scene: a pure function of the loop phase
// (0 up to 1) that builds a state and draws it, with a canvas size, a loop length, a still time and the
// ranges of the loop during which its picture moves. HelpDemoView plays a demo in a loop on the run loop's
// monotonic uptime clock, redrawing at up to 60 frames a second only inside the motion ranges and standing
// still when not playing or under reduce motion. HelpDemoPlayerService installs it behind the kit's help
// badges. Main thread.
//
//   HelpDemoView{HelpDemo::switcher, true}
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/HelpDemoPlayer.h"
#include "kit/vocabulary/HelpDemo.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/View.h"

namespace quillmere {

// A closed range of loop fractions; a point when lower equals upper.
struct HelpDemoRange {
  double lower{0};
  double upper{0};
  friend bool operator==(const HelpDemoRange&, const HelpDemoRange&) = default;
};

// The curves every scene uses, each of x clamped to 0...1: E the ease-in-out Bezier (0.42, 0, 0.58, 1),
// O the ease-out, L linear.
namespace HelpDemoCurve {
double easeInOut(double x);
double easeOut(double x);
double linear(double x);
}  // namespace HelpDemoCurve

// F(t; a, b, r): 0 outside [a, b], 1 inside [a + r, b - r], straight ramps; r <= 0 makes steps.
double presenceWindow(double t, double start, double end, double ramp);
// The fade of the two-half demos: in over 0-0.05, out over 0.95-1, a dip to 0 at 0.5.
double sceneFade(double t);
// Min x, min y, width and height each interpolated by p.
platform::Rect lerpRect(const platform::Rect& a, const platform::Rect& b, double p);

// What the player needs of a scene, built once per demo.
struct HelpDemoSceneInfo {
  platform::Size canvasSize;
  double cycleDuration{0};
  double stillTime{0};
  const std::vector<HelpDemoRange>* motionRanges{nullptr};
};
const HelpDemoSceneInfo& helpDemoInfo(HelpDemo demo);
// The demo's scene at loop phase `time`.
platform::ui::View helpDemoScene(HelpDemo demo, double time);

// Cut points and moving flags derived from motion ranges.
struct HelpDemoCuts {
  std::vector<double> points;
  std::vector<bool> moving;
  // The still segment a phase falls in (nudged forward a millionth), none in a moving segment.
  std::optional<HelpDemoRange> holdSegment(double phase) const;
};
HelpDemoCuts cutPoints(const std::vector<HelpDemoRange>& ranges);

// The loop phase of uptime `now` for a loop started at `start` (seconds of uptime).
double helpDemoPhase(double start, double now, double cycleDuration);

// The wake-ups of a playing player: the query's start, then the uptime of every cut point of every
// following loop; a frozen player (no cuts) gets the start alone.
struct HelpDemoMotionSchedule {
  double start{0};
  double cycleDuration{0};
  std::vector<double> cuts;

  struct Entries {
    std::shared_ptr<const HelpDemoMotionSchedule> schedule;
    std::optional<double> pending;
    long long loop{0};
    std::size_t index{0};
    std::optional<double> next();
  };
  Entries entries(double from) const;
  // The first entry strictly after `after` (what the view layer's custom schedule asks).
  std::optional<double> nextAfter(double after) const;
};

// What the player draws at one moment.
enum class HelpDemoFrameMode { playing, held, still };
struct HelpDemoFrame {
  double time{0};
  HelpDemoFrameMode mode{HelpDemoFrameMode::still};
  bool frameClockPaused{true};
};
HelpDemoFrame helpDemoFrame(HelpDemo demo, double start, double now, bool isPlaying, bool reduceMotion);
const char* helpDemoModeName(HelpDemoFrameMode mode);

// The player's per-view record: when its loop started, what it last saw, how often it drew. The newest
// live record is the demo on screen (quillmere-sim's `help`).
struct HelpDemoPlayback {
  HelpDemo demo{HelpDemo::executionModes};
  double start{0};
  bool isPlaying{false};
  bool reduceMotion{false};
  std::size_t framesDrawn{0};

  HelpDemoPlayback();
  ~HelpDemoPlayback();
  HelpDemoPlayback(const HelpDemoPlayback&) = delete;
  HelpDemoPlayback& operator=(const HelpDemoPlayback&) = delete;

  HelpDemoFrame frame(double now) const { return helpDemoFrame(demo, start, now, isPlaying, reduceMotion); }
  static HelpDemoPlayback* newest();
};

struct HelpDemoView {
  HelpDemo demo;
  bool isPlaying{true};
  // How far the first loop has already played when the view appears (seconds).
  double playedSeconds{0};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// The player installed behind the kit's help badges.
class HelpDemoPlayerService : public HelpDemoPlayer {
 public:
  platform::ui::View view(HelpDemo demo, bool isPlaying) const override;
  double canvasWidth(HelpDemo demo) const override;
};

}  // namespace quillmere
