/*
 * Builds each frame from the time alone: state() places the window and the key capsule, and body()
 * stacks them with the touches. HelpDemoSwipeTouches supplies the window's progress and presence
 * as well as the touch drawing, so fingers and window follow one timeline. Both swipes start at
 * points derived from kStart, and move with it when that rectangle changes.
 */
#include "kit/help/WindowGesturesDemo.h"

#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Mode = CursorPreviewOverlay::OverlayMode;

namespace {
constexpr platform::Rect kStart{60, 22, 120, 76};
}  // namespace

const HelpDemoSwipeTouches::Swipe& WindowGesturesDemo::firstSwipe() {
  static const HelpDemoSwipeTouches::Swipe swipe{{kStart.origin.x + 30, kStart.origin.y + 5}, {-1, 0},
                                                 ActionID("layout.place.preset.leftHalf"), Mode::followMouse};
  return swipe;
}

const HelpDemoSwipeTouches::Swipe& WindowGesturesDemo::secondSwipe() {
  // Works out to (60 + 120 - 24, 22 + 38 + 8) = (156, 68), inside the window near its right edge.
  static const HelpDemoSwipeTouches::Swipe swipe{{kStart.origin.x + kStart.size.width - 24, kStart.origin.y + kStart.size.height / 2 + 8},
                                                 {1, 0}, ActionID("layout.place.preset.rightHalf"), Mode::centered};
  return swipe;
}

platform::Point WindowGesturesDemo::capsuleCentre() {
  static const platform::Point centre = [] {
    const platform::Size size = HelpDemoShortcutHUD::size({"\u2325"});
    const platform::Size canvas = canvasSize();
    // Centres a row made of the capsule and 50 more points to its right. The capsule's own size
    // cancels out: its centre is always 25 left of the canvas's middle and 18 above its bottom.
    const platform::Rect frame{canvas.width / 2 - (size.width + 8 + 42) / 2, canvas.height - 18 - size.height / 2, size.width, size.height};
    return platform::Point{frame.origin.x + size.width / 2, frame.origin.y + size.height / 2};
  }();
  return centre;
}

WindowGesturesDemo::State WindowGesturesDemo::state() const {
  const double t = time;
  // The target jumps from left to right at 0.5. This stays unseen only while windowProgress() is 0
  // there, when the target has no effect, or while the window is transparent.
  const platform::Rect target = t < 0.5 ? platform::Rect{4, 4, 114, 108} : platform::Rect{122, 4, 114, 108};
  // The key is down strictly between 0.56 and 0.86, within the capsule's 0.54 to 0.9, so the press
  // and the release both happen while the capsule is present.
  return {lerpRect(kStart, target, HelpDemoSwipeTouches::windowProgress(t)), HelpDemoSwipeTouches::windowPresence(t),
          0.56 < t && t < 0.86, presenceWindow(t, 0.54, 0.9, 0.04)};
}

ui::View WindowGesturesDemo::body(ui::BodyContext&) const {
  const State s = state();
  return ui::ZStack({ui::View(HelpDemoDesktop{4}),
                     placed(ui::View(HelpDemoWindow{ui::Color::accent(), true, 48}), s.window).opacity(s.windowOpacity),
                     ui::View(HelpDemoSwipeTouches{time, firstSwipe(), secondSwipe(), {"\u2325"}}),
                     centred(ui::View(HelpDemoShortcutHUD{{{"\u2325", s.optionDown}}}), capsuleCentre()).opacity(s.capsuleOpacity)},
                    ui::Alignment::topLeading());
}

}  // namespace quillmere
