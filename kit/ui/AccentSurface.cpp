#include "kit/ui/AccentSurface.h"

#include "core/appearance/DesignTokensColor.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/GraphicsContext.h"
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

namespace {

// The wash alone, in a layer of its own once it is drawn again: an elliptical gradient costs far more per
// pixel than composing its finished pixels again, and a card's wash follows from its shape, tone, size
// and environment only. A fill composed from a layer of its own gives the same pixels as the fill itself,
// so a card drawn once fills it straight onto what lies under it, with no card-sized layer to fault in.
struct AccentSurfaceWash {
  ui::Shape shape;
  AccentSurfaceTone tone{AccentSurfaceTone::accent};

  ui::View body(ui::BodyContext&) const { return ui::Fill(shape, ui::ShapeStyle(AccentSurfaceColours::wash(tone))); }
  friend bool operator==(const AccentSurfaceWash&, const AccentSurfaceWash&) = default;
};

}  // namespace

ui::View AccentSurface::body(ui::BodyContext&) const {
  // The outline is stroked inside the border, so the surface never draws beyond its frame.
  return ui::View(AccentSurfaceWash{shape, tone})
      .reusingDrawingOnceDrawnAgain()
      .overlay(ui::StrokeBorder(shape, AccentSurfaceColours::outline(tone), ui::StrokeStyle(1)));
}

ui::View AccentSurfaceFill::body(ui::BodyContext&) const {
  return ui::Fill(ui::Shape::rectangle(), ui::ShapeStyle(AccentSurfaceColours::wash(tone)));
}

}  // namespace quillmere
