/*
 * Plays a window switch made with the keyboard. state() turns the phase in time into key states,
 * the panel's presence, the highlight's position and the raise of the chosen window, and body()
 * draws them over the same three windows that the cards stand for. The order matters: Command goes
 * up at 0.55, and the panel fades and the window rises from 0.56.
 */
#include "kit/help/SwitcherDemo.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::linear;

// Phase intervals in which state() changes a value; the highlight's two also cover the Tab
// presses, which begin and end with them.
const std::vector<HelpDemoRange>& SwitcherDemo::motionRanges() {
  static const std::vector<HelpDemoRange> ranges{{0.10, 0.10}, {0.55, 0.55}, {0.22, 0.27}, {0.38, 0.43},
                                                 {0.56, 0.62}, {0.90, 1.00}, {0.12, 0.17}, {0.56, 0.61}};
  return ranges;
}

const std::vector<ui::Color>& SwitcherDemo::windowTints() {
  static const std::vector<ui::Color> tints{ui::Color::accent(), ui::Color::system(ui::SystemColor::orange),
                                            ui::Color::system(ui::SystemColor::green)};
  return tints;
}

const std::vector<platform::Rect>& SwitcherDemo::windowFrames() {
  static const std::vector<platform::Rect> frames{{12, 14, 110, 72}, {60, 40, 110, 72}, {118, 22, 110, 72}};
  return frames;
}

SwitcherDemo::State SwitcherDemo::state() const {
  const double t = time;
  State s;
  // Two steps add up: 0 before the first Tab, 1 at 0.30, 2 from 0.43 on. The return to 0 at the
  // restart happens while the panel is hidden.
  s.highlight = easeInOut((t - 0.22) / 0.05) + easeInOut((t - 0.38) / 0.05);
  s.panelPresence = presenceWindow(t, 0.12, 0.61, 0.05);
  s.raise = std::min(linear((t - 0.56) / 0.06), 1 - linear((t - 0.90) / 0.10));
  s.commandDown = t >= 0.10 && t < 0.55;
  s.tabDown = (t >= 0.22 && t < 0.27) || (t >= 0.38 && t < 0.43);
  return s;
}

ui::View SwitcherDemo::body(ui::BodyContext&) const {
  const State s = state();
  std::vector<HelpDemoPreviewCard> cards;
  for (int k = 0; k < 3; ++k) {
    cards.push_back(HelpDemoPreviewCard{{62, 40}, HelpDemoPreviewCard::AppIcon{k + 1}, k + 1,
                                        windowTints()[static_cast<std::size_t>(k)], 1, {0, 0, 1, 1}, 48, 1, false});
  }
  const platform::Rect panel = panelRect();
  ui::View panelView = HelpDemoPanelPresence{s.panelPresence, 0.94, ui::UnitPoint::center()}
                           .apply(ui::View(HelpDemoPreviewPanel{{62, 40}, cards, s.highlight, 1}));
  return ui::ZStack({ui::View(HelpDemoDesktop{4}),
                     ui::View(HelpDemoWindowStack{windowFrames(), windowTints(), 2, s.raise}),
                     placed(panelView, panel),
                     centred(ui::View(HelpDemoShortcutHUD{{{"\u2318", s.commandDown}, {"\u21E5", s.tabDown}}}),
                             keyCapsuleCentre())},
                    ui::Alignment::topLeading());
}

}  // namespace quillmere
