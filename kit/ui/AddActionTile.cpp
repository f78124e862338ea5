/*
 * Draws a dashed rounded outline with a plus sign over it, sized in device pixels. The shape type
 * turns a rectangle and an inset into a path, and the tile's body uses it twice: inset for the
 * visible stroke and at full size for the hit area. The hover flag comes from the owner and
 * affects only the scale and its animation.
 */
#include "kit/ui/AddActionTile.h"

#include <algorithm>
#include <cstdio>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/services/PixelGrid.h"
#include "kit/ui/ThumbnailMetrics.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

ui::Path AddActionTileShape::path(const platform::Rect& rect) const {
  const platform::Rect drawn = rect.insetBy(insetAmount, insetAmount);
  const double k = ThumbnailMetrics::thumbnailScale(rect.size);
  // The scale comes from the full rectangle, so an inset changes the radius only by its own
  // amount. For a 20 by 40 rectangle the radius before the inset is at most 10, so an inset of 1
  // leaves at most 9; the outer max stops a large inset from making it negative.
  const double radius = std::max(
      0.0, std::min(k * ThumbnailMetrics::referenceCornerRadius(), std::min(rect.width(), rect.height()) * 0.5) -
               insetAmount);
  const platform::Rect safe(drawn.x(), drawn.y(), std::max(0.0, drawn.width()), std::max(0.0, drawn.height()));
  return ui::Path::roundedRect(safe, radius, ui::RoundedCornerStyle::continuous);
}

ui::Shape AddActionTileShape::shape() const {
  char key[64];
  // Seventeen significant digits tell any two different doubles apart, so unequal insets never
  // share a key.
  std::snprintf(key, sizeof key, "AddActionTileShape(%.17g)", insetAmount);
  const AddActionTileShape self = *this;
  return ui::Shape::custom([self](const platform::Rect& r) { return self.path(r); }, key);
}

ui::View AddActionTile::body(ui::BodyContext& ctx) const {
  const double pixelLength = ui::pixelLengthOf(ctx.environmentValues());
  ctx.environment(ui::env::displayScale);  // redraw on another display
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  // The cutoff keeps a zero or tiny pixel length out of the division; a length of 0.5 gives a
  // scale of 2.
  const double scale = pixelLength <= 0.0001 ? 10000 : std::max(1 / pixelLength, 1.0);
  const double w = PixelGrid(scale).lineWidth(DesignTokens::Border::dashWidth);
  const std::vector<double> dash(DesignTokens::Border::dash.begin(), DesignTokens::Border::dash.end());
  // A stroke straddles its path, so insetting by half the width keeps its outer edge within the
  // bounds.
  return ui::Stroke(AddActionTileShape{}.inset(w / 2).shape(), DesignTokens::Color::hairlineStrong(),
                    ui::StrokeStyle(w, ui::LineCap::butt, ui::LineJoin::miter, 10, dash, 0))
      .overlay(ui::Image::system("plus")
                   .font(ui::Font::system(DesignTokens::Control::addSymbolSize, ui::FontWeight::light))
                   .foregroundStyle(ui::Color::secondary()))
      .contentShape(AddActionTileShape{}.shape())
      .scaleEffect(isHovered && !reduceMotion ? DesignTokens::Hover::scale : 1.0)
      .animation(DesignTokens::Animation::fade(), isHovered);
}

}  // namespace quillmere
