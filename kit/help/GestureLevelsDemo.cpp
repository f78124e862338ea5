/*
 * Plays two swipes in one cycle, the first before phase 0.5 and the second after it. state() takes
 * the window's progress and presence from HelpDemoSwipeTouches and adds the badges and the key
 * capsule, and body() passes the same time to the touches view so that both follow one clock.
 */
#include "kit/help/GestureLevelsDemo.h"

#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Mode = CursorPreviewOverlay::OverlayMode;

const std::vector<HelpDemoRange>& GestureLevelsDemo::motionRanges() {
  static const std::vector<HelpDemoRange> ranges = [] {
    std::vector<HelpDemoRange> r = HelpDemoSwipeTouches::motionRanges();
    // The ramps of the two badges, added to the ranges of the shared swipe animation.
    for (HelpDemoRange x : std::vector<HelpDemoRange>{{0, 0.05}, {0.45, 0.5}, {0.5, 0.55}, {0.95, 1}}) r.push_back(x);
    return r;
  }();
  return ranges;
}

GestureLevelsDemo::State GestureLevelsDemo::state() const {
  const double t = time;
  State s;
  // Both halves start from windowStart and differ in the target. levelTwoTarget lies 118 to the
  // right of the start, the distance between the two desktops (5 and 123), so the window keeps its
  // relative place on the second one.
  s.window = lerpRect(windowStart, t < 0.5 ? levelOneTarget : levelTwoTarget, HelpDemoSwipeTouches::windowProgress(t));
  s.windowOpacity = HelpDemoSwipeTouches::windowPresence(t);
  // The first badge is gone by 0.5, where the second begins to appear, so the two do not overlap.
  s.badgeOne = presenceWindow(t, 0, 0.5, 0.05);
  s.badgeTwo = presenceWindow(t, 0.5, 1.0, 0.05);
  // The key goes down at 0.56, halfway through the capsule's fade-in, and comes up at 0.86 as the
  // fade-out starts.
  s.controlDown = 0.56 < t && t < 0.86;
  s.capsuleOpacity = presenceWindow(t, 0.54, 0.90, 0.04);
  return s;
}

ui::View GestureLevelsDemo::body(ui::BodyContext&) const {
  const State s = state();
  static const HelpDemoSwipeTouches::Swipe first{{68, 59}, {1, 0}, ActionID("layout.place.preset.rightHalf"), Mode::followMouse};
  static const HelpDemoSwipeTouches::Swipe second{{68, 59}, {1, 0}, ActionID("core.screen.right"), Mode::followMouse};
  auto badge = [](const char* symbol, double opacity) {
    return centred(ui::Image::system(symbol, ui::ImageOptions(false, 18))
                       .font(ui::Font::system(18, ui::FontWeight::medium))
                       .foregroundStyle(ui::Color::accent()),
                   {120, 20})
        .opacity(opacity);
  };
  // The window uses canvas coordinates and is drawn after both desktops, so it can lie over
  // either.
  return ui::ZStack({placed(ui::View(HelpDemoDesktop{4}), {5, 42, 112, 70}), placed(ui::View(HelpDemoDesktop{4}), {123, 42, 112, 70}),
                     badge("1.circle.fill", s.badgeOne), badge("2.circle.fill", s.badgeTwo),
                     placed(ui::View(HelpDemoWindow{ui::Color::accent(), true, 48}), s.window).opacity(s.windowOpacity),
                     ui::View(HelpDemoSwipeTouches{time, first, second, {"\u2303"}}),
                     centred(ui::View(HelpDemoShortcutHUD{{{"\u2303", s.controlDown}}}), {95, 132}).opacity(s.capsuleOpacity)},
                    ui::Alignment::topLeading());
}

}  // namespace quillmere
