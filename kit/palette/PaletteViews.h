// The palette's declarative views: PaletteContainerView (the whole palette: a capsule-shaped glass plate
// with the card grid on it), PaletteContainerBackgroundView (the plate: material, outline, shadow, also
// behind the settings editor grid), PaletteGridRenderView (at most 12 cards in a flow of the grid's
// columns), PaletteItemCardView (one card: the action's picture with a hover glow) and AddLayoutButtonView
// (the editor grid's add tile). Sizes come from PaletteGridMetrics and PaletteGeometry; the views keep no
// state of their own and read the shared PaletteGridState. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kit/execution/Action.h"
#include "kit/palette/PaletteGeometry.h"
#include "kit/palette/PaletteGridState.h"
#include "kit/ui/ActionViewConfiguration.h"
#include "kit/ui/LayoutViewConfiguration.h"
#include "platform/ui/View.h"

namespace quillmere {

struct PaletteContainerBackgroundView {
  double cornerRadius{0};
  bool isEditing{false};  // carried for the callers; the plate looks the same
  bool hasShadow{true};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const PaletteContainerBackgroundView&, const PaletteContainerBackgroundView&) = default;
};

struct PaletteItemCardView {
  Action layout;
  bool isHovered{false};
  bool isEditing{false};
  LayoutViewStyle style{LayoutViewStyle::glass};
  bool allowHoverScale{true};
  std::optional<double> glassOpacity;
  std::optional<platform::ui::Color> glassTint;
  std::function<void(bool)> onHover;
  std::function<void()> onSelect;
  // Whether the card keeps its drawing from its second draw on rather than its first (see
  // PaletteContainerView::fadesIn).
  bool keptOnceDrawnAgain{false};

  // The ActionView configuration of a palette card.
  static ActionViewConfiguration cardConfiguration(LayoutViewStyle style, bool allowHoverScale,
                                                   std::optional<double> glassOpacity,
                                                   std::optional<platform::ui::Color> glassTint);
  // The card's picture alone (the editor's cards draw the same), or an empty view without a descriptor.
  static platform::ui::View content(const Action& layout, bool isHovered, const ActionViewConfiguration& configuration,
                                    const std::optional<platform::ui::Color>& accent, bool keptOnceDrawnAgain = false);
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct PaletteGridRenderView {
  static constexpr std::size_t maximumCards = 12;

  std::shared_ptr<PaletteGridState> state;
  PaletteGridMetrics metrics;
  bool isEditing{false};
  LayoutViewStyle itemStyle{LayoutViewStyle::glass};
  bool allowHoverScale{true};
  std::optional<double> glassOpacity;
  // Whether a card is chosen by a click (the palette's state has a chooser, or will be given one).
  bool selectable{true};
  bool keptOnceDrawnAgain{false};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct PaletteContainerView {
  std::shared_ptr<PaletteGridState> state;
  PaletteGridMetrics metrics;
  bool isEditing{false};
  LayoutViewStyle itemStyle{LayoutViewStyle::glass};
  bool allowHoverScale{true};
  std::optional<double> glassOpacity;
  bool hasShadow{true};
  std::function<void(const Action&)> onLayoutSelect;
  std::function<void(const std::optional<Action>&)> onLayoutHover;
  // The panel fades in, and the screen draws it at each frame of the fade: its cards keep their drawings
  // from their second frame on (still faint), so that the first, which the opening waits for, takes no
  // memory for twelve layers. A picture of the palette drawn once and redrawn only as the user acts
  // keeps them from its first draw.
  bool fadesIn{false};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct AddLayoutButtonView {
  std::function<void()> action;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
