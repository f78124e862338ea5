/*
 * Shows two mouse drags per loop, each with its trail, action preview and window move. state()
 * uses one timeline for both halves, shifted by 0.5 in the second, and switches start point,
 * direction and target rect with it. body() draws the trail from the same points that place the
 * preview and the pointer. motionRanges() repeats these times as literals, so the two must be
 * changed together.
 */
#include "kit/help/MouseGesturesDemo.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "kit/help/HelpDemoPalette.h"
#include "platform/ui/Node.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::easeOut;
using HelpDemoCurve::linear;

// The token's duration as a share of the loop, since all times here are phases; the preview fades
// in and out over this span.
double MouseGesturesDemo::fastFraction() {
  static const double f = DesignTokens::Animation::fastDuration / cycleDuration;
  return f;
}

const std::vector<HelpDemoRange>& MouseGesturesDemo::motionRanges() {
  static const std::vector<HelpDemoRange> ranges = [] {
    const double f = fastFraction();
    // The list is neither sorted nor free of repeats: 0.42 to 0.46 appears here for the trail and
    // again below for the capsule.
    std::vector<HelpDemoRange> r{{0.2, 0.28}, {0.7, 0.78}, {0.26, 0.34}, {0.76, 0.84}, {0, 0.05}, {0.95, 1}, {0.42, 0.46}, {0.92, 0.96},
                                 {0.5, 0.5}};
    for (double p : {0.12, 0.42, 0.62, 0.92}) r.push_back({p, p});
    for (HelpDemoRange press : {HelpDemoRange{0.2, 0.42}, HelpDemoRange{0.7, 0.92}}) {
      r.push_back({press.lower, press.lower});
      r.push_back({press.upper, press.upper});
      r.push_back({press.lower, press.lower + f});
      r.push_back({press.upper, press.upper + f});
    }
    for (HelpDemoRange x : std::vector<HelpDemoRange>{{0.08, 0.12}, {0.42, 0.46}, {0.58, 0.62}, {0.92, 0.96}, {0.46, 0.5}, {0.5, 0.54}}) {
      r.push_back(x);
    }
    return r;
  }();
  return ranges;
}

MouseGesturesDemo::State MouseGesturesDemo::state() const {
  const double t = time;
  const bool second = t >= 0.5;
  const double shift = second ? 0.5 : 0;
  State s;
  s.secondHalf = second;
  s.dragStart = second ? platform::Point{120, 76} : platform::Point{140, 70};
  const platform::Point d = second ? platform::Point{0, -32} : platform::Point{-40, 0};
  s.dragProgress = easeOut((t - 0.2 - shift) / 0.08);
  // The first drag runs from (140, 70) to (100, 70), the second from (120, 76) up to (120, 44).
  s.dragPoint = {s.dragStart.x + s.dragProgress * d.x, s.dragStart.y + s.dragProgress * d.y};
  const platform::Rect r1 = second ? platform::Rect{4, 4, 232, 108} : platform::Rect{4, 4, 114, 108};
  // The window sets off at 0.26, shortly before the drag ends at 0.28, and arrives at 0.34.
  s.window = lerpRect({60, 22, 120, 76}, r1, easeInOut((t - 0.26 - shift) / 0.08));
  s.sceneOpacity = sceneFade(t);
  // Before the drag the line has no length, and its round caps would still draw a dot.
  s.trailOpacity = s.dragProgress == 0 ? 0 : (1 - linear((t - 0.42 - shift) / 0.04)) * s.sceneOpacity;
  const double a = 0.2 + shift, b = 0.42 + shift, f = fastFraction();
  // The end is b + f so that the fade-out begins at the release, 0.42, rather than finishing
  // there.
  s.previewOpacity = presenceWindow(t, a, b + f, f) * s.sceneOpacity;
  // Hidden from press to release while the preview stands at the start point; at 0.42 the pointer
  // returns at the drag's end.
  s.pointerOpacity = (a <= t && t < b) ? 0 : s.sceneOpacity;
  s.optionDown = second ? (0.62 < t && t < 0.92) : (0.12 < t && t < 0.42);
  s.capsuleOpacity = second ? presenceWindow(t, 0.58, 0.96, 0.04) : presenceWindow(t, 0.08, 0.46, 0.04);
  return s;
}

ui::View MouseGesturesDemo::body(ui::BodyContext&) const {
  const State s = state();
  const platform::Point from = s.dragStart, to = s.dragPoint;
  // The path is in canvas coordinates and ignores the rect it is given, which works because the
  // stack is aligned to its top-left corner. The points are captured by value, so the closure does
  // not refer to the local state.
  ui::View trail = ui::Stroke(ui::Shape::custom([from, to](const platform::Rect&) {
                                ui::Path path;
                                path.move(from);
                                path.addLine(to);
                                return path;
                              }),
                              ui::Color::accent().opacity(0.55), ui::StrokeStyle(2, ui::LineCap::round, ui::LineJoin::miter, 10))
                       .opacity(s.trailOpacity);
  // Must agree with the target rect chosen in state(), or the preview would announce a different
  // move from the one shown.
  const ActionID action(s.secondHalf ? "core.fullscreen.entireScreen" : "layout.place.preset.leftHalf");
  return ui::ZStack(
      {ui::View(HelpDemoDesktop{4}), placed(ui::View(HelpDemoWindow{ui::Color::accent(), true, 48}), s.window).opacity(s.sceneOpacity),
       trail,
       centred(ui::View(HelpDemoCursorPreview{action, CursorPreviewOverlay::OverlayMode::centered, 0.75}), s.dragStart)
           .opacity(s.previewOpacity),
       centred(ui::View(HelpDemoPointer{HelpDemoPointer::Kind::arrow, 0.75}), s.dragPoint).opacity(s.pointerOpacity),
       centred(ui::View(HelpDemoShortcutHUD{{{"\u2325", s.optionDown}}}), {120, 132}).opacity(s.capsuleOpacity),
       centred(ui::Image::system("computermouse", ui::ImageOptions(false, 13))
                   .font(ui::Font::system(13))
                   .foregroundStyle(s.optionDown ? ui::Color::accent() : ui::Color::secondary()),
               {222, 132})},
      ui::Alignment::topLeading());
}

}  // namespace quillmere
