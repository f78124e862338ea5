// The switcher panel's layout: from the number of items, the presentation (window cards or icon cells)
// and the display's visible frame, the panel frame, the rounded box, the cell grid and the content
// height; the display the switcher opens on; and the cells visible at a scroll offset. Pure values; all
// rectangles global top-left, in points.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "kit/dock/DockPreviewModel.h"
#include "kit/dock/DockPreviewPanel.h"
#include "kit/switcher/SwitcherSession.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

enum class SwitcherPresentation : std::uint8_t {
  windowCards,  // a window card with its thumbnail per item
  iconCells,    // the application icon with the window title under it
};

struct SwitcherCellGrid {
  int columns{1};
  int rows{1};
  platform::Size cellSize;
  double gap{0};  // between neighbouring cells, both ways
  friend bool operator==(const SwitcherCellGrid&, const SwitcherCellGrid&) = default;
};

struct SwitcherGeometry {
  static constexpr double kScreenShare = 0.8;
  static constexpr double kContentPadding = 10;
  static constexpr double kScreenInset = 8;
  static constexpr double kPanelMargin = 24;
  static constexpr double kIconCellWidth = 104;
  static constexpr double kIconCellGap = 2;
  static constexpr double kCardGap = 0;
  static constexpr double kCardPadding = 12;
  static constexpr double kVisibleShare = 0.5;

  SwitcherPresentation presentation{SwitcherPresentation::windowCards};
  platform::Rect windowFrame;
  platform::Rect container;
  double contentHeight{0};  // every row with the padding; above the box's height when it scrolls
  DockPreviewGrid grid;     // the cards' thumbnail layout; fixed 1 x 1, 144 x 90 for icon cells
  SwitcherCellGrid cells;

  SwitcherGeometry() = default;
  SwitcherGeometry(int itemCount, SwitcherPresentation presentation, const platform::Rect& visibleFrame);

  friend bool operator==(const SwitcherGeometry&, const SwitcherGeometry&) = default;

  // A box of `size` centred on the visible frame and kept 8 points inside it; a box too large for that
  // is pinned to the inset's left and top edges.
  static platform::Rect containerFrame(platform::Size size, const platform::Rect& visibleFrame);
  // The items' cells with at least half their height inside the box at this scroll offset, in item order.
  std::vector<std::pair<SwitcherItem, platform::Rect>> visibleCells(const std::vector<SwitcherItem>& items,
                                                                    double scrollOffset) const;
  // The first display containing the point, else the first display; none without displays.
  static std::optional<DockPreviewDisplay> display(platform::Point containing,
                                                   const std::vector<DockPreviewDisplay>& displays);

  // The caption line the cells' titles sit on.
  static double captionLineHeight();
  static double iconCellHeight();
  static double cardTitleRowHeight();
};

}  // namespace quillmere
