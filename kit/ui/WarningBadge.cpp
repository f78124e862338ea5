/*
 * Fills in a badge button with the warning symbol, colour and label, and resolves the message each
 * time the button is built.
 */
#include "kit/ui/WarningBadge.h"

#include "core/appearance/DesignTokensColor.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

std::string WarningBadge::Content::message() const {
  // The key is also passed as its own default text.
  if (kind == Kind::key) return appshell::localized(text, text);
  return text;
}

BadgeButton WarningBadge::button() const {
  return BadgeButton{"exclamationmark.circle", DesignTokens::Color::attention(), size,
                     appshell::localized("settings.warning.label", "Warning"), content.message(), std::nullopt};
}

ui::View WarningBadge::body(ui::BodyContext&) const { return button(); }

}  // namespace quillmere
