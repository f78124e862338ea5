/*
 * Lays a form out as a column of sections and picks the form style that does it. The entry
 * functions wrap the form in a view that reads the system version when built and applies either a
 * cached wide style or the standard one. The wide style splits the content into sections, sets the
 * gap above each and wraps it in a FormSectionView, which turns the section and row flags into
 * cards, padding and separators through the metric functions. Toggles and labelled rows take their
 * look from styles set once around the whole column.
 */
#include "kit/ui/WideGroupedFormStyle.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/ui/SettingsScrollView.h"
#include "kit/ui/SettingsSwitchStyle.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"

namespace quillmere {

namespace ui = platform::ui;

namespace WideGroupedFormMetrics {

const ui::Color& sectionFill() { return DesignTokens::Color::surfaceSecondary(); }
const ui::Color& separatorColor() { return DesignTokens::Color::divider(); }

// The first section gets 0 even with a header, since the form's insets already space it. Three
// sections, of which the first and third have headers, get 0, 12 and 28.
double gapAbove(int index, bool hasHeader, bool startsGroup) {
  if (index == 0) return 0;
  return hasHeader || startsGroup ? groupGap : sectionGap;
}

// The order of the tests sets the precedence: flush or compact beats subtitled, and subtitled
// beats an icon row. A row both compact and subtitled thus has no minimum.
std::optional<double> rowMinimumHeight(bool flush, bool compact, bool subtitled, bool iconRow) {
  if (flush || compact) return std::nullopt;
  if (subtitled) return DesignTokens::SettingsForm::tallRowHeight;
  if (iconRow) return DesignTokens::SettingsForm::rowHeight;
  return DesignTokens::SettingsForm::rowHeight;
}

// A separator belongs to the row above it, so a compact row loses the line over it by way of its
// predecessor.
bool drawsSeparator(bool isLastRow, bool nextIsCompact) { return !isLastRow && !nextIsCompact; }

}  // namespace WideGroupedFormMetrics

namespace M = WideGroupedFormMetrics;

namespace {

// Shared by the card's clip and its fill. The clip is what cuts flush rows, whose content reaches
// the card's edges, at the rounded corners.
ui::Shape cardShape() { return ui::Shape::roundedRectangle(M::cornerRadius, ui::RoundedCornerStyle::continuous); }

ui::View stacked(const std::vector<ui::Subview>& views) {
  std::vector<ui::View> out;
  for (const auto& v : views) out.push_back(v.view);
  return ui::Group(std::move(out));
}

// Takes the whole list instead of one row, because the separator depends on the row that follows.
ui::View groupedRow(const std::vector<ui::Subview>& rows, std::size_t i) {
  const ui::Subview& row = rows[i];
  const bool compact = row.containerValues[settingsFormRowIsCompact];
  const bool subtitled = row.containerValues[settingsFormRowIsSubtitled];
  const bool iconRow = row.containerValues[settingsFormRowIsIconRow];
  const bool flush = row.containerValues[settingsFormRowIsFlush];
  const bool last = i + 1 >= rows.size();
  // `last` is tested first, so rows[i + 1] is never read past the end.
  const bool nextIsCompact = !last && rows[i + 1].containerValues[settingsFormRowIsCompact];

  const double vertical = flush || compact ? 0 : M::rowVerticalPadding;
  ui::FlexibleFrame frame = ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading());
  if (auto minimum = M::rowMinimumHeight(flush, compact, subtitled, iconRow)) frame = frame.minHeight(*minimum);
  // The order of modifiers matters. The vertical padding lies inside the minimum-height frame and
  // so counts towards the 48 or 56 points, while the horizontal inset and the space below a
  // compact row lie outside it.
  ui::View view = typeStyleUnpadded(row.view, DesignTokens::Typography::rowLabel)
                      .padding(ui::Edges::vertical, vertical)
                      .frame(frame)
                      // A flush row runs from edge to edge of its card; its content brings its own margins.
                      .padding(ui::Edges::horizontal, flush ? 0 : M::horizontalInset)
                      .padding(ui::Edges::bottom, compact ? M::compactRowBottomPadding : 0);
  // Drawn as an overlay on the bottom edge, the line adds no height to the row. It is inset by 16
  // points on both sides even when the row is flush.
  if (M::drawsSeparator(last, nextIsCompact)) {
    view = view.overlay(ui::ColorView(M::separatorColor())
                            .frame(std::nullopt, M::separatorThickness)
                            .padding(ui::Edges::horizontal, M::horizontalInset),
                        ui::Alignment::bottom());
  }
  return view.id(row.id);
}

}  // namespace

ui::View FormSectionView::body(ui::BodyContext&) const {
  std::vector<ui::View> parts;
  if (!section.header.empty()) {
    parts.push_back(typeStyle(stacked(section.header), DesignTokens::Typography::sectionHeader, false, true)
                        .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading()))
                        .frame(std::nullopt, M::headerHeight)
                        .padding(ui::Edges::bottom, M::headerBottomPadding));
  }
  std::vector<ui::View> rows;
  // Plain rows bypass groupedRow, so the row flags have no effect in a plain section; the rows
  // still get the row label text style and their own identity.
  if (section.containerValues[settingsFormSectionIsPlain]) {
    for (const auto& row : section.content) {
      rows.push_back(typeStyleUnpadded(row.view, DesignTokens::Typography::rowLabel)
                         .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading()))
                         .id(row.id));
    }
    parts.push_back(ui::VStack(std::move(rows), ui::HorizontalAlignment::leading(), 0));
  } else {
    for (std::size_t i = 0; i < section.content.size(); ++i) rows.push_back(groupedRow(section.content, i));
    // The card's fill has the clip's own shape: drawn outside the clip, it is not composed through the
    // clip's mask, and covers the same pixels alike.
    parts.push_back(ui::VStack(std::move(rows), ui::HorizontalAlignment::leading(), 0)
                        .clipShape(cardShape())
                        .background(ui::Fill(cardShape(), ui::ShapeStyle(M::sectionFill()))));
  }
  if (!section.footer.empty()) {
    parts.push_back(typeStyle(stacked(section.footer), DesignTokens::Typography::callout, false, true)
                        .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading()))
                        .padding(ui::Edges::horizontal, M::horizontalInset)
                        .padding(ui::Edges::top, M::footerTopPadding));
  }
  // Spacing is 0 because the header and footer carry their own padding; a section without them
  // leaves no stray gap.
  return ui::VStack(std::move(parts), ui::HorizontalAlignment::leading(), 0);
}

ui::View WideGroupedFormStyle::makeBody(const ui::FormStyleConfiguration& configuration) const {
  const auto sections = ui::sectionsOf(configuration.content);
  std::vector<ui::View> stack;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const auto& s = sections[i];
    // The gap is part of the section below it, so it comes and goes with that section's header or
    // group flag.
    const double gap = M::gapAbove(static_cast<int>(i), !s.header.empty(), s.containerValues[settingsFormSectionStartsGroup]);
    stack.push_back(ui::View(FormSectionView{s}).padding(ui::Edges::top, gap).id(s.id));
  }
  // The insets lie inside the scroll view added below, so they scroll with the content. The toggle
  // and labelled content styles are set around the whole column and reach the rows through the
  // environment.
  ui::View form = ui::VStack(std::move(stack), ui::HorizontalAlignment::leading(), 0)
                      .padding(insets_)
                      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading()))
                      .toggleStyle(FormRowToggleStyle::shared())
                      .labeledContentStyle(FormRowLabeledContentStyle::shared());
  if (!scrolls_) return form;
  return SettingsScrollView{form};
}

// Wraps the content in a new form with an explicit style of its own, so that the inner form does
// not resolve to this style again.
ui::View StandardGroupedFormStyle::makeBody(const ui::FormStyleConfiguration& configuration) const {
  return ui::Form({configuration.content}).toggleStyle(FormRowToggleStyle::shared()).formStyle(ui::groupedFormStyle());
}

// Hands out the same object on each call, for the identity comparison described at wideStyle.
std::shared_ptr<const FormRowToggleStyle> FormRowToggleStyle::shared() {
  static const auto style = std::make_shared<const FormRowToggleStyle>();
  return style;
}

ui::View FormRowToggleStyle::makeBody(const ui::ToggleStyleConfiguration& configuration) const {
  const ui::Binding<bool> isOn = configuration.isOn;
  // The switch without its label; the toggle around it names the control for assistive technologies.
  ui::View switchOnly = SettingsSwitchStyle::shared()
                            ->makeBody({ui::EmptyView(), isOn, configuration.isEnabled})
                            .contentShape(ui::Shape::rectangle())
                            .onTapGesture([isOn, enabled = configuration.isEnabled] {
                              // Reads the binding at the moment of the tap, not when the body was
                              // built, so two quick taps flip it twice. The enabled flag, by
                              // contrast, is the one copied at build time.
                              if (enabled) isOn.set(!isOn.get());
                            });
  return ui::HStack({configuration.label.foregroundStyle(ui::Color::primary()).accessibilityHidden(true),
                     ui::Spacer(M::partSpacing), switchOnly},
                    ui::VerticalAlignment::center(), M::partSpacing);
}

std::shared_ptr<const FormRowLabeledContentStyle> FormRowLabeledContentStyle::shared() {
  static const auto style = std::make_shared<const FormRowLabeledContentStyle>();
  return style;
}

ui::View FormRowLabeledContentStyle::makeBody(const ui::LabeledContentStyleConfiguration& configuration) const {
  return ui::HStack({configuration.label.foregroundStyle(ui::Color::primary()), ui::Spacer(M::partSpacing),
                     configuration.content.foregroundStyle(ui::Color::primary())},
                    ui::VerticalAlignment::center(), M::partSpacing);
}

namespace {

// One style object per kind of form: the environment compares styles by identity, so a style made anew
// at each body would make every form's environment differ from the last, and its drawing unmatched.
std::shared_ptr<const ui::FormStyle> wideStyle(const ui::EdgeInsets& insets, bool scrolls) {
  struct Made {
    ui::EdgeInsets insets;
    bool scrolls;
    std::shared_ptr<const WideGroupedFormStyle> style;
  };
  // Entries stay for the life of the program, one per distinct pair of insets and scroll flag, so
  // callers should pass fixed insets rather than computed, changing ones. There is no lock: main
  // thread only.
  static std::vector<Made> made;
  // Paneled forms asking for equal insets and the same flag share one object; the same insets
  // scrolled and unscrolled make two entries.
  for (const Made& m : made)
    if (m.scrolls == scrolls && m.insets == insets) return m.style;
  made.push_back({insets, scrolls, std::make_shared<const WideGroupedFormStyle>(insets, scrolls)});
  return made.back().style;
}

// A view instead of a direct choice in the functions below, since the system version comes from
// the environment and is known only when a body is built.
struct SettingsFormStyled {
  ui::View form;
  ui::EdgeInsets insets;
  bool scrolls{true};
  ui::View body(ui::BodyContext& ctx) const {
    if (ctx.environment(ui::env::systemVersion).atLeast(15)) return form.formStyle(wideStyle(insets, scrolls));
    // The standard style holds no settings, so a single object serves each form; the scroll flag
    // is not used on this path.
    static const auto standard = std::make_shared<const StandardGroupedFormStyle>();
    return form.formStyle(standard);
  }
};

}  // namespace

ui::View settingsFormStyle(ui::View form, ui::EdgeInsets insets) { return SettingsFormStyled{std::move(form), insets, true}; }
ui::View settingsFormStyleUnscrolled(ui::View form, ui::EdgeInsets insets) {
  return SettingsFormStyled{std::move(form), insets, false};
}

}  // namespace quillmere
