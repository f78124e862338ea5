/*
 * Derives both windows and the pointer from one moving edge, so they cannot drift apart during the
 * drag. state() computes the edge first because the rest depends on it, and body() draws the
 * result.
 */
#include "kit/help/LinkedResizeDemo.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using HelpDemoCurve::easeInOut;

const std::vector<HelpDemoRange>& LinkedResizeDemo::motionRanges() {
  static const std::vector<HelpDemoRange> ranges{{0, 0.06}, {0.94, 1}, {0.02, 0.14}, {0.16, 0.46}, {0.72, 0.92}};
  return ranges;
}

LinkedResizeDemo::State LinkedResizeDemo::state() const {
  const double t = time;
  State s;
  // The edge goes from 112 to 150 over 0.16 to 0.46, holds, and is back at 112 by 0.92, so the
  // loop closes without a jump.
  s.edge = 112 + 38 * (easeInOut((t - 0.16) / 0.30) - easeInOut((t - 0.72) / 0.20));
  const double q = easeInOut((t - 0.02) / 0.12);
  // Once q is 1, at 0.14, x equals the edge and follows it; the drag starts only at 0.16.
  s.pointer = {176 + (s.edge - 176) * q, 112 - 38 * q};
  s.pointerKind = q >= 1 ? HelpDemoPointer::Kind::resizeLeftRight : HelpDemoPointer::Kind::arrow;
  s.pointerOpacity = presenceWindow(t, 0, 1, 0.06);
  s.leftWindow = {16, 20, s.edge - 16, 104};
  // Outer sides stay at 16 and 224, so at edge 150 the widths are 134 and 74.
  s.rightWindow = {s.edge, 20, 224 - s.edge, 104};
  return s;
}

ui::View LinkedResizeDemo::body(ui::BodyContext&) const {
  const State s = state();
  return ui::ZStack({ui::View(HelpDemoDesktop{4}), placed(ui::View(HelpDemoWindow{ui::Color::accent(), true, 48}), s.leftWindow),
                     placed(ui::View(HelpDemoWindow{ui::Color::system(ui::SystemColor::orange), false, 48}), s.rightWindow),
                     centred(ui::View(HelpDemoPointer{s.pointerKind, 0.75}), s.pointer).opacity(s.pointerOpacity)},
                    ui::Alignment::topLeading());
}

}  // namespace quillmere
