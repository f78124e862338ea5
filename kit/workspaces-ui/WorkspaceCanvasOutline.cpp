/*
 * Works out the stroke of one window outline and draws it over a canvas tile. outline() turns the
 * window rectangle, corner radii and style into a plain value, and body() makes a path of that
 * value, moves it to its place and clips it. A change to the geometry belongs in the first, so
 * that the drawing follows it.
 */
#include "kit/workspaces-ui/WorkspaceCanvasOutline.h"

#include <algorithm>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/ui/ActionViewConfiguration.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

const ActionBorderConfiguration& WorkspaceCanvasOutline::selectedBorder() {
  static const ActionBorderConfiguration border = ActionViewConfiguration::standard().selectedBorder;
  return border;
}

WorkspaceCanvasOutline::Stroke WorkspaceCanvasOutline::outline() const {
  Stroke s;
  const bool selected = style == Style::selected;
  s.lineWidth = selected ? selectedBorder().width : DesignTokens::Border::dashWidth;
  // A stroke is centred on its path, so half the width must go inside. With a width of 2, a window
  // 100 wide gets a path 98 wide starting 1 point in, and a corner of 10 becomes 9; a square
  // corner stays at 0.
  const double h = s.lineWidth / 2;
  s.rect = windowRect.insetBy(h, h);
  s.corners = {std::max(0.0, corners.tl - h), std::max(0.0, corners.tr - h), std::max(0.0, corners.bl - h),
               std::max(0.0, corners.br - h)};
  s.color = selected ? selectedBorder().color : DesignTokens::Color::hairlineStrong();
  // The selected style leaves the dash list empty, which draws a solid line.
  if (!selected) s.dash.assign(DesignTokens::Border::dash.begin(), DesignTokens::Border::dash.end());
  return s;
}

ui::View WorkspaceCanvasOutline::body(ui::BodyContext&) const {
  const Stroke s = outline();
  ui::View path = ui::Stroke(ui::Shape::unevenRoundedRectangle(cornerRadii(s.corners)), ui::ShapeStyle(s.color),
                             ui::StrokeStyle(s.lineWidth, ui::LineCap::butt, ui::LineJoin::miter, 10, s.dash, 0))
                      .frame(std::max(0.0, s.rect.size.width), std::max(0.0, s.rect.size.height))
                      .offset(s.rect.minX(), s.rect.minY());
  return ui::ZStack({ui::ColorView(ui::Color::clear()), path}, ui::Alignment::topLeading())
      .clipShape(ui::Shape::roundedRectangle(frameCornerRadius))
      .allowsHitTesting(false);
}

}  // namespace quillmere
