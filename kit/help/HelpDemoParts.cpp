/*
 * Composes the larger pieces of the demo pictures from the stage's windows, icons and colours and
 * from the real palette views. Cards make up a panel whose highlight slides beneath them, and
 * windows make up a stack that fades from one front window to another. Parts that tend to stand
 * still are wrapped for reuse of their drawing, while changing offsets, opacities and scales are
 * applied outside that wrapper. Fixed paddings and gaps are repeated in the size calculations, so
 * the two must change together.
 */
#include "kit/help/HelpDemoParts.h"

#include <algorithm>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/ViewModifiers.h"
#include "kit/palette/PaletteViews.h"
#include "kit/ui/ActionView.h"
#include "kit/ui/AddActionTile.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

ui::View hairline(const ui::Shape& shape) {
  return ui::StrokeBorder(shape, DesignTokens::Color::thumbnailStroke(), ui::StrokeStyle(DesignTokens::Border::hairlineWidth));
}

// Unlit dots keep their size and turn a faint grey, so switching the lights does not shift the
// title beside them.
ui::View lights(bool lit) {
  std::vector<ui::View> dots;
  for (const ui::Color& color : HelpDemoStage::trafficLightColors()) {
    dots.push_back(ui::Fill(ui::Shape::circle(), lit ? color : ui::Color::secondary().opacity(0.35)).frame(4, 4));
  }
  return ui::HStack(std::move(dots), ui::VerticalAlignment::center(), 2);
}

}  // namespace

Size HelpDemoPreviewCard::windowLayoutSize() const {
  // Dividing by windowScale cancels the scaling done in body, so the drawn window matches
  // windowRect(). In a 60 x 40 slot, a window of width fraction 0.5 at scale 0.5 is laid out 60
  // wide and drawn 30 wide. The scale must not be zero.
  return {windowFrame.size.width * slot.width / windowScale, windowFrame.size.height * slot.height / windowScale};
}

Rect HelpDemoPreviewCard::windowRect() const {
  // The frame is in fractions of the slot. In a 60 x 40 slot, {0.5, 0, 0.5, 1} has its middle at x
  // 45 and becomes {30, 0, 30, 40}.
  const double w = windowFrame.size.width * slot.width, h = windowFrame.size.height * slot.height;
  const double midX = (windowFrame.origin.x + windowFrame.size.width / 2) * slot.width;
  const double midY = (windowFrame.origin.y + windowFrame.size.height / 2) * slot.height;
  return {midX - w / 2, midY - h / 2, w, h};
}

ui::View HelpDemoPreviewCard::body(ui::BodyContext&) const {
  // The variant has two alternatives, so whatever is not traffic lights must be an icon. A third
  // alternative would make this std::get throw.
  ui::View leadingView = std::holds_alternative<TrafficLights>(leading)
                             ? lights(std::get<TrafficLights>(leading).isLit)
                             : HelpDemoStage::appIcon(std::get<AppIcon>(leading).index).frame(8, 8);
  ui::View title = ui::Fill(ui::Shape::capsule(ui::RoundedCornerStyle::continuous), ui::Color::secondary().opacity(0.35))
                       .frame(slot.width * 0.38, 2.5);
  // The row's height of 8, the gap of 2 below it and the padding of 3 on both sides add up to the
  // 16 that cellSize() and the panel add to the slot's height.
  ui::View titleRow = ui::HStack({leadingView, title}, ui::VerticalAlignment::center(), 3)
                          .frame(slot.width, 8, ui::Alignment::leading());
  const ui::Shape clip = ui::Shape::roundedRectangle(4, ui::RoundedCornerStyle::continuous);
  ui::View backdrop = showsDesktop
                          ? ui::StyleView(ui::LinearGradient{ui::Gradient{HelpDemoColors::desktopTop(), HelpDemoColors::desktopBottom()},
                                                             ui::UnitPoint::top(), ui::UnitPoint::bottom()})
                          : ui::ColorView(ui::Color::dynamic(ui::Color::black().opacity(0.03), ui::Color::white().opacity(0.05)));
  const double side = std::min(slot.width, slot.height) * 0.6;
  // Icon and window cross-fade: at contents 0.25 the icon has opacity 0.75 and the window 0.25.
  ui::View placeholder = HelpDemoStage::appIcon(placeholderIcon).frame(side, side).opacity(1 - contents);
  const Size layout = windowLayoutSize();
  const Rect rect = windowRect();
  // The window is laid out at its larger size and then shrunk, so its lights, lines and sidebar
  // threshold belong to the layout size. The second frame gives it the drawn size, and position()
  // takes the centre, hence the added halves.
  ui::View window = ui::View(HelpDemoWindow{tint, true, sidebarMinWidth})
                        .frame(layout.width, layout.height)
                        .scaleEffect(windowScale)
                        .frame(rect.size.width, rect.size.height)
                        .position(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2)
                        .opacity(contents);
  // Clipping cuts off a window that reaches past the slot, and the hairline goes on afterwards so
  // that it stays whole along the edge.
  ui::View thumbnail = ui::ZStack({backdrop, placeholder, window})
                           .frame(slot.width, slot.height)
                           .clipShape(clip)
                           .overlay(hairline(clip))
                           .frame(slot.width, slot.height);
  // One layer for the whole card, so that a card that stands still in its panel is composed again whole.
  return ui::VStack({titleRow, thumbnail}, ui::HorizontalAlignment::center(), 2).padding(3).compositingGroup();
}

namespace {

// The panel's plate at its size; it stands still while the highlight slides over it.
struct PreviewPanelBackdrop {
  Size size;
  // The defaulted comparison takes in a newly added field by itself, so a field that changes the
  // drawing also tells two plates apart.
  friend bool operator==(const PreviewPanelBackdrop&, const PreviewPanelBackdrop&) = default;
  ui::View body(ui::BodyContext&) const {
    const ui::Shape shape = ui::Shape::roundedRectangle(10, ui::RoundedCornerStyle::continuous);
    return ui::Fill(shape, ui::Color::system(ui::SystemColor::windowBackground).opacity(0.88))
        .overlay(hairline(shape))
        .shadow(ui::Color::black().opacity(0.18), 5, 0, 2)
        .frame(size.width, size.height);
  }
};

}  // namespace

// Three cards with a 60 x 40 slot give 3 * 66 + 10 = 208 by 66; the 10 is the row's padding of 5
// on both sides.
Size HelpDemoPreviewPanel::size() const {
  const double n = static_cast<double>(cards.size());
  return {n * (slot.width + 6) + 10, slot.height + 16 + 10};
}

// The index may be fractional while the highlight slides: with a slot 60 wide, 1.5 gives x = 1.5 *
// 66 + 5 = 104, halfway between the second and third cards.
Point HelpDemoPreviewPanel::highlightOrigin() const { return {highlightIndex * (slot.width + 6) + 5, 5}; }

ui::View HelpDemoPreviewPanel::body(ui::BodyContext&) const {
  const double cw = slot.width + 6, ch = slot.height + 16;
  const Point h = highlightOrigin();
  ui::View highlight = ui::Fill(ui::Shape::roundedRectangle(5, ui::RoundedCornerStyle::continuous),
                                DesignTokens::Color::accentTintHover())
                           .frame(cw, ch)
                           .offset(h.x, h.y)
                           .opacity(highlightOpacity);
  std::vector<ui::View> row;
  for (const HelpDemoPreviewCard& card : cards) row.push_back(ui::View(card).reusingDrawing().frame(cw, ch));
  const Size s = size();
  // The highlight comes first and so lies under the cards. Top-leading alignment makes its offset
  // count from the panel's corner.
  return ui::ZStack({highlight, ui::HStack(std::move(row), ui::VerticalAlignment::center(), 0).padding(5)},
                    ui::Alignment::topLeading())
      .frame(s.width, s.height, ui::Alignment::topLeading())
      .background(ui::View(PreviewPanelBackdrop{s}).reusingDrawing());
}

// The other windows keep their index order: with four frames, front 1 gives 0, 2, 3, 1. The front
// index is appended unchecked and body indexes both lists with it, so it must be valid, and tints
// must be as long as frames.
std::vector<int> HelpDemoWindowStack::order(int front) const {
  std::vector<int> out;
  for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
    if (i != front) out.push_back(i);
  }
  out.push_back(front);
  return out;
}

ui::View HelpDemoWindowStack::body(ui::BodyContext&) const {
  auto layer = [this](int front) {
    std::vector<ui::View> windows;
    for (int i : order(front)) {
      windows.push_back(placed(ui::View(HelpDemoWindow{tints[static_cast<std::size_t>(i)], i == front, 48}),
                               frames[static_cast<std::size_t>(i)]));
    }
    return ui::ZStack(std::move(windows), ui::Alignment::topLeading());
  };
  // Window 0's layer stays opaque and the raised layer fades in over it; fading both would let the
  // desktop show through halfway. Since window 0 is drawn every time, the stack needs at least one
  // window.
  std::vector<ui::View> layers{layer(0)};
  if (drawsRaisedLayer()) layers.push_back(layer(raised).opacity(amount));
  return ui::ZStack(std::move(layers), ui::Alignment::topLeading());
}

std::optional<double> HelpDemoPanelPresence::scale() const {
  if (amount >= 1) return std::nullopt;
  // Runs straight from scaleFrom at 0 to full size at 1: from 0.92, an amount of 0.5 gives 0.96.
  return scaleFrom + (1 - scaleFrom) * amount;
}

ui::View HelpDemoPanelPresence::apply(ui::View content) const {
  const auto s = scale();
  if (!s) return content;
  return content.scaleEffect(*s, anchor).opacity(amount);
}

// ---- Palette pieces ----------------------------------------------------------------------------------------

namespace {

// The plate's drawing: equal plates draw the same pixels, so a plate that stands still is composed again.
struct PalettePlateDrawing {
  Size size;
  double cornerRadius{0};
  friend bool operator==(const PalettePlateDrawing&, const PalettePlateDrawing&) = default;
  ui::View body(ui::BodyContext&) const {
    const ui::Shape shape = ui::Shape::roundedRectangle(cornerRadius, ui::RoundedCornerStyle::continuous);
    return ui::Fill(shape, ui::ShapeStyle(ui::Material::regular))
        .overlay(hairline(shape))
        .shadow(ui::Color::black().opacity(0.25), 5, 0, 2)
        .frame(size.width, size.height);
  }
};

}  // namespace

ui::View HelpDemoPalettePlate::body(ui::BodyContext&) const {
  return ui::View(PalettePlateDrawing{size, cornerRadius}).reusingDrawing();
}

namespace {

// A native 88 x 55 piece scaled about its top-leading corner into `size`, aligned top-leading: only the
// width sets the scale, so a frame of another shape leaves room below or lets the piece reach past it.
ui::View scaledToWidth(ui::View native, Size size) {
  // A target of 44 x 40 gives 0.5, so the piece is drawn 44 x 27.5 and leaves 12.5 free below.
  const double s = size.width / HelpDemoPaletteCell::nativeSize.width;
  return native.frame(HelpDemoPaletteCell::nativeSize.width, HelpDemoPaletteCell::nativeSize.height)
      .scaleEffect(s, s, ui::UnitPoint::topLeading())
      .frame(std::max(0.0, size.width), std::max(0.0, size.height), ui::Alignment::topLeading());
}

}  // namespace

ui::View HelpDemoPaletteCell::body(ui::BodyContext&) const {
  // The palette's own card: no action id, no texts, the palette's card configuration.
  static const ActionViewConfiguration configuration =
      PaletteItemCardView::cardConfiguration(LayoutViewStyle::glass, true, std::nullopt, std::nullopt);
  ActionViewDescriptor descriptor{std::nullopt, content, "", std::nullopt, ""};
  // As on the palette: a card that draws the same at the same place composes its kept drawing again.
  ui::View card = ui::View(ActionView(std::move(descriptor), isHovered, false, configuration))
                      .reusingDrawing()
                      .frame(nativeSize.width, nativeSize.height);
  // The hover shadow is added outside the kept card drawing but before scaling, so it shrinks
  // along with the card.
  return scaledToWidth(hoverShadow(card, isHovered), size);
}

// Goes through the same scaling as a card, so a tile and a card of equal width come out at the
// same scale.
ui::View HelpDemoPaletteAddTile::body(ui::BodyContext&) const { return scaledToWidth(ui::View(AddActionTile{isHovered}), size); }

}  // namespace quillmere
