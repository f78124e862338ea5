// GraphicsContext's drawing API: filled and stroked paths in colours and shape styles, gradients, and images
// (plain and template), each through the shared drawing with alpha and shadow. The byte-exact shortcuts a
// fill or stroke may take, with what they keep, are in GraphicsContextFillShortcuts.cpp.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PixelCompositor.h"
#include "platform/ui/internal/GraphicsContextParts.h"
#include "platform/ui/internal/FillShortcuts.h"
#include "platform/ui/Bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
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

GraphicsContext::FillOverUnset GraphicsContext::settleAroundFill(const Path& p, const RGBA& color, FillRule) {
  // An opaque colour over whatever a pixel held leaves the colour alone where it covers the pixel whole;
  // a translucent one leaves the colour over what the pixel held, one value over pixels all unset.
  if (!unset_ || cairo_get_group_target(cr_) != unset_ || color.alpha <= 0 || gs_.alpha < 1 || gs_.shadowColor ||
      gs_.compositing != CompositingOperation::sourceOver)
    return FillOverUnset::drawn;
  const std::optional<Rect> rect = uprightRectangle(p);
  if (!rect) return FillOverUnset::drawn;
  const std::optional<Rect> device = deviceRect(*rect);
  if (!device) return FillOverUnset::drawn;
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(unset_, &ox, &oy);
  cairo_surface_get_device_scale(unset_, &sx, &sy);
  if (ox != 0 || oy != 0 || sx != 1 || sy != 1) return FillOverUnset::drawn;
  // What the fill reaches: its rectangle within each rectangular clip in effect (a clip of another shape
  // leaves its edge to be worked out) and the target.
  Rect reach = device->intersection(Rect{0, 0, static_cast<double>(cairo_image_surface_get_width(unset_)),
                                         static_cast<double>(cairo_image_surface_get_height(unset_))});
  for (const ClipRecord& clip : clips_) {
    if (clip.kind != ClipRecord::Kind::rect) return FillOverUnset::drawn;
    reach = reach.intersection(clip.device);
  }
  if (reach.isEmpty()) return FillOverUnset::drawn;
  // On whole pixels, every pixel of the reach is covered whole by the fill and each clip, and no other
  // pixel is reached at all.
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
  if (!whole(reach.minX()) || !whole(reach.minY()) || !whole(reach.maxX()) || !whole(reach.maxY())) return FillOverUnset::drawn;
  const std::array<int, 4> box{static_cast<int>(std::round(reach.minX())), static_cast<int>(std::round(reach.minY())),
                               static_cast<int>(std::round(reach.maxX())), static_cast<int>(std::round(reach.maxY()))};
  if (color.alpha < 1) {
    if (!unsetHolds(box)) return FillOverUnset::drawn;
    setUnsetAs(box, composedOver(unsetPixel_, color));
    return FillOverUnset::needless;
  }
  // Over pixels that start as this very colour, the fill is theirs already.
  if (unsetHolds(box) && Bitmap::filledPixel(color) == unsetPixel_) return FillOverUnset::needless;
  coverUnset(box);
  return FillOverUnset::covers;
}

void GraphicsContext::fill(const Path& p, const RGBA& color, FillRule rule) {
  if (unclearedGroup_ && !p.isEmpty() && color.alpha > 0 && fillOverUnclearedGroup(p, color, rule)) return;
  // Nothing drawn leaves the pixels known to hold one value as they are.
  const UniformBox uniform = uniform_;
  beforeWritingTarget();
  if (p.isEmpty() || color.alpha <= 0) {
    uniform_ = uniform;
    return;
  }
  const FillOverUnset over = unset_ ? settleAroundFill(p, color, rule) : FillOverUnset::drawn;
  if (over == FillOverUnset::needless) return;
  if (over == FillOverUnset::drawn && unset_) coverRoundedInterior(p, color);
  const auto draw = [&] {
    setPath(p);
    cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
    cairo_fill(cr_);
  };
  // A fill that replaces whole every pixel it reaches (opaque, unfaded, without a shadow, under
  // rectangular clips) needs none of them set first.
  if (over == FillOverUnset::covers) return draw();
  const Rect marks = p.controlPointBounds();
  const auto drawAroundInterior = [&] {
    // Under a shaped clip (a rounded section's), the pixels every clip covers whole.
    const auto covered = [&]() -> std::vector<std::array<int, 4>> {
      const std::optional<Rect> near = color.alpha < 1 ? deviceRect(marks) : std::nullopt;
      return near ? shapedClipsCover(*near) : std::vector<std::array<int, 4>>{};
    };
    // A translucent fill kept over its backdrop is drawn the first time around its band where that
    // applies, even a small one: its ends' covers are kept, and may be another outline's of the same ends.
    const auto drawKept = [&] {
      // A fill too small to hold such a band (a dot) is not asked.
      double w = marks.width(), h = marks.height();
      cairo_user_to_device_distance(cr_, &w, &h);
      if (!(color.alpha < 1) || std::abs(w) < kSmallestKeptFillSide || std::abs(h) < kSmallestKeptFillSide ||
          !fillTranslucentAroundInterior(cr_, p, color, rule, draw, {}, kSmallestKeptComposedBand))
        draw();
    };
    if (!fillOpaqueAroundInterior(cr_, p, color, rule, draw) && !fillKeptOverBackdrop(cr_, p, color, rule, drawKept) &&
        !fillTranslucentAroundInterior(cr_, p, color, rule, draw, covered(), kSmallestComposedBand))
      draw();
  };
  drawWithin(marks, [&] { drawWithEffects([&] { return p.boundingRect(); }, drawAroundInterior, nullptr, nullptr, &marks); });
}

void GraphicsContext::coverRoundedInterior(const Path& p, const RGBA& color) {
  // As settleAroundFill: an opaque colour, unfaded and without a shadow, straight onto the unset target
  // under rectangular clips, replaces whole every pixel the shape covers fully.
  if (!unset_ || cairo_get_group_target(cr_) != unset_ || color.alpha < 1 || gs_.alpha < 1 || gs_.shadowColor ||
      gs_.compositing != CompositingOperation::sourceOver)
    return;
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(unset_, &ox, &oy);
  cairo_surface_get_device_scale(unset_, &sx, &sy);
  if (ox != 0 || oy != 0 || sx != 1 || sy != 1) return;
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  const auto interior = roundedRectInterior(p, m);
  if (!interior) return;
  // Only the pixels inside every clip whole: those along a clip's edge are drawn partly.
  double left = 0, top = 0, right = cairo_image_surface_get_width(unset_), bottom = cairo_image_surface_get_height(unset_);
  for (const ClipRecord& clip : clips_) {
    if (clip.kind != ClipRecord::Kind::rect) return;
    left = std::max(left, std::ceil(clip.device.minX() - 1e-9)), top = std::max(top, std::ceil(clip.device.minY() - 1e-9));
    right = std::min(right, std::floor(clip.device.maxX() + 1e-9)), bottom = std::min(bottom, std::floor(clip.device.maxY() + 1e-9));
  }
  for (const auto& box : *interior) {
    const std::array<int, 4> inside{std::max(box[0], static_cast<int>(left)), std::max(box[1], static_cast<int>(top)),
                                    std::min(box[2], static_cast<int>(right)), std::min(box[3], static_cast<int>(bottom))};
    // The fill then sets each of them whole: they need no setting first.
    if (inside[2] > inside[0] && inside[3] > inside[1]) coverUnset(inside);
  }
}

void GraphicsContext::setSource(const ShapeStyle& style, const Rect& b) const {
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
  std::visit(V{*this, b, cr_}, style.value());
}

namespace {

// A radial or elliptical style as circles about one centre (in the units setSource gives its pattern).
std::optional<ConcentricGradient> concentric(const ShapeStyle& style, const Rect& b, const Gradient*& gradient) {
  if (const auto* eg = std::get_if<EllipticalGradient>(&style.value())) {
    gradient = &eg->gradient;
    return ConcentricGradient{eg->center.in(b), Size{std::max(b.width() / 2, 1e-6), std::max(b.height() / 2, 1e-6)},
                              eg->startRadiusFraction * 2, std::max(eg->endRadiusFraction * 2, 1e-6)};
  }
  if (const auto* rg = std::get_if<RadialGradient>(&style.value())) {
    gradient = &rg->gradient;
    return ConcentricGradient{rg->center.in(b), Size{1, 1}, rg->startRadius, std::max(rg->endRadius, 1e-6)};
  }
  return std::nullopt;
}

// A radial or elliptical style's pixels on cr's target, when they can be worked out on its grid.
std::unique_ptr<ConcentricGradientPixels> gradientPixels(cairo_t* cr, Appearance appearance, const ShapeStyle& style, const Rect& bounds,
                                                         const Rect& reach) {
  const Gradient* gradient = nullptr;
  const std::optional<ConcentricGradient> g = concentric(style, bounds, gradient);
  return g ? ConcentricGradientPixels::make(cr, *g, *gradient, appearance, reach) : nullptr;
}

}  // namespace

void GraphicsContext::fill(const Path& p, const ShapeStyle& style, const Rect& bounds, FillRule rule) {
  fill(p, style, bounds, rule, {});
}

void GraphicsContext::fill(const Path& p, const ShapeStyle& style, const Rect& bounds, FillRule rule, const std::vector<Rect>& interior) {
  // A plain gradient fill as the first drawing of a fresh group leaves the group's clearing to the fill,
  // which clears only what its image does not set (fillAroundInterior), or all of it before it draws.
  cairo_surface_t* uncleared = !p.isEmpty() && !style.color() && !interior.empty() && gs_.alpha >= 1 && !gs_.shadowColor &&
                                       gs_.compositing == CompositingOperation::sourceOver
                                   ? std::exchange(unclearedGroup_, nullptr)
                                   : nullptr;
  beforeWritingTarget();
  if (p.isEmpty()) return;
  if (const Color* c = style.color()) return fill(p, c->resolve(appearance_), rule);
  const Rect marks = p.controlPointBounds();
  const auto clear = [&] {
    if (!uncleared) return;
    unclearedGroup_ = std::exchange(uncleared, nullptr);
    clearUnclearedGroup();
  };
  drawWithin(marks, [&] {
    drawWithEffects([&] { return p.boundingRect(); }, [&] {
      const auto fillPath = [&] {
        setPath(p);
        cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr_);
      };
      if (uncleared && cairo_get_group_target(cr_) != uncleared) clear();
      const std::unique_ptr<ConcentricGradientPixels> pixels = gradientPixels(cr_, appearance_, style, bounds, p.controlPointBounds());
      if (pixels && fillAroundInterior(cr_, *pixels, p, rule, interior, uncleared)) {
        uncleared = nullptr;
        return;
      }
      if (!pixels || !pixels->setSource(cr_)) setSource(style, bounds);
      clear();
      fillPath();
    }, nullptr, nullptr, &marks);
  });
  clear();
}

void GraphicsContext::stroke(const Path& p, const RGBA& color, const StrokeStyle& style) {
  const UniformBox uniform = uniform_;
  beforeWritingTarget();
  if (p.isEmpty() || color.alpha <= 0 || style.lineWidth <= 0) {
    uniform_ = uniform;
    return;
  }
  const GState saved = gs_;
  gs_.line = style;
  const double grow = style.lineWidth * std::max(1.0, style.miterLimit / 2);
  const double reach = strokeReach(style, p);
  const Rect marks = p.controlPointBounds().insetBy(-reach, -reach);
  drawWithin(marks, [&] {
    drawWithEffects([&] { return p.boundingRect().insetBy(-grow, -grow); }, [&] {
      const auto strokePath = [&] {
        setPath(p);
        applyLine();
        cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
        cairo_stroke(cr_);
      };
      applyLine();
      const bool dashed = !gs_.line.dash.empty();
      const std::optional<Rect> clip = rectClipInEffect();
      if (!strokeAroundInside(cr_, p, reach, dashed, clip, &color, strokePath)) strokePath();
    }, nullptr, nullptr, &marks);
  });
  keepUniformBoxBeside(uniform, p, reach);
  gs_ = saved;
}

void GraphicsContext::stroke(const Path& p, const ShapeStyle& style, const StrokeStyle& stroke, const Rect& bounds) {
  beforeWritingTarget();
  if (const Color* c = style.color()) return this->stroke(p, c->resolve(appearance_), stroke);
  if (p.isEmpty() || stroke.lineWidth <= 0) return;
  const GState saved = gs_;
  gs_.line = stroke;
  const double reach = strokeReach(stroke, p);
  // Its miters may reach past the bounds its shadow is cast from.
  const Rect marks = p.controlPointBounds().insetBy(-reach, -reach);
  drawWithin(marks, [&] {
    drawWithEffects([&] { return p.boundingRect().insetBy(-stroke.lineWidth, -stroke.lineWidth); }, [&] {
      const auto strokePath = [&] {
        setPath(p);
        applyLine();
        setSource(style, bounds);
        cairo_stroke(cr_);
      };
      if (!strokeAroundInside(cr_, p, reach, !gs_.line.dash.empty(), rectClipInEffect(), nullptr, strokePath)) strokePath();
    }, nullptr, nullptr, &marks);
  });
  gs_ = saved;
}

std::optional<Rect> GraphicsContext::rectClipInEffect() const {
  // Unbounded without a clip in effect since the target's last fresh start.
  Rect clip{-1e7, -1e7, 2e7, 2e7};
  for (std::size_t i = gs_.clips; i > 0; --i) {
    const ClipRecord& c = clips_[i - 1];
    if (c.kind == ClipRecord::Kind::restart) break;
    if (c.kind != ClipRecord::Kind::rect) return std::nullopt;
    clip = clip.intersection(c.device);
  }
  return clip;
}

void GraphicsContext::drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options) {
  beforeWritingTarget();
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
  beforeWritingTarget();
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
  beforeWritingTarget();
  if (image.isEmpty() || into.isEmpty()) return;
  drawWithin(into, [&] { paintImage(image, into, opacity); });
}

void GraphicsContext::drawImage(const Bitmap& image, const Rect& into, PictureRows& rows) {
  beforeWritingTarget();
  if (image.isEmpty() || into.isEmpty()) return;
  drawWithin(into, [&] { paintImage(image, into, 1, &rows); });
}

void GraphicsContext::paintImage(const Bitmap& image, const Rect& into, double opacity, PictureRows* rows) {
  drawWithEffects([&] { return into; }, [&] {
    if (rows) {
      // A picture composed one to one on the device's pixels covers `into` exactly: it needs no clip to it.
      cairo_save(cr_);
      cairo_translate(cr_, into.minX(), into.minY());
      cairo_scale(cr_, into.width() / image.pixelWidth(), into.height() / image.pixelHeight());
      const bool composed = composePictureOnPixels(cr_, image.surface(), *rows);
      cairo_restore(cr_);
      if (composed) return;
    }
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
  beforeWritingTarget();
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
