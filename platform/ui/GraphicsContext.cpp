// GraphicsContext's construction, its graphics state stack and setters, the transform, and the current
// path with its conversion to cairo's; drawing, clipping, shadows and layers have files of their own.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PixelMemoryPool.h"
#include "platform/ui/internal/ClipBoxCache.h"
#include "platform/ui/internal/GraphicsContextParts.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace quillmere::platform::ui {

namespace {

// A value outside the three enumerators falls through to butt, which is also cairo's own default
// cap.
cairo_line_cap_t capOf(LineCap c) {
  switch (c) {
    case LineCap::butt: return CAIRO_LINE_CAP_BUTT;
    case LineCap::round: return CAIRO_LINE_CAP_ROUND;
    case LineCap::square: return CAIRO_LINE_CAP_SQUARE;
  }
  return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t joinOf(LineJoin j) {
  switch (j) {
    case LineJoin::miter: return CAIRO_LINE_JOIN_MITER;
    case LineJoin::round: return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::bevel: return CAIRO_LINE_JOIN_BEVEL;
  }
  return CAIRO_LINE_JOIN_MITER;
}

}  // namespace

GraphicsContext::GraphicsContext(cairo_t* cr, double scale, Appearance appearance)
    : cr_(cr), scale_(scale), appearance_(appearance) {
  // Whatever clip the context came with is not known here: nothing is left out under it.
  noteClip({ClipRecord::Kind::opaque, {}, {}});
}

// With `unset`, an ARGB32 image is not filled here: `unsetRegion_` starts as the whole image and
// records the pixels whose content still counts for nothing. Each drawing first settles the part
// it reaches, and the destructor settles the rest. Other surface kinds leave `unset_` null, as
// fillRegion can only write 32-bit words straight into an image.
GraphicsContext::GraphicsContext(Bitmap& target, Appearance appearance, TargetPixels pixels)
    : scale_(target.scale()), appearance_(appearance) {
  Bitmap::beforeWriting(target.surface());
  owned_ = cairo_create(target.surface());
  cr_ = owned_;
  // Made only where this object creates the cairo context; the constructor over a given `cairo_t`
  // makes none, so later uses test for null.
  clipBoxes_ = std::make_unique<ClipBoxCache>();
  clipBoxes_->attach(cr_);
  // One user unit is then `scale_` pixels: at scale 2, the point (10, 5) lands on pixel (20, 10).
  // ctm() divides this factor out again.
  cairo_scale(cr_, scale_, scale_);
  if (pixels == TargetPixels::unset && cairo_surface_get_type(target.surface()) == CAIRO_SURFACE_TYPE_IMAGE &&
      cairo_image_surface_get_format(target.surface()) == CAIRO_FORMAT_ARGB32) {
    unset_ = target.surface();
    const cairo_rectangle_int_t whole{0, 0, cairo_image_surface_get_width(unset_), cairo_image_surface_get_height(unset_)};
    unsetRegion_ = cairo_region_create_rectangle(&whole);
  }
}

GraphicsContext::GraphicsContext(Bitmap& target, Appearance appearance, const RGBA& background)
    : GraphicsContext(target, appearance, TargetPixels::unset) {
  // The delegated constructor has only recorded the region and written no pixel, so the colour set
  // now reaches all that settles later.
  unsetPixel_ = Bitmap::filledPixel(background);
}

GraphicsContext::~GraphicsContext() {
  while (!layers_.empty()) endTransparencyLayer();
  // What nothing drew over is set now: the target transparent, or the background it starts as.
  settle();
  if (unsetRegion_) cairo_region_destroy(unsetRegion_);
  if (owned_) {
    // Must come before cairo_destroy, as detaching needs the context alive.
    ClipBoxCache::detach(owned_);
    cairo_destroy(owned_);
  }
}

// Const, like the other settling methods, since it changes only the record of unset pixels and the
// pixels themselves, not the graphics state.
void GraphicsContext::settle() const {
  if (!unset_) return;
  settleIn({0, 0, cairo_image_surface_get_width(unset_), cairo_image_surface_get_height(unset_)});
}

// While a group is pushed, drawing lands on the group's surface, so the target's unset pixels can
// wait until something is drawn onto the target itself.
void GraphicsContext::settleUnder() const {
  if (unset_ && cairo_get_group_target(cr_) == unset_) settle();
}

void GraphicsContext::settleUnder(const std::array<int, 4>& box) const {
  if (unset_ && cairo_get_group_target(cr_) == unset_) settleIn(box);
}

// Where drawingBox cannot bound the drawing, the whole target is settled: too much costs time, too
// little would let a drawing blend with undefined pixels.
void GraphicsContext::settleUnderBounds(const Rect& userBounds) const {
  if (!unset_ || cairo_get_group_target(cr_) != unset_) return;
  if (const std::optional<std::array<int, 4>> box = drawingBox(userBounds))
    settleIn(*box);
  else
    settle();
}

namespace {

// Whether the surface's pixels are the device's own (no device offset or scale).
bool onDevicePixels(cairo_surface_t* surface) {
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(surface, &ox, &oy);
  cairo_surface_get_device_scale(surface, &sx, &sy);
  return ox == 0 && oy == 0 && sx == 1 && sy == 1;
}

// Boxes here are {left, top, right, bottom} with right and bottom excluded, cairo's are place and
// size: {10, 4, 30, 9} becomes 20 wide and 5 high at (10, 4). A reversed box becomes an empty one,
// not one of negative size.
cairo_rectangle_int_t rectangleOf(const std::array<int, 4>& box) {
  return {box[0], box[1], std::max(0, box[2] - box[0]), std::max(0, box[3] - box[1])};
}

}  // namespace

// The device pixels a drawing within `userBounds` may touch, or nullopt where that cannot be told,
// which callers must take as the whole target. At scale 2 with a wide clip, bounds from (10, 10)
// to (20.25, 15) map to 20 to 40.5 by 20 to 30, giving {19, 19, 42, 31}.
std::optional<std::array<int, 4>> GraphicsContext::drawingBox(const Rect& userBounds) const {
  // Operations other than these change pixels all over the clip, outside the drawing too.
  if (gs_.compositing != CompositingOperation::sourceOver && gs_.compositing != CompositingOperation::plusLighter) return std::nullopt;
  if (!unset_ || !onDevicePixels(unset_) || userBounds.isEmpty() || !std::isfinite(userBounds.minX()) ||
      !std::isfinite(userBounds.minY()) || !std::isfinite(userBounds.maxX()) || !std::isfinite(userBounds.maxY()))
    return std::nullopt;
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  constexpr double kFar = std::numeric_limits<double>::infinity();
  double x0 = kFar, y0 = kFar, x1 = -kFar, y1 = -kFar;
  const double xs[2] = {userBounds.minX(), userBounds.maxX()}, ys[2] = {userBounds.minY(), userBounds.maxY()};
  // All four corners are mapped, since under a rotation or a flip any of them may become the
  // leftmost or the lowest.
  for (double x : xs)
    for (double y : ys) {
      double dx = x, dy = y;
      cairo_matrix_transform_point(&m, &dx, &dy);
      x0 = std::min(x0, dx), y0 = std::min(y0, dy), x1 = std::max(x1, dx), y1 = std::max(y1, dy);
    }
  // The clip's device extents bound it too.
  cairo_identity_matrix(cr_);
  // cairo gives clip extents in user space, so the matrix is the identity for this one call and
  // `m` is put back straight after.
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
  cairo_set_matrix(cr_, &m);
  x0 = std::max(x0, cx0), y0 = std::max(y0, cy0), x1 = std::min(x1, cx1), y1 = std::min(y1, cy1);
  // A pixel more on each side than the marks' bounds touch, for antialiasing that rounds outwards.
  constexpr double kLimit = 1 << 28;
  // Converting a double beyond int's range is undefined, so values are held to 2^28 first. That
  // leaves room for the extra pixel and for the widths rectangleOf subtracts.
  const auto clamp = [&](double v) { return std::clamp(v, -kLimit, kLimit); };
  std::array<int, 4> box{static_cast<int>(std::floor(clamp(x0))) - 1, static_cast<int>(std::floor(clamp(y0))) - 1,
                         static_cast<int>(std::ceil(clamp(x1))) + 1, static_cast<int>(std::ceil(clamp(y1))) + 1};
  // A clip that misses the drawing leaves the edges reversed. With an empty clip, whose extents
  // are all 0, a left edge of 20 gives box[0] = 19 and box[2] = 1; the box is then closed to no
  // width, and settleIn returns at once.
  if (box[2] < box[0]) box[2] = box[0];
  if (box[3] < box[1]) box[3] = box[1];
  return box;
}

namespace {

// Sets every pixel of the ARGB32 image in the region to `pixel`.
void fillRegion(cairo_surface_t* target, const cairo_region_t* region, std::uint32_t pixel) {
  // Writes without bounds checks, so the region must lie within the image. The flush before and
  // mark_dirty after are what cairo requires around direct access to pixels.
  const int count = cairo_region_num_rectangles(region);
  if (count == 0) return;
  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  const int width = cairo_image_surface_get_width(target);
  const auto words = [&](int row) { return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride); };
  // The size is summed over all the rectangles first, so one way of writing is chosen for the
  // whole region.
  std::size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t part;
    cairo_region_get_rectangle(region, i, &part);
    bytes += static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height) * sizeof(std::uint32_t);
  }
  // Past the caches a large region's lines go straight to memory, not read in first.
  const bool streams = bytes >= PixelMemoryPool::kStreamedBytes;
  const auto set = streams ? PixelMemoryPool::streamWords : PixelMemoryPool::fillWords;
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t part;
    cairo_region_get_rectangle(region, i, &part);
    // ARGB32 rows hold no padding: rows as wide as the target are one run of words.
    if (part.x == 0 && part.width == width) {
      set(words(part.y), static_cast<std::size_t>(width) * static_cast<std::size_t>(part.height), pixel);
    } else {
      // A narrower part must leave its neighbours alone. In an image 100 wide, a part 40 wide and
      // 20 high takes 20 calls of 40 words, where a full-width one takes a single call of 2000.
      for (int row = part.y; row < part.y + part.height; ++row) set(words(row) + part.x, static_cast<std::size_t>(part.width), pixel);
    }
  }
  // Ends the streamed writes once, after the last rectangle and before cairo is told that the
  // pixels changed.
  if (streams) PixelMemoryPool::finishStreaming();
  cairo_surface_mark_dirty(target);
}

}  // namespace

// Gives the still unset pixels of `box` their starting value and leaves those already drawn
// untouched. With columns 50 to 100 unset and a box over 40 to 60, only 50 to 60 is filled.
void GraphicsContext::settleIn(const std::array<int, 4>& box) const {
  if (!unset_ || box[2] <= box[0] || box[3] <= box[1]) return;
  const cairo_rectangle_int_t r = rectangleOf(box);
  switch (cairo_region_contains_rectangle(unsetRegion_, &r)) {
    case CAIRO_REGION_OVERLAP_OUT: return;  // the most often: drawing over what is set already
    // The box is wholly unset, so it serves as the region itself, without copying and cutting
    // `unsetRegion_`.
    case CAIRO_REGION_OVERLAP_IN: {
      cairo_region_t* reached = cairo_region_create_rectangle(&r);
      fillRegion(unset_, reached, unsetPixel_);
      cairo_region_destroy(reached);
      break;
    }
    case CAIRO_REGION_OVERLAP_PART: {
      // The intersection is made on a copy, as `unsetRegion_` must stay whole until coverUnset. It
      // also cuts off what of the box lies outside the target.
      cairo_region_t* reached = cairo_region_copy(unsetRegion_);
      cairo_region_intersect_rectangle(reached, &r);
      fillRegion(unset_, reached, unsetPixel_);
      cairo_region_destroy(reached);
      break;
    }
  }
  // Comes after the fill, since covering the last unset pixels clears `unset_`.
  coverUnset(box);
}

// Fills the whole box with `pixel`, over anything drawn there too, and does not cut it to the
// target: callers must pass a box inside the image.
void GraphicsContext::setUnsetAs(const std::array<int, 4>& box, std::uint32_t pixel) const {
  if (!unset_ || box[2] <= box[0] || box[3] <= box[1]) return;
  const cairo_rectangle_int_t r = rectangleOf(box);
  cairo_region_t* region = cairo_region_create_rectangle(&r);
  fillRegion(unset_, region, pixel);
  cairo_region_destroy(region);
  coverUnset(box);
}

// Settles `box` except `hole`, yet records both as set, so the caller must then write every pixel
// of the hole. With all unset, box {0, 0, 10, 10} and hole {2, 2, 8, 8}, 64 pixels are filled and
// 36 are left to the caller.
void GraphicsContext::settleAround(const std::array<int, 4>& box, const std::array<int, 4>& hole) const {
  if (!unset_ || box[2] <= box[0] || box[3] <= box[1]) return;
  cairo_region_t* reached = cairo_region_copy(unsetRegion_);
  const cairo_rectangle_int_t within = rectangleOf(box), inside = rectangleOf(hole);
  cairo_region_intersect_rectangle(reached, &within);
  cairo_region_subtract_rectangle(reached, &inside);
  fillRegion(unset_, reached, unsetPixel_);
  cairo_region_destroy(reached);
  coverUnset(box);
  coverUnset(hole);
}

void GraphicsContext::settleAroundCopies(const Repeats& r) const {
  if (!unset_) return;
  // The copies set every pixel of the repeated rows but the first across the frame, and of the repeated
  // columns but the first down it; the rest of the frame is drawn over what it starts as.
  cairo_region_t* reached = cairo_region_copy(unsetRegion_);
  const cairo_rectangle_int_t frame = rectangleOf(r.frame);
  cairo_region_intersect_rectangle(reached, &frame);
  // The + 1 keeps the first repeated row among the settled ones, as it is drawn and not copied.
  // For a 10 by 10 frame with rows and columns both {3, 7}, rows and columns 4 to 6 are left out
  // and 49 pixels are filled.
  const cairo_rectangle_int_t rows = rectangleOf({r.frame[0], r.rows[0] + 1, r.frame[2], r.rows[1]});
  const cairo_rectangle_int_t columns = rectangleOf({r.columns[0] + 1, r.frame[1], r.columns[1], r.frame[3]});
  cairo_region_subtract_rectangle(reached, &rows);
  cairo_region_subtract_rectangle(reached, &columns);
  fillRegion(unset_, reached, unsetPixel_);
  cairo_region_destroy(reached);
  coverUnset(r.frame);
}

// Only strikes the box from the record and writes no pixel: whoever calls it has set these pixels
// or is about to.
void GraphicsContext::coverUnset(const std::array<int, 4>& box) const {
  if (!unset_ || box[2] <= box[0] || box[3] <= box[1]) return;
  const cairo_rectangle_int_t r = rectangleOf(box);
  cairo_region_subtract_rectangle(unsetRegion_, &r);
  if (!cairo_region_is_empty(unsetRegion_)) return;
  // Nothing is unset any more. Region and surface are dropped together, so the other methods stop
  // at their first test of `unset_`.
  cairo_region_destroy(unsetRegion_);
  unsetRegion_ = nullptr;
  unset_ = nullptr;
}

// The parts of `box` that already hold set pixels. Nullopt means it cannot be told here, while an
// empty list means that no pixel of the box within the target is set.
std::optional<std::vector<std::array<int, 4>>> GraphicsContext::setBoxesIn(const std::array<int, 4>& box) const {
  if (!unset_ || cairo_get_group_target(cr_) != unset_ || !onDevicePixels(unset_)) return std::nullopt;
  const int w = cairo_image_surface_get_width(unset_), h = cairo_image_surface_get_height(unset_);
  const cairo_rectangle_int_t within = rectangleOf({std::max(box[0], 0), std::max(box[1], 0), std::min(box[2], w), std::min(box[3], h)});
  std::vector<std::array<int, 4>> boxes;
  if (within.width <= 0 || within.height <= 0) return boxes;
  cairo_region_t* set = cairo_region_create_rectangle(&within);
  // The set pixels are what remains of the box once the unset ones are taken away.
  cairo_region_subtract(set, unsetRegion_);
  const int count = cairo_region_num_rectangles(set);
  boxes.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t part;
    cairo_region_get_rectangle(set, i, &part);
    boxes.push_back({part.x, part.y, part.x + part.width, part.y + part.height});
  }
  cairo_region_destroy(set);
  return boxes;
}

// Whether nothing in `box` has been set yet. A box wholly outside the target holds no pixel to the
// contrary and gives true; once nothing is tracked the answer is false.
bool GraphicsContext::unsetHolds(const std::array<int, 4>& box) const {
  if (!unset_ || cairo_get_group_target(cr_) != unset_ || !onDevicePixels(unset_)) return false;
  const int w = cairo_image_surface_get_width(unset_), h = cairo_image_surface_get_height(unset_);
  const std::array<int, 4> within{std::max(box[0], 0), std::max(box[1], 0), std::min(box[2], w), std::min(box[3], h)};
  if (within[2] <= within[0] || within[3] <= within[1]) return true;
  const cairo_rectangle_int_t r = rectangleOf(within);
  return cairo_region_contains_rectangle(unsetRegion_, &r) == CAIRO_REGION_OVERLAP_IN;
}

void GraphicsContext::saveGState() {
  // Stored before the copy is pushed, so that restoreGState can hand the clip cache the state that
  // belongs to this level.
  if (clipBoxes_) gs_.clipState = clipBoxes_->current();
  stack_.push_back(gs_);
  cairo_save(cr_);
}

void GraphicsContext::clipMayChange() {
  if (clipBoxes_) clipBoxes_->changed();
}

void GraphicsContext::restoreGState() {
  // An unmatched restore is ignored, as cairo_restore without a save would put the context into a
  // lasting error state.
  if (stack_.empty()) return;
  gs_ = stack_.back();
  stack_.pop_back();
  cairo_restore(cr_);
  if (clipBoxes_) clipBoxes_->restore(gs_.clipState);
  // Clips noted since the save go with it: saved at 2 and grown to 5, the list is cut back to 2.
  if (clips_.size() > gs_.clips) clips_.resize(gs_.clips);
}

namespace {
// In cairo IN, OUT, DEST_IN, DEST_ATOP also change pixels outside the shape, as far as the clip
// reaches, so drawingBox gives no box for them.
cairo_operator_t cairoOperator(CompositingOperation op) {
  switch (op) {
    case CompositingOperation::clear: return CAIRO_OPERATOR_CLEAR;
    case CompositingOperation::copy: return CAIRO_OPERATOR_SOURCE;
    case CompositingOperation::sourceOver: return CAIRO_OPERATOR_OVER;
    case CompositingOperation::sourceIn: return CAIRO_OPERATOR_IN;
    case CompositingOperation::sourceOut: return CAIRO_OPERATOR_OUT;
    case CompositingOperation::sourceAtop: return CAIRO_OPERATOR_ATOP;
    case CompositingOperation::destinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case CompositingOperation::destinationIn: return CAIRO_OPERATOR_DEST_IN;
    case CompositingOperation::destinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case CompositingOperation::destinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case CompositingOperation::plusLighter: return CAIRO_OPERATOR_ADD;
  }
  return CAIRO_OPERATOR_OVER;
}
}  // namespace

void GraphicsContext::setCompositingOperation(CompositingOperation op) {
  // Held here for drawingBox as well as in cairo. Both copies are saved and restored in step by
  // the state stack.
  gs_.compositing = op;
  cairo_set_operator(cr_, cairoOperator(op));
}

void GraphicsContext::translateBy(double x, double y) { cairo_translate(cr_, x, y); }
void GraphicsContext::scaleBy(double sx, double sy) {
  // A zero factor would make the matrix singular and put cairo into an error state, so such a call
  // changes nothing.
  if (sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);
}
void GraphicsContext::rotateBy(double radians) { cairo_rotate(cr_, radians); }
void GraphicsContext::concatenate(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;  // singular: cairo would enter an error state
  // The trial inversion overwrote `m` with its inverse, so it is built again.
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr_, &m);
}

// The transform without the device scale: at scale 2, translateBy(10, 0) leaves cairo with xx = 2
// and x0 = 20, returned as a = 1 and tx = 10. A context passed in must already carry the scale, as
// its constructor applies none.
AffineTransform GraphicsContext::ctm() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  return {m.xx / scale_, m.yx / scale_, m.xy / scale_, m.yy / scale_, m.x0 / scale_, m.y0 / scale_};
}

void GraphicsContext::setFillColor(const RGBA& c) { gs_.fill = c; }
void GraphicsContext::setStrokeColor(const RGBA& c) { gs_.stroke = c; }
// A negative width becomes 0, and so does NaN, for which std::max keeps its first argument.
void GraphicsContext::setLineWidth(double w) { gs_.line.lineWidth = std::max(0.0, w); }
void GraphicsContext::setLineCap(LineCap cap) { gs_.line.lineCap = cap; }
void GraphicsContext::setLineJoin(LineJoin join) { gs_.line.lineJoin = join; }
void GraphicsContext::setAlpha(double alpha) { gs_.alpha = std::clamp(alpha, 0.0, 1.0); }
double GraphicsContext::alpha() const { return gs_.alpha; }

void GraphicsContext::setShadow(Size offset, double blur, std::optional<RGBA> color) {
  gs_.shadowOffset = offset;
  gs_.shadowBlur = std::max(0.0, blur);
  // A fully transparent colour is stored as no colour, so hasShadow() is false for a shadow that
  // could not be seen.
  gs_.shadowColor = color && color->alpha > 0 ? color : std::nullopt;
}

bool GraphicsContext::hasShadow() const { return gs_.shadowColor.has_value(); }

// The square root of the determinant is the mean magnification, which rotation does not alter. At
// scale 2 after scaleBy(3, 12), the factors are 6 and 24, the determinant 144, its root 12, and
// the result 6. A degenerate matrix gives 1.
double GraphicsContext::userSpaceMagnification() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  const double pixels = std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
  return scale_ > 0 && pixels > 0 ? pixels / scale_ : 1;
}

// The current path is kept apart from `gs_`, so saving and restoring the state leaves it alone.
// Points are stored as given, with no transform applied when they are added.
void GraphicsContext::beginPath() { path_ = Path(); }
void GraphicsContext::addPath(const Path& p) { path_.addPath(p); }
void GraphicsContext::addRect(const Rect& r) { path_.addRect(r); }
void GraphicsContext::addEllipse(const Rect& r) { path_.addEllipse(r); }
void GraphicsContext::move(Point p) { path_.move(p); }
void GraphicsContext::addLine(Point p) { path_.addLine(p); }

// Uses up the current path, as strokePath and clip do: the next shape starts from an empty one.
void GraphicsContext::fillPath(FillRule rule) {
  fill(path_, gs_.fill, rule);
  path_ = Path();
}

void GraphicsContext::strokePath() {
  stroke(path_, gs_.stroke, gs_.line);
  path_ = Path();
}

void GraphicsContext::clip(FillRule rule) {
  clip(path_, rule);
  path_ = Path();
}

void GraphicsContext::setPath(const Path& p) const { setCairoPath(cr_, p); }

// Replaces the context's path. cairo transforms each point as it is added, so the matrix in force
// at this call decides where the path lies.
void setCairoPath(cairo_t* cr_, const Path& p) {
  cairo_new_path(cr_);
  using K = Path::Element::Kind;
  Point cur{};
  for (const auto& e : p.elements()) {
    switch (e.kind) {
      case K::move: cairo_move_to(cr_, e.points[0].x, e.points[0].y); cur = e.points[0]; break;
      case K::line: cairo_line_to(cr_, e.points[0].x, e.points[0].y); cur = e.points[0]; break;
      case K::quad: {
        // cairo has only cubic curves, so each control point is put two thirds of the way from its
        // end to the quadratic's one. From (0, 0) by (3, 6) to (6, 0), they are (2, 4) and (4, 4).
        // `cur` must therefore follow each element.
        const Point c = e.points[0], to = e.points[1];
        cairo_curve_to(cr_, cur.x + 2.0 / 3 * (c.x - cur.x), cur.y + 2.0 / 3 * (c.y - cur.y),
                       to.x + 2.0 / 3 * (c.x - to.x), to.y + 2.0 / 3 * (c.y - to.y), to.x, to.y);
        cur = to;
        break;
      }
      case K::cubic:
        cairo_curve_to(cr_, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        cur = e.points[2];
        break;
      case K::close: {
        cairo_close_path(cr_);
        // Closing moves the current point back to the start of the subpath, which is asked of
        // cairo because `cur` holds only the last point.
        double x, y;
        cairo_get_current_point(cr_, &x, &y);
        cur = {x, y};
        break;
      }
    }
  }
}

// Passes the whole line style over each time, since the setters only change `gs_`.
void GraphicsContext::applyLine() const {
  cairo_set_line_width(cr_, gs_.line.lineWidth);
  cairo_set_line_cap(cr_, capOf(gs_.line.lineCap));
  cairo_set_line_join(cr_, joinOf(gs_.line.lineJoin));
  cairo_set_miter_limit(cr_, gs_.line.miterLimit);
  std::vector<double> dash;
  // cairo takes a negative length, or a pattern of zeros alone, as an error that sticks to the
  // context. Negative ones are left out, so {4, -1, 2} is drawn as {4, 2}.
  for (double d : gs_.line.dash)
    if (d >= 0) dash.push_back(d);
  bool allZero = std::all_of(dash.begin(), dash.end(), [](double d) { return d == 0; });
  if (dash.empty() || allZero)
    cairo_set_dash(cr_, nullptr, 0, 0);
  else
    cairo_set_dash(cr_, dash.data(), static_cast<int>(dash.size()), gs_.line.dashPhase);
}

}  // namespace quillmere::platform::ui
