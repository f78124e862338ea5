/*
 * Computes one frame of a looping scene from a time between 0 and 1 and draws it. state() gives
 * each part its own stretch of the loop, and body() places the parts from those values alone, so a
 * frame depends on nothing drawn before it.
 */
#include "kit/help/DockGesturesDemo.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/dock/DockGestureBubbleView.h"
#include "kit/help/HelpDemoTrackpad.h"
#include "platform/ui/Node.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::easeOut;
using HelpDemoCurve::linear;

// These stretches repeat the times written in state(), such as 0.20 to 0.42 for the swipe, so a
// change there has to be made here too.
const std::vector<HelpDemoRange>& DockGesturesDemo::motionRanges() {
  static const std::vector<HelpDemoRange> ranges{{0.05, 0.12}, {0.1, 0.17}, {0.2, 0.42}, {0.24, 0.32}, {0.48, 0.55},
                                                 {0.5, 0.64},  {0.52, 0.6}, {0.53, 0.6}, {0.9, 1}};
  return ranges;
}

DockGesturesDemo::State DockGesturesDemo::state() const {
  const double t = time;
  State s;
  s.iconPresence = presenceWindow(t, 0.10, 0.55, 0.07);
  s.pointerPresence = presenceWindow(t, 0.05, 0.60, 0.07);
  s.bubblePresence = presenceWindow(t, 0.24, 0.60, 0.08);
  s.swipe = easeInOut((t - 0.20) / 0.22);
  s.growth = easeOut((t - 0.50) / 0.14);
  s.endFade = linear((t - 0.90) / 0.10);
  // windowStart() is centred on iconCentre, so the window comes out of the icon; at a growth of
  // 0.5 it is {60, 67.5, 61.5, 62}.
  s.window = lerpRect(windowStart(), windowEnd(), s.growth);
  // Zero at both ends of the loop, which hides the jump from the full window back to the small
  // one.
  s.windowOpacity = s.growth * (1 - s.endFade);
  return s;
}

ui::View DockGesturesDemo::body(ui::BodyContext&) const {
  const State s = state();
  const ui::Shape chrome = ui::Shape::roundedRectangle(DockGestureBubbleView::cornerRadius(), ui::RoundedCornerStyle::continuous);
  const platform::Rect bubble = bubbleRect();
  // Laid out at 100 by 67 and drawn at half scale to fit the 50 by 33.5 of bubbleRect(). The
  // second scale is anchored at the bottom, so the bubble opens upwards from the Dock.
  ui::View bubbleView = ui::View(DockGestureBubbleContentView{ActionID("layout.place.preset.leftHalf"), false, true})
                            .frame(100, 67)
                            .background(ui::ShapeStyle(ui::Material::regular), chrome)
                            .overlay(ui::StrokeBorder(chrome, DesignTokens::Color::thumbnailStroke(),
                                                      ui::StrokeStyle(DesignTokens::Border::hairlineWidth)))
                            .shadow(ui::Color::black().opacity(0.25), 8, 0, 2)
                            .scaleEffect(0.5)
                            .frame(bubble.size.width, bubble.size.height)
                            .scaleEffect(0.85 + 0.15 * s.bubblePresence, ui::UnitPoint::bottom())
                            .opacity(s.bubblePresence);
  // Later views lie on top, so the window grows behind the Dock and the pointer stays above both.
  return ui::ZStack(
      {ui::View(HelpDemoDesktop{4}),
       placed(ui::View(HelpDemoWindow{ui::Color::system(ui::SystemColor::orange), true, 48}), s.window).opacity(s.windowOpacity),
       centred(ui::View(HelpDemoDock{5, HelpDemoDock::Highlight{2, s.iconPresence}, 16}), iconCentre),
       centred(bubbleView, {bubble.origin.x + bubble.size.width / 2, bubble.origin.y + bubble.size.height / 2}),
       placed(ui::View(HelpDemoTrackpad{HelpDemoTrackpad::Gesture::swiping({-1, 0}, s.swipe), 2, s.iconPresence}), trackpadRect()),
       centred(ui::View(HelpDemoPointer{HelpDemoPointer::Kind::arrow, 0.75}), iconCentre).opacity(s.pointerPresence)},
      ui::Alignment::topLeading());
}

}  // namespace quillmere
