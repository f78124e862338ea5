/*
 * Turns mouse, arrow key and accessibility input into edits of one whole-cell selection, and draws
 * the grid with that selection. Mouse events become canvas points, then cells or grid lines, then
 * a clamped rectangle in selectedGridRect; arrow keys and accessibility actions go through apply.
 * A press chooses between resizing, moving and drawing a new rectangle, and the drag and release
 * that follow depend on the state the press stored. Handle hit tests, cursor rects and drawing
 * share displayGeometry, so what is grabbed lines up with what is seen.
 */
#include "kit/ui/GridEditorView.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/services/PixelGrid.h"
#include "kit/ui/CanvasGridDots.h"
#include "kit/vocabulary/Localized.h"
#include "platform/cg/KeyCodes.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

namespace C = DesignTokens::Color;
namespace G = DesignTokens::Grid;

// A double, so that dividing by it and scaling stay in floating point. The integer limits further
// down write 12 and 11 directly, so a change of grid size has to reach those as well.
constexpr double kGridCount = 12;

// When hi is below lo the result is lo, where std::clamp would be undefined. A width of 13 gives
// the range 0 to -1, and the position becomes 0.
int64_t clampTo(int64_t v, int64_t lo, int64_t hi) { return std::max(lo, std::min(v, hi)); }

// The four edge tests overlap on purpose: a corner handle satisfies two of them and so drags two
// edges at once, while a middle or centre handle satisfies one.
bool isLeft(GridEditorView::ResizeHandle h) {
  using H = GridEditorView::ResizeHandle;
  return h == H::topLeft || h == H::middleLeft || h == H::bottomLeft;
}
bool isRight(GridEditorView::ResizeHandle h) {
  using H = GridEditorView::ResizeHandle;
  return h == H::topRight || h == H::middleRight || h == H::bottomRight;
}
bool isTop(GridEditorView::ResizeHandle h) {
  using H = GridEditorView::ResizeHandle;
  return h == H::topLeft || h == H::topCenter || h == H::topRight;
}
bool isBottom(GridEditorView::ResizeHandle h) {
  using H = GridEditorView::ResizeHandle;
  return h == H::bottomLeft || h == H::bottomCenter || h == H::bottomRight;
}

// Opposite handles share a cursor because they resize along the same axis. The arrow after the
// switch is reached only by a value outside the enumerators.
ui::Cursor handleCursor(GridEditorView::ResizeHandle h) {
  using H = GridEditorView::ResizeHandle;
  switch (h) {
    case H::topLeft:
    case H::bottomRight: return ui::Cursor::frameResizeTopLeftBottomRight;
    case H::topRight:
    case H::bottomLeft: return ui::Cursor::frameResizeTopRightBottomLeft;
    case H::middleLeft:
    case H::middleRight: return ui::Cursor::resizeLeftRight;
    case H::topCenter:
    case H::bottomCenter: return ui::Cursor::resizeUpDown;
  }
  return ui::Cursor::arrow;
}

Rect squareAt(Point c, double side) { return Rect{c.x - side / 2, c.y - side / 2, side, side}; }

// Shrinks each radius for an outline drawn further in, which keeps the curves concentric. A radius
// of 12 reduced by 1 becomes 11; a square corner stays at 0 rather than going negative.
GridEditorView::CornerRadii reduced(GridEditorView::CornerRadii r, double by) {
  auto f = [by](double v) { return std::max(0.0, v - by); };
  return {f(r.topLeft), f(r.topRight), f(r.bottomLeft), f(r.bottomRight)};
}

}  // namespace

std::string GridEditorView::actionName(GridEditAction action) {
  switch (action) {
    case GridEditAction::moveLeft:
      return appshell::localized("editor.grid.action.moveLeft", "", "VoiceOver action: move the layout selection one cell left");
    case GridEditAction::moveRight:
      return appshell::localized("editor.grid.action.moveRight", "", "VoiceOver action: move the layout selection one cell right");
    case GridEditAction::moveUp:
      return appshell::localized("editor.grid.action.moveUp", "", "VoiceOver action: move the layout selection one cell up");
    case GridEditAction::moveDown:
      return appshell::localized("editor.grid.action.moveDown", "", "VoiceOver action: move the layout selection one cell down");
    case GridEditAction::wider:
      return appshell::localized("editor.grid.action.wider", "", "VoiceOver action: widen the layout selection by one cell");
    case GridEditAction::narrower:
      return appshell::localized("editor.grid.action.narrower", "", "VoiceOver action: narrow the layout selection by one cell");
    case GridEditAction::taller:
      return appshell::localized("editor.grid.action.taller", "", "VoiceOver action: make the layout selection one cell taller");
    case GridEditAction::shorter:
      return appshell::localized("editor.grid.action.shorter", "", "VoiceOver action: make the layout selection one cell shorter");
  }
  return {};
}

GridEditorView::GridEditorView(Rect frame) : PlatformView(frame) {}

// The origin is (padding, padding) in view coordinates. A view smaller than twice the padding
// yields a zero size, never a negative one, and draw, cell and gridLine each test for that before
// using it.
Rect GridEditorView::canvasRect() const {
  const Rect b = bounds();
  const double p = G::editorPadding;
  return Rect{p, p, std::max(0.0, b.width() - 2 * p), std::max(0.0, b.height() - 2 * p)};
}

double GridEditorView::canvasCornerRadius() const {
  const Rect c = canvasRect();
  // The factor sqrt(2t - t * t) follows a quarter circle: it rises fast for small canvases and
  // levels off at 1 once the shorter side reaches 200. A shorter side of 100 gives t = 0.5 and
  // about 0.87 of the large radius; the result never falls below 4.
  const double t = std::min(1.0, std::min(c.width(), c.height()) / 200);
  return std::max(4.0, DesignTokens::Corner::large * std::sqrt(std::max(0.0, 2 * t - t * t)));
}

// Maps fractions counted from the top into canvas coordinates with y up, and picks a radius for
// each corner from the canvas edges it touches.
GridEditorView::DisplayGeometry GridEditorView::displayGeometry(const NormalizedRect& f) const {
  const Rect c = canvasRect();
  const double W = c.width(), H = c.height();
  DisplayGeometry g;
  // The bottom edge is f.y + f.height from the top, hence the subtraction. With H = 240, a
  // rectangle at y 0 with height 0.5 gets the origin 240 - 120 = 120, the upper half on screen.
  g.rect = Rect{f.x * W, H - (f.y + f.height) * H, f.width * W, f.height * H};
  const double tol = NormalizedRect::tolerance;
  // The tolerance lets an edge count as touching when floating point sums land just short of 1.
  const bool left = f.x <= tol, top = f.y <= tol, right = f.x + f.width >= 1 - tol, bottom = f.y + f.height >= 1 - tol;
  const double shorter = std::min(g.rect.width(), g.rect.height());
  const double free = shorter >= 120 ? 12 : 6;
  const double canvas = canvasCornerRadius();
  // A corner on two canvas edges takes the canvas radius, one on a single edge is square so that
  // it sits flush, and a free one gets 12 or 6. The left half thus has two canvas-rounded corners
  // on the left and two square ones on the right.
  auto corner = [&](bool a, bool b) { return a && b ? canvas : (a || b ? 0.0 : free); };
  // No radius may exceed half the shorter side, or neighbouring curves would overlap: a side of 10
  // caps them at 5.
  const double limit = std::max(0.0, shorter / 2);
  auto lim = [limit](double r) { return std::max(0.0, std::min(r, limit)); };
  g.radii = {lim(corner(left, top)), lim(corner(right, top)), lim(corner(left, bottom)), lim(corner(right, bottom))};
  return g;
}

ui::Path GridEditorView::shape(const Rect& r, const CornerRadii& radii) const {
  // The drawing space is y up: the path's "top" (minimum y) is the bottom seen on screen.
  ui::Path p;
  p.addRoundedRect(r, ui::RectangleCornerRadii{radii.bottomLeft, radii.topLeft, radii.topRight, radii.bottomRight});
  return p;
}

// The first match wins: the selection, then an unfinished cell drag, then the owner's preview. The
// drag is shown only when live preview is off, because with it on mouseDragged writes the span
// straight into selectedGridRect. Dimming marks a gesture still in progress.
std::optional<GridEditorView::Displayed> GridEditorView::displayedRect() const {
  if (selectedGridRect) return Displayed{selectedGridRect->normalized(), isMovingSelection_ || isResizingSelection_};
  if (dragStartPoint_ && dragCurrentPoint_ && showsSelectionHandles && isInteractionEnabled &&
      visualStyle == VisualStyle::editable && !enablesLiveSelectionPreview)
    return Displayed{GridRect::spanning(*dragStartPoint_, *dragCurrentPoint_).normalized(), true};
  if (previewRect) return Displayed{*previewRect, false};
  return std::nullopt;
}

// Returns canvas points in the order of allHandles; handle and resetCursorRects pair the two
// arrays by index, so both must change together.
std::array<Point, 8> GridEditorView::handleCenters(const GridRect& rect) const {
  const DisplayGeometry g = displayGeometry(rect.normalized());
  const Rect& r = g.rect;
  // Used here as a plain factor: corner handles move inwards by this share of the radius on both
  // axes, towards the curve rather than the empty corner point. Square corners leave them at the
  // exact corner.
  const double k = G::handleOpacity;
  return {Point{r.minX() + k * g.radii.topLeft, r.maxY() - k * g.radii.topLeft},
          Point{r.midX(), r.maxY()},
          Point{r.maxX() - k * g.radii.topRight, r.maxY() - k * g.radii.topRight},
          Point{r.minX(), r.midY()},
          Point{r.maxX(), r.midY()},
          Point{r.minX() + k * g.radii.bottomLeft, r.minY() + k * g.radii.bottomLeft},
          Point{r.midX(), r.minY()},
          Point{r.maxX() - k * g.radii.bottomRight, r.minY() + k * g.radii.bottomRight}};
}

// On a small selection the hit squares overlap, and the earliest entry in allHandles wins;
// topLeft, for instance, beats topCenter.
std::optional<GridEditorView::ResizeHandle> GridEditorView::handle(Point p, const GridRect& rect) const {
  const auto centers = handleCenters(rect);
  for (std::size_t i = 0; i < allHandles.size(); ++i)
    if (squareAt(centers[i], G::handleHitSize).contains(p)) return allHandles[i];
  return std::nullopt;
}

// With a canvas 240 high each row is 20: y = 230 gives 11.5, floored to 11, so row 0; y = 5 gives
// 0, so row 11. The top edge itself, y = 240, gives row -1, which is left to GridPoint::clamping.
GridPoint GridEditorView::cell(Point p) const {
  const Rect c = canvasRect();
  const double cw = c.width() / kGridCount, ch = c.height() / kGridCount;
  // A canvas without area has no cells to divide by, so the first cell stands in.
  if (cw <= 0 || ch <= 0) return GridPoint{0, 0};
  // Points far off the canvas (or not numbers) clamp before any integer conversion.
  const auto band = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1.0, 13.0); };
  const auto column = static_cast<int64_t>(std::trunc(band(p.x / cw)));
  // Rows count from the top while the canvas's y grows upwards: the row whose band holds y. (Truncating
  // 11 - y / ch instead would give every row but the top one the cell above the pointer.)
  const auto row = 11 - static_cast<int64_t>(std::floor(band(p.y / ch)));
  return GridPoint::clamping(column, row);
}

GridPoint GridEditorView::gridLine(Point p) const {
  const Rect c = canvasRect();
  const double cw = c.width() / kGridCount, ch = c.height() / kGridCount;
  if (cw <= 0 || ch <= 0) return GridPoint{0, 0};
  // The bound keeps the conversion to int64_t defined for huge values and for NaN, which becomes
  // 0.
  const auto bounded = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1e6, 1e6); };
  return GridPoint{static_cast<int64_t>(roundHalfAwayFromZero(bounded(p.x / cw))),
                   static_cast<int64_t>(roundHalfAwayFromZero(bounded((c.height() - p.y) / ch)))};
}

// In canvas coordinates; an empty rectangle when nothing is selected.
Rect GridEditorView::selectionDisplayRect() const {
  return selectedGridRect ? displayGeometry(selectedGridRect->normalized()).rect : Rect{};
}

// The shared ending of an edit made here. selectedGridRect must already hold the new value, since
// it is passed to the owner, possibly as an empty optional.
void GridEditorView::changed() {
  setNeedsDisplay();
  invalidateCursorRects();
  if (onSelectionChanged) onSelectionChanged(selectedGridRect);
}

// ---- Drawing ------------------------------------------------------------------------------------------

void GridEditorView::viewDidChangeBackingProperties() { setNeedsDisplay(); }

// The canvas follows the bounds, so a new layout moves the selection and handles, and with them
// their cursor rects.
void GridEditorView::layout() {
  setNeedsDisplay();
  invalidateCursorRects();
}

void GridEditorView::drawCenterLines(ui::GraphicsContext& ctx, Size size) {
  const PixelGrid grid(ctx.displayScale());
  const double width = grid.lineWidth(G::lineWidth);
  const ui::RGBA colour = C::gridLine().resolve(ctx.appearance());
  const double x = grid.alignedStroke(size.width / 2, width);
  const double y = grid.alignedStroke(size.height / 2, width);
  // The lines are filled as thin rectangles centred on the aligned coordinate, with a width taken
  // from the display scale.
  ctx.fill(Rect{x - width / 2, 0, width, size.height}, colour);
  ctx.fill(Rect{0, y - width / 2, size.width, width}, colour);
}

void GridEditorView::drawHandle(ui::GraphicsContext& ctx, Point center) {
  const PixelGrid grid(ctx.displayScale());
  const Rect square = grid.outwardAlignedRect(squareAt(center, G::handleThickness));
  // The saved state confines the shadow to the white fill; otherwise the outline stroked below
  // would cast one too.
  ctx.saveGState();
  ctx.setShadow({0, -G::handleShadowRadius}, G::handleShadowOffsetY, C::gridHandleShadow().resolve(ctx.appearance()));
  ctx.fill(ui::Path::roundedRect(square, G::handleCornerRadius), ui::RGBA{1, 1, 1, 1});
  ctx.restoreGState();
  const double w = grid.lineWidth(G::handleStrokeWidth);
  ui::StrokeStyle stroke;
  stroke.lineWidth = w;
  // Insetting by half the line width keeps the whole stroke inside the square, and the radius
  // shrinks by the same amount to match the fill.
  ctx.stroke(ui::Path::roundedRect(square.insetBy(w / 2, w / 2), std::max(0.0, G::handleCornerRadius - w / 2)),
             C::gridHandle().resolve(ctx.appearance()), stroke);
}

void GridEditorView::draw(ui::GraphicsContext& ctx, const Rect&) {
  const Rect canvas = canvasRect();
  const double W = canvas.width(), H = canvas.height();
  if (W <= 0 || H <= 0) return;
  const ui::Appearance a = ctx.appearance();
  const PixelGrid grid(ctx.displayScale());
  ctx.saveGState();
  // From here the origin is the canvas corner, so rectangles from displayGeometry and points from
  // handleCenters can be used unchanged.
  ctx.translateBy(canvas.minX(), canvas.minY());
  const Rect local{0, 0, W, H};
  const double radius = grid.roundedLength(canvasCornerRadius());
  const ui::Path canvasShape = ui::Path::roundedRect(local, radius);

  // Body and its shadow.
  ctx.saveGState();
  // Drawn before any clip to the canvas, because the shadow falls outside the shape and would be
  // cut off.
  ctx.setShadow({0, -G::selectionShadowOffsetY}, G::selectionShadowBlur, C::gridCellShadow().resolve(a));
  ctx.fill(canvasShape, C::gridBackgroundBottom().resolve(a));
  ctx.restoreGState();

  // Gradient, centre lines, dots and the top highlight, inside the canvas.
  ctx.saveGState();
  ctx.clip(canvasShape);
  ctx.drawLinearGradient(ui::Gradient{C::gridBackgroundTop(), C::gridBackgroundBottom()}, Point{0, H}, Point{0, 0});
  drawCenterLines(ctx, Size{W, H});
  const ui::RGBA dot = C::gridCellFill().resolve(a);
  ui::Path dots;
  for (const Point& p : CanvasGridDots::points(GridRect::columnCount, GridRect::rowCount, Size{W, H}))
    dots.addEllipse(squareAt(p, G::selectionInset));
  ctx.fill(dots, dot);
  // Even-odd filling of the shape and its copy shifted down leaves only where the two differ: a
  // thin rim at the top, plus one below the canvas that the clip removes.
  ui::Path crescent = canvasShape;
  crescent.addPath(canvasShape.offsetBy(0, -G::shadowOffsetY));
  ctx.fill(crescent, C::gridHighlight().resolve(a), ui::FillRule::evenOdd);
  ctx.restoreGState();

  if (const auto shown = displayedRect()) {
    DisplayGeometry g = displayGeometry(shown->rect);
    // The outward aligned rectangle is used for the shadow, fill and outline alike, so the three
    // agree at their edges.
    const Rect r = grid.outwardAlignedRect(g.rect);
    CornerRadii radii{grid.roundedLength(g.radii.topLeft), grid.roundedLength(g.radii.topRight),
                      grid.roundedLength(g.radii.bottomLeft), grid.roundedLength(g.radii.bottomRight)};
    const ui::Path selection = shape(r, radii);
    // Only the shadow shows: the shape itself is clipped away.
    ctx.saveGState();
    ui::Path outside;
    // The large rectangle plus the selection, under the even-odd rule, makes a clip with a hole in
    // it. The margin of 64 takes the outer edge well past the current clip.
    outside.addRect(ctx.clipBoundingBox().insetBy(-64, -64));
    outside.addPath(selection);
    ctx.clip(outside, ui::FillRule::evenOdd);
    ctx.setShadow({0, -G::handleInset}, G::handleLength, C::gridSelectionShadow().resolve(a));
    ctx.fill(selection, C::gridSelection().resolve(a));
    ctx.restoreGState();

    ctx.saveGState();
    // Both clips are needed: outward alignment may push the selection slightly past the canvas,
    // and the gradient would otherwise fill beyond the rounded shape.
    ctx.clip(canvasShape);
    ctx.clip(selection);
    const double dim = shown->dimmed ? DesignTokens::Opacity::level40b : 1.0;
    const ui::Color top = C::gridSelectionTop().opacity(dim), bottom = C::gridSelectionBottom().opacity(dim);
    ctx.drawLinearGradient(ui::Gradient{top, bottom}, Point{0, r.maxY()}, Point{0, r.minY()});
    ctx.restoreGState();

    ctx.saveGState();
    ctx.clip(canvasShape);
    const double lw = grid.lineWidth(G::selectionLineWidth);
    ui::StrokeStyle stroke;
    stroke.lineWidth = lw;
    ctx.stroke(shape(grid.strokeRect(r, lw), reduced(radii, lw / 2)), C::gridSelection().resolve(a), stroke);
    ctx.restoreGState();
  }

  // Border.
  ui::StrokeStyle border;
  border.lineWidth = G::cellInset;
  // The inset of half the line width keeps the border within the canvas outline. It comes after
  // the selection so that it stays visible along shared edges.
  ctx.stroke(ui::Path::roundedRect(local.insetBy(G::cellInset / 2, G::cellInset / 2), std::max(0.0, radius - G::cellInset / 2)),
             C::gridCellStroke().resolve(a), border);

  // Handles come last and outside the canvas clip, since those on a canvas edge extend beyond it.
  // They follow the real selection only, not a preview or an unfinished drag.
  if (showsSelectionHandles && isInteractionEnabled && visualStyle == VisualStyle::editable && selectedGridRect) {
    for (const Point& c : handleCenters(*selectedGridRect)) drawHandle(ctx, c);
  }
  ctx.restoreGState();
}

// ---- Hit testing, cursors, focus ----------------------------------------------------------------------

ui::PlatformView* GridEditorView::hitTest(Point pointInSuperview) {
  ui::PlatformView* hit = PlatformView::hitTest(pointInSuperview);
  // A subview or a miss is passed on as it is; only a hit on this view itself is narrowed further.
  if (hit != this) return hit;
  // The point in this view's coordinates (y up), as the base class measured it.
  const Point local = superview() ? Point{pointInSuperview.x - frame().minX(),
                                          superview()->isFlipped() ? frame().maxY() - pointInSuperview.y
                                                                   : pointInSuperview.y - frame().minY()}
                                  : pointInSuperview;
  // A handle centred on the canvas edge reaches half its hit size into the padding, so that strip
  // still counts. The rest of the padding lets the pointer through.
  const double grow = G::handleHitSize / 2;
  if (!canvasRect().insetBy(-grow, -grow).contains(local)) return nullptr;
  return hit;
}

void GridEditorView::resetCursorRects() {
  if (!isInteractionEnabled || visualStyle != VisualStyle::editable || !selectedGridRect) return;
  const Rect c = canvasRect();
  // Selection and handle rectangles are in canvas coordinates, while cursor rects are set in the
  // view's, hence the offset.
  addCursorRect(selectionDisplayRect().offsetBy(c.minX(), c.minY()), ui::Cursor::openHand);
  if (!showsSelectionHandles) return;
  const auto centers = handleCenters(*selectedGridRect);
  for (std::size_t i = 0; i < centers.size(); ++i)
    addCursorRect(squareAt(centers[i], G::handleHitSize).offsetBy(c.minX(), c.minY()), handleCursor(allHandles[i]));
}

bool GridEditorView::acceptsFirstResponder() const { return isInteractionEnabled && visualStyle == VisualStyle::editable; }

bool GridEditorView::becomeFirstResponder() {
  suppressesFocusRing_ = false;
  return true;
}

void GridEditorView::setSuppressesFocusRing(bool on) {
  if (suppressesFocusRing_ == on) return;
  suppressesFocusRing_ = on;
  setNeedsDisplay();
}

// ---- Keyboard and edits -------------------------------------------------------------------------------

void GridEditorView::keyDown(const ui::KeyEvent& e) {
  // Shift, the numeric-pad and function bits and the device-dependent low bits are allowed.
  constexpr uint64_t allowed = ui::modifiers::shift | 0x200000 /* numeric pad */ | ui::modifiers::function | 0xffff;
  // Any other modifier bit hands the key to the base class instead of editing, as does a key that
  // is not an arrow.
  if (e.modifierFlags & ~allowed) return PlatformView::keyDown(e);
  const bool shift = (e.modifierFlags & ui::modifiers::shift) != 0;
  std::optional<GridEditAction> action;
  switch (e.keyCode) {
    // With Shift the origin stays put and the right or bottom edge moves, which is why up makes
    // the selection shorter and down makes it taller.
    case platform::KeyCode::leftArrow: action = shift ? GridEditAction::narrower : GridEditAction::moveLeft; break;
    case platform::KeyCode::rightArrow: action = shift ? GridEditAction::wider : GridEditAction::moveRight; break;
    case platform::KeyCode::upArrow: action = shift ? GridEditAction::shorter : GridEditAction::moveUp; break;
    case platform::KeyCode::downArrow: action = shift ? GridEditAction::taller : GridEditAction::moveDown; break;
    default: break;
  }
  if (!action) return PlatformView::keyDown(e);
  setSuppressesFocusRing(false);
  apply(*action);
}

// Returns whether the action was handled, not whether it changed anything: a move against the edge
// returns true without telling the owner.
bool GridEditorView::apply(GridEditAction action) {
  if (!isInteractionEnabled || visualStyle == VisualStyle::readOnlyPreview) return false;
  // With no selection there is nothing to nudge, so whichever action comes first just selects the
  // left half.
  if (!selectedGridRect) {
    selectedGridRect = GridRect::clamping(0, 0, 6, 12);
    changed();
    return true;
  }
  const GridRect old = *selectedGridRect;
  int64_t x = old.x, y = old.y, w = old.width, h = old.height;
  switch (action) {
    case GridEditAction::moveLeft: --x; break;
    case GridEditAction::moveRight: ++x; break;
    case GridEditAction::moveUp: --y; break;
    case GridEditAction::moveDown: ++y; break;
    case GridEditAction::wider: ++w; break;
    case GridEditAction::narrower: --w; break;
    case GridEditAction::taller: ++h; break;
    case GridEditAction::shorter: --h; break;
  }
  // The position is limited by the old size first, then the size by the room left from there, so a
  // move cannot shrink the selection. At x = 6 and width 6, moving right gives 7, clamped back to
  // 6; widening gives 7, cut to 12 - 6 = 6. Narrowing stops at 1.
  x = clampTo(x, 0, 12 - old.width);
  y = clampTo(y, 0, 12 - old.height);
  w = std::max<int64_t>(1, std::min(w, 12 - x));
  h = std::max<int64_t>(1, std::min(h, 12 - y));
  const GridRect next = GridRect::clamping(x, y, w, h);
  if (next == old) return true;
  selectedGridRect = next;
  changed();
  return true;
}

// ---- Mouse --------------------------------------------------------------------------------------------

Point GridEditorView::canvasPoint(const ui::MouseEvent& e) const {
  const Point p = convertFromWindow(e.location);
  // Subtracting the canvas origin gives the coordinates that handle, cell and gridLine expect.
  const Rect c = canvasRect();
  return {p.x - c.minX(), p.y - c.minY()};
}

void GridEditorView::mouseDown(const ui::MouseEvent& e) {
  if (!isInteractionEnabled) return;
  setSuppressesFocusRing(true);
  if (window() && acceptsFirstResponder()) window()->makeFirstResponder(this);
  const Point p = canvasPoint(e);
  // Handles are tested before the body because their hit squares overlap it; the other way round,
  // a press on the inner part of a handle would start a move.
  if (showsSelectionHandles && visualStyle == VisualStyle::editable && selectedGridRect) {
    if (auto h = handle(p, *selectedGridRect)) {
      isResizingSelection_ = true;
      activeResizeHandle_ = h;
      resizeStartRect_ = selectedGridRect;
      return;
    }
  }
  if (selectedGridRect) {
    const Rect r = selectionDisplayRect();
    if (r.contains(p)) {
      isMovingSelection_ = true;
      // The distance from the selection's centre to the pointer, kept so that the selection does
      // not jump to centre itself under the pointer.
      moveOffset_ = Point{p.x - r.midX(), p.y - r.midY()};
      if (ui::Window* w = window()) w->setCursor(ui::Cursor::closedHand);
      setNeedsDisplay();
      return;
    }
  }
  isMovingSelection_ = isResizingSelection_ = false;
  activeResizeHandle_.reset();
  resizeStartRect_.reset();
  // A press outside the selection clears it and tells the owner at once. Both ends start in the
  // same cell, so a release without a drag spans just that cell.
  dragStartPoint_ = dragCurrentPoint_ = cell(p);
  selectedGridRect.reset();
  changed();
}

void GridEditorView::mouseDragged(const ui::MouseEvent& e) {
  if (!isInteractionEnabled) return;
  const Point p = canvasPoint(e);
  if (isResizingSelection_ && activeResizeHandle_ && resizeStartRect_) {
    const GridPoint line = gridLine(p);
    // Edges are worked out from the rectangle at the press, not the current one, so overshooting
    // and coming back restores the size exactly.
    const GridRect& s = *resizeStartRect_;
    int64_t left = s.x, top = s.y, right = s.x + s.width, bottom = s.y + s.height;
    const ResizeHandle h = *activeResizeHandle_;
    if (isLeft(h)) left = clampTo(line.column, 0, right - 1);
    if (isRight(h)) right = clampTo(line.column, left + 1, 12);
    if (isTop(h)) top = clampTo(line.row, 0, bottom - 1);
    if (isBottom(h)) bottom = clampTo(line.row, top + 1, 12);
    selectedGridRect = GridRect::clamping(left, top, right - left, bottom - top);
    changed();
    return;
  }
  if (isMovingSelection_ && selectedGridRect) {
    const Rect c = canvasRect();
    const double cw = c.width() / kGridCount, ch = c.height() / kGridCount;
    const GridRect old = *selectedGridRect;
    // Takes the centre in cells and subtracts half the width to get the left column. With cells of
    // 20, width 6 and a centre at 125, that is 6.25 - 3 = 3.25, so column 3. The row is measured
    // from 12 downwards because y grows upwards.
    const double fx = (p.x - moveOffset_.x) / cw - static_cast<double>(old.width) / 2;
    const double fy = 12 - (p.y - moveOffset_.y) / ch - static_cast<double>(old.height) / 2;
    const int64_t x = clampTo(static_cast<int64_t>(roundHalfAwayFromZero(fx)), 0, 12 - old.width);
    const int64_t y = clampTo(static_cast<int64_t>(roundHalfAwayFromZero(fy)), 0, 12 - old.height);
    const GridRect next{x, y, old.width, old.height};
    // Movement within the same cell position asks only for display, so the owner hears of a move
    // just when the rectangle changes.
    if (next == old) {
      setNeedsDisplay();
      return;
    }
    selectedGridRect = next;
    changed();
    return;
  }
  // Without a start cell from mouseDown there is no rectangle to span, so the drag is ignored.
  if (!dragStartPoint_) return;
  dragCurrentPoint_ = cell(p);
  if (enablesLiveSelectionPreview) {
    selectedGridRect = GridRect::spanning(*dragStartPoint_, *dragCurrentPoint_);
    changed();
  } else {
    // The selection stays empty until release; displayedRect draws the span meanwhile.
    setNeedsDisplay();
  }
}

// Moves and resizes have already been reported while dragging, so only a new rectangle is reported
// here. Its callback runs directly, since the redraw and cursor update follow below for every kind
// of gesture.
void GridEditorView::mouseUp(const ui::MouseEvent&) {
  if (!isInteractionEnabled) return;
  if (isResizingSelection_) {
    isResizingSelection_ = false;
    activeResizeHandle_.reset();
    resizeStartRect_.reset();
  } else if (isMovingSelection_) {
    isMovingSelection_ = false;
    if (ui::Window* w = window()) w->setCursor(ui::Cursor::openHand);
  } else if (dragStartPoint_ && dragCurrentPoint_) {
    selectedGridRect = GridRect::spanning(*dragStartPoint_, *dragCurrentPoint_);
    if (onSelectionChanged) onSelectionChanged(selectedGridRect);
  }
  dragStartPoint_.reset();
  dragCurrentPoint_.reset();
  setNeedsDisplay();
  invalidateCursorRects();
}

// ---- Accessibility ------------------------------------------------------------------------------------

std::string GridEditorView::accessibilityLabel() const {
  return appshell::localized("editor.grid.accessibility.label", "", "VoiceOver label of the layout grid canvas");
}

std::string GridEditorView::accessibilityValue() const {
  // A provider takes over completely and is also asked when nothing is selected.
  if (accessibilityValueProvider) return accessibilityValueProvider(selectedGridRect);
  if (!selectedGridRect)
    return appshell::localized("editor.grid.accessibility.noSelection", "",
                               "VoiceOver value of the layout grid canvas when nothing is selected");
  return {};
}

std::string GridEditorView::accessibilityHelp() const {
  // The hint is about editing, so it is withheld whenever the view cannot be edited.
  if (!isInteractionEnabled || visualStyle != VisualStyle::editable) return {};
  return appshell::localized("editor.grid.accessibility.help", "",
                             "VoiceOver hint of the layout grid canvas: how to edit the selection with the keyboard");
}

std::vector<ui::PlatformView::CustomAction> GridEditorView::accessibilityCustomActions() const {
  std::vector<CustomAction> out;
  if (!isInteractionEnabled || visualStyle != VisualStyle::editable) return out;
  // apply changes the view while this method is const, hence the cast. The closures hold a plain
  // pointer, so they must not run after the view is destroyed.
  auto* self = const_cast<GridEditorView*>(this);
  for (GridEditAction action : allEditActions) out.push_back({actionName(action), [self, action] { return self->apply(action); }});
  return out;
}

}  // namespace quillmere
