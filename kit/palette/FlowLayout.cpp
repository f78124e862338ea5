/*
 * Breaks children into rows by their ideal sizes. Measuring and placing both run the same row
 * computation from the proposed width, so they agree on the breaks when given the same proposal
 * and sizes.
 */
#include "kit/palette/FlowLayout.h"

#include "platform/ui/Node.h"

#include <algorithm>
#include <limits>

namespace quillmere {

namespace ui = platform::ui;

std::vector<FlowLayout::Row> FlowLayout::rows(const std::vector<platform::Size>& sizes,
                                              std::optional<double> proposedWidth) const {
  const double maxWidth = proposedWidth.value_or(std::numeric_limits<double>::infinity());
  std::vector<Row> result;
  double x = 0, y = 0, rowHeight = 0;
  Row current;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const platform::Size size = sizes[i];
    // With spacing 8, widths 50, 50, 50 and a maximum of 108, the second child ends at 58 + 50 =
    // 108 and stays, while the third would end at 166 and wraps. The emptiness check gives a child
    // wider than the maximum its own row instead of an empty row before it.
    if (!current.elements.empty() && x + size.width > maxWidth) {
      current.maxY = y + rowHeight;
      result.push_back(std::move(current));
      current = Row{};
      y += rowHeight + spacing_;
      x = 0;
      rowHeight = 0;
    }
    current.elements.push_back({i, x, y});
    x += size.width + spacing_;
    rowHeight = std::max(rowHeight, size.height);
  }
  if (!current.elements.empty()) {
    // The last row is closed here because the loop closes a row only when a later child wraps.
    // maxY carries no trailing spacing.
    current.maxY = y + rowHeight;
    result.push_back(std::move(current));
  }
  return result;
}

std::vector<platform::Size> FlowLayout::idealSizes(const ui::LayoutSubviews& subviews) {
  std::vector<platform::Size> sizes;
  sizes.reserve(subviews.size());
  for (const auto& s : subviews) sizes.push_back(s.sizeThatFits(ui::ProposedSize::unspecified()));
  return sizes;
}

platform::Size FlowLayout::sizeThatFits(const ui::ProposedSize& proposal, const ui::LayoutSubviews& subviews) const {
  const auto laidOut = rows(idealSizes(subviews), proposal.width);
  // Reports the proposed width even when the rows are narrower; without children the height is 0.
  return {proposal.width.value_or(0), laidOut.empty() ? 0 : laidOut.back().maxY};
}

void FlowLayout::placeSubviews(const platform::Rect& bounds, const ui::ProposedSize& proposal,
                               const ui::LayoutSubviews& subviews) const {
  for (const auto& row : rows(idealSizes(subviews), proposal.width)) {
    for (const auto& e : row.elements) {
      subviews[e.index].place({bounds.minX() + e.x, bounds.minY() + e.y}, ui::UnitPoint::topLeading(),
                              ui::ProposedSize::unspecified());
    }
  }
}

}  // namespace quillmere
