/*
 * Paints a rounded glass plate as two fills of one path and wraps that native view for declarative
 * use. The first closure in body builds the view; the second pushes later radius and tint values
 * through setters that request a redraw only on a real change.
 */
#include "kit/ui/GlassEffectBackground.h"

#include <memory>

#include "platform/ui/BodyContext.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Path.h"
#include "platform/ui/ShapeStyle.h"

namespace quillmere {

using namespace platform::ui;

void GlassEffectView::setCornerRadius(double radius) {
  if (cornerRadius_ == radius) return;
  cornerRadius_ = radius;
  setNeedsDisplay();
}

void GlassEffectView::setTintColor(Color tint) {
  if (tint_ == tint) return;
  tint_ = tint;
  setNeedsDisplay();
}

// Colours are resolved on each draw, so they follow the context's appearance.
void GlassEffectView::draw(GraphicsContext& ctx, const platform::Rect&) {
  const Path plate = Path::roundedRect(bounds(), cornerRadius_);
  ctx.fill(plate, materialFill(Material::regular, ctx.appearance()));
  ctx.fill(plate, tint_.resolve(ctx.appearance()));
}

View GlassEffectBackground::body(BodyContext&) const {
  // Copied so that the closures hold values, not a pointer to this object.
  const double radius = cornerRadius;
  const Color tint = tintColor;
  return PlatformViewRepresentable([radius, tint] { return std::make_unique<GlassEffectView>(radius, tint); },
                                   [radius, tint](PlatformView& view) {
                                     // The cast holds because the creating closure makes exactly
                                     // this type.
                                     auto& glass = static_cast<GlassEffectView&>(view);
                                     glass.setCornerRadius(radius);
                                     glass.setTintColor(tint);
                                   });
}

}  // namespace quillmere
