/*
 * Turns the inherited time into two amounts and draws one frame from them. state() works out how
 * far the switch and the card's contents have got, and body() hands these to the toggle and the
 * preview card. Nothing is remembered between frames, so a given time gives the same picture.
 * motionRanges() repeats the intervals used in state(), and the two must change together.
 */
#include "kit/help/WindowContentsDemo.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/help/HelpDemoParts.h"
#include "platform/ui/Node.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::linear;

ui::View HelpDemoToggle::body(ui::BodyContext&) const {
  const ui::Shape capsule = ui::Shape::capsule(ui::RoundedCornerStyle::continuous);
  ui::View track = ui::ZStack({ui::Fill(capsule, ui::Color::quaternary()), ui::Fill(capsule, ui::Color::accent().opacity(amount)),
                               ui::StrokeBorder(capsule, DesignTokens::Color::thumbnailStroke(),
                                                ui::StrokeStyle(DesignTokens::Border::hairlineWidth))})
                       .frame(size.width, size.height);
  ui::View knobView = ui::Fill(ui::Shape::circle(), ui::Color::white())
                          .shadow(ui::Color::black().opacity(0.25), 1, 0, 0.5)
                          .frame(knob, knob)
                          .offset(knobOffset(), 0);
  // The overlay starts at the leading edge, from which knobOffset() counts: with the default sizes
  // 2 when off and 2 + 13 = 15 when on, where the 15-point knob ends at 30 of 32.
  return track.overlay(knobView, ui::Alignment::leading());
}

const std::vector<HelpDemoRange>& WindowContentsDemo::motionRanges() {
  static const std::vector<HelpDemoRange> ranges{{0.10, 0.20}, {0.60, 0.70}, {0.18, 0.30}, {0.68, 0.80}};
  return ranges;
}

WindowContentsDemo::State WindowContentsDemo::state() const {
  const double t = time;
  // Each amount is a rise minus a later fall, which needs curves that stay at 0 before their
  // interval and at 1 after it. At 0.24 the contents are at 0.06 / 0.12 = 0.5, while the switch
  // finished its move at 0.20.
  return {easeInOut((t - 0.10) / 0.10) - easeInOut((t - 0.60) / 0.10), linear((t - 0.18) / 0.12) - linear((t - 0.68) / 0.12)};
}

ui::View WindowContentsDemo::body(ui::BodyContext&) const {
  const State s = state();
  const HelpDemoPreviewCard card{{100, 62}, HelpDemoPreviewCard::TrafficLights{false}, 1, ui::Color::accent(), s.contents,
                                 {0, 0, 1, 1}, 48, 1, false};
  // The panel's middle is 62 + 58 = 120, the same axis as the switch.
  return ui::ZStack({ui::View(HelpDemoDesktop{4}),
                     placed(ui::View(HelpDemoPreviewPanel{{100, 62}, {card}, 0, 0}), {(240 - 116) / 2.0, 14, 116, 88}),
                     centred(ui::View(HelpDemoToggle{s.toggle, {32, 19}, 15}), {120, 124})},
                    ui::Alignment::topLeading());
}

}  // namespace quillmere
