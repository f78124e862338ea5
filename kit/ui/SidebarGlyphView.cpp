/*
 * Turns a sidebar icon value into views. SidebarIconView sends built-in and caller art to
 * SidebarGlyphView and draws a named symbol itself. SidebarGlyphView reads the style and
 * foreground from the environment, resolves them to a colour and opacity per layer, and stacks one
 * SidebarGlyphLayer for each. The path stays in design units until drawing, when DesignSpaceShape
 * maps it into the rectangle it is given.
 */
#include "kit/ui/SidebarGlyphView.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

using namespace platform::ui;

namespace {
constexpr double kDesignSize = 24;
constexpr double kDesignCentre = 12;

// One layer of a glyph in a layer of its own, found again by its value: a glyph's round strokes cost far
// more to rasterise than their few kept pixels to compose, and the sidebar shows the same glyphs at each
// opening. A single fill or stroke composed from its own layer gives the same pixels as drawn in place.
struct SidebarGlyphLayer {
  DesignSpaceShape shape;
  ShapeStyle colour;
  StrokeStyle stroke;
  double opacity{1};
  bool isFill{false};

  View body(BodyContext&) const {
    // The art lies inside its frame: clipped to it, the layer is no larger than the glyph.
    View drawn = (isFill ? Fill(shape.shape(), colour, FillRule::nonZero) : Stroke(shape.shape(), colour, stroke)).clipShape(Shape::rectangle());
    // Both branches make the layer a group of its own: a partial opacity applies to the finished
    // drawing, and a full one still asks for a compositing group.
    return opacity < 1 ? drawn.opacity(opacity) : drawn.compositingGroup();
  }
  friend bool operator==(const SidebarGlyphLayer&, const SidebarGlyphLayer&) = default;
};
}  // namespace

Path DesignSpaceShape::pathIn(const Rect& rect) const {
  // A design size of zero or less counts as 1, so the divisions below stay finite.
  const double side = designSize > 0 ? designSize : 1;
  // The order matters: the transform works in design units, so it must come before the scaling.
  // With an 18 × 18 rectangle at (10, 0) and an identity transform, the design point (12, 12)
  // scales by 0.75 to (9, 9) and lands at (19, 9).
  const AffineTransform place = transform.concatenating(AffineTransform::scale(rect.width() / side, rect.height() / side))
                                    .concatenating(AffineTransform::translation(rect.minX(), rect.minY()));
  return path.applying(place);
}

Shape DesignSpaceShape::shape() const {
  // The closure holds its own copy, so the shape may outlive this object.
  DesignSpaceShape copy = *this;
  return Shape::custom([copy](Rect r) { return copy.pathIn(r); });
}

StrokeStyle SidebarGlyphView::strokeStyle(SidebarGlyphStyle style, double size) {
  // The width follows the size but not the art's optical scale, which acts on the path alone: at
  // size 18 duotone strokes are 1.3125 wide, the others 1.125.
  const double w = style == SidebarGlyphStyle::duotone ? 1.75 : 1.5;
  return StrokeStyle(w * size / kDesignSize, LineCap::round, LineJoin::round, 10);
}

AffineTransform SidebarGlyphView::designTransform(double opticalScale) {
  return AffineTransform::translation(-kDesignCentre, -kDesignCentre)
      .concatenating(AffineTransform::scale(opticalScale, opticalScale))
      .concatenating(AffineTransform::translation(kDesignCentre, kDesignCentre));
}

std::vector<SidebarGlyphView::ResolvedLayer> SidebarGlyphView::resolve(const SidebarGlyphArt& art, SidebarGlyphStyle style,
                                                                       const ShapeStyle& tint,
                                                                       const ShapeStyle& foreground) {
  using Role = SidebarGlyphArt::Layer::Role;
  using Kind = SidebarGlyphArt::Layer::Paint::Kind;
  // One entry per layer in the same order; body pairs the two lists by index.
  std::vector<ResolvedLayer> out;
  out.reserve(art.layers.size());
  for (const auto& layer : art.layers) {
    const bool accent = layer.role == Role::accent;
    // Outlines take the tint in tintedHierarchical alone; accents take it in both styles but
    // monochromeHierarchical.
    const bool takesTint = accent ? style != SidebarGlyphStyle::monochromeHierarchical
                                  : style == SidebarGlyphStyle::tintedHierarchical;
    // Outside duotone the accent is set back by opacity: a 0.4 accent fill becomes 0.18, and an
    // accent stroke, whose paint opacity is ignored, becomes 0.45.
    const double factor = accent && style != SidebarGlyphStyle::duotone ? 0.45 : 1.0;
    const bool isFill = layer.paint.kind == Kind::fill;
    out.push_back({takesTint ? tint : foreground, isFill ? layer.paint.opacity * factor : factor, isFill});
  }
  return out;
}

View SidebarGlyphView::body(BodyContext& ctx) const {
  const SidebarGlyphStyle style = ctx.environment(sidebarGlyphStyle);
  const ShapeStyle foreground = ctx.environment(env::foregroundStyle).value_or(ShapeStyle(Color::primary()));
  const StrokeStyle stroke = strokeStyle(style, size);
  const AffineTransform transform = designTransform(art.opticalScale);
  const auto resolved = resolve(art, style, ShapeStyle(tint), foreground);

  std::vector<View> layers;
  layers.reserve(art.layers.size());
  for (std::size_t i = 0; i < art.layers.size(); ++i) {
    const ResolvedLayer& r = resolved[i];
    // Whatever changes the pixels must be a field of this value, since a kept drawing is found by
    // comparing it.
    layers.push_back(View(SidebarGlyphLayer{DesignSpaceShape{art.layers[i].path, kDesignSize, transform}, r.colour,
                                            stroke, r.opacity, r.isFill})
                         .reusingDrawing());
  }
  return ZStack(std::move(layers)).frame(size, size).accessibilityHidden();
}

View SidebarIconView::body(BodyContext&) const {
  if (const auto* g = std::get_if<SidebarIcon::Glyph>(&icon.value)) return SidebarGlyphView(g->glyph.art(), tint, size);
  if (const auto* c = std::get_if<SidebarIcon::Custom>(&icon.value)) return SidebarGlyphView(c->art, tint, size);
  const auto& symbol = std::get<SidebarIcon::Symbol>(icon.value);
  // The symbol is fitted into five sixths of the size and centred in the full frame, so it takes
  // the same room as a glyph: 15 points inside 18.
  const double inner = size * 5.0 / 6.0;
  return Image::system(symbol.name, ImageOptions::resizableImage())
      .aspectRatio(std::nullopt, ContentMode::fit)
      .foregroundStyle(tint)
      .frame(inner, inner)
      .frame(size, size)
      .accessibilityHidden();
}

}  // namespace quillmere
