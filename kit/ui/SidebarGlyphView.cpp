#include "kit/ui/SidebarGlyphView.h"

#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

using namespace platform::ui;

namespace {
constexpr double kDesignSize = 24;
constexpr double kDesignCentre = 12;
}  // namespace

Path DesignSpaceShape::pathIn(const Rect& rect) const {
  const double side = designSize > 0 ? designSize : 1;
  const AffineTransform place = transform.concatenating(AffineTransform::scale(rect.width() / side, rect.height() / side))
                                    .concatenating(AffineTransform::translation(rect.minX(), rect.minY()));
  return path.applying(place);
}

Shape DesignSpaceShape::shape() const {
  DesignSpaceShape copy = *this;
  return Shape::custom([copy](Rect r) { return copy.pathIn(r); });
}

StrokeStyle SidebarGlyphView::strokeStyle(SidebarGlyphStyle style, double size) {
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
  std::vector<ResolvedLayer> out;
  out.reserve(art.layers.size());
  for (const auto& layer : art.layers) {
    const bool accent = layer.role == Role::accent;
    const bool takesTint = accent ? style != SidebarGlyphStyle::monochromeHierarchical
                                  : style == SidebarGlyphStyle::tintedHierarchical;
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
    const Shape shape = DesignSpaceShape{art.layers[i].path, kDesignSize, transform}.shape();
    const ResolvedLayer& r = resolved[i];
    View drawn = r.isFill ? Fill(shape, r.colour, FillRule::nonZero) : Stroke(shape, r.colour, stroke);
    layers.push_back(drawn.opacity(r.opacity));
  }
  return ZStack(std::move(layers)).frame(size, size).accessibilityHidden();
}

View SidebarIconView::body(BodyContext&) const {
  if (const auto* g = std::get_if<SidebarIcon::Glyph>(&icon.value)) return SidebarGlyphView(g->glyph.art(), tint, size);
  if (const auto* c = std::get_if<SidebarIcon::Custom>(&icon.value)) return SidebarGlyphView(c->art, tint, size);
  const auto& symbol = std::get<SidebarIcon::Symbol>(icon.value);
  const double inner = size * 5.0 / 6.0;
  return Image::system(symbol.name, ImageOptions::resizableImage())
      .aspectRatio(std::nullopt, ContentMode::fit)
      .foregroundStyle(tint)
      .frame(inner, inner)
      .frame(size, size)
      .accessibilityHidden();
}

}  // namespace quillmere
