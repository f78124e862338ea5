// GraphicsContext's construction, its graphics state stack and setters, the transform, and the current
// path with its conversion to cairo's; drawing, clipping, shadows and layers have files of their own.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PixelMemoryPool.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillmere::platform::ui {

namespace {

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

GraphicsContext::GraphicsContext(Bitmap& target, Appearance appearance, TargetPixels pixels)
    : scale_(target.scale()), appearance_(appearance) {
  owned_ = cairo_create(target.surface());
  cr_ = owned_;
  cairo_scale(cr_, scale_, scale_);
  if (pixels == TargetPixels::unset && cairo_surface_get_type(target.surface()) == CAIRO_SURFACE_TYPE_IMAGE &&
      cairo_image_surface_get_format(target.surface()) == CAIRO_FORMAT_ARGB32)
    unset_ = target.surface();
}

GraphicsContext::GraphicsContext(Bitmap& target, Appearance appearance, const RGBA& background)
    : GraphicsContext(target, appearance, TargetPixels::unset) {
  unsetPixel_ = Bitmap::filledPixel(background);
}

GraphicsContext::~GraphicsContext() {
  while (!layers_.empty()) endTransparencyLayer();
  // Nothing drawn at all leaves the target transparent.
  settle();
  if (owned_) cairo_destroy(owned_);
}

void GraphicsContext::settle() const {
  if (!unset_) return;
  cairo_surface_t* target = unset_;
  unset_ = nullptr;
  cairo_surface_flush(target);
  // ARGB32 rows hold no padding: the pixels are one run of words.
  const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(target)) *
                            static_cast<std::size_t>(cairo_image_surface_get_height(target));
  unsigned char* data = cairo_image_surface_get_data(target);
  PixelMemoryPool::fillWords(reinterpret_cast<std::uint32_t*>(data), bytes / sizeof(std::uint32_t), unsetPixel_);
  cairo_surface_mark_dirty(target);
}

void GraphicsContext::settleUnder() const {
  if (unset_ && cairo_get_group_target(cr_) == unset_) settle();
}

void GraphicsContext::saveGState() {
  stack_.push_back(gs_);
  cairo_save(cr_);
}

void GraphicsContext::restoreGState() {
  if (stack_.empty()) return;
  gs_ = stack_.back();
  stack_.pop_back();
  cairo_restore(cr_);
  if (clips_.size() > gs_.clips) clips_.resize(gs_.clips);
}

namespace {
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
  gs_.compositing = op;
  cairo_set_operator(cr_, cairoOperator(op));
}

void GraphicsContext::translateBy(double x, double y) { cairo_translate(cr_, x, y); }
void GraphicsContext::scaleBy(double sx, double sy) {
  if (sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);
}
void GraphicsContext::rotateBy(double radians) { cairo_rotate(cr_, radians); }
void GraphicsContext::concatenate(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;  // singular: cairo would enter an error state
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr_, &m);
}

AffineTransform GraphicsContext::ctm() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  return {m.xx / scale_, m.yx / scale_, m.xy / scale_, m.yy / scale_, m.x0 / scale_, m.y0 / scale_};
}

void GraphicsContext::setFillColor(const RGBA& c) { gs_.fill = c; }
void GraphicsContext::setStrokeColor(const RGBA& c) { gs_.stroke = c; }
void GraphicsContext::setLineWidth(double w) { gs_.line.lineWidth = std::max(0.0, w); }
void GraphicsContext::setLineCap(LineCap cap) { gs_.line.lineCap = cap; }
void GraphicsContext::setLineJoin(LineJoin join) { gs_.line.lineJoin = join; }
void GraphicsContext::setAlpha(double alpha) { gs_.alpha = std::clamp(alpha, 0.0, 1.0); }
double GraphicsContext::alpha() const { return gs_.alpha; }

void GraphicsContext::setShadow(Size offset, double blur, std::optional<RGBA> color) {
  gs_.shadowOffset = offset;
  gs_.shadowBlur = std::max(0.0, blur);
  gs_.shadowColor = color && color->alpha > 0 ? color : std::nullopt;
}

bool GraphicsContext::hasShadow() const { return gs_.shadowColor.has_value(); }

double GraphicsContext::userSpaceMagnification() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  const double pixels = std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
  return scale_ > 0 && pixels > 0 ? pixels / scale_ : 1;
}

void GraphicsContext::beginPath() { path_ = Path(); }
void GraphicsContext::addPath(const Path& p) { path_.addPath(p); }
void GraphicsContext::addRect(const Rect& r) { path_.addRect(r); }
void GraphicsContext::addEllipse(const Rect& r) { path_.addEllipse(r); }
void GraphicsContext::move(Point p) { path_.move(p); }
void GraphicsContext::addLine(Point p) { path_.addLine(p); }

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

void GraphicsContext::setPath(const Path& p) const {
  cairo_new_path(cr_);
  using K = Path::Element::Kind;
  Point cur{};
  for (const auto& e : p.elements()) {
    switch (e.kind) {
      case K::move: cairo_move_to(cr_, e.points[0].x, e.points[0].y); cur = e.points[0]; break;
      case K::line: cairo_line_to(cr_, e.points[0].x, e.points[0].y); cur = e.points[0]; break;
      case K::quad: {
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
        double x, y;
        cairo_get_current_point(cr_, &x, &y);
        cur = {x, y};
        break;
      }
    }
  }
}

void GraphicsContext::applyLine() const {
  cairo_set_line_width(cr_, gs_.line.lineWidth);
  cairo_set_line_cap(cr_, capOf(gs_.line.lineCap));
  cairo_set_line_join(cr_, joinOf(gs_.line.lineJoin));
  cairo_set_miter_limit(cr_, gs_.line.miterLimit);
  std::vector<double> dash;
  for (double d : gs_.line.dash)
    if (d >= 0) dash.push_back(d);
  bool allZero = std::all_of(dash.begin(), dash.end(), [](double d) { return d == 0; });
  if (dash.empty() || allZero)
    cairo_set_dash(cr_, nullptr, 0, 0);
  else
    cairo_set_dash(cr_, dash.data(), static_cast<int>(dash.size()), gs_.line.dashPhase);
}

}  // namespace quillmere::platform::ui
