// Shape views, colours and styles as views, and canvases.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/internal/Primitives.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace internal {

std::unique_ptr<Node> ShapeImpl::makeNode() const { return std::make_unique<ShapeNode>(); }

// The view's own style wins, then the environment's foreground style, then the primary colour, so
// there is a style to use in every case. Nothing is cached: update, presentedColor and draw each
// ask again.
ShapeStyle ShapeNode::resolvedStyle() const {
  if (spec().style) return *spec().style;
  if (auto fg = environment().get(env::foregroundStyle)) return *fg;
  return Color::primary();
}

void ShapeNode::update(UpdatePass& pass) {
  // Solid colours animate between values; other styles switch.
  const ShapeStyle style = resolvedStyle();
  // While a gradient, material or glass is shown, color_ keeps its last solid value, and a later
  // solid colour starts from there.
  if (const Color* c = style.color()) {
    const RGBA v = c->resolve(appearanceOf(environment()));
    // The first update sets the colour without animating. Later ones act only on a new target, so
    // an unrelated update does not restart a running animation; a change of appearance that
    // resolves to another RGBA does count.
    if (!seen_ || !(v == color_.target)) {
      auto anim = seen_ ? animationFor(pass) : std::nullopt;
      color_.set(v, anim, pass.now, lerpRGBA);
      if (anim) noteAnimation(pass.now + seconds(anim->totalDuration()));
    }
  }
  seen_ = true;
}

// For a solid style this is the value in flight at now(), not the target.
RGBA ShapeNode::presentedColor() const {
  const ShapeStyle style = resolvedStyle();
  if (style.color()) return color_.valueAt(now(), lerpRGBA);
  return style.representativeColor(appearanceOf(environment()));
}

void ShapeNode::draw(GraphicsContext& ctx, Size size) {
  const Rect r{0, 0, size.width, size.height};
  const ShapeImpl& s = spec();
  const bool solid = resolvedStyle().color() != nullptr;
  const RGBA solidColor = solid ? presentedColor() : RGBA{};
  switch (s.mode) {
    case ShapeImpl::Mode::fill: {
      // A clear colour lays nothing down (a cell's highlight while it is not selected): no path for it.
      if (solid && solidColor.alpha <= 0) break;
      // The alpha tested above is the presented one, so a fill fading to clear is still drawn
      // until it reaches 0.
      const Path p = s.shape.path(r);
      if (solid) ctx.fill(p, solidColor, s.rule);
      else ctx.fill(p, resolvedStyle(), r, s.rule, s.shape.interiorRects(r));
      break;
    }
    case ShapeImpl::Mode::stroke:
    case ShapeImpl::Mode::strokeBorder: {
      // A stroke straddles its path, so strokeBorder insets by half the line: a width of 4 insets
      // by 2, and the outer half ends at the bounds. hitsSelf repeats this inset and must stay in
      // step.
      const Shape shape = s.mode == ShapeImpl::Mode::strokeBorder ? s.shape.inset(s.stroke.lineWidth / 2) : s.shape;
      const Path p = shape.path(r);
      if (solid) ctx.stroke(p, solidColor, s.stroke);
      else ctx.stroke(p, resolvedStyle(), s.stroke, r);
      break;
    }
  }
}

// Tests the geometry draw uses but not the paint: a clear fill, which draws nothing, still takes
// hits. For strokes only the line width counts, not the rest of the stroke style.
bool ShapeNode::hitsSelf(Point local, Size size) const {
  const Rect r{0, 0, size.width, size.height};
  const ShapeImpl& s = spec();
  if (s.mode == ShapeImpl::Mode::fill) return s.shape.path(r).contains(local, s.rule);
  const Shape shape = s.mode == ShapeImpl::Mode::strokeBorder ? s.shape.inset(s.stroke.lineWidth / 2) : s.shape;
  return shape.path(r).strokeContains(local, s.stroke.lineWidth);
}

}  // namespace internal

namespace {

View shapeView(Shape shape, ShapeImpl::Mode mode, std::optional<ShapeStyle> style, StrokeStyle stroke, FillRule rule) {
  auto impl = std::make_shared<ShapeImpl>();
  impl->shape = std::move(shape);
  impl->mode = mode;
  impl->style = std::move(style);
  impl->stroke = std::move(stroke);
  impl->rule = rule;
  return View(std::move(impl));
}

class CanvasImpl final : public ViewImpl {
 public:
  std::function<void(GraphicsContext&, Size)> drawFn;
  const void* kind() const override { return &typeid(CanvasImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Canvas"; }
};

class CanvasNode final : public Node {
 protected:
  // Two drawing closures cannot be compared, so every update asks for a redraw.
  void update(UpdatePass&) override {
    if (host()) host()->requestDisplay();
  }
  Size measure(const ProposedSize& p) override { return p.replacingUnspecified({10, 10}); }
  void draw(GraphicsContext& ctx, Size size) override {
    const auto& fn = viewAs<CanvasImpl>().drawFn;
    if (!fn) return;
    // Keeps the clip, and any state the closure changes, from reaching what is drawn next.
    ctx.saveGState();
    ctx.clipToRect(Rect{0, 0, size.width, size.height});
    // What the drawing reads decides when it is drawn again.
    tracker_.track([&] { fn(ctx, size); }, [this] { markDirty(); });
    ctx.restoreGState();
  }
};

std::unique_ptr<Node> CanvasImpl::makeNode() const { return std::make_unique<CanvasNode>(); }

}  // namespace

// An empty style is left to resolvedStyle at draw time. The stroke passed here is a filler, as
// fill mode never reads it.
View Fill(Shape shape, std::optional<ShapeStyle> style, FillRule rule) {
  return shapeView(std::move(shape), ShapeImpl::Mode::fill, std::move(style), StrokeStyle(1), rule);
}
View Stroke(Shape shape, ShapeStyle style, StrokeStyle stroke) {
  return shapeView(std::move(shape), ShapeImpl::Mode::stroke, std::move(style), std::move(stroke), FillRule::nonZero);
}
View StrokeBorder(Shape shape, ShapeStyle style, StrokeStyle stroke) {
  return shapeView(std::move(shape), ShapeImpl::Mode::strokeBorder, std::move(style), std::move(stroke), FillRule::nonZero);
}
View ColorView(Color color) { return Fill(Shape::rectangle(), ShapeStyle(std::move(color))); }
View StyleView(ShapeStyle style) { return Fill(Shape::rectangle(), std::move(style)); }

View Canvas(std::function<void(GraphicsContext&, Size)> draw) {
  auto impl = std::make_shared<CanvasImpl>();
  impl->drawFn = std::move(draw);
  return View(std::move(impl));
}

}  // namespace quillmere::platform::ui
