// WorkspaceCanvasOutline: the stroked outline of one window on a workspace canvas tile: dashed for a
// window that is not placed (or an empty desktop), solid in the selection colour for the slot singled
// out. The stroke lies inside the window rectangle and is cut to the tile's rounded shape; it lets clicks
// through. outline() is the geometry apart from the drawing. Main thread.
#pragma once

#include <vector>

#include "kit/ui/ActionViewConfiguration.h"
#include "kit/ui/CanvasLayoutRenderer.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

struct WorkspaceCanvasOutline {
  enum class Style { placeholder, selected };

  platform::Rect windowRect;  // in the tile's coordinates, origin top left
  CanvasLayoutRenderer::Corners corners;
  double frameCornerRadius{0};
  Style style{Style::placeholder};

  // The selection's colour and width (the standard action card's selected border).
  static const ActionBorderConfiguration& selectedBorder();

  struct Stroke {
    platform::Rect rect;  // the path's rectangle: windowRect inset by half the line width
    CanvasLayoutRenderer::Corners corners;
    double lineWidth{0};
    platform::ui::Color color;
    std::vector<double> dash;
    friend bool operator==(const Stroke&, const Stroke&) = default;
  };
  Stroke outline() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspaceCanvasOutline&, const WorkspaceCanvasOutline&) = default;
};

}  // namespace quillmere
