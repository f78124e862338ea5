/*
 * Plays three edits on a small palette: a card changes its layout, the next card is removed, and a
 * new one is added. state() maps the phase in time to flags for hovers and clicks and to eased
 * progress values, from which it derives the scales, opacities and pointer position. body() then
 * stacks the cards by slot, treating slots 1 and 2 specially and sliding those after them. The
 * steps are tied together by their phase constants alone, so moving one step means checking the
 * pointer's arrival and the steps that follow.
 */
#include "kit/help/PaletteEditingDemo.h"

#include <algorithm>

#include "core/appearance/DesignTokensColor.h"
#include "kit/help/HelpDemoParts.h"
#include "platform/ui/Node.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::linear;

const std::vector<HelpDemoRange>& PaletteEditingDemo::motionRanges() {
  static const std::vector<HelpDemoRange> ranges{
      {0.21, 0.28}, {0.43, 0.5}, {0.48, 0.58}, {0.7, 0.78}, {0, 0.05}, {0.93, 1}, {0.04, 0.14}, {0.26, 0.36},
      {0.54, 0.64}, {0.13, 0.13}, {0.27, 0.27}, {0.19, 0.19}, {0.22, 0.22}, {0.31, 0.31}, {0.48, 0.48},
      {0.41, 0.41}, {0.44, 0.44}, {0.63, 0.63}, {0.75, 0.75}, {0.68, 0.68}, {0.71, 0.71}};
  return ranges;
}

const HelpDemoPaletteLayout& PaletteEditingDemo::paletteLayout() {
  static const HelpDemoPaletteLayout layout = HelpDemoPalette::layout(paletteScale);
  return layout;
}

Point PaletteEditingDemo::plateOrigin() {
  static const Point origin = [] {
    const Size canvas = canvasSize();
    const Size plate = paletteLayout().plateSize();
    return Point{(canvas.width - plate.width) / 2, canvas.height - 8 - plate.height};
  }();
  return origin;
}

Point PaletteEditingDemo::cardOrigin(int slot) { return paletteLayout().cardRect(plateOrigin(), slot).origin; }

// Slot 0 stands for all slots, so the centring and the drawn cells assume cards of equal size.
Size PaletteEditingDemo::cardSize() {
  static const Size size = paletteLayout().cardRect(plateOrigin(), 0).size;
  return size;
}

Point PaletteEditingDemo::cardCentre(int slot) {
  const Point o = cardOrigin(slot);
  return {o.x + cardSize().width / 2, o.y + cardSize().height / 2};
}

// Moves a card from its own slot to the one before as slide goes from 0 to 1; at 0.5 the card of
// slot 3 is midway between slots 3 and 2. It reads slot - 1, so slot 0 must not be passed.
Point PaletteEditingDemo::State::laterCardOrigin(int slot) const {
  const Point from = cardOrigin(slot), to = cardOrigin(slot - 1);
  return {from.x + (to.x - from.x) * slide, from.y + (to.y - from.y) * slide};
}

PaletteEditingDemo::State PaletteEditingDemo::state() const {
  const double t = time;
  auto within = [t](double a, double b) { return a <= t && t < b; };
  State s;
  s.hoverCardOne = within(0.13, 0.27);
  s.clickCardOne = within(0.19, 0.22);
  s.hoverCardTwo = within(0.31, 0.48);
  s.clickBadge = within(0.41, 0.44);
  s.hoverAddTile = within(0.63, 0.75);
  s.pressAddTile = within(0.68, 0.71);
  s.cardOneChange = easeInOut((t - 0.21) / 0.07);
  s.cardTwoRemoval = easeInOut((t - 0.43) / 0.07);
  // The gap starts to close at 0.48, shortly before the removed card has fully faded at 0.5, so
  // the two movements overlap.
  s.slide = easeInOut((t - 0.48) / 0.1);
  s.newCard = easeInOut((t - 0.7) / 0.08);
  s.cardOneScale = s.clickCardOne ? 0.96 : 1;
  s.cardTwoScale = 1 - 0.2 * s.cardTwoRemoval;
  s.cardTwoOpacity = 1 - s.cardTwoRemoval;
  // The hover flag gates the badge, which therefore appears and disappears at once rather than
  // fading. The click only dims it to 0.75.
  s.badgeOpacity = (s.clickBadge ? 0.75 : 1) * (s.hoverCardTwo ? 1 : 0);
  s.newCardScale = 0.6 + 0.4 * s.newCard;
  s.addTileScale = s.pressAddTile ? 0.96 : 1;
  // The product fades the tile in with the slide and out as the new card grows. Between 0.58 and
  // 0.7 the slide is complete and the new card has not begun, so the tile is fully shown while it
  // is pressed.
  s.addTileOpacity = s.slide * (1 - s.newCard);
  auto toward = [](Point from, Point to, double p) { return Point{from.x + p * (to.x - from.x), from.y + p * (to.y - from.y)}; };
  const Point badge = cardOrigin(2);
  // Each leg starts from the result of the one before, so the path has no jumps. A leg ends before
  // the next begins, at 0.14 against 0.26 and at 0.36 against 0.54, so just one moves the pointer
  // at a time.
  const Point p1 = toward(pointerStart(), cardCentre(1), easeInOut((t - 0.04) / 0.1));
  const Point p2 = toward(p1, {badge.x + 1, badge.y + 1}, easeInOut((t - 0.26) / 0.1));
  s.pointer = toward(p2, cardCentre(3), easeInOut((t - 0.54) / 0.1));
  s.sceneOpacity = std::min(linear(t / 0.05), 1 - linear((t - 0.93) / 0.07));
  return s;
}

namespace {

// The editor card's remove button: a glass disc with an x.
ui::View removeBadge() {
  constexpr double d = 11;
  return ui::ZStack({ui::Fill(ui::Shape::circle(), ui::ShapeStyle(ui::Material::ultraThin)),
                     ui::Fill(ui::Shape::circle(), DesignTokens::Color::paletteGlass())
                         .overlay(ui::Stroke(ui::Shape::circle(), ui::Color::white().opacity(0.1), ui::StrokeStyle(0.5))),
                     ui::Image::system("xmark", ui::ImageOptions(false, d / 2))
                         .font(ui::Font::system(d / 2, ui::FontWeight::medium))
                         .foregroundStyle(ui::Color::black().opacity(0.65))})
      .frame(d, d)
      .shadow(ui::Color::black().opacity(0.33), 1.1, 0, 0.55);
}

ui::View presetCell(PresetLayout preset, bool hovered) {
  return ui::View(HelpDemoPaletteCell{ActionViewContent(LayoutPreviewContent(preset)), hovered, PaletteEditingDemo::cardSize()});
}

}  // namespace

ui::View PaletteEditingDemo::body(ui::BodyContext&) const {
  const State s = state();
  const HelpDemoPaletteLayout& layout = paletteLayout();
  const Point plate = plateOrigin();
  const Size card = cardSize();
  const std::vector<ActionViewContent> items = HelpDemoPalette::items();
  auto cell = [&](std::size_t i, bool hovered) { return ui::View(HelpDemoPaletteCell{items[i], hovered, card}); };
  auto at = [](ui::View v, Point p) { return v.offset(p.x, p.y); };

  std::vector<ui::View> layers;
  // The five extra layers are the plate, the badge, the new card, the add tile and the pointer.
  layers.reserve(items.size() + 5);
  layers.push_back(at(ui::View(HelpDemoPalettePlate{layout.plateSize(), layout.plateCornerRadius()}), plate));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int slot = static_cast<int>(i);
    if (slot == 0) {
      layers.push_back(at(cell(i, false), cardOrigin(0)));
    } else if (slot == 1) {
      // Both layouts lie on top of each other with opacities that add up to 1, and the click's
      // scale is applied to the pair so that they shrink as one card.
      ui::View pair = ui::ZStack({cell(i, s.hoverCardOne).opacity(1 - s.cardOneChange),
                                  presetCell(PresetLayout::bottomHalf, s.hoverCardOne).opacity(s.cardOneChange)},
                                 ui::Alignment::topLeading())
                          .scaleEffect(s.cardOneScale);
      layers.push_back(at(pair, cardOrigin(1)));
    } else if (slot == 2) {
      // The cell is scaled before it is moved, so the shrinking does not act on the slot's offset.
      layers.push_back(at(cell(i, s.hoverCardTwo).scaleEffect(s.cardTwoScale), cardOrigin(2)).opacity(s.cardTwoOpacity));
    } else {
      layers.push_back(at(cell(i, false), s.laterCardOrigin(slot)));
    }
  }
  // Centred on the card's top left corner, so the badge overhangs it. It is a layer of its own and
  // does not shrink with the card.
  layers.push_back(centred(removeBadge(), cardOrigin(2)).opacity(s.badgeOpacity));
  // Slot 3 is free once its card has slid into slot 2, which holds for a palette of four items; a
  // fifth card would slide into this same place. The add tile below shares the slot.
  layers.push_back(at(presetCell(PresetLayout::topHalf, false).scaleEffect(s.newCardScale), cardOrigin(3)).opacity(s.newCard));
  layers.push_back(at(ui::View(HelpDemoPaletteAddTile{s.hoverAddTile, card}).scaleEffect(s.addTileScale), cardOrigin(3))
                       .opacity(s.addTileOpacity));
  layers.push_back(centred(ui::View(HelpDemoPointer{HelpDemoPointer::Kind::arrow, 0.75}), s.pointer));
  return ui::ZStack({ui::View(HelpDemoDesktop{4}), ui::ZStack(std::move(layers), ui::Alignment::topLeading()).opacity(s.sceneOpacity)},
                    ui::Alignment::topLeading());
}

}  // namespace quillmere
