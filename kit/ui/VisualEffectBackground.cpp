/*
 * Hosts a view that fills its bounds with a material's colour, creating it once from the current
 * values and pushing later values into the existing view.
 */
#include "kit/ui/VisualEffectBackground.h"

#include <memory>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

using namespace platform::ui;

void VisualEffectView::setMaterial(Material material) {
  // Setting the same material again, as each update may do, costs no redraw.
  if (material_ == material) return;
  material_ = material;
  setNeedsDisplay();
}

void VisualEffectView::draw(GraphicsContext& ctx, const platform::Rect&) {
  ctx.fill(bounds(), materialFill(material_, ctx.appearance()));
}

View VisualEffectBackground::body(BodyContext&) const {
  const Material m = material;
  const VisualEffectBlendingMode b = blendingMode;
  return PlatformViewRepresentable([m, b] { return std::make_unique<VisualEffectView>(m, b); },
                                   [m, b](PlatformView& view) {
                                     auto& effect = static_cast<VisualEffectView&>(view);
                                     effect.setMaterial(m);
                                     // Requests no redraw, since draw() reads only the material
                                     // and the appearance.
                                     effect.setBlendingMode(b);
                                   });
}

}  // namespace quillmere
