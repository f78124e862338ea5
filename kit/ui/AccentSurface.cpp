#include "kit/ui/AccentSurface.h"

#include "core/appearance/DesignTokensColor.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

ui::Color AccentSurfaceColours::base(AccentSurfaceTone tone) {
  return tone == AccentSurfaceTone::critical ? DesignTokens::Color::danger() : ui::Color::accent();
}

ui::EllipticalGradient AccentSurfaceColours::wash(AccentSurfaceTone tone) {
  const ui::Color c = base(tone);
  ui::EllipticalGradient g;
  g.gradient = ui::Gradient(std::vector<ui::GradientStop>{{c.opacity(0.01), 0}, {c.opacity(0.06), 1}});
  g.center = ui::UnitPoint::center();
  g.startRadiusFraction = 0;
  g.endRadiusFraction = 0.6;
  return g;
}

ui::Color AccentSurfaceColours::outline(AccentSurfaceTone tone) { return base(tone).opacity(0.15); }

ui::View AccentSurface::body(ui::BodyContext&) const {
  // The outline is stroked inside the border, so the surface never draws beyond its frame.
  return ui::Fill(shape, ui::ShapeStyle(AccentSurfaceColours::wash(tone)))
      .overlay(ui::StrokeBorder(shape, AccentSurfaceColours::outline(tone), ui::StrokeStyle(1)));
}

ui::View AccentSurfaceFill::body(ui::BodyContext&) const {
  return ui::Fill(ui::Shape::rectangle(), ui::ShapeStyle(AccentSurfaceColours::wash(tone)));
}

}  // namespace quillmere
