/*
 * Builds the sheet that places the palette by hand and stores the chosen position on Save. The
 * position lives in two view states, relative x and y, seeded from the stored palette config; a
 * drag or an anchor click changes just these, and each pass of body turns them back into a palette
 * rectangle and a selected anchor. Nothing is written before Save hands both values to save, so
 * Cancel has nothing to undo. Cards, screens and mouse location are read live rather than held in
 * the view.
 */
#include "kit/settings/PalettePositionEditorView.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/PixelGrid.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/palette/PaletteConfigManager.h"
#include "kit/palette/PaletteLibrary.h"
#include "kit/palette/PaletteViews.h"
#include "kit/ui/CanvasGridDots.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Input.h"
#include "platform/ui/Node.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr auto kLarge = ControlButtonStyle::Size::large;

// The canvas colours: the grid editor's tokens carry the same values.
const ui::Color& canvasGradientTop() { return DesignTokens::Color::gridBackgroundTop(); }
const ui::Color& canvasGradientBottom() { return DesignTokens::Color::gridBackgroundBottom(); }
const ui::Color& canvasBorder() { return DesignTokens::Color::gridCellStroke(); }
const ui::Color& canvasTopHighlight() { return DesignTokens::Color::gridHighlight(); }
const ui::Color& canvasShadow() { return DesignTokens::Color::gridCellShadow(); }
const ui::Color& canvasGridDot() { return DesignTokens::Color::gridCellFill(); }
const ui::Color& canvasGuide() { return DesignTokens::Color::gridLine(); }
const ui::Color& canvasSelection() { return DesignTokens::Color::gridHandle(); }
const ui::Color& canvasSelectionGlow() { return DesignTokens::Color::positionMarkerFill(); }
const ui::Color& anchorDot() { return DesignTokens::Color::positionMarkerStroke(); }

// Empty when no library environment is set, so the editor can still be built without one. Both the
// size of the preview and its cards start from this list.
std::vector<Action> paletteActions() {
  if (!LibraryEnvironment::hasCurrent()) return {};
  return PaletteLibrary::live().resolvedActions();
}

// Paints back to front: gradient, centre guides, dots, top highlight. Each clip sits between a
// save and a restore of the graphics state, because a clip left in place would also confine what
// is drawn after it.
void drawBackground(ui::GraphicsContext& g, Size size, double radius, double pixelScale) {
  const PixelGrid grid(pixelScale);
  const double w = size.width, h = size.height;
  const ui::Path outline = ui::Path::roundedRect(Rect(0, 0, w, h), radius, ui::RoundedCornerStyle::continuous);

  g.saveGState();
  g.clip(outline);
  g.drawLinearGradient(ui::Gradient({ui::GradientStop{canvasGradientTop(), 0}, ui::GradientStop{canvasGradientBottom(), 1}}),
                       Point{w / 2, 0}, Point{w / 2, h}, ui::kDrawsBeforeStart | ui::kDrawsAfterEnd);
  g.restoreGState();

  const double lineWidth = grid.lineWidth(DesignTokens::Grid::lineWidth);
  g.saveGState();
  g.setLineWidth(lineWidth);
  g.setStrokeColor(canvasGuide());
  g.setLineCap(ui::LineCap::butt);
  g.setLineJoin(ui::LineJoin::round);
  const double x = grid.alignedStroke(w / 2, lineWidth), y = grid.alignedStroke(h / 2, lineWidth);
  g.beginPath();
  g.move({x, 0});
  g.addLine({x, h});
  g.move({0, y});
  g.addLine({w, y});
  g.strokePath();
  g.restoreGState();

  const double dot = DesignTokens::Grid::selectionInset;
  const ui::RGBA dotColor = canvasGridDot().resolve(g.appearance());
  for (const Point& p : CanvasGridDots::points(12, 12, size))
    g.fill(ui::Path::ellipse(Rect(p.x - dot / 2, p.y - dot / 2, dot, dot)), dotColor);

  // A one-point band along the inside of the top edge.
  g.saveGState();
  g.clip(outline);
  // The outline and a copy of it shifted down are filled even-odd: where they overlap nothing is
  // painted, which leaves a thin strip at the top and one at the bottom. The bottom strip lies
  // outside the outline, so the clip removes it.
  ui::Path band = outline.offsetBy(0, DesignTokens::Grid::shadowOffsetY);
  band.addPath(outline);
  g.fill(band, canvasTopHighlight().resolve(g.appearance()), ui::FillRule::evenOdd);
  g.restoreGState();
}

// Both forms end in the same 20-point circle, so click area and centre stay put when the selection
// changes. The selected mark is a white disc of 12 + 2 * 2 = 16 points under a 12-point coloured
// one, which leaves a 2-point white ring.
ui::View anchorLabel(bool selected) {
  using E = PalettePositionEditorView;
  if (selected) {
    const double ring = E::selectedAnchorDotDiameter + 2 * E::anchorRingWidth;
    return ui::ZStack({ui::Fill(ui::Shape::circle(), ui::ShapeStyle(ui::Color::white()))
                           .frame(ring, ring)
                           .shadow(canvasSelectionGlow(), 3, 0, 2),
                       ui::Fill(ui::Shape::circle(), ui::ShapeStyle(canvasSelection()))
                           .frame(E::selectedAnchorDotDiameter, E::selectedAnchorDotDiameter)})
        .frame(E::anchorHitDiameter, E::anchorHitDiameter)
        .contentShape(ui::Shape::circle());
  }
  return ui::Fill(ui::Shape::circle(), ui::ShapeStyle(anchorDot()))
      .frame(E::anchorDotDiameter, E::anchorDotDiameter)
      .frame(E::anchorHitDiameter, E::anchorHitDiameter)
      .contentShape(ui::Shape::circle());
}

// The palette as the panel draws it, scaled to the preview's size; no hover, no selection.
struct PositionEditorPalettePreview {
  Size size;
  std::vector<Action> layouts;

  ui::View body(ui::BodyContext& ctx) const {
    const PaletteGridMetrics metrics = PaletteGridMetrics::standard(PixelGrid(2));
    std::vector<Action> shown(layouts.begin(), layouts.begin() + std::min<std::size_t>(layouts.size(), 12));
    const PaletteGeometry geometry(static_cast<int>(shown.size()), metrics);
    auto state = ctx.stateObject<PaletteGridState>(
        [&] { return std::make_shared<PaletteGridState>(shown, static_cast<int>(PaletteGridRenderView::maximumCards), false); });
    // The state object outlives this pass, so the cards are handed over again each time; otherwise
    // a changed list would keep showing the cards it was created with.
    state->setLayouts(shown);
    // The smaller ratio fits the whole palette without distortion: a natural 400 x 200 in 100 x 60
    // gives min(0.25, 0.3) = 0.25, drawn at 100 x 50. An empty geometry falls back to 1, which
    // avoids a division by zero.
    const double fit = (geometry.totalWidth > 0 && geometry.visibleHeight > 0)
                           ? std::min(size.width / geometry.totalWidth, size.height / geometry.visibleHeight)
                           : 1;
    return ui::View(PaletteContainerView{state, metrics, false, LayoutViewStyle::glass, false, std::nullopt, true,
                                         nullptr, nullptr})
        .frame(geometry.totalWidth, geometry.visibleHeight)
        .scaleEffect(fit)
        .frame(size.width, size.height)
        .allowsHitTesting(false);
  }
  // Compares the size and, in order, the action IDs; other content of an action takes no part. The
  // counts are compared first, which keeps the loop's index within both lists.
  friend bool operator==(const PositionEditorPalettePreview& a, const PositionEditorPalettePreview& b) {
    if (!(a.size == b.size) || a.layouts.size() != b.layouts.size()) return false;
    for (std::size_t i = 0; i < a.layouts.size(); ++i)
      if (!(a.layouts[i].actionID() == b.layouts[i].actionID())) return false;
    return true;
  }
};

}  // namespace

// Selection is derived from the position and not stored, so a drag that snaps onto a preset
// selects it and a drag away clears it. The tolerance absorbs rounding: for a preset at 0.5, a
// position of 0.5004 matches and 0.502 does not.
std::optional<PaletteAnchor> PalettePositionEditorView::selectedAnchor(double relativeX, double relativeY) {
  return PaletteAnchor::preset(relativeX, relativeY, 0.001);
}

// The fallback starts as the bare id and gives way to the English name when the table has one:
// topLeft falls back to Top Left, an id outside the table to itself.
std::string PalettePositionEditorView::anchorName(const PaletteAnchor& anchor) {
  static const std::pair<const char*, const char*> english[] = {
      {"topLeft", "Top Left"},       {"topCenter", "Top Center"},       {"topRight", "Top Right"},
      {"centerLeft", "Center Left"}, {"center", "Center"},              {"centerRight", "Center Right"},
      {"bottomLeft", "Bottom Left"}, {"bottomCenter", "Bottom Center"}, {"bottomRight", "Bottom Right"}};
  std::string fallback = anchor.id;
  for (const auto& [id, text] : english)
    if (anchor.id == id) fallback = text;
  return appshell::localized("settings.position.anchor." + anchor.id, fallback);
}

// The scale is the reciprocal of the length: 0.5 gives 2, while 2 would give 0.5 and is raised to
// 1. The first check keeps zero and negative lengths away from the division.
double PalettePositionEditorView::pixelScale(double pixelLength) {
  if (pixelLength <= 0.0001) return 10000;
  return std::max(1 / pixelLength, 1.0);
}

// Worked out afresh in each pass of body and on each drag event, so a change of screens or of the
// number of cards is picked up even during a drag.
PositionCanvasGeometry PalettePositionEditorView::currentGeometry(double pixelScale) {
  PositionCanvasGeometry g;
  g.canvasSize = {canvasWidth, canvasHeight};
  g.visibleFrame = PositionCanvasGeometry::referenceVisibleFrame(OverlayPlatform::screens(), OverlayPlatform::mainScreen(),
                                                                 OverlayPlatform::mouseLocation());
  g.paletteSize = PositionCanvasGeometry::paletteSizeFor(static_cast<int>(paletteActions().size()));
  g.pixelScale = pixelScale;
  return g;
}

bool PalettePositionEditorView::save(double relativeX, double relativeY, LibraryWriteFeedback& feedback,
                                     platform::NotificationCenter* notifications) {
  const bool stored = LibraryWrite::perform(saveFailureMessage, feedback, nullptr,
                                            [&] { LibraryServices::setPalettePosition(relativeX, relativeY); });
  // Posted only for a stored position: the Layouts pane answers it by switching following the mouse off.
  if (stored && notifications) notifications->post(PaletteConfigManager::positionDidChangeNotification);
  return stored;
}

ui::View PalettePositionEditorView::body(ui::BodyContext& ctx) const {
  auto initial = [] {
    if (!LibraryEnvironment::hasCurrent()) return PaletteRelativePosition{};
    const auto& config = LibraryEnvironment::current().library().snapshotStore().paletteConfig().peek();
    return PaletteRelativePosition{config.customRelativeX, config.customRelativeY};
  }();
  auto relativeX = ctx.state(initial.x);
  auto relativeY = ctx.state(initial.y);
  auto isDragging = ctx.state(false);
  auto dragStart = ctx.state(std::optional<PaletteRelativePosition>());
  const double scale = pixelScale(ui::pixelLengthOf(ctx.environmentValues()));
  ctx.environment(ui::env::displayScale);
  const ui::DismissAction dismiss = ctx.environment(ui::env::dismiss);
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);

  const PositionCanvasGeometry geometry = currentGeometry(scale);
  const double radius = PositionCanvasGeometry::cornerRadius(geometry.canvasSize, scale);
  const Rect palette = geometry.paletteRect(geometry.screenOrigin(relativeX.get(), relativeY.get()));
  const std::optional<PaletteAnchor> selected = selectedAnchor(relativeX.get(), relativeY.get());

  ui::View background = ui::Canvas([radius, scale](ui::GraphicsContext& g, Size size) { drawBackground(g, size, radius, scale); })
                            .allowsHitTesting(false)
                            .accessibilityHidden();

  auto onChanged = [relativeX, relativeY, isDragging, dragStart, scale](const ui::DragValue& value) {
    // The translation counts from the start of the drag, so the position at that start is kept as
    // the base. Adding to the current position would count movement twice: translations of 10 and
    // then 20 would end at 30, not 20.
    if (!dragStart.get()) {
      dragStart.set(PaletteRelativePosition{relativeX.get(), relativeY.get()});
      isDragging.set(true);
    }
    const PositionCanvasGeometry now = currentGeometry(scale);
    const PaletteRelativePosition result = now.dragResult(*dragStart.get(), value.translation, magnetThreshold);
    relativeX.set(result.x);
    relativeY.set(result.y);
  };
  // Clears the base so that the next drag takes a new one; with a stale base the palette would
  // jump back to where the previous drag began. The new position stays in the states and is not
  // stored here.
  auto onEnded = [isDragging, dragStart](const ui::DragValue&) {
    isDragging.set(false);
    dragStart.set(std::nullopt);
  };
  // The cards refuse hits, so the rectangular content shape gives the drag its area. Movement is
  // measured in the canvas's named space, because the preview moves with the pointer and its own
  // coordinates would move too. The view is placed by its centre, hence the half width and height
  // added to the corner.
  ui::View preview = ui::View(PositionEditorPalettePreview{palette.size, paletteActions()})
                         .contentShape(ui::Shape::rectangle())
                         .gesture(ui::DragGesture(10, ui::CoordinateSpace::named(coordinateSpaceName))
                                      .onChanged(onChanged)
                                      .onEnded(onEnded))
                         .scaleEffect(isDragging.get() && !reduceMotion ? 1.02 : 1)
                         .animation(ui::Animation::easeOut(0.15), isDragging.get())
                         .frame(palette.width(), palette.height())
                         .accessibilityIdentifier("palette.position.editor.preview")
                         .position(palette.minX() + palette.width() / 2, palette.minY() + palette.height() / 2);

  std::vector<ui::View> anchors;
  for (const PaletteAnchor& anchor : PaletteAnchor::presets()) {
    const bool isSelected = selected && selected->id == anchor.id;
    // Half the ringed mark, (12 + 2 * 2) / 2 = 8, is passed for unselected anchors as well, so a
    // dot does not shift when it becomes selected.
    const Point at = geometry.anchorPoint(anchor, (selectedAnchorDotDiameter + 2 * anchorRingWidth) / 2);
    const std::string name = anchorName(anchor);
    ui::View button = ui::Button(anchorLabel(isSelected),
                                 [relativeX, relativeY, anchor, reduceMotion] {
                                   auto apply = [&] {
                                     relativeX.set(anchor.relativeX);
                                     relativeY.set(anchor.relativeY);
                                   };
                                   if (reduceMotion)
                                     apply();
                                   else
                                     ui::withAnimation(ui::Animation::easeOut(0.15), apply);
                                 })
                          .buttonStyle(ui::plainButtonStyle())
                          .help(name)
                          .accessibilityLabel(name)
                          .accessibilityIdentifier("palette.position.editor." + anchor.id);
    // The selected anchor takes no click, and offers assistive technology no press: it would change nothing.
    if (isSelected)
      button = anchorLabel(true)
                   .help(name)
                   .accessibilityElement()
                   .accessibilityRole("AXButton")
                   .accessibilityLabel(name)
                   .accessibilityIdentifier("palette.position.editor." + anchor.id)
                   .accessibilityAddTraits(ui::kTraitSelected)
                   .allowsHitTesting(false);
    anchors.push_back(button.position(at.x, at.y));
  }

  const ui::Shape outline = ui::Shape::roundedRectangle(radius, ui::RoundedCornerStyle::continuous);
  // Later children lie on top, so anchors can be clicked where the preview covers them. The
  // coordinate space must carry the name the drag gesture asks for. The shadowed fill is added
  // after the clip, which would otherwise cut the shadow off.
  ui::View canvas = ui::ZStack({background, preview, ui::ZStack(std::move(anchors))}, ui::Alignment::topLeading())
                        .frame(canvasWidth, canvasHeight, ui::Alignment::topLeading())
                        .coordinateSpace(coordinateSpaceName)
                        .clipShape(outline)
                        .overlay(ui::StrokeBorder(outline, ui::ShapeStyle(canvasBorder()), ui::StrokeStyle(DesignTokens::Grid::cellInset)))
                        .background(ui::Fill(outline, ui::ShapeStyle(canvasGradientBottom()))
                                        .shadow(canvasShadow(), DesignTokens::Grid::selectionShadowBlur / 2, 0,
                                                DesignTokens::Grid::selectionShadowOffsetY));

  const double titleLineHeight = DesignTokens::Typography::sheetTitle.lineHeight.value_or(24);
  ui::View title = ui::HStack({typeStyle(ui::Text(appshell::localized("settings.position.editor.title", "Palette Position")),
                                         DesignTokens::Typography::sheetTitle, false, true),
                               ui::View(HelpBadge{appshell::localized("settings.position.editor.instruction",
                                                                      "Drag the palette or click an anchor to choose where "
                                                                      "it appears while you drag a window."),
                                                  BadgeSize::title}),
                               ui::Spacer()},
                              ui::VerticalAlignment::center(), 6)
                       .frame(std::nullopt, titleLineHeight);
  ui::View upper = ui::VStack({title, canvas}, ui::HorizontalAlignment::leading(), 20).padding(ui::EdgeInsets(24, 24, 16, 24));

  // The states are read when the button is pressed, not when body ran. The sheet closes whatever
  // save returns; a failure is reported through the shared feedback, which is not part of this
  // sheet.
  auto doSave = [relativeX, relativeY, dismiss] {
    save(relativeX.get(), relativeY.get(), LibraryWriteFeedback::shared(),
         platform::Platform::installed() ? platform::Platform::current().notifications : nullptr);
    dismiss();
  };
  ui::View buttons =
      ui::HStack({ui::Spacer(),
                  ui::Button(appshell::localized("editor.cancel", "Cancel"), [dismiss] { dismiss(); }, ui::ButtonRole::cancel)
                      .keyboardShortcut(ui::KeyboardShortcut::cancelAction())
                      .buttonStyle(ControlButtonStyle::make(kLarge, ControlButtonStyle::Role::secondary, false, 80, false))
                      .accessibilityIdentifier("palette.position.editor.cancel"),
                  ui::Button(appshell::localized("editor.save", "Save"), doSave)
                      .keyboardShortcut(ui::KeyboardShortcut::defaultAction())
                      .buttonStyle(ControlButtonStyle::make(kLarge, ControlButtonStyle::Role::primary, false, 80, false))
                      .accessibilityIdentifier("palette.position.editor.save")},
                 ui::VerticalAlignment::center(), 8)
          .frame(std::nullopt, 28)
          .padding(ui::EdgeInsets(0, 24, 20, 24));

  // The fixed size is the sum of the parts. Width: 552 plus 24 on each side, 600. Height besides
  // canvas and title: 24 above, 20 between, 16 below, 28 for the buttons and 20 under them, 108 in
  // all; with a 24-point title the sheet is 477 high. A changed padding needs the same change
  // here.
  return ui::VStack({upper, buttons}, ui::HorizontalAlignment::leading(), 0)
      .frame(canvasWidth + 48, canvasHeight + titleLineHeight + 108, ui::Alignment::topLeading());
}

}  // namespace quillmere
