// How the kit presents popovers: compatiblePopover, the one road from a view to the view layer's
// popover (the newer presentation from macOS 15.1, the classic one before, with the top edge when no
// arrow edge is given), and popoverContent, which gives popover content its width rule (ideal width up
// to a maximum, then wrapped at exactly that maximum) and its padding (6 points above and below, 12 at
// the sides). Main thread.
//
//   compatiblePopover(button, isPresented, Edge::bottom, [text] { return popoverContent(Text(text), 260); })
#pragma once

#include <functional>
#include <optional>

#include "platform/ui/State.h"
#include "platform/ui/Views.h"

namespace quillmere {

// Lays out its first subview at its ideal size when that is no wider than `maxWidth`, else at exactly
// `maxWidth` (its height following); further subviews are neither measured nor placed.
class PopoverFitWidthLayout final : public platform::ui::Layout {
 public:
  explicit PopoverFitWidthLayout(double maxWidth) : maxWidth_(maxWidth) {}
  double maxWidth() const { return maxWidth_; }
  platform::Size sizeThatFits(const platform::ui::ProposedSize& proposal,
                              const platform::ui::LayoutSubviews& subviews) const override;
  void placeSubviews(const platform::Rect& bounds, const platform::ui::ProposedSize& proposal,
                     const platform::ui::LayoutSubviews& subviews) const override;

 private:
  double maxWidth_;
};

inline constexpr double popoverContentVerticalPadding = 6;
inline constexpr double popoverContentHorizontalPadding = 12;

platform::ui::View popoverContent(platform::ui::View content, double maxWidth);

// The popover attached to the bounds of `anchor`. The framework writes false into `isPresented` when it
// dismisses the popover (Escape, a click elsewhere).
platform::ui::View compatiblePopover(platform::ui::View anchor, platform::ui::Binding<bool> isPresented,
                                     std::optional<platform::ui::Edge> arrowEdge,
                                     std::function<platform::ui::View()> content);

}  // namespace quillmere
