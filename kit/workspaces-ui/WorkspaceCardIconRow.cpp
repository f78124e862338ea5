/*
 * Wraps a card's app icons into rows and reports which one the pointer is over. One pure function
 * computes the positions and total size; the flow layout calls it once to measure and again to
 * place, so both must pass the same style. The row view builds the icons and shares the hovered
 * app with its owner through a binding.
 */
#include "kit/workspaces-ui/WorkspaceCardIconRow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/appearance/DesignTokensColor.h"
#include "kit/ui/AppMetadataCache.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

WorkspaceIconRowLayout::Result WorkspaceIconRowLayout::layout(int count, double width, const Style& style) {
  Result result;
  // Returning here also keeps a zero count from becoming zero columns, which would divide by zero
  // below.
  if (count <= 0) return result;
  // Steps from one icon's origin to the next: with the default style 42 across and 44 down.
  const double p = style.iconSize + style.gap, q = style.iconSize + style.rowGap;
  int columns = count;
  // The last icon in a row needs no gap after it, so one gap is added to the width first: 82
  // points hold two icons, since (82 + 2) / 42 is 2.
  if (std::isfinite(width)) columns = std::max(1, static_cast<int>(std::floor((width + style.gap) / p)));
  // Rounds up, so a part-filled last row counts: 5 icons in 3 columns give 2 rows.
  const int rows = (count + columns - 1) / columns;
  for (int i = 0; i < count; ++i) result.positions.push_back({(i % columns) * p, (i / columns) * q});
  // Takes off the trailing gaps. Those 5 icons measure 42 * 3 - 2 = 124 by 44 * 2 - 4 = 84.
  result.size = {p * std::min(columns, count) - style.gap, q * rows - style.rowGap};
  return result;
}

platform::Size WorkspaceIconFlowLayout::sizeThatFits(const ui::ProposedSize& proposal, const ui::LayoutSubviews& subviews) const {
  const double width = proposal.width.value_or(std::numeric_limits<double>::infinity());
  return WorkspaceIconRowLayout::layout(static_cast<int>(subviews.size()), width, style_).size;
}

void WorkspaceIconFlowLayout::placeSubviews(const platform::Rect& bounds, const ui::ProposedSize&, const ui::LayoutSubviews& subviews) const {
  // Wraps again to the width actually granted. A width equal to the measured one gives the same
  // columns: (124 + 2) / 42 is still 3.
  const auto result = WorkspaceIconRowLayout::layout(static_cast<int>(subviews.size()), bounds.size.width, style_);
  for (std::size_t i = 0; i < subviews.size(); ++i)
    subviews[i].place({bounds.minX() + result.positions[i].x, bounds.minY() + result.positions[i].y}, ui::UnitPoint::topLeading(),
                      ui::ProposedSize(style_.iconSize, style_.iconSize));
}

void WorkspaceCardIconRow::hover(const ui::Binding<std::optional<std::string>>& hovered, const std::string& bundleID, bool inside) {
  if (inside) {
    // Entering overwrites whatever app was named, so moving straight to a neighbour works even if
    // the old icon's leave arrives afterwards.
    hovered.set(bundleID);
  } else if (hovered.get() == bundleID) {
    hovered.set(std::nullopt);
  }
}

ui::View WorkspaceCardIconRow::body(ui::BodyContext&) const {
  AppMetadataCache& cache = AppMetadataCache::shared();
  const auto current = hoveredBundleID.get();
  std::vector<ui::View> icons;
  for (const auto& b : bundleIdentifiers) {
    std::optional<ui::View> image = cache.icon(b);
    ui::View picture = image ? *image
                             : ui::Image::system("app.dashed", ui::ImageOptions::resizableImage()).foregroundStyle(ui::Color::secondary());
    // With nothing hovered the optional is empty and equals no identifier, so no icon is lit.
    const bool lit = current == b;
    const auto binding = hoveredBundleID;
    // The square is present for every icon and only its opacity changes, which gives the animation
    // something to fade.
    icons.push_back(picture.frame(style.iconSize, style.iconSize)
                        .background(ui::Fill(ui::Shape::roundedRectangle(style.iconSize * 10 / 44), ui::ShapeStyle(DesignTokens::Color::cardStroke()))
                                        .opacity(lit ? 1 : 0)
                                        .animation(ui::Animation::easeOut(0.15), lit)
                                        .allowsHitTesting(false))
                        .onHover([binding, b](bool inside) { hover(binding, b, inside); })
                        .help([b] { return AppMetadataCache::shared().displayName(b).value_or(b); })
                        .id(ui::Identity(b)));
  }
  return ui::CustomLayout(std::make_shared<WorkspaceIconFlowLayout>(style), std::move(icons))
      .frame(ui::FlexibleFrame().maxWidth(std::numeric_limits<double>::infinity()).alignment(ui::Alignment::leading()));
}

}  // namespace quillmere
