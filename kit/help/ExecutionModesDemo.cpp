/*
 * Draws the same window placement in several columns side by side, one per mode, all driven by one
 * phase. The static geometry functions fix the layout, state() computes a picture per column in
 * that column's own coordinates, and body() builds the columns and shifts them onto the canvas.
 * The two demo structs differ in their modes, trigger and canvas size and leave the rest to
 * HelpDemoExecutionModeColumns. Times written in state() appear again in motionRanges(), so the
 * two have to change together.
 */
#include "kit/help/ExecutionModesDemo.h"

#include <algorithm>

#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/help/HelpDemoParts.h"
#include "kit/help/HelpDemoTrackpad.h"
#include "kit/ui/SettingsFormPopup.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using Mode = HelpDemoExecutionMode;
using Trigger = HelpDemoExecutionTrigger;
using HelpDemoCurve::easeInOut;
using HelpDemoCurve::linear;

std::string helpDemoExecutionModeTitle(HelpDemoExecutionMode mode) {
  switch (mode) {
    case Mode::direct: return SettingsPresentationPicker::title(TriggerPresentation::instant);
    case Mode::animated: return SettingsPresentationPicker::title(TriggerPresentation::animated);
    case Mode::preview: return SettingsPresentationPicker::title(TriggerPresentation::previewFirst);
  }
  return {};
}

double HelpDemoExecutionModeColumns::columnWidth() {
  // One 16 is the two outer margins of 8, the other the two gaps of 8 between three columns, as
  // columnOrigin() lays them out. The width comes to about 117.33.
  static const double w = (HelpDemoStage::wideCanvasSize().width - 16 - 16) / 3;
  return w;
}

double HelpDemoExecutionModeColumns::desktopHeight() { return columnWidth() * 10 / 16; }

Rect HelpDemoExecutionModeColumns::startRect() {
  const double w = columnWidth(), d = desktopHeight();
  return {0.42 * w, 0.14 * d, 0.52 * w, 0.5 * d};
}

// Inset by 3 from the left, top and bottom. The right edge ends 1.5 short of the middle: 3 + w / 2
// - 4.5.
Rect HelpDemoExecutionModeColumns::targetRect() { return {3, 3, columnWidth() / 2 - 4.5, desktopHeight() - 6}; }

Point HelpDemoExecutionModeColumns::columnOrigin(int index, Trigger trigger) {
  // A swipe column sits near the top to leave room for the trackpad below it. A drag column has
  // none, so its label row and desktop are centred vertically.
  const double y = trigger == Trigger::swipe ? 5 : (HelpDemoStage::wideCanvasSize().height - (desktopHeight() + 18)) / 2;
  return {8 + (columnWidth() + 8) * index, y};
}

Point HelpDemoExecutionModeColumns::trackpadOrigin(int columnCount) {
  const double n = columnCount;
  // The canvas width for n columns: columns, gaps of 8 and margins of 16 in total. Three columns
  // give 384, so the left edge lands at 192 - 21 = 171.
  const double c = n * columnWidth() + (n - 1) * 8 + 16;
  return {c / 2 - 21, HelpDemoStage::wideCanvasSize().height - 18 - 15.75};
}

const HelpDemoPaletteLayout& HelpDemoExecutionModeColumns::paletteLayout() {
  static const HelpDemoPaletteLayout layout = HelpDemoPalette::layoutFittingWidth(0.6 * columnWidth());
  return layout;
}

Point HelpDemoExecutionModeColumns::paletteOrigin() {
  const double w = columnWidth();
  const HelpDemoPaletteLayout& layout = paletteLayout();
  // 0.6 * w repeats the width that paletteLayout() was fitted to; changing one without the other
  // moves the palette off centre. The plate's bottom edge stays 4 above the desktop's.
  return {(w - 0.6 * w) / 2, desktopHeight() - 4 - layout.plateSize().height};
}

Rect HelpDemoExecutionModeColumns::highlightedCard() {
  return paletteLayout().cardRect(paletteOrigin(), HelpDemoPalette::highlightedIndex());
}

// Lists the phases at which state() changes. A range of zero length marks a jump: it is not
// motion, but cutPoints() still splits the hold there. With direct dragging alone, leaving out
// {0.54, 0.54} would merge the hold from 0.24 to 0.58, and the drop would show 0.04 too late.
// Repeated ranges from several modes do no harm, since duplicate cuts are removed.
std::vector<HelpDemoRange> HelpDemoExecutionModeColumns::motionRanges(const std::vector<Mode>& modes, Trigger trigger) {
  std::vector<HelpDemoRange> r{{0, 0.06}, {0.88, 0.96}, {0.96, 0.96}};
  auto add = [&r](std::initializer_list<HelpDemoRange> more) { r.insert(r.end(), more); };
  for (Mode mode : modes) {
    if (trigger == Trigger::swipe) {
      add({{0.1, 0.14}, {0.54, 0.58}, {0.14, 0.24}, {0.24, 0.24}, {0.54, 0.54}, {0.24, 0.28}, {0.54, 0.58}});
      switch (mode) {
        case Mode::direct: add({{0.24, 0.24}}); break;
        case Mode::animated: add({{0.24, 0.42}}); break;
        case Mode::preview: add({{0.54, 0.62}, {0.14, 0.18}, {0.58, 0.62}}); break;
      }
    } else {
      add({{0.14, 0.24}, {0.1, 0.1}, {0.54, 0.54}, {0.24, 0.24}, {0.1, 0.14}, {0.58, 0.62}});
      if (mode == Mode::preview) {
        add({{0.54, 0.62}, {0.24, 0.28}, {0.58, 0.62}});
      } else {
        add({{0.54, 0.54}});
      }
    }
  }
  return r;
}

HelpDemoExecutionModeColumns::State HelpDemoExecutionModeColumns::state() const {
  const double t = time;
  State s;
  // Fades in until 0.06 and out from 0.88 to 0.96, leaving the last 0.04 of the cycle blank for
  // the reset. It is computed first because the column opacities are multiplied by it.
  s.scenePresence = std::min(linear(t / 0.06), 1 - linear((t - 0.88) / 0.08));
  s.touchPresence = linear((t - 0.1) / 0.04) * (1 - linear((t - 0.54) / 0.04));
  s.swipeProgress = easeInOut((t - 0.14) / 0.1);
  const Rect r0 = startRect(), g = targetRect();
  for (Mode mode : modes) {
    Column c;
    c.mode = mode;
    if (trigger == Trigger::swipe) {
      c.pointer = {r0.origin.x + 0.68 * r0.size.width, r0.origin.y + 5};
      c.pointerKind = HelpDemoPointer::Kind::arrow;
      // The pointer disappears without a fade from 0.24 to 0.54, the time in which the cursor
      // preview stands in its place.
      c.pointerOpacity = s.scenePresence * ((t >= 0.24 && t < 0.54) ? 0 : 1);
      c.cursorPreviewOpacity = presenceWindow(t, 0.24, 0.58, 0.04) * s.scenePresence;
      // Progress from the start rectangle to the target. Direct jumps at 0.24, when the swipe has
      // finished; animated eases from 0.24 to 0.42; preview shows the outline from 0.14 and moves
      // the window over 0.54 to 0.62, once the fingers begin to lift.
      double p = 0;
      switch (mode) {
        case Mode::direct: p = t >= 0.24 ? 1 : 0; break;
        case Mode::animated: p = easeInOut((t - 0.24) / 0.18); break;
        case Mode::preview:
          p = easeInOut((t - 0.54) / 0.08);
          c.outlineOpacity = presenceWindow(t, 0.14, 0.62, 0.04);
          break;
      }
      c.window = lerpRect(r0, g, p);
    } else {
      // Where the pointer holds the window, measured from its top-left corner. The same offset is
      // subtracted from the pointer below, so the window keeps its place under the hand during the
      // drag.
      const Point grab{0.5 * r0.size.width, 0.85 * r0.size.height};
      const Point p0{r0.origin.x + grab.x, r0.origin.y + grab.y};
      const Point q = HelpDemoPalette::dropPoint(highlightedCard());
      const double e = easeInOut((t - 0.14) / 0.1);
      // The pointer travels from 0.14 to 0.24 and then rests on the drop point, since the eased
      // progress is clamped at 1.
      c.pointer = {p0.x + e * (q.x - p0.x), p0.y + e * (q.y - p0.y)};
      c.pointerKind = (t >= 0.1 && t < 0.54) ? HelpDemoPointer::Kind::closedHand : HelpDemoPointer::Kind::arrow;
      c.pointerOpacity = s.scenePresence;
      c.paletteOpacity = presenceWindow(t, 0.1, 0.62, 0.04) * s.scenePresence;
      if (t >= 0.24 && t < 0.54) c.hoveredCard = HelpDemoPalette::highlightedIndex();
      const Rect dragged{c.pointer.x - grab.x, c.pointer.y - grab.y, r0.size.width, r0.size.height};
      // Modes other than preview land in one step at the release, 0.54. Preview eases from the
      // dragged rectangle to the target until 0.62, with its outline visible from 0.24.
      double a = t >= 0.54 ? 1 : 0;
      if (mode == Mode::preview) {
        a = easeInOut((t - 0.54) / 0.08);
        c.outlineOpacity = presenceWindow(t, 0.24, 0.62, 0.04);
      }
      c.window = lerpRect(dragged, g, a);
    }
    // The scene has faded out by then; the loop starts again from the start rectangle.
    if (t >= 0.96) c.window = r0;
    s.columns.push_back(c);
  }
  return s;
}

ui::View HelpDemoExecutionModeColumns::body(ui::BodyContext&) const {
  const State s = state();
  const double w = columnWidth(), d = desktopHeight();
  static const ActionID leftHalf("layout.place.preset.leftHalf");
  std::vector<ActionViewContent> items;
  // Swipe columns show no palette, so the list stays empty for them.
  if (trigger == Trigger::drag) items = HelpDemoPalette::items();
  std::vector<ui::View> layers;
  for (std::size_t i = 0; i < s.columns.size(); ++i) {
    const Column& c = s.columns[i];
    // Built up with reserve and push_back: g++ 12 at -O3 misreads a one-element list grown afterwards.
    std::vector<ui::View> desktop;
    desktop.reserve(6);
    desktop.push_back(ui::View(HelpDemoDesktop{4}));
    // Pushed before the window, so the window covers the outline as it arrives.
    if (c.mode == Mode::preview) desktop.push_back(placed(ui::View(HelpDemoOutline{}), targetRect()).opacity(c.outlineOpacity));
    desktop.push_back(placed(ui::View(HelpDemoWindow{ui::Color::accent(), true, 48}), c.window).opacity(s.scenePresence));
    if (trigger == Trigger::drag) {
      const HelpDemoPaletteLayout& layout = paletteLayout();
      const Point origin = paletteOrigin();
      const platform::Size plate = layout.plateSize();
      std::vector<ui::View> palette;
      palette.reserve(items.size() + 1);
      palette.push_back(ui::View(HelpDemoPalettePlate{plate, layout.plateCornerRadius()}).offset(origin.x, origin.y));
      for (std::size_t k = 0; k < items.size(); ++k) {
        const Rect card = layout.cardRect(origin, static_cast<int>(k));
        // An empty hoveredCard compares unequal to any index, so no card is lit outside the hover
        // period.
        palette.push_back(ui::View(HelpDemoPaletteCell{items[k], c.hoveredCard == static_cast<int>(k), card.size})
                              .offset(card.origin.x, card.origin.y));
      }
      desktop.push_back(ui::ZStack(std::move(palette), ui::Alignment::topLeading()).opacity(c.paletteOpacity));
    } else {
      desktop.push_back(
          centred(ui::View(HelpDemoCursorPreview{leftHalf, CursorPreviewOverlay::OverlayMode::followMouse, 0.75}), c.pointer)
              .opacity(c.cursorPreviewOpacity));
    }
    // Comes last so that the pointer stays above the window and the palette.
    desktop.push_back(centred(ui::View(HelpDemoPointer{c.pointerKind, 0.75}), c.pointer).opacity(c.pointerOpacity));
    ui::View label = typeStyle(ui::Text(helpDemoExecutionModeTitle(c.mode)), DesignTokens::Typography::caption, false, true)
                         .lineLimit(1)
                         .minimumScaleFactor(0.8)
                         .frame(w, 14);
    // The label's 14 and the padding of 4 make up the 18 that columnOrigin() and the outer frame
    // add to the desktop height.
    ui::View column =
        ui::VStack({label, ui::ZStack(std::move(desktop), ui::Alignment::topLeading()).frame(w, d).padding(ui::Edges::top, 4)},
                   ui::HorizontalAlignment::center(), 0)
            .frame(w, d + 18, ui::Alignment::topLeading());
    const Point origin = columnOrigin(static_cast<int>(i), trigger);
    layers.push_back(column.offset(origin.x, origin.y));
  }
  if (trigger == Trigger::swipe) {
    const Point pad = trackpadOrigin(static_cast<int>(s.columns.size()));
    // The trackpad is drawn once for all columns, and its opacity follows both the touch and the
    // scene fade.
    layers.push_back(ui::View(HelpDemoTrackpad{HelpDemoTrackpad::Gesture::swiping({-1, 0}, s.swipeProgress), 2,
                                               s.touchPresence * s.scenePresence})
                         .frame(HelpDemoTrackpad::size.width, HelpDemoTrackpad::size.height)
                         .offset(pad.x, pad.y));
  }
  return ui::ZStack(std::move(layers), ui::Alignment::topLeading());
}

const std::vector<HelpDemoExecutionMode>& ExecutionModesDemo::modes() {
  static const std::vector<Mode> m{Mode::direct, Mode::animated, Mode::preview};
  return m;
}

const std::vector<HelpDemoRange>& ExecutionModesDemo::motionRanges() {
  // Built once and kept for the life of the program, because helpDemoInfo() stores a pointer to
  // the list.
  static const std::vector<HelpDemoRange> r = HelpDemoExecutionModeColumns::motionRanges(modes(), Trigger::swipe);
  return r;
}

ui::View ExecutionModesDemo::body(ui::BodyContext& ctx) const { return columns().body(ctx); }

platform::Size PaletteExecutionModesDemo::canvasSize() {
  // Two columns, one gap of 8 and margins of 16: about 258.67 wide, so columnOrigin() leaves the
  // same 8 at both sides.
  static const platform::Size size{2 * HelpDemoExecutionModeColumns::columnWidth() + 8 + 16, HelpDemoStage::wideCanvasSize().height};
  return size;
}

const std::vector<HelpDemoExecutionMode>& PaletteExecutionModesDemo::modes() {
  static const std::vector<Mode> m{Mode::direct, Mode::preview};
  return m;
}

const std::vector<HelpDemoRange>& PaletteExecutionModesDemo::motionRanges() {
  static const std::vector<HelpDemoRange> r = HelpDemoExecutionModeColumns::motionRanges(modes(), Trigger::drag);
  return r;
}

ui::View PaletteExecutionModesDemo::body(ui::BodyContext& ctx) const { return columns().body(ctx); }

}  // namespace quillmere
