#include "kit/ui/HoverFullText.h"

#include <memory>
#include <utility>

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

// The two widths measured so far; only whether the text is cut is state the body follows, so that a
// card laid out for the first time is not evaluated again unless its text turns out cut.
struct MeasuredWidths {
  double visible{-1};  // negative until measured
  double full{-1};
};

// Lays its one subview out as proposed, noting first the width it takes whole (its ideal width), so
// that a label whose width its frame does not fix needs no uncut copy laid out beside it.
class WholeWidthLayout final : public ui::Layout {
 public:
  explicit WholeWidthLayout(std::shared_ptr<MeasuredWidths> widths) : widths_(std::move(widths)) {}
  platform::Size sizeThatFits(const ui::ProposedSize& proposal, const ui::LayoutSubviews& subviews) const override {
    return subviews.empty() ? platform::Size{} : subviews[0].sizeThatFits(proposal);
  }
  void placeSubviews(const platform::Rect& bounds, const ui::ProposedSize& proposal, const ui::LayoutSubviews& subviews) const override {
    if (subviews.empty()) return;
    widths_->full = subviews[0].sizeThatFits(ui::ProposedSize::unspecified()).width;
    subviews[0].place(bounds.origin, ui::UnitPoint::topLeading(), proposal);
  }

 private:
  std::shared_ptr<MeasuredWidths> widths_;
};

void noteWidths(MeasuredWidths& widths, const ui::State<bool>& truncated) {
  const bool cut = widths.visible >= 0 && widths.full >= 0 && isTruncated(widths.visible, widths.full);
  if (truncated.peek() != cut) truncated.set(cut);
}

// Draws nothing; hands its width to `width` when first laid out and whenever it changes, and sets
// `truncated` when the text's being cut changes.
ui::View widthReporter(std::shared_ptr<MeasuredWidths> widths, double MeasuredWidths::*width, ui::State<bool> truncated) {
  return ui::GeometryReader([widths, width, truncated](const ui::GeometryProxy& proxy) {
    const double measured = proxy.size().width;
    auto note = [widths, width, truncated](double now) {
      (*widths).*width = now;
      noteWidths(*widths, truncated);
    };
    return ui::ColorView(ui::Color::clear())
        .onAppear([note, measured] { note(measured); })
        .onChange<double>(measured, [note](const double&, const double& now) { note(now); });
  });
}

// The same for the label inside a WholeWidthLayout: its width and its whole width, as that layout
// found it just before, together.
ui::View wholeWidthReporter(std::shared_ptr<MeasuredWidths> widths, ui::State<bool> truncated) {
  return ui::GeometryReader([widths, truncated](const ui::GeometryProxy& proxy) {
    const std::pair<double, double> measured{proxy.size().width, widths->full};
    auto note = [widths, truncated](const std::pair<double, double>& now) {
      widths->visible = now.first;
      widths->full = now.second;
      noteWidths(*widths, truncated);
    };
    return ui::ColorView(ui::Color::clear())
        .onAppear([note, measured] { note(measured); })
        .onChange<std::pair<double, double>>(measured, [note](const auto&, const auto& now) { note(now); });
  });
}

struct HoverFullTextModifier {
  std::string text;
  std::optional<std::string> completeHelp;
  std::optional<ui::View> uncut;
  ui::View label;

  ui::View body(ui::BodyContext& ctx) const {
    auto widths = ctx.stateObject<MeasuredWidths>([] { return std::make_shared<MeasuredWidths>(); });
    auto cut = ctx.state(false);
    auto model = ctx.stateObject<HoverPopoverModel>([&] { return HoverPopoverModel::make(ctx.loop()); });
    const bool truncated = cut.get();
    ui::View measured =
        uncut ? label.background(widthReporter(widths, &MeasuredWidths::visible, cut))
                    .background(uncut->fixedSize().background(widthReporter(widths, &MeasuredWidths::full, cut)).hidden().accessibilityHidden(true),
                                ui::Alignment::leading())
              : ui::CustomLayout(std::make_shared<WholeWidthLayout>(widths), {label.background(wholeWidthReporter(widths, cut))});
    measured = measured.help(truncated ? std::string() : completeHelp.value_or(text));
    // A label that is not cut has no popover to show: the hover machinery is attached only once it is
    // cut (or while a popover it opened is still up, so that it closes through its own path).
    if (!truncated && !model->isPresented()) return measured;
    const std::string whole = text;
    return hoverPopover(measured, model, ui::Edge::bottom, truncated, [whole] {
      return popoverContent(typeStyle(ui::Text(whole).lineLimit(std::nullopt), DesignTokens::Typography::callout, false, false)
                                .foregroundStyle(ui::Color::primary()),
                            DesignTokens::SettingsSpacing::formWidth);
    });
  }
};

}  // namespace

ui::View hoverFullText(ui::View label, std::string text, std::optional<std::string> completeHelp, std::optional<ui::View> uncut) {
  return HoverFullTextModifier{std::move(text), std::move(completeHelp), std::move(uncut), std::move(label)};
}

}  // namespace quillmere
