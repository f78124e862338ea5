// The miniature of the action card that follows the pointer while a demo's gesture runs, and the demo
// palette: the first four default palette actions as card contents, the palette's own grid geometry at a
// drawing scale, the card the demos aim at and the point where a dragged window is let go on a card.
#pragma once

#include <optional>
#include <vector>

#include "kit/overlays/CursorPreviewOverlay.h"
#include "kit/palette/PaletteGeometry.h"
#include "kit/ui/ActionViewDescriptor.h"
#include "kit/vocabulary/ActionID.h"
#include "platform/ui/View.h"

namespace quillmere {

struct HelpDemoCursorPreview {
  ActionID actionID;
  CursorPreviewOverlay::OverlayMode mode{CursorPreviewOverlay::OverlayMode::followMouse};
  double scale{0.75};

  // The card's size before scaling: 88 x 55 centred, 46 x 27.5 following the pointer.
  platform::Size cardSize() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct HelpDemoPaletteLayout {
  double scale{1};
  PaletteGeometry geometry;

  // Item i's card in canvas points for a plate whose top-left corner is `origin`.
  platform::Rect cardRect(platform::Point origin, int index) const;
  platform::Size plateSize() const { return {geometry.totalWidth * scale, geometry.visibleHeight * scale}; }
  double plateCornerRadius() const { return geometry.cornerRadius * scale; }
};

namespace HelpDemoPalette {
// 88 x 55 cards, spacing 16, padding 20, 6 columns, 2 visible rows, on a grid of scale 2.
const PaletteGridMetrics& metrics();
// The four-card geometry at `scale`; the one whose plate is `width` wide.
HelpDemoPaletteLayout layout(double scale);
HelpDemoPaletteLayout layoutFittingWidth(double width);
// The running flavour's default palette actions, at most four.
std::vector<ActionID> actionIDs();
// Their card contents, read afresh: ids the current registry does not resolve are left out.
std::vector<ActionViewContent> items();
// The index of the left half among the full flavour's first four default actions, else 0.
int highlightedIndex();
// Where the closed hand lets a dragged window go on card `card`.
platform::Point dropPoint(const platform::Rect& card);
}  // namespace HelpDemoPalette

}  // namespace quillmere
