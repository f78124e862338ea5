#include "kit/ui/PopoverPresentation.h"

#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

platform::Size PopoverFitWidthLayout::sizeThatFits(const ui::ProposedSize&, const ui::LayoutSubviews& subviews) const {
  if (subviews.empty()) return {0, 0};
  const platform::Size ideal = subviews.front().sizeThatFits(ui::ProposedSize::unspecified());
  if (ideal.width <= maxWidth_) return ideal;
  return subviews.front().sizeThatFits(ui::ProposedSize(maxWidth_, std::nullopt));
}

void PopoverFitWidthLayout::placeSubviews(const platform::Rect& bounds, const ui::ProposedSize&,
                                          const ui::LayoutSubviews& subviews) const {
  if (subviews.empty()) return;
  // Content measured at the maximum is placed at the maximum too: bounds rounded to the pixel grid can
  // fall a fraction short of its widest line, which would wrap it once more than it was measured.
  const bool wraps = subviews.front().sizeThatFits(ui::ProposedSize::unspecified()).width > maxWidth_;
  subviews.front().place(platform::Point{bounds.minX(), bounds.minY()}, ui::UnitPoint::topLeading(),
                         ui::ProposedSize(wraps ? maxWidth_ : bounds.width(), std::nullopt));
}

ui::View popoverContent(ui::View content, double maxWidth) {
  return ui::CustomLayout(std::make_shared<PopoverFitWidthLayout>(maxWidth), {std::move(content)})
      .padding(ui::EdgeInsets(popoverContentVerticalPadding, 0, popoverContentVerticalPadding, 0))
      .padding(ui::EdgeInsets(0, popoverContentHorizontalPadding, 0, popoverContentHorizontalPadding));
}

ui::View compatiblePopover(ui::View anchor, ui::Binding<bool> isPresented, std::optional<ui::Edge> arrowEdge,
                           std::function<ui::View()> content) {
  // The view layer has one popover, which serves as the newer presentation (from 15.1, not detachable,
  // the arrow-edge set of the given edge) and the classic one alike; with no edge given both sit on top.
  return anchor.popover(std::move(isPresented), std::move(content), arrowEdge.value_or(ui::Edge::top));
}

}  // namespace quillmere
