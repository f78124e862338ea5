/*
 * Shows a pinch on the trackpad closing the middle of three tabs. state() derives the pointer,
 * fingers, badge and tab geometry from the phase in time, and body() draws a tab strip over the
 * window from that geometry. The single value closing drives both the shrinking tab and the
 * neighbour that fills its place, so the two cannot drift apart. The same value runs back at the
 * end of the loop to restore the strip.
 */
#include "kit/help/PinchToCloseDemo.h"

#include "kit/help/HelpDemoTrackpad.h"
#include "platform/ui/Node.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::linear;

// Phase intervals in which state() changes a value. {0.40, 0.46} appears twice because the pointer
// fades out while the badge fades in.
const std::vector<HelpDemoRange>& PinchToCloseDemo::motionRanges() {
  static const std::vector<HelpDemoRange> ranges{{0.62, 0.78}, {0.90, 1.00}, {0.20, 0.42}, {0.02, 0.12}, {0.00, 0.04},
                                                 {0.40, 0.46}, {0.10, 0.15}, {0.59, 0.64}, {0.40, 0.46}, {0.60, 0.66}};
  return ranges;
}

PinchToCloseDemo::State PinchToCloseDemo::state() const {
  const double t = time;
  State s;
  const double m = easeInOut((t - 0.02) / 0.10);
  s.pointer = {pointerStart.x + m * (tabCentre.x - pointerStart.x), pointerStart.y + m * (tabCentre.y - pointerStart.y)};
  s.pointerOpacity = std::min(linear(t / 0.04), 1 - linear((t - 0.40) / 0.06));
  s.fingerPresence = presenceWindow(t, 0.10, 0.64, 0.05);
  // The pinch is not wound back within the loop. The fingers are gone by 0.64 and return from
  // 0.10, so the jump to 0 at the restart is not seen.
  s.pinch = easeInOut((t - 0.20) / 0.22);
  s.badge = presenceWindow(t, 0.40, 0.66, 0.06);
  // Rises to 1 by 0.78, holds, and falls back to 0 from 0.90 to 1. The loop thus ends with the
  // tabs as they were at its start.
  s.closing = easeInOut((t - 0.62) / 0.16) - easeInOut((t - 0.90) / 0.10);
  for (int i = 0; i < 3; ++i) {
    Tab& tab = s.tabs[static_cast<std::size_t>(i)];
    // Tabs are 50 wide with a gap of 4, so they start at 34, 88 and 142. The middle one is centred
    // on 88 + 25 = 113, which must agree with tabCentre.
    tab.x = windowFrame.origin.x + 6 + 54 * i;
    // The shift covers a tab and its gap: with closing at 0.5 the last tab is at 115, and at 1 it
    // reaches 88, where the middle tab stood.
    if (i == 2) tab.x -= 54 * s.closing;
    if (i == 1) {
      tab.width = 50 * (1 - s.closing);
      tab.opacity = 1 - s.closing;
    }
  }
  return s;
}

ui::View PinchToCloseDemo::body(ui::BodyContext&) const {
  const State s = state();
  // One point narrower than the window on either side, so the window's edge stays visible.
  std::vector<ui::View> strip{ui::ColorView(ui::Color::system(ui::SystemColor::windowBackground))
                                  .frame(windowFrame.size.width - 2, 19)
                                  .offset(windowFrame.origin.x + 1, stripTop)};
  const ui::Shape tabShape = ui::Shape::roundedRectangle(3, ui::RoundedCornerStyle::continuous);
  for (int i = 0; i < 3; ++i) {
    const Tab& tab = s.tabs[static_cast<std::size_t>(i)];
    ui::View content = ui::HStack({ui::Image::system("xmark", ui::ImageOptions(false, 4.5))
                                       .font(ui::Font::system(4.5, ui::FontWeight::bold))
                                       .foregroundStyle(ui::Color::secondary())
                                       .frame(7, 7),
                                   ui::Fill(ui::Shape::capsule(ui::RoundedCornerStyle::continuous), ui::Color::secondary().opacity(0.3))
                                       .frame(20, 2.5),
                                   ui::Spacer(0)},
                                  ui::VerticalAlignment::center(), 3);
    // The content is laid out at the full width of 50 first, and the outer frame then narrows and
    // clips it from the right. Without the first frame the content would be squeezed as the tab
    // closes. The max keeps the width from going below zero.
    strip.push_back(content.padding(ui::Edges::horizontal, 3)
                        .frame(50, 11, ui::Alignment::leading())
                        .background(ui::Fill(tabShape, ui::Color::secondary().opacity(i == 1 ? 0.2 : 0.12)))
                        .clipShape(tabShape)
                        .frame(std::max(0.0, tab.width), 11, ui::Alignment::leading())
                        .clipped()
                        .offset(tab.x, stripTop + 4)
                        .opacity(tab.opacity));
  }
  ui::View badge = ui::Image::system("xmark", ui::ImageOptions(false, 8))
                       .font(ui::Font::system(8, ui::FontWeight::bold))
                       .foregroundStyle(ui::Color::system(ui::SystemColor::systemRed))
                       .frame(16, 16)
                       .background(ui::Fill(ui::Shape::circle(), ui::Color::white()).shadow(ui::Color::black().opacity(0.3), 1.5))
                       .scaleEffect(0.85 + 0.15 * s.badge)
                       .opacity(s.badge);
  return ui::ZStack({ui::View(HelpDemoDesktop{4}), placed(ui::View(HelpDemoWindow{ui::Color::accent(), true, 48}), windowFrame),
                     ui::ZStack(std::move(strip), ui::Alignment::topLeading()),
                     placed(ui::View(HelpDemoTrackpad{HelpDemoTrackpad::Gesture::pinching(s.pinch), 2, s.fingerPresence}),
                            trackpadRect()),
                     centred(ui::View(HelpDemoPointer{HelpDemoPointer::Kind::arrow, 0.75}), s.pointer).opacity(s.pointerOpacity),
                     centred(badge, tabCentre)},
                    ui::Alignment::topLeading());
}

}  // namespace quillmere
