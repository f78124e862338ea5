/*
 * Plays the help scenes: it converts uptime into a phase of the demo's cycle and builds the scene
 * for that phase. cutPoints() splits a cycle into moving and still segments;
 * HelpDemoMotionSchedule wakes an outer timeline at the cuts, and helpDemoFrame() decides whether
 * an inner frame clock has to run until the next one. HelpDemoView ties these together through a
 * HelpDemoPlayback record shared with the timeline closures. Scene data and construction both come
 * from the QUILLMERE_HELP_DEMOS list.
 */
#include "kit/help/HelpDemo.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <vector>

#include "kit/help/HelpDemoScenes.h"
#include "kit/help/HelpDemoStage.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace HelpDemoCurve {
namespace {
// Scenes pass raw expressions such as (t - 0.28) / 0.08; clamping makes them 0 before their range
// and 1 after it.
double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
}  // namespace
double easeInOut(double x) { return ui::UnitCurve::easeInOut().value(clamp01(x)); }
double easeOut(double x) { return ui::UnitCurve::easeOut().value(clamp01(x)); }
double linear(double x) { return clamp01(x); }
}  // namespace HelpDemoCurve

// Both ramps lie inside the window: for 0.22 to 0.72 with ramp 0.04 the value is 0.5 at 0.24, full
// from 0.26 to 0.68 and 0 again at 0.72. A ramp of zero or less gives hard steps. In a window
// shorter than two ramps the minimum peaks below 1.
double presenceWindow(double t, double start, double end, double ramp) {
  if (!(start < end)) return 0;
  auto progress = [ramp](double from, double t) {
    if (ramp <= 0) return t >= from ? 1.0 : 0.0;
    return std::clamp((t - from) / ramp, 0.0, 1.0);
  };
  const double rise = progress(start, t);
  const double fall = progress(end - ramp, t);
  return std::min(rise, 1 - fall);
}

double sceneFade(double t) {
  using HelpDemoCurve::linear;
  // Besides fading at both ends of the cycle, the scene dips to 0 at 0.5, which hides a change
  // between two halves.
  return std::min({linear(t / 0.05), 1 - linear((t - 0.95) / 0.05), 1 - presenceWindow(t, 0.46, 0.54, 0.04)});
}

platform::Rect lerpRect(const platform::Rect& a, const platform::Rect& b, double p) {
  auto mix = [p](double x, double y) { return x + (y - x) * p; };
  return {mix(a.origin.x, b.origin.x), mix(a.origin.y, b.origin.y), mix(a.size.width, b.size.width),
          mix(a.size.height, b.size.height)};
}

namespace {

template <class Scene>
HelpDemoSceneInfo infoOf() {
  // Keeps the address of the range list, so a scene's motionRanges() must return a reference to
  // something that outlives this table, such as a static.
  return {Scene::canvasSize(), Scene::cycleDuration, Scene::stillTime, &Scene::motionRanges()};
}

}  // namespace

const HelpDemoSceneInfo& helpDemoInfo(HelpDemo demo) {
  // Indexed by the demo's value. The size must grow with the list, or a new entry would be written
  // past the end.
  static const std::array<HelpDemoSceneInfo, 18> infos = [] {
    std::array<HelpDemoSceneInfo, 18> out;
#define X(name, type) out[static_cast<std::size_t>(HelpDemo::name)] = infoOf<type>();
    QUILLMERE_HELP_DEMOS(X)
#undef X
    return out;
  }();
  return infos[static_cast<std::size_t>(demo)];
}

ui::View helpDemoScene(HelpDemo demo, double time) {
  switch (demo) {
#define X(name, type) \
  case HelpDemo::name: return ui::View(type(time));
    QUILLMERE_HELP_DEMOS(X)
#undef X
  }
  // Reached for a value that matches no case: a bare desktop.
  return ui::View(HelpDemoDesktop{4});
}

// Returns sorted, distinct cut points, with a parallel flag for the segment that starts at each.
// Ranges {0.08, 0.26} and {0.22, 0.26} give 0, 0.08, 0.22, 0.26 with flags false, true, true,
// false.
HelpDemoCuts cutPoints(const std::vector<HelpDemoRange>& ranges) {
  HelpDemoCuts cuts;
  for (const HelpDemoRange& r : ranges) {
    for (double v : {r.lower, r.upper}) {
      v = std::clamp(v, 0.0, 1.0);
      // Phase 1 is phase 0 of the next cycle, so it gets no cut of its own. The 0 added below
      // keeps the list from being empty.
      if (v != 1) cuts.points.push_back(v);
    }
  }
  cuts.points.push_back(0);
  std::sort(cuts.points.begin(), cuts.points.end());
  cuts.points.erase(std::unique(cuts.points.begin(), cuts.points.end()), cuts.points.end());
  for (std::size_t i = 0; i < cuts.points.size(); ++i) {
    const double s = cuts.points[i];
    const double e = i + 1 < cuts.points.size() ? cuts.points[i + 1] : 1;
    // No range begins or ends inside a segment, so its midpoint speaks for the whole segment.
    // Zero-length ranges cut but do not count as motion.
    const double mid = (s + e) / 2;
    const bool moves = std::any_of(ranges.begin(), ranges.end(), [mid](const HelpDemoRange& r) {
      return r.lower < r.upper && r.lower <= mid && mid <= r.upper;
    });
    cuts.moving.push_back(moves);
  }
  return cuts;
}

std::optional<HelpDemoRange> HelpDemoCuts::holdSegment(double phase) const {
  // The nudge counts a wake-up that rounding puts just before a cut as having reached it. Past the
  // end it wraps to the first segment.
  double p = phase + 0.000001;
  if (p >= 1) p -= 1;
  // Searches from the last cut down; the first one not above p starts the segment that contains p.
  for (std::size_t i = points.size(); i-- > 0;) {
    if (points[i] > p) continue;
    if (moving[i]) return std::nullopt;
    return HelpDemoRange{points[i], i + 1 < points.size() ? points[i + 1] : 1.0};
  }
  return std::nullopt;
}

double helpDemoPhase(double start, double now, double cycleDuration) {
  const double elapsed = now - start;
  if (cycleDuration <= 0 || elapsed <= 0) return 0;
  // Start 10, now 17 and a cycle of 5 give 2 / 5 = 0.4. The result stays below 1.
  return std::fmod(elapsed, cycleDuration) / cycleDuration;
}

// Positions an iterator after the cuts already passed. With start 10, cycle 5, cuts 0 and 0.4 and
// from 13, the dates 10 and 12 are passed, so next() yields 13 itself and then 15, the first cut
// of loop 1.
HelpDemoMotionSchedule::Entries HelpDemoMotionSchedule::entries(double from) const {
  Entries e;
  // The iterator holds its own copy of the schedule and can outlive this object.
  e.schedule = std::make_shared<const HelpDemoMotionSchedule>(*this);
  e.pending = from;
  if (cycleDuration > 0) e.loop = std::max(0LL, static_cast<long long>(std::floor((from - start) / cycleDuration)));
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const double date = start + (cuts[i] + static_cast<double>(e.loop)) * cycleDuration;
    // A cut exactly at from counts as passed, so the following wake-up is later than from.
    if (date > from) break;
    e.index = i + 1;
  }
  return e;
}

std::optional<double> HelpDemoMotionSchedule::Entries::next() {
  if (pending) return std::exchange(pending, std::nullopt);
  if (schedule->cuts.empty() || schedule->cycleDuration <= 0) return std::nullopt;
  if (index == schedule->cuts.size()) {
    index = 0;
    ++loop;
  }
  const double date = schedule->start + (static_cast<double>(loop) + schedule->cuts[index]) * schedule->cycleDuration;
  ++index;
  return date;
}

std::optional<double> HelpDemoMotionSchedule::nextAfter(double after) const {
  Entries e = entries(after);
  // Drops the entry for after itself, which entries() puts first.
  e.pending.reset();
  return e.next();
}

HelpDemoFrame helpDemoFrame(HelpDemo demo, double start, double now, bool isPlaying, bool reduceMotion) {
  const HelpDemoSceneInfo& info = helpDemoInfo(demo);
  if (reduceMotion || !isPlaying) return {info.stillTime, HelpDemoFrameMode::still, true};
  // Computed once for all demos, as this runs for every frame drawn in motion. The lookup by value
  // below relies on allCases being in the order of the values.
  static const auto cutsByDemo = [] {
    std::vector<HelpDemoCuts> all;
    for (HelpDemo d : HelpDemo::allCases) all.push_back(cutPoints(*helpDemoInfo(d).motionRanges));
    return all;
  }();
  const double phase = helpDemoPhase(start, now, info.cycleDuration);
  if (auto hold = cutsByDemo[static_cast<std::size_t>(demo)].holdSegment(phase)) {
    // A hold is drawn at its midpoint, away from the edges where motion begins: 0.72 to 0.88 is
    // drawn at 0.80.
    return {(hold->lower + hold->upper) / 2, HelpDemoFrameMode::held, true};
  }
  return {phase, HelpDemoFrameMode::playing, false};
}

const char* helpDemoModeName(HelpDemoFrameMode mode) {
  switch (mode) {
    case HelpDemoFrameMode::playing: return "playing";
    case HelpDemoFrameMode::held: return "held";
    case HelpDemoFrameMode::still: return "still";
  }
  return "still";
}

namespace {

// Non-owning pointers in order of construction; the destructor removes its own entry, so newest()
// returns a live record or null.
std::vector<HelpDemoPlayback*>& liveRecords() {
  static std::vector<HelpDemoPlayback*> records;
  return records;
}

double uptimeOf(platform::MainLoop* loop) { return loop ? platform::toSeconds(loop->clock().uptime()) : 0; }

}  // namespace

HelpDemoPlayback::HelpDemoPlayback() { liveRecords().push_back(this); }
HelpDemoPlayback::~HelpDemoPlayback() { std::erase(liveRecords(), this); }
HelpDemoPlayback* HelpDemoPlayback::newest() { return liveRecords().empty() ? nullptr : liveRecords().back(); }

ui::View HelpDemoView::body(ui::BodyContext& ctx) const {
  platform::MainLoop* loop = ctx.loop();
  // The loop's start is read from the run loop's monotonic uptime, never the wall clock: a clock set
  // back would otherwise hold every playing demo at phase 0 until it caught up.
  auto start = ctx.state(uptimeOf(loop) - playedSeconds);
  auto record = ctx.stateObject<HelpDemoPlayback>([] { return std::make_shared<HelpDemoPlayback>(); });
  record->start = start.get();
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  record->demo = demo;
  record->reduceMotion = reduceMotion;
  record->isPlaying = isPlaying;

  const HelpDemoSceneInfo& info = helpDemoInfo(demo);
  const bool frozen = reduceMotion || !isPlaying;
  HelpDemoMotionSchedule schedule{record->start, info.cycleDuration, {}};
  // A frozen demo keeps an empty cut list, for which nextAfter() returns nothing, so the outer
  // timeline schedules no further wake-up.
  if (!frozen) schedule.cuts = cutPoints(*info.motionRanges).points;
  const HelpDemo shown = demo;
  const ui::Size canvas = info.canvasSize;

  ui::View timeline = ui::TimelineView(
      ui::TimelineSchedule::custom([schedule](platform::Duration after) -> std::optional<platform::Duration> {
        auto next = schedule.nextAfter(platform::toSeconds(after));
        if (!next) return std::nullopt;
        return platform::seconds(*next);
      }),
      [record, shown, canvas](const ui::TimelineContext& outer) {
        // Evaluated at each wake-up of the outer timeline; during a hold it pauses the inner 60 Hz
        // clock, and the next cut starts it again.
        const HelpDemoFrame atWake = record->frame(platform::toSeconds(outer.uptime));
        return ui::TimelineView(
            ui::TimelineSchedule::animation(platform::seconds(1.0 / 60), atWake.frameClockPaused),
            [record, shown, canvas, atWake](const ui::TimelineContext& frameContext) {
              HelpDemoFrame frame = atWake;
              // While the clock runs, the phase is read afresh for the frame; otherwise the frame
              // from the wake-up is reused.
              if (!atWake.frameClockPaused) frame = record->frame(platform::toSeconds(frameContext.uptime));
              ++record->framesDrawn;
              return helpDemoScene(shown, frame.time)
                  .frame(canvas.width, canvas.height, ui::Alignment::topLeading())
                  .background(ui::ShapeStyle(HelpDemoStage::windowBackground()))
                  .clipShape(ui::Shape::roundedRectangle(4, ui::RoundedCornerStyle::continuous));
            });
      });
  return timeline.accessibilityHidden().onChange<bool>(isPlaying, [start, loop](const bool&, const bool& now) {
    // Resuming starts the cycle from phase 0, without playedSeconds. Stopping needs no reset,
    // because a stopped demo shows its still frame.
    if (now) start.set(uptimeOf(loop));
  });
}

ui::View HelpDemoPlayerService::view(HelpDemo demo, bool isPlaying) const { return ui::View(HelpDemoView{demo, isPlaying}); }

double HelpDemoPlayerService::canvasWidth(HelpDemo demo) const { return helpDemoInfo(demo).canvasSize.width; }

}  // namespace quillmere
