/*
 * Fills the whole bounds with the colour its material has in the current appearance, rounded when
 * a radius was given; the dirty rectangle is ignored.
 */
#include "kit/ui/PromptWindowGlassView.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"

namespace quillmere {

using namespace platform::ui;

PromptWindowGlassView::PromptWindowGlassView(std::optional<double> cornerRadius) : cornerRadius_(cornerRadius) {}

void PromptWindowGlassView::draw(GraphicsContext& ctx, const platform::Rect&) {
  const RGBA fill = materialFill(material(), ctx.appearance());
  if (cornerRadius_) ctx.fill(Path::roundedRect(bounds(), *cornerRadius_), fill);
  else ctx.fill(bounds(), fill);
}

}  // namespace quillmere
