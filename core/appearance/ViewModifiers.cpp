/*
 * Builds two views around a given content: a conditional one whose untaken branch is empty, and a
 * shadowed one whose glow is switched through its opacity.
 */
#include "core/appearance/ViewModifiers.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

// The transform runs only when the condition holds. It may be an empty function only with a false
// condition, since calling an empty std::function throws.
platform::ui::View viewIf(const platform::ui::View& content, bool condition,
                          const std::function<platform::ui::View(platform::ui::View)>& transform) {
  // Both branches are built only when needed: the one not taken is an empty view.
  if (condition) return platform::ui::ViewIf(true, transform(content), platform::ui::View());
  return platform::ui::ViewIf(false, platform::ui::View(), content);
}

platform::ui::View hoverShadow(const platform::ui::View& content, bool isActive,
                               std::optional<platform::ui::Color> color) {
  const platform::ui::Color base = color.value_or(platform::ui::Color::accent());
  const platform::ui::Color shown = base.opacity(isActive ? DesignTokens::Hover::glowOpacity : 0);
  return content.shadow(shown, DesignTokens::Hover::glowRadius, 0, 0)
      .animation(DesignTokens::Animation::fade(), isActive);
}

}  // namespace quillmere
