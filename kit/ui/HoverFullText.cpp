#include "kit/ui/HoverFullText.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/ui/HoverPopover.h"
#include "kit/ui/PopoverPresentation.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// Draws nothing; hands its width to `store` when first laid out and whenever it changes.
ui::View widthReporter(ui::State<double> store) {
  return ui::GeometryReader([store](const ui::GeometryProxy& proxy) {
    const double width = proxy.size().width;
    return ui::ColorView(ui::Color::clear())
        .onAppear([store, width] { store.set(width); })
        .onChange<double>(width, [store](const double&, const double& now) { store.set(now); });
  });
}

struct HoverFullTextModifier {
  std::string text;
  std::optional<std::string> completeHelp;
  ui::View uncut;
  ui::View label;

  ui::View body(ui::BodyContext& ctx) const {
    auto visibleWidth = ctx.state(0.0);
    auto fullWidth = ctx.state(0.0);
    auto model = ctx.stateObject<HoverPopoverModel>([&] { return HoverPopoverModel::make(ctx.loop()); });
    const bool truncated = isTruncated(visibleWidth.get(), fullWidth.get());
    ui::View measured =
        label.background(widthReporter(visibleWidth))
            .background(uncut.fixedSize().background(widthReporter(fullWidth)).hidden().accessibilityHidden(true),
                        ui::Alignment::leading())
            .help(truncated ? std::string() : completeHelp.value_or(text));
    const std::string whole = text;
    return hoverPopover(measured, model, ui::Edge::bottom, truncated, [whole] {
      return popoverContent(typeStyle(ui::Text(whole).lineLimit(std::nullopt), DesignTokens::Typography::callout, false, false)
                                .foregroundStyle(ui::Color::primary()),
                            DesignTokens::SettingsSpacing::formWidth);
    });
  }
};

}  // namespace

ui::View hoverFullText(ui::View label, std::string text, std::optional<std::string> completeHelp, ui::View uncut) {
  return HoverFullTextModifier{std::move(text), std::move(completeHelp), std::move(uncut), std::move(label)};
}

}  // namespace quillmere
