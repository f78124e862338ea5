// Two small view helpers every view of the program may use: a transform applied only when a condition
// holds (the two outcomes are the branches of one conditional view, so flipping the condition swaps
// branches), and the hover glow of cards, which keeps its shadow while inactive (fully clear) so that
// toggling animates.
#pragma once

#include <functional>
#include <optional>

#include "platform/ui/View.h"

namespace quillmere {

platform::ui::View viewIf(const platform::ui::View& content, bool condition,
                          const std::function<platform::ui::View(platform::ui::View)>& transform);

// A shadow of `color` (the accent colour when none) at DesignTokens::Hover::glowOpacity while `isActive`,
// clear otherwise; blur DesignTokens::Hover::glowRadius, no offset; eased out over 0.15 s on changes.
platform::ui::View hoverShadow(const platform::ui::View& content, bool isActive,
                               std::optional<platform::ui::Color> color = std::nullopt);

}  // namespace quillmere
