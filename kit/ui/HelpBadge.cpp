/*
 * Turns a help text and an optional demo into a round icon button with a click popover.
 * HelpBadge::body reads the demo from the environment, button() settles symbol, label and demo,
 * and BadgeButton::body builds the glyph and hands clickPopover two closures, one for the anchor
 * and one for the popover's content. The installed player is consulted twice, when the button is
 * chosen and again when the content is built.
 */
#include "kit/ui/HelpBadge.h"

#include <algorithm>
#include <vector>

#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/ui/BadgePopover.h"
#include "kit/ui/HelpDemoPlayer.h"
#include "kit/ui/IconButtonStyle.h"
#include "kit/ui/PopoverPresentation.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/ScreenScales.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/SystemUISettings.h"
#include "platform/ui/ViewHost.h"

namespace quillmere {

namespace ui = platform::ui;

double badgeSymbolSize(BadgeSize size) {
  switch (size) {
    case BadgeSize::title: return DesignTokens::IconSize::large;
    case BadgeSize::sectionHeader: return DesignTokens::IconSize::medium;
    case BadgeSize::rowLabel: return DesignTokens::IconSize::small;
    case BadgeSize::footnote: return DesignTokens::IconSize::mini;
  }
  // Reached only by a value that names no enumerator; it is then sized like a row label.
  return DesignTokens::IconSize::small;
}

// With symbols of 15, 14, 13 and 12 points this gives 21, 20, 20 and 20: only the title's symbol
// outgrows the 20-point minimum.
double badgeHitSize(BadgeSize size) { return std::max(DesignTokens::Control::iconFrame, badgeSymbolSize(size) + 6); }

ui::View BadgeButton::body(ui::BodyContext& ctx) const {
  const double pointSize = badgeSymbolSize(size);
  ui::View glyph = ui::Image::system(symbol, ui::ImageOptions(false, pointSize)).font(ui::Font::system(pointSize));
  if (tint) glyph = glyph.foregroundStyle(*tint);
  const double hitSize = badgeHitSize(size);
  const std::string label = accessibilityLabel;
  const std::optional<HelpDemo> shownDemo = demo;
  const std::string text = message;
  // Captures the locals by reference, so clickPopover has to call it before body returns.
  auto anchor = [&](std::function<void()> onClick) {
    return ui::Button(glyph, std::move(onClick))
        .buttonStyle(IconButtonStyle::make(hitSize, true))
        .accessibilityLabel(label)
        .accessibilityHint(text);
  };
  // Captures copies, unlike the anchor closure, so it can still run after body has returned.
  auto content = [shownDemo, text]() -> ui::View {
    // Looked up when the content is built: if the player has been removed since the badge was
    // drawn, the popover falls back to the text.
    const HelpDemoPlayer* player = HelpDemoPlayer::installed();
    if (shownDemo && player) return popoverContent(player->view(*shownDemo, true), player->canvasWidth(*shownDemo));
    return popoverContent(typeStyle(ui::Text(text), DesignTokens::Typography::callout, false, false)
                              .foregroundStyle(ui::Color::primary()),
                          messageMaxWidth);
  };
  return clickPopover(ctx, anchor, content);
}

BadgeButton HelpBadge::button(const std::string& text, BadgeSize size, std::optional<HelpDemo> demo) {
  // Dropping the demo here keeps the symbol and the popover in step: without a player the badge
  // shows a question mark and explains in words.
  if (!HelpDemoPlayer::installed()) demo.reset();
  if (demo) {
    // The text goes along with a demo too, as the accessibility hint and as the fallback content.
    return BadgeButton{"play.circle", std::nullopt, size, appshell::localized("settings.help.demo.label", "Play help demo"),
                       text, demo};
  }
  return BadgeButton{"questionmark.circle", std::nullopt, size, appshell::localized("settings.help.label", "Help"), text,
                     std::nullopt};
}

ui::View HelpBadge::body(ui::BodyContext& ctx) const { return button(text, size, ctx.environment(helpDemo)); }

}  // namespace quillmere
