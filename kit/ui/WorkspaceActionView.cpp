/*
 * Lays a strip of application icons into an action card. The geometry reader supplies the content
 * size, from which the icon side is worked out before the strip is padded and framed to that same
 * size.
 */
#include "kit/ui/WorkspaceActionView.h"

#include <algorithm>

#include "kit/ui/ActionView.h"
#include "kit/ui/WorkspaceAppIconStrip.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

// For 120 x 40 and 8 applications, n is 6, across is (120 - 16 - 15) / 6 = 14.8 and the height
// leaves 28, so the side is 14.8. At width 100 across is 11.5, and the floor of 14 makes the row
// wider than its room.
double WorkspaceActionView::iconSide(double width, double height, std::size_t count) {
  const double n = static_cast<double>(std::clamp<std::size_t>(count, 1, maximumIcons));
  const double across = (width - 2 * horizontalPadding - iconSpacing * (n - 1)) / n;
  const double side = std::min(height - 2 * verticalPadding, across);
  return std::max(std::min(side, 26.0), 14.0);
}

ui::View WorkspaceActionView::body(ui::BodyContext&) const {
  // Copied so that the geometry closure holds its own list.
  const auto ids = preview.bundleIdentifiers;
  ui::View strip = ui::GeometryReader([ids](const ui::GeometryProxy& proxy) {
    const platform::Size size = proxy.size();
    return ui::View(WorkspaceAppIconStrip{ids, iconSide(size.width, size.height, ids.size()), iconSpacing,
                                          static_cast<int>(maximumIcons), std::nullopt, nullptr})
        .padding(ui::Edges::horizontal, horizontalPadding)
        .padding(ui::Edges::vertical, verticalPadding)
        .frame(size.width, size.height);
  });
  return ui::View(ActionCardContainer{isHovered, isSelected, configuration, metadataReservedHeight, strip});
}

}  // namespace quillmere
