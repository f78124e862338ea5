/*
 * Turns the loop phase into the input side of a two-swipe demo. state() reuses one set of times
 * for both halves by adding 0.5 in the second, and body() picks the matching Swipe for direction,
 * action and position. The static window functions work from the phase alone. Their times are
 * repeated as literals in motionRanges(), so a changed time must change in both places.
 */
#include "kit/help/HelpDemoSwipeTouches.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "kit/help/HelpDemoPalette.h"
#include "kit/help/HelpDemoStage.h"
#include "kit/help/HelpDemoTrackpad.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::linear;

namespace {
double eased(double t, double a, double d) { return easeInOut((t - a) / d); }
}  // namespace

// Dividing by 6 turns the token's duration into loop phase, which fits only a loop of that length.
double HelpDemoSwipeTouches::settleTime() {
  static const double settle = DesignTokens::Animation::fastDuration / 6;
  return settle;
}

double HelpDemoSwipeTouches::windowProgress(double t) { return eased(t, t < 0.5 ? 0.18 : 0.68, 0.08); }

// The dip between 0.46 and 0.54 is lowest at 0.5, where windowProgress() drops back to its start,
// so the window's jump is hidden.
double HelpDemoSwipeTouches::windowPresence(double t) {
  return std::min({linear(t / 0.05), 1 - linear((t - 0.95) / 0.05), 1 - presenceWindow(t, 0.46, 0.54, 0.04)});
}

const std::vector<HelpDemoRange>& HelpDemoSwipeTouches::motionRanges() {
  static const std::vector<HelpDemoRange> ranges = [] {
    const double c = settleTime();
    std::vector<HelpDemoRange> r{{0.18, 0.26}, {0.68, 0.76}, {0, 0.05}, {0.95, 1}, {0.10, 0.22}, {0.60, 0.72}, {0.505, 0.555}, {0.885, 0.935}};
    // Empty ranges mark instants at which something switches without a fade, such as the pointer
    // vanishing at 0.18 and returning at 0.33.
    for (double p : {0.5, 0.56, 0.86, 0.18, 0.33, 0.68, 0.83}) r.push_back({p, p});
    for (double a : {0.18, 0.33, 0.68, 0.83}) r.push_back({a, a + c});
    for (HelpDemoRange x : std::vector<HelpDemoRange>{{0.46, 0.5}, {0.5, 0.54}, {0.54, 0.58}, {0.86, 0.9}, {0.08, 0.11}, {0.33, 0.36},
                                                      {0.58, 0.61}, {0.83, 0.86}, {0.04, 0.08}, {0.36, 0.4}, {0.54, 0.58}, {0.86, 0.9}}) {
      r.push_back(x);
    }
    return r;
  }();
  return ranges;
}

platform::Rect HelpDemoSwipeTouches::trackpadFrame(const std::vector<std::string>& keys, double t) {
  const platform::Size canvas = HelpDemoStage::canvasSize();
  const double s = eased(t, 0.505, 0.05) - eased(t, 0.885, 0.05);
  // Half the width of capsule, gap of 8 and trackpad together. A capsule 58 wide gives 54, so the
  // trackpad slides from x 99 to 132 and the group stays centred on 120. Without keys f is 21 and
  // nothing moves.
  const double f = keys.empty() ? 21 : (HelpDemoShortcutHUD::size(keys).width + 8 + 42) / 2;
  return {(canvas.width / 2 - 21) + s * (f - 21), canvas.height - 18 - 15.75, 42, 31.5};
}

HelpDemoSwipeTouches::State HelpDemoSwipeTouches::state() const {
  const double t = time;
  const bool second = t >= 0.5;
  const double shift = second ? 0.5 : 0;
  State s;
  s.secondHalf = second;
  s.swipeProgress = eased(t, 0.10 + shift, 0.12);
  s.fingerPresence = presenceWindow(t, 0.08 + shift, 0.36 + shift, 0.03);
  // The pointer gives way to the action preview here, at the phase where windowProgress() starts
  // and two thirds into the swipe's time.
  const bool recognised = t >= 0.18 + shift && t < 0.33 + shift;
  s.pointerOpacity = recognised ? 0 : presenceWindow(t, 0.04 + shift, 0.40 + shift, 0.04);
  s.previewOpacity = presenceWindow(t, 0.18 + shift, 0.33 + shift + settleTime(), settleTime());
  s.trackpad = trackpadFrame(keys, t);
  return s;
}

ui::View HelpDemoSwipeTouches::body(ui::BodyContext&) const {
  const State s = state();
  const Swipe& swipe = s.secondHalf ? second : first;
  return ui::ZStack({placed(ui::View(HelpDemoTrackpad{HelpDemoTrackpad::Gesture::swiping(swipe.direction, s.swipeProgress), 2,
                                                      s.fingerPresence}),
                            s.trackpad),
                     centred(ui::View(HelpDemoPointer{HelpDemoPointer::Kind::arrow, 0.75}), swipe.pointer).opacity(s.pointerOpacity),
                     centred(ui::View(HelpDemoCursorPreview{swipe.action, swipe.mode, 0.75}), swipe.pointer).opacity(s.previewOpacity)},
                    ui::Alignment::topLeading());
}

}  // namespace quillmere
