/*
 * Works out one frame of the palette drag loop from the phase in time. state() turns the phase
 * into positions, flags and opacities, and body() lays them out, so a frame needs nothing from the
 * one before. The plate, the cards and the drop target all come from paletteLayout() and
 * plateOrigin(), which keeps the pointer's path aimed at the card that lights up.
 */
#include "kit/help/PaletteDragDemo.h"

#include <algorithm>

#include "kit/help/HelpDemoParts.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::linear;

// Phase intervals in which state() changes a value. An interval of no length, such as {0.12,
// 0.12}, marks a jump, here the switch to the closed hand. The numbers repeat the constants in
// state(), so change both together.
const std::vector<HelpDemoRange>& PaletteDragDemo::motionRanges() {
  static const std::vector<HelpDemoRange> ranges{{0.2, 0.5},   {0.6, 0.74},  {0, 0.05},    {0.92, 1},
                                                 {0.14, 0.22}, {0.62, 0.7},  {0.46, 0.52}, {0.7, 0.76},
                                                 {0.12, 0.12}, {0.61, 0.61}, {0.46, 0.46}, {0.6, 0.6}};
  return ranges;
}

const HelpDemoPaletteLayout& PaletteDragDemo::paletteLayout() {
  static const HelpDemoPaletteLayout layout = HelpDemoPalette::layout(paletteScale);
  return layout;
}

Point PaletteDragDemo::plateOrigin() {
  static const Point origin = [] {
    const platform::Size canvas = canvasSize();
    const platform::Size plate = paletteLayout().plateSize();
    return Point{(canvas.width - plate.width) / 2, canvas.height - 8 - plate.height};
  }();
  return origin;
}

Rect PaletteDragDemo::cardRect(int slot) { return paletteLayout().cardRect(plateOrigin(), slot); }

int PaletteDragDemo::targetSlot() { return HelpDemoPalette::highlightedIndex(); }

PaletteDragDemo::State PaletteDragDemo::state() const {
  const double t = time;
  State s;
  const Rect start = windowStart();
  // The grab point is an offset inside the window: 118 + 52 and 10 + 56 start the pointer at (170,
  // 66).
  const Point p0{start.origin.x + grabPoint().x, start.origin.y + grabPoint().y};
  static const Point target = HelpDemoPalette::dropPoint(cardRect(targetSlot()));
  const double e = easeInOut((t - 0.2) / 0.3);
  s.pointer = {p0.x + e * (target.x - p0.x), p0.y + e * (target.y - p0.y)};
  s.pointerKind = (t >= 0.12 && t < 0.61) ? HelpDemoPointer::Kind::closedHand : HelpDemoPointer::Kind::arrow;
  // Subtracting the same offset keeps the window fixed under the hand. The pointer has arrived by
  // 0.5, so the settling that begins at 0.6 starts from a rectangle that no longer moves.
  const Rect dragged{s.pointer.x - grabPoint().x, s.pointer.y - grabPoint().y, start.size.width, start.size.height};
  s.window = lerpRect(dragged, leftHalf(), easeInOut((t - 0.6) / 0.14));
  if (t >= 0.46 && t < 0.6) s.hoveredCard = targetSlot();
  s.paletteOpacity = presenceWindow(t, 0.14, 0.7, 0.08);
  s.outlineOpacity = presenceWindow(t, 0.46, 0.76, 0.06);
  s.sceneOpacity = std::min(linear(t / 0.05), 1 - linear((t - 0.92) / 0.08));
  return s;
}

ui::View PaletteDragDemo::body(ui::BodyContext&) const {
  const State s = state();
  const HelpDemoPaletteLayout& layout = paletteLayout();
  const Point origin = plateOrigin();
  const std::vector<ActionViewContent> items = HelpDemoPalette::items();
  std::vector<ui::View> palette;
  palette.reserve(items.size() + 1);
  palette.push_back(ui::View(HelpDemoPalettePlate{layout.plateSize(), layout.plateCornerRadius()}).offset(origin.x, origin.y));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Rect card = cardRect(static_cast<int>(i));
    // An empty hoveredCard equals no index, so no card is lit outside 0.46 to 0.6.
    palette.push_back(
        ui::View(HelpDemoPaletteCell{items[i], s.hoveredCard == static_cast<int>(i), card.size}).offset(card.origin.x, card.origin.y));
  }
  ui::View scene = ui::ZStack({placed(ui::View(HelpDemoOutline{}), leftHalf()).opacity(s.outlineOpacity),
                               placed(ui::View(HelpDemoWindow{ui::Color::accent(), true, 48}), s.window),
                               ui::ZStack(std::move(palette), ui::Alignment::topLeading()).opacity(s.paletteOpacity),
                               centred(ui::View(HelpDemoPointer{s.pointerKind, 0.75}), s.pointer)},
                              ui::Alignment::topLeading());
  // The desktop stays outside the fade, so it remains in view at the loop's seam.
  return ui::ZStack({ui::View(HelpDemoDesktop{4}), scene.opacity(s.sceneOpacity)}, ui::Alignment::topLeading());
}

}  // namespace quillmere
