/*
 * Builds form sections without blank header or footer slots, and centres a view on the pane by
 * measuring where its frame lies. The measured edges go into view state, from which the next pass
 * of body() computes the bottom padding.
 */
#include "kit/ui/SettingSection.h"

#include <cmath>

#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/ui/SettingsPaneKeys.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

bool showsNothing(const ui::View& view) { return ui::flatten({view}).empty(); }

}  // namespace

ui::View SettingSection::section() const {
  std::optional<ui::View> head;
  if (!showsNothing(header)) head = header;
  std::optional<ui::View> foot;
  if (!showsNothing(footer)) foot = typeStyle(footer, DesignTokens::Typography::callout, false, true);
  return ui::Section(content, head, foot);
}

double paneCenteringPadding(std::optional<std::pair<double, double>> region, double paneHeight) {
  if (!region || paneHeight <= 0) return DesignTokens::SidebarMetrics::topInset;
  // Padding that equals the space above the frame balances it: a frame from 52 to 600 in a pane of
  // 600 gets 52, leaving 52 to 548, whose middle is 300.
  const double padding = region->first + region->second - paneHeight;
  // A frame already centred above the pane's middle would need negative padding and gets 0, as
  // does NaN.
  return std::isnan(padding) || padding < 0 ? 0 : padding;
}

namespace {

struct PaneCentered {
  ui::View content;

  ui::View body(ui::BodyContext& ctx) const {
    const double paneHeight = ctx.environment(settingsPaneHeight).get();
    auto region = ctx.state<std::optional<std::pair<double, double>>>(std::nullopt);
    // The reader sits behind the filling frame, outside the padding, so it measures the space on
    // offer and not the padded content.
    ui::View reader = ui::GeometryReader([region](const ui::GeometryProxy& proxy) {
      const platform::Rect frame = proxy.frame(ui::CoordinateSpace::named(settingsPaneSpace));
      const std::pair<double, double> edges{frame.minY(), frame.maxY()};
      return ui::ColorView(ui::Color::clear())
          .onAppear([region, edges] { region.set(edges); })
          .onChange<std::pair<double, double>>(edges, [region](const auto&, const auto& now) { region.set(now); });
    });
    return content.padding(ui::Edges::bottom, paneCenteringPadding(region.get(), paneHeight))
        .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity).alignment(ui::Alignment::center()))
        .background(reader);
  }
};

}  // namespace

ui::View paneCentered(ui::View content) { return PaneCentered{std::move(content)}; }

}  // namespace quillmere
