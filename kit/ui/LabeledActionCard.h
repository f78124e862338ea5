// LabeledActionCard: one action's picture with its title above or below it, an optional small view
// before the title, the accent tint when selected, an optional tap (then title and picture are one
// button), an optional hover lift, and a footer of the caller's. It tracks only whether the pointer is
// over it, and only when it lifts on hover. Main thread.
//
//   LabeledActionCard card;
//   card.descriptor = option.descriptor; card.title = option.title; card.onTap = [=] { choose(id); };
//   card.footer = DeferredShortcutRecorder{...};
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/ui/ActionViewConfiguration.h"
#include "kit/ui/ActionViewDescriptor.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

enum class CardTitlePlacement { belowPreview, abovePreview };

struct LabeledActionCard {
  // None: the empty descriptor (no action, empty content and texts).
  std::optional<ActionViewDescriptor> descriptor;
  // None: no title row.
  std::optional<std::string> title;
  std::optional<platform::ui::View> titleLeading;
  CardTitlePlacement titlePlacement{CardTitlePlacement::belowPreview};
  bool isSelected{false};
  ActionViewConfiguration cardConfiguration = ActionViewConfiguration::standard();
  std::function<void()> onTap;
  bool liftsOnHover{false};
  platform::ui::View footer;
  // The identifier of the card's button (of its content without a tap), for assistive technology.
  std::optional<std::string> accessibilityIdentifier;

  static constexpr double cornerRadius = 14;
  static constexpr double titleLeadingMaxHeight = 16;

  // Whether the picture keeps its own accessibility: not when the card is a titled button.
  bool pictureExposesAccessibility() const { return !(onTap && title); }
  // The picture's scale: the hover scale while hovered and lifting, unless motion is reduced.
  double pictureScale(bool isHovered, bool reduceMotion) const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
