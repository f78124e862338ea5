/*
 * Sizes the panel from the inside out: first the cell grid, then the content around it, then the
 * box capped to a share of the screen, and last the window with its margin. The cell lookup
 * rebuilds positions from the same grid and padding, so drawing and hit testing rely on those
 * values staying in step.
 */
#include "kit/switcher/SwitcherGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/DesignTokensTypography.h"

namespace quillmere {

using platform::Rect;
using platform::Size;

double SwitcherGeometry::captionLineHeight() { return DesignTokens::Typography::captionRegular.lineHeight.value_or(14); }

double SwitcherGeometry::iconCellHeight() { return captionLineHeight() + 82; }

double SwitcherGeometry::cardTitleRowHeight() { return captionLineHeight() + 6; }

SwitcherGeometry::SwitcherGeometry(int itemCount, SwitcherPresentation presentation_, const Rect& visibleFrame)
    : presentation(presentation_) {
  // No items are laid out as one cell, which also keeps the clamp's upper bound from falling below
  // 1.
  const int n = std::max(itemCount, 1);
  if (presentation == SwitcherPresentation::iconCells) {
    const double pitch = kIconCellWidth + kIconCellGap;
    // One gap is added because n columns have only n - 1 gaps. For a width of 1440: (1152 - 20 +
    // 2) / 106 = 10.7, so 10 columns fit, and 23 items take 3 rows.
    const double fit = std::trunc((kScreenShare * visibleFrame.width() - 2 * kContentPadding + kIconCellGap) / pitch);
    const int columns = static_cast<int>(std::clamp(fit, 1.0, static_cast<double>(n)));
    cells = SwitcherCellGrid{columns, (n + columns - 1) / columns, Size{kIconCellWidth, iconCellHeight()}, kIconCellGap};
    grid = DockPreviewGrid{1, 1, Size{144, 90}};
  } else {
    grid = DockPreviewGrid::fitting(n, DockOrientation::bottom, visibleFrame.size);
    const Size cell{grid.thumbnailSlot.width + kCardPadding,
                    grid.thumbnailSlot.height + cardTitleRowHeight() + kCardPadding};
    cells = SwitcherCellGrid{grid.columns, grid.rows, cell, kCardGap};
  }
  const double contentWidth = cells.columns * cells.cellSize.width + std::max(cells.columns - 1, 0) * cells.gap +
                              2 * kContentPadding;
  contentHeight =
      cells.rows * cells.cellSize.height + std::max(cells.rows - 1, 0) * cells.gap + 2 * kContentPadding;
  // Only the box is capped, while contentHeight stays whole; the difference is what scrolls. A
  // frame 900 high allows a box of 720.
  const double boxHeight = std::min(std::floor(kScreenShare * visibleFrame.height()), contentHeight);
  container = containerFrame(Size{contentWidth, boxHeight}, visibleFrame);
  windowFrame = container.insetBy(-kPanelMargin, -kPanelMargin);
}

Rect SwitcherGeometry::containerFrame(Size size, const Rect& visibleFrame) {
  const double x0 = std::round(visibleFrame.midX() - size.width / 2);
  const double y0 = std::round(visibleFrame.midY() - size.height / 2);
  const Rect inset = visibleFrame.insetBy(kScreenInset, kScreenInset);
  // max last: a box larger than the inset keeps the inset's left and top edges.
  const double x = std::max(inset.minX(), std::min(inset.maxX() - size.width, x0));
  const double y = std::max(inset.minY(), std::min(inset.maxY() - size.height, y0));
  return Rect{x, y, size.width, size.height};
}

std::vector<std::pair<SwitcherItem, Rect>> SwitcherGeometry::visibleCells(const std::vector<SwitcherItem>& items,
                                                                          double scrollOffset) const {
  std::vector<std::pair<SwitcherItem, Rect>> result;
  const int columns = std::max(cells.columns, 1);
  const double originX = container.minX() + kContentPadding;
  // Scrolling down moves the cells up, so the offset is subtracted.
  const double originY = container.minY() + kContentPadding - scrollOffset;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto column = static_cast<double>(i % static_cast<std::size_t>(columns));
    const auto row = static_cast<double>(i / static_cast<std::size_t>(columns));
    const Rect cell{originX + column * (cells.cellSize.width + cells.gap),
                    originY + row * (cells.cellSize.height + cells.gap), cells.cellSize.width, cells.cellSize.height};
    const Rect inside = cell.intersection(container);
    // A cell 96 high needs 48 points inside: in the first row an offset of 40 leaves 66 and keeps
    // it, an offset of 60 leaves 46 and drops it. The whole cell is returned, not the visible
    // part, so its rectangle may reach past the box.
    if (!inside.isEmpty() && inside.height() >= kVisibleShare * cells.cellSize.height) result.emplace_back(items[i], cell);
  }
  return result;
}

std::optional<DockPreviewDisplay> SwitcherGeometry::display(platform::Point containing,
                                                            const std::vector<DockPreviewDisplay>& displays) {
  for (const auto& d : displays) {
    if (d.frame.contains(containing)) return d;
  }
  if (displays.empty()) return std::nullopt;
  return displays.front();
}

}  // namespace quillmere
