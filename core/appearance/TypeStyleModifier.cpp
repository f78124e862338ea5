/*
 * Turns a type style into view settings in two steps: resolve computes them from a natural line
 * height, and StyledContent's body measures that height and applies them to the content. Both free
 * functions fill in a TypeStyleModifier and call apply, which only wraps the content, so nothing
 * is measured until the body runs.
 */
#include "core/appearance/TypeStyleModifier.h"

#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/ViewHost.h"

namespace quillmere {

namespace DesignTokens {

namespace {

// The modifier over its content, as a view of its own so that the measure runs with the engine in force
// where the text is shown.
struct StyledContent {
  TypeStyleModifier modifier;
  platform::ui::View content;

  platform::ui::View body(platform::ui::BodyContext& ctx) const {
    // An engine set in the environment wins over the host's; a height measured with a different
    // engine would give spacing and padding that do not fit the drawn text.
    platform::ui::TextEngine* chosen = ctx.environment(platform::ui::env::textEngine);
    platform::ui::TextEngine& engine = chosen ? *chosen : ctx.host().textEngine();
    const auto r = modifier.resolve(modifier.style.naturalLineHeight(engine));
    platform::ui::View v = content.font(r.font)
                               .tracking(r.tracking)
                               .lineSpacing(r.lineSpacing)
                               .padding(platform::ui::Edges::vertical, r.verticalPadding);
    return r.foreground ? v.foregroundStyle(*r.foreground) : v;
  }
};

}  // namespace

TypeStyleModifier::Resolved TypeStyleModifier::resolve(double naturalLineHeight) const {
  Resolved r;
  r.font = style.font();
  if (monospacedDigits) r.font = r.font.monospacedDigit();
  r.tracking = style.tracking;
  r.lineSpacing = style.lineSpacing(naturalLineHeight);
  r.verticalPadding = padsLine ? style.verticalPadding(naturalLineHeight) : 0;
  // Needs both the caller's consent and a style that has a colour role; otherwise foreground stays
  // empty and body sets no colour.
  if (appliesColour && style.colour) {
    r.foreground = *style.colour == TypeStyle::Colour::primary ? platform::ui::Color::primary()
                                                               : platform::ui::Color::secondary();
  }
  return r;
}

platform::ui::View TypeStyleModifier::apply(platform::ui::View content) const {
  // The view holds its own copy of the modifier, so it may outlive this one.
  return platform::ui::View(StyledContent{*this, std::move(content)});
}

}  // namespace DesignTokens

platform::ui::View typeStyle(platform::ui::View content, const DesignTokens::TypeStyle& style, bool monospacedDigits,
                             bool appliesColour) {
  return DesignTokens::TypeStyleModifier{style, monospacedDigits, appliesColour, true}.apply(std::move(content));
}

platform::ui::View typeStyleUnpadded(platform::ui::View content, const DesignTokens::TypeStyle& style) {
  return DesignTokens::TypeStyleModifier{style, false, false, false}.apply(std::move(content));
}

}  // namespace quillmere
