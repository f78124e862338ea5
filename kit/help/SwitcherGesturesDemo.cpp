/*
 * Draws the two-finger swipe in both forms of the switcher, the preview panel and the icon strip.
 * Both scenes take their values from SwitcherGestureState::at(), so their timing is the same, and
 * both put pointerAndTrackpad() on top. They differ in how they show placement: the first moves
 * the window inside the middle card, the second swaps the middle icon for the feedback symbol.
 * Index 1 is the middle item throughout, and each scene's fixed pointer position must lie on it.
 */
#include "kit/help/SwitcherGesturesDemo.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "kit/help/HelpDemoParts.h"
#include "kit/help/HelpDemoTrackpad.h"
#include "kit/switcher/SwitcherView.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/ui/Node.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::linear;

namespace {

// Icon numbers in the order of the items, paired by index with tints().
const std::array<int, 3> kIcons{1, 2, 4};

const std::vector<ui::Color>& tints() {
  static const std::vector<ui::Color> list{ui::Color::accent(), ui::Color::system(ui::SystemColor::orange),
                                           ui::Color::system(ui::SystemColor::green)};
  return list;
}

// The pointer does not travel in these scenes; it only fades at the given point, while the swipe
// runs to the left as the direction {-1, 0} says.
ui::View pointerAndTrackpad(const SwitcherGestureState& s, platform::Point pointer) {
  return ui::ZStack({placed(ui::View(HelpDemoTrackpad{HelpDemoTrackpad::Gesture::swiping({-1, 0}, s.swipe), 2, s.fingerPresence}),
                            SwitcherGestureState::trackpadRect()),
                     centred(ui::View(HelpDemoPointer{HelpDemoPointer::Kind::arrow, 0.75}), pointer).opacity(s.pointerOpacity)},
                    ui::Alignment::topLeading());
}

// The application's name as the file manager shows it, without ".app"; empty when it is not installed.
std::string appName(int icon) {
  // Asks whether a platform is installed before reaching for the current one, so the demo can also
  // be drawn without it; the name is then empty.
  platform::Workspace* workspace = platform::Platform::installed() ? platform::Platform::current().workspace : nullptr;
  if (!workspace) return {};
  auto url = workspace->urlForApplication(HelpDemoStage::appIconIdentifiers()[static_cast<std::size_t>(HelpDemoStage::wrappedIconIndex(icon))]);
  if (!url) return {};
  // With no slash in the string, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
  // string is kept.
  std::string name = url->substr(url->find_last_of('/') + 1);
  // The length test leaves a name that is just ".app" as it is instead of emptying it.
  if (name.size() > 4 && name.ends_with(".app")) name.resize(name.size() - 4);
  return name;
}

}  // namespace

// The values fill the fields by position, so they must keep the order of the declaration.
// Placement follows the swipe up to 1 and is then wound back between 0.88 and 0.98: at 0.93 it is
// 1 * (1 - 0.5) = 0.5. The swipe itself stays at 1, with the fingers already hidden from 0.62.
SwitcherGestureState SwitcherGestureState::at(double t) {
  return {easeInOut((t - 0.20) / 0.20), easeInOut((t - 0.20) / 0.20) * (1 - linear((t - 0.88) / 0.10)),
          presenceWindow(t, 0.10, 0.62, 0.07), presenceWindow(t, 0.05, 0.66, 0.07)};
}

const std::vector<HelpDemoRange>& SwitcherGestureState::motionRanges() {
  static const std::vector<HelpDemoRange> ranges{{0.10, 0.17}, {0.55, 0.62}, {0.05, 0.12}, {0.59, 0.66}, {0.20, 0.40}, {0.88, 0.98}};
  return ranges;
}

const std::vector<platform::Rect>& SwitcherGesturesDemo::cardWindowFrames() {
  static const std::vector<platform::Rect> frames{{0.08, 0.14, 0.62, 0.70}, {0.20, 0.18, 0.62, 0.68}, {0.30, 0.10, 0.62, 0.76}};
  return frames;
}

// Blends from the middle card's resting frame to the left half in fractions of the slot. Halfway,
// {0.20, 0.18, 0.62, 0.68} has become {0.10, 0.09, 0.56, 0.84}.
platform::Rect SwitcherGesturesDemo::movingFrame() const {
  return lerpRect(cardWindowFrames()[1], {0, 0, 0.5, 1}, state().placement);
}

ui::View SwitcherGesturesDemo::body(ui::BodyContext&) const {
  const SwitcherGestureState s = state();
  std::vector<HelpDemoPreviewCard> cards;
  for (int k = 0; k < 3; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // Only the middle card takes the moving frame; its neighbours keep their resting ones.
    cards.push_back(HelpDemoPreviewCard{{64, 40}, HelpDemoPreviewCard::AppIcon{kIcons[i]}, kIcons[i], tints()[i], 1,
                                        k == 1 ? movingFrame() : cardWindowFrames()[i], 48, 0.5, true});
  }
  return ui::ZStack({ui::View(HelpDemoDesktop{4}), placed(ui::View(HelpDemoPreviewPanel{{64, 40}, cards, 1, 1}), {10, 42, 220, 66}),
                     pointerAndTrackpad(s, pointer)},
                    ui::Alignment::topLeading());
}

// Repeats the arithmetic of body(): three cells of 104 * 0.62 = 64.48 plus a padding of 5 on both
// sides give 203.44. With a line height of 14 the height is 96 * 0.62 + 10 = 69.52. A change to
// the cell's size or padding must be made in both places.
platform::Size SwitcherGesturesIconsDemo::stripSize() {
  const double l = DesignTokens::Typography::captionRegular.lineHeight.value_or(14);
  return {203.44, (l + 74 + 8) * 0.62 + 10};
}

ui::View SwitcherGesturesIconsDemo::body(ui::BodyContext&) const {
  const SwitcherGestureState s = state();
  const double l = DesignTokens::Typography::captionRegular.lineHeight.value_or(14);
  std::vector<ui::View> cells;
  for (int i = 0; i < 3; ++i) {
    // Zero for the outer cells, which leaves their icons at full size and opacity.
    const double x = i == 1 ? s.placement : 0;
    std::vector<ui::View> icon{HelpDemoStage::appIcon(kIcons[static_cast<std::size_t>(i)]).opacity(1 - x).scaleEffect(1 - 0.2 * x)};
    if (i == 1) {
      icon.push_back(ui::View(SwitcherIconCellFeedback{ActionID("layout.place.preset.leftHalf")}).opacity(x).scaleEffect(0.8 + 0.2 * x));
    }
    // Equal minimum and maximum heights hold the row at l, so a cell keeps its height when
    // appName() returns an empty string.
    ui::View name = ui::Text(appName(kIcons[static_cast<std::size_t>(i)]), ui::Font::system(11))
                        .lineLimit(1)
                        .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).minHeight(l).maxHeight(l));
    // The cell is built at full size and then scaled. Its height of l + 74 + 8 is the icon's 56,
    // the vertical padding of 10 + 8, the spacing of 8 and the name's l. The last frame gives the
    // row the reduced size, and the top left anchor keeps the scaled cell aligned with it.
    ui::View cell = ui::VStack({ui::ZStack(std::move(icon)).frame(56, 56), name}, ui::HorizontalAlignment::center(), 8)
                        .padding(ui::EdgeInsets{10, 8, 8, 8})
                        .frame(104, std::nullopt)
                        .background(ui::Fill(ui::Shape::roundedRectangle(12, ui::RoundedCornerStyle::continuous),
                                             i == 1 ? DesignTokens::Color::accentTintHover() : ui::Color::clear()))
                        .frame(104, l + 74 + 8)
                        .scaleEffect(0.62, ui::UnitPoint::topLeading())
                        .frame(64.48, (l + 74 + 8) * 0.62, ui::Alignment::topLeading());
    cells.push_back(cell);
  }
  const ui::Shape shape = ui::Shape::roundedRectangle(10, ui::RoundedCornerStyle::continuous);
  ui::View strip = ui::HStack(std::move(cells), ui::VerticalAlignment::center(), 0)
                       .padding(5)
                       .background(ui::Fill(shape, ui::Color::system(ui::SystemColor::windowBackground).opacity(0.88))
                                       .overlay(ui::StrokeBorder(shape, DesignTokens::Color::thumbnailStroke(),
                                                                 ui::StrokeStyle(DesignTokens::Border::hairlineWidth)))
                                       .shadow(ui::Color::black().opacity(0.18), 5, 0, 2));
  const platform::Size size = stripSize();
  // The strip is centred on a canvas taken as 240 by 150; with a line height of 14 it starts at
  // (18.28, 40.24).
  return ui::ZStack({ui::View(HelpDemoDesktop{4}),
                     placed(strip, {(240 - size.width) / 2, (150 - size.height) / 2, size.width, size.height}),
                     pointerAndTrackpad(s, pointer)},
                    ui::Alignment::topLeading());
}

}  // namespace quillmere
