// AccentSurface: the tinted background of a highlighted card or row: a shape washed with a faint
// elliptical gradient of the accent colour (the danger colour for a critical tone) and outlined, inside
// its border, with a 1-point line of the same colour. AccentSurfaceFill is the wash alone, as a rectangle.
// Main thread.
//
//   AccentSurface{Shape::roundedRectangle(12), AccentSurfaceTone::critical}
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

enum class AccentSurfaceTone { accent, critical };

struct AccentSurfaceColours {
  // The system accent colour, or DesignTokens' danger colour.
  static platform::ui::Color base(AccentSurfaceTone tone);
  // From the base at 0.01 in the centre to the base at 0.06 at 0.6 of the radius and beyond.
  static platform::ui::EllipticalGradient wash(AccentSurfaceTone tone);
  // The base at 0.15.
  static platform::ui::Color outline(AccentSurfaceTone tone);
};

struct AccentSurface {
  platform::ui::Shape shape;
  AccentSurfaceTone tone{AccentSurfaceTone::accent};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct AccentSurfaceFill {
  AccentSurfaceTone tone{AccentSurfaceTone::accent};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const AccentSurfaceFill&, const AccentSurfaceFill&) = default;
};

}  // namespace quillmere
