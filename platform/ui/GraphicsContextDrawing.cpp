// GraphicsContext's drawing: filled and stroked paths in colours and shape styles, gradients, and images
// (plain and template), each through the shared drawing with alpha and shadow.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/internal/GraphicsContextParts.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

namespace quillmere::platform::ui {

namespace {

void addStops(cairo_pattern_t* pat, const Gradient& g, Appearance ap, double alpha = 1) {
  for (const auto& s : g.stops) {
    const RGBA c = s.color.resolve(ap);
    cairo_pattern_add_color_stop_rgba(pat, std::clamp(s.location, 0.0, 1.0), c.red, c.green, c.blue, c.alpha * alpha);
  }
}

}  // namespace

void GraphicsContext::fill(const Path& p, const RGBA& color, FillRule rule) {
  if (p.isEmpty() || color.alpha <= 0) return;
  drawWithin(p.controlPointBounds(), [&] {
    drawWithEffects([&] { return p.boundingRect(); }, [&] {
      setPath(p);
      cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
      cairo_fill(cr_);
    });
  });
}

void GraphicsContext::setSource(const ShapeStyle& style, const Rect& b) const { setSourceOn(cr_, style, b); }

void GraphicsContext::setSourceOn(cairo_t* target, const ShapeStyle& style, const Rect& b) const {
  struct V {
    const GraphicsContext& g;
    const Rect& b;
    cairo_t* cr;
    void set(const RGBA& c) const { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }
    void operator()(const Color& c) const { set(c.resolve(g.appearance_)); }
    void operator()(const LinearGradient& lg) const {
      const Point s = lg.startPoint.in(b), e = lg.endPoint.in(b);
      cairo_pattern_t* pat = cairo_pattern_create_linear(s.x, s.y, e.x, e.y);
      addStops(pat, lg.gradient, g.appearance_);
      cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
      cairo_set_source(cr, pat);
      cairo_pattern_destroy(pat);
    }
    void operator()(const RadialGradient& rg) const {
      const Point c = rg.center.in(b);
      cairo_pattern_t* pat = cairo_pattern_create_radial(c.x, c.y, rg.startRadius, c.x, c.y, std::max(rg.endRadius, 1e-6));
      addStops(pat, rg.gradient, g.appearance_);
      cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
      cairo_set_source(cr, pat);
      cairo_pattern_destroy(pat);
    }
    void operator()(const EllipticalGradient& eg) const {
      // A circular gradient in a unit square, stretched to the bounds by the pattern matrix.
      const Point c = eg.center.in(b);
      cairo_pattern_t* pat = cairo_pattern_create_radial(0, 0, eg.startRadiusFraction * 2, 0, 0,
                                                         std::max(eg.endRadiusFraction * 2, 1e-6));
      addStops(pat, eg.gradient, g.appearance_);
      cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
      cairo_matrix_t m;
      const double sx = std::max(b.width() / 2, 1e-6), sy = std::max(b.height() / 2, 1e-6);
      cairo_matrix_init(&m, sx, 0, 0, sy, c.x, c.y);
      cairo_matrix_invert(&m);
      cairo_pattern_set_matrix(pat, &m);
      cairo_set_source(cr, pat);
      cairo_pattern_destroy(pat);
    }
    void operator()(const MaterialStyle& m) const { set(materialFill(m.material, g.appearance_)); }
    void operator()(const GlassStyle& gl) const { set(glassFill(gl, g.appearance_)); }
  };
  std::visit(V{*this, b, target}, style.value());
}

namespace {

struct DeviceBox {
  int left{0}, top{0}, right{0}, bottom{0};
  bool empty() const { return right <= left || bottom <= top; }
  long area() const { return empty() ? 0 : static_cast<long>(right - left) * (bottom - top); }
  DeviceBox intersection(const DeviceBox& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
};

// The whole device pixels that hold the user rectangle under an axis-aligned transform, grown by `grow`.
DeviceBox deviceBoxOf(cairo_t* cr, const Rect& r, int grow) {
  double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  const auto low = [grow](double a, double b) { return static_cast<int>(std::floor(std::max(-1e8, std::min(a, b)))) - grow; };
  const auto high = [grow](double a, double b) { return static_cast<int>(std::ceil(std::min(1e8, std::max(a, b)))) + grow; };
  return {low(x0, x1), low(y0, y1), high(x0, x1), high(y0, y1)};
}

// Clips to the union of the device boxes.
void clipToDeviceBoxes(cairo_t* cr, const std::vector<DeviceBox>& boxes) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  for (const DeviceBox& b : boxes)
    if (!b.empty()) cairo_rectangle(cr, b.left, b.top, b.right - b.left, b.bottom - b.top);
  cairo_clip(cr);
  cairo_set_matrix(cr, &m);
}

}  // namespace

bool GraphicsContext::fillAroundGradientEnd(const Path& p, const ShapeStyle& style, const Rect& b, FillRule rule) {
  // An elliptical gradient padded at its end is its last colour everywhere beyond its end ellipse, yet
  // pixman works the gradient out at each of those pixels. Outside the ellipse's box (on whole pixels, with
  // a margin) the fill takes that colour, read once from the gradient itself, as a plain colour: the
  // same bytes at a fraction of the cost.
  const auto* eg = std::get_if<EllipticalGradient>(&style.value());
  if (!eg) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  if (m.xy != 0 || m.yx != 0) return false;
  const Point c = eg->center.in(b);
  const double end = std::max(eg->endRadiusFraction * 2, 1e-6);
  const double rx = std::max(b.width() / 2, 1e-6) * end, ry = std::max(b.height() / 2, 1e-6) * end;
  const DeviceBox inner = deviceBoxOf(cr_, Rect{c.x - rx, c.y - ry, 2 * rx, 2 * ry}, 2);
  const DeviceBox drawn = deviceBoxOf(cr_, p.boundingRect(), 1);
  const DeviceBox gradient = drawn.intersection(inner);
  // Worth it only where most of the drawing lies beyond the end.
  if (drawn.empty() || gradient.area() * 4 > drawn.area() * 3) return false;
  // The gradient's colour at a pixel beyond its end ellipse's box.
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  {
    cairo_t* pc = cairo_create(probe);
    cairo_translate(pc, -(inner.left - 2), -(inner.top - 2));
    cairo_transform(pc, &m);
    setSourceOn(pc, style, b);
    cairo_set_operator(pc, CAIRO_OPERATOR_SOURCE);
    cairo_paint(pc);
    cairo_destroy(pc);
  }
  cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_save(cr_);
  if (gradient.empty()) {
    clipToDeviceBoxes(cr_, {drawn});
  } else {
    clipToDeviceBoxes(cr_, {{drawn.left, drawn.top, drawn.right, gradient.top},
                            {drawn.left, gradient.bottom, drawn.right, drawn.bottom},
                            {drawn.left, gradient.top, gradient.left, gradient.bottom},
                            {gradient.right, gradient.top, drawn.right, gradient.bottom}});
  }
  cairo_pattern_t* plain = cairo_pattern_create_for_surface(probe);
  cairo_pattern_set_extend(plain, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(plain, CAIRO_FILTER_NEAREST);
  setPath(p);
  cairo_set_source(cr_, plain);
  cairo_fill(cr_);
  cairo_pattern_destroy(plain);
  cairo_surface_destroy(probe);
  cairo_restore(cr_);
  if (!gradient.empty()) {
    cairo_save(cr_);
    clipToDeviceBoxes(cr_, {gradient});
    setPath(p);
    setSource(style, b);
    cairo_fill(cr_);
    cairo_restore(cr_);
  }
  return true;
}

void GraphicsContext::fill(const Path& p, const ShapeStyle& style, const Rect& bounds, FillRule rule) {
  if (p.isEmpty()) return;
  if (const Color* c = style.color()) return fill(p, c->resolve(appearance_), rule);
  drawWithin(p.controlPointBounds(), [&] {
    drawWithEffects([&] { return p.boundingRect(); }, [&] {
      if (fillAroundGradientEnd(p, style, bounds, rule)) return;
      setPath(p);
      cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      setSource(style, bounds);
      cairo_fill(cr_);
    });
  });
}

void GraphicsContext::stroke(const Path& p, const RGBA& color, const StrokeStyle& style) {
  if (p.isEmpty() || color.alpha <= 0 || style.lineWidth <= 0) return;
  const GState saved = gs_;
  gs_.line = style;
  const double grow = style.lineWidth * std::max(1.0, style.miterLimit / 2);
  drawWithin(p.controlPointBounds().insetBy(-grow, -grow), [&] {
    drawWithEffects([&] { return p.boundingRect().insetBy(-grow, -grow); }, [&] {
      setPath(p);
      applyLine();
      cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
      cairo_stroke(cr_);
    });
  });
  gs_ = saved;
}

void GraphicsContext::stroke(const Path& p, const ShapeStyle& style, const StrokeStyle& stroke, const Rect& bounds) {
  if (const Color* c = style.color()) return this->stroke(p, c->resolve(appearance_), stroke);
  if (p.isEmpty() || stroke.lineWidth <= 0) return;
  const GState saved = gs_;
  gs_.line = stroke;
  const double grow = stroke.lineWidth * std::max(1.0, stroke.miterLimit / 2);
  drawWithin(p.controlPointBounds().insetBy(-grow, -grow), [&] {
    drawWithEffects([&] { return p.boundingRect().insetBy(-stroke.lineWidth, -stroke.lineWidth); }, [&] {
      setPath(p);
      applyLine();
      setSource(style, bounds);
      cairo_stroke(cr_);
    });
  });
  gs_ = saved;
}

void GraphicsContext::drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options) {
  const Rect box = clipBoundingBox();
  drawWithEffects([&] { return box; }, [&] {
    cairo_pattern_t* pat = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addStops(pat, g, appearance_);
    // Without the extend options nothing is drawn beyond the ends, as Core Graphics does.
    const bool extend = (options & (kDrawsBeforeStart | kDrawsAfterEnd)) != 0;
    cairo_pattern_set_extend(pat, extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_source(cr_, pat);
    cairo_paint(cr_);
    cairo_pattern_destroy(pat);
  });
}

void GraphicsContext::drawRadialGradient(const Gradient& g, Point c0, double r0, Point c1, double r1,
                                         unsigned options) {
  const Rect box = clipBoundingBox();
  drawWithEffects([&] { return box; }, [&] {
    cairo_pattern_t* pat = cairo_pattern_create_radial(c0.x, c0.y, r0, c1.x, c1.y, r1);
    addStops(pat, g, appearance_);
    const bool extend = (options & (kDrawsBeforeStart | kDrawsAfterEnd)) != 0;
    cairo_pattern_set_extend(pat, extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_source(cr_, pat);
    cairo_paint(cr_);
    cairo_pattern_destroy(pat);
  });
}

void GraphicsContext::drawImage(const Bitmap& image, const Rect& into, double opacity) {
  if (image.isEmpty() || into.isEmpty()) return;
  drawWithin(into, [&] { paintImage(image, into, opacity); });
}

void GraphicsContext::paintImage(const Bitmap& image, const Rect& into, double opacity) {
  drawWithEffects([&] { return into; }, [&] {
    cairo_save(cr_);
    cairo_rectangle(cr_, into.minX(), into.minY(), into.width(), into.height());
    cairo_clip(cr_);
    cairo_translate(cr_, into.minX(), into.minY());
    cairo_scale(cr_, into.width() / image.pixelWidth(), into.height() / image.pixelHeight());
    cairo_set_source_surface(cr_, image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr_, opacity);
    cairo_restore(cr_);
  });
}

void GraphicsContext::drawTemplateImage(const Bitmap& image, const Rect& into, const RGBA& color) {
  if (image.isEmpty() || into.isEmpty()) return;
  drawWithin(into, [&] { paintTemplateImage(image, into, color); });
}

void GraphicsContext::paintTemplateImage(const Bitmap& image, const Rect& into, const RGBA& color) {
  drawWithEffects([&] { return into; }, [&] {
    cairo_save(cr_);
    cairo_rectangle(cr_, into.minX(), into.minY(), into.width(), into.height());
    cairo_clip(cr_);
    cairo_translate(cr_, into.minX(), into.minY());
    cairo_scale(cr_, into.width() / image.pixelWidth(), into.height() / image.pixelHeight());
    cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
    cairo_mask_surface(cr_, image.surface(), 0, 0);
    cairo_restore(cr_);
  });
}

}  // namespace quillmere::platform::ui
