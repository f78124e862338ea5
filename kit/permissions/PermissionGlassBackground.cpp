#include "kit/permissions/PermissionGlassBackground.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

ui::View permissionGlassBackground(ui::View content, double corner, double strokeOpacity, bool innerStroke) {
  return ui::View::component("PermissionGlassBackground", [content, corner, strokeOpacity, innerStroke](ui::BodyContext& ctx) {
    const ui::Shape shape = ui::Shape::roundedRectangle(corner, ui::RoundedCornerStyle::continuous);
    const ui::ShapeStyle hairline(ui::Color::primary().opacity(strokeOpacity));
    const ui::StrokeStyle width(DesignTokens::Border::hairlineWidth);
    ui::View glass = ctx.environment(ui::env::systemVersion).atLeast(26)
                         ? content.glassEffect(ui::GlassStyle::regular(), shape)
                         : content.background(ui::ShapeStyle(ui::Material::ultraThin), shape);
    return glass.overlay(innerStroke ? ui::StrokeBorder(shape, hairline, width) : ui::Stroke(shape, hairline, width));
  });
}

}  // namespace quillmere
