/*
 * Plays two shortcuts in one loop, each pressing three keys, moving the window and fading out.
 * keyPresses() holds the key times that both state() and motionRanges() read, so those stay in
 * step by themselves. The window and capsule times are literals in both and must be changed
 * together. body() only draws what state() returns.
 */
#include "kit/help/KeyboardShortcutDemo.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using HelpDemoCurve::easeInOut;

// state() finds an entry at key * 2 + half, so the order is part of the contract: both halves of a
// key sit side by side, in the order the capsule lists the keys.
const std::vector<HelpDemoRange>& KeyboardShortcutDemo::keyPresses() {
  static const std::vector<HelpDemoRange> presses{{0.1, 0.4}, {0.6, 0.9}, {0.14, 0.4}, {0.64, 0.9}, {0.2, 0.36}, {0.7, 0.86}};
  return presses;
}

const std::vector<HelpDemoRange>& KeyboardShortcutDemo::motionRanges() {
  static const std::vector<HelpDemoRange> ranges = [] {
    std::vector<HelpDemoRange> r{{0.2, 0.28}, {0.7, 0.78}, {0, 0.05}, {0.95, 1}, {0.5, 0.5}};
    for (const HelpDemoRange& press : keyPresses()) {
      // A key changes at once, so each press adds two instants rather than the span between them.
      r.push_back({press.lower, press.lower});
      r.push_back({press.upper, press.upper});
    }
    for (const HelpDemoRange& fade : {HelpDemoRange{0.06, 0.46}, HelpDemoRange{0.56, 0.96}}) {
      r.push_back({fade.lower, fade.lower + 0.04});
      r.push_back({fade.upper - 0.04, fade.upper});
    }
    r.push_back({0.46, 0.5});
    r.push_back({0.5, 0.54});
    return r;
  }();
  return ranges;
}

// Yields (120, 132), the middle of the 240 wide canvas and 18 above its bottom edge.
platform::Point KeyboardShortcutDemo::capsuleCentre() {
  // The capsule is sized for the widest key set and centred; its centre does not depend on the size.
  static const platform::Point centre = [] {
    const platform::Size size = HelpDemoShortcutHUD::size({"\u2303", "\u2325", "\u21A9"});
    const platform::Rect rect{120 - size.width / 2, 132 - size.height / 2, size.width, size.height};
    return platform::Point{rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
  }();
  return centre;
}

KeyboardShortcutDemo::State KeyboardShortcutDemo::state() const {
  const double t = time;
  const bool second = t >= 0.5;
  const platform::Rect r0{60, 22, 120, 76};
  // At 0.5 the target changes and p starts over, so the window jumps back to r0 for the second
  // shortcut. The half-width target ends at x 118, the full one at 236, 4 from the canvas edge.
  const platform::Rect r1 = second ? platform::Rect{4, 4, 232, 112} : platform::Rect{4, 4, 114, 112};
  const double p = easeInOut((t - (second ? 0.7 : 0.2)) / 0.08);
  State s;
  s.window = lerpRect(r0, r1, p);
  s.windowOpacity = sceneFade(t);
  const auto& presses = keyPresses();
  auto down = [&](std::size_t key) {
    // The third key in the second half reads entry 5, 0.7 to 0.86. Its press starts with the
    // window's move.
    const HelpDemoRange& w = presses[key * 2 + (second ? 1 : 0)];
    return w.lower < t && t < w.upper;
  };
  s.keys = {{"\u2303", down(0)}, {"\u2325", down(1)}, {second ? "\u21A9" : "\u2190", down(2)}};
  s.capsuleOpacity = second ? presenceWindow(t, 0.56, 0.96, 0.04) : presenceWindow(t, 0.06, 0.46, 0.04);
  return s;
}

ui::View KeyboardShortcutDemo::body(ui::BodyContext&) const {
  const State s = state();
  return ui::ZStack({ui::View(HelpDemoDesktop{4}),
                     placed(ui::View(HelpDemoWindow{ui::Color::accent(), true, 48}), s.window).opacity(s.windowOpacity),
                     centred(ui::View(HelpDemoShortcutHUD{s.keys}), capsuleCentre()).opacity(s.capsuleOpacity)},
                    ui::Alignment::topLeading());
}

}  // namespace quillmere
