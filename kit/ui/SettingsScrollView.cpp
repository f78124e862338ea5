/*
 * Places a clear geometry reader behind a pane's content and reports, through a preference,
 * whether the content's top edge has moved up past its rest position. The scroll view rests at 0
 * in its own named space; the form reporter has to learn its rest position from measurements.
 */
#include "kit/ui/SettingsScrollView.h"

#include "kit/ui/SettingsPaneKeys.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

ui::View SettingsScrollView::body(ui::BodyContext&) const {
  ui::View reader = ui::GeometryReader([](const ui::GeometryProxy& proxy) {
    const double top = proxy.frame(ui::CoordinateSpace::named(settingsScrollViewportSpace)).minY();
    return ui::ColorView(ui::Color::clear()).preference(SettingsHeaderBackdropKey, std::optional<bool>(isScrolledUnderHeader(top)));
  });
  // As a background the reader moves with the content: a top of -5 reports true, -1 still false.
  return ui::ScrollView(content.background(reader), ui::kScrollVertical, true).coordinateSpace(settingsScrollViewportSpace);
}

ui::View SettingsFormScrollReporter::body(ui::BodyContext& ctx) const {
  if (ctx.environment(ui::env::systemVersion).atLeast(15)) return content;
  auto restTop = ctx.state<std::optional<double>>(std::nullopt);
  ui::View reader = ui::GeometryReader([restTop](const ui::GeometryProxy& proxy) {
    const double top = proxy.frame(ui::CoordinateSpace::named(settingsFormViewportSpace)).minY();
    // Before anything is stored the current top serves as the rest, so the first report is false.
    const double rest = restTop.get().value_or(top);
    auto settle = [restTop](double measured) { restTop.set(nextRestTop(restTop.peek(), measured)); };
    return ui::ColorView(ui::Color::clear())
        .preference(SettingsHeaderBackdropKey, std::optional<bool>(isScrolledUnderHeader(top, rest)))
        .onAppear([settle, top] { settle(top); })
        .onChange<double>(top, [settle](const double&, const double& now) { settle(now); });
  });
  return content.background(reader);
}

}  // namespace quillmere
