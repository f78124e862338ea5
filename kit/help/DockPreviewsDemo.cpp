/*
 * Draws one frame of a looping scene from a single phase, time, running from 0 to 1. state() turns
 * the phase into opacities, progress values and a pointer position, and body() stacks views from
 * them, so nothing carries over between frames. The ranges in motionRanges() have to cover the
 * times at which state() changes, because playback holds one picture between them.
 */
#include "kit/help/DockPreviewsDemo.h"

#include "kit/help/HelpDemoParts.h"
#include "platform/ui/Node.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::easeOut;
using HelpDemoCurve::linear;
using platform::Point;

const std::vector<HelpDemoRange>& DockPreviewsDemo::motionRanges() {
  static const std::vector<HelpDemoRange> ranges{{0.08, 0.26}, {0.22, 0.26}, {0.28, 0.36}, {0.36, 0.52}, {0.48, 0.54},
                                                 {0.58, 0.68}, {0.64, 0.7},  {0.68, 0.72}, {0.88, 1},    {0.9, 1}};
  return ranges;
}

const std::vector<platform::Rect>& DockPreviewsDemo::windowFrames() {
  static const std::vector<platform::Rect> frames{{12, 8, 112, 66}, {100, 24, 128, 72}};
  return frames;
}

const std::vector<ui::Color>& DockPreviewsDemo::windowTints() {
  static const std::vector<ui::Color> tints{ui::Color::system(ui::SystemColor::orange), ui::Color::system(ui::SystemColor::teal)};
  return tints;
}

namespace {
Point towards(Point from, Point to, double p) { return {from.x + (to.x - from.x) * p, from.y + (to.y - from.y) * p}; }
}  // namespace

DockPreviewsDemo::State DockPreviewsDemo::state() const {
  const double t = time;
  State s;
  s.iconPresence = presenceWindow(t, 0.22, 0.72, 0.04);
  s.panelPresence = linear((t - 0.28) / 0.08) * (1 - linear((t - 0.64) / 0.06));
  // Stays at 1 after 0.54 without falling back; the panel that shows it has faded out by 0.70.
  s.highlight = linear((t - 0.48) / 0.06);
  // Rises over 0.64 to 0.70 and falls over 0.90 to 1, so the end of the loop matches its start at
  // 0. At 0.95 it is 0.5.
  s.raise = std::min(linear((t - 0.64) / 0.06), 1 - linear((t - 0.90) / 0.10));
  const double k = easeOut((t - 0.58) / 0.10);
  // The strict bounds leave ringSide empty outside 0.58 to 0.68, and body() then adds no ring.
  // Inside, the side grows from 6 towards 22 while the ring fades.
  if (k > 0 && k < 1) {
    s.ringSide = 6 + 16 * k;
    s.ringOpacity = 1 - k;
  }
  // Progress is clamped, so the pointer waits at the end of a leg: at 0.30 it already sits on
  // iconCentre, where the next leg starts at 0.36. The last leg ends on pointerRest, which avoids
  // a jump when the loop restarts.
  if (t < 0.36) s.pointer = towards(pointerRest, iconCentre, easeInOut((t - 0.08) / 0.18));
  else if (t < 0.88) s.pointer = towards(iconCentre, cardPoint, easeInOut((t - 0.36) / 0.16));
  else s.pointer = towards(cardPoint, pointerRest, easeInOut((t - 0.88) / 0.12));
  s.secondCardLit = s.highlight > 0.5;
  return s;
}

ui::View DockPreviewsDemo::body(ui::BodyContext&) const {
  const State s = state();
  std::vector<HelpDemoPreviewCard> cards;
  for (int i = 0; i < 2; ++i) {
    cards.push_back(HelpDemoPreviewCard{{62, 40}, HelpDemoPreviewCard::TrafficLights{i == 1 && s.secondCardLit}, 2,
                                        windowTints()[static_cast<std::size_t>(i)], 1, {0, 0, 1, 1}, 48, 1, false});
  }
  ui::View panel = HelpDemoPanelPresence{s.panelPresence, 0.92, ui::UnitPoint::bottom()}.apply(
      ui::View(HelpDemoPreviewPanel{{62, 40}, cards, 1, s.highlight}));
  // Later layers draw over earlier ones, so the ring and then the pointer are appended last.
  std::vector<ui::View> layers{ui::View(HelpDemoDesktop{4}), ui::View(HelpDemoWindowStack{windowFrames(), windowTints(), 1, s.raise}),
                               centred(ui::View(HelpDemoDock{5, HelpDemoDock::Highlight{2, s.iconPresence}, 20}), iconCentre),
                               placed(panel, panelRect())};
  if (s.ringSide) {
    layers.push_back(centred(ui::StrokeBorder(ui::Shape::circle(), ui::Color::accent(), ui::StrokeStyle(1.5))
                                 .frame(*s.ringSide, *s.ringSide)
                                 .opacity(s.ringOpacity),
                             cardPoint));
  }
  layers.push_back(centred(ui::View(HelpDemoPointer{HelpDemoPointer::Kind::arrow, 0.75}), s.pointer));
  return ui::ZStack(std::move(layers), ui::Alignment::topLeading());
}

}  // namespace quillmere
