// The look of every settings form: sections drawn as rounded cards of rows separated by hairlines,
// headers and footers in the design tokens' text styles, rows of fixed minimum heights, toggle rows with
// a switch at the trailing edge and labelled rows with their value there. From macOS 15 the wide style
// lays the form out itself inside a SettingsScrollView, filling the pane's width; on macOS 14 the
// framework's grouped form with the row toggle style stands in (the six flags then do nothing). Panes
// apply it with settingsFormStyle(form, insets) and mark sections and rows with the container values
// below (all false by default). Main thread.
//
//   settingsFormStyle(Form({Section({Toggle("Enabled", on)}, Text("Dock lock"))}), WideGroupedFormMetrics::paneInsets)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/appearance/DesignTokensMetrics.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Views.h"

namespace quillmere {

// A section that begins a new group: 28 points above it even without a header.
inline const platform::ui::ContainerValueKey<bool> settingsFormSectionStartsGroup{false};
// A section whose rows stack as they are: no card, padding, minimum heights or separators.
inline const platform::ui::ContainerValueKey<bool> settingsFormSectionIsPlain{false};
// A row without vertical padding or minimum height; its inset and separator stay.
inline const platform::ui::ContainerValueKey<bool> settingsFormRowIsFlush{false};
// A row at least 56 points high instead of 48.
inline const platform::ui::ContainerValueKey<bool> settingsFormRowIsSubtitled{false};
// A row whose minimum height is the standard row height (48 points).
inline const platform::ui::ContainerValueKey<bool> settingsFormRowIsIconRow{false};
// A row that continues the one above: no padding or minimum height, 10 points below it, and no
// separator above it.
inline const platform::ui::ContainerValueKey<bool> settingsFormRowIsCompact{false};

namespace WideGroupedFormMetrics {
inline constexpr platform::ui::EdgeInsets paneInsets{DesignTokens::Sheet::contentSpacing, 24, 24, 24};
inline constexpr double horizontalInset = 16;
inline constexpr double headerBottomPadding = 6;
inline constexpr double footerTopPadding = 8;
inline constexpr double rowVerticalPadding = DesignTokens::SettingsForm::rowVerticalPadding;
inline constexpr double compactRowBottomPadding = DesignTokens::SettingsForm::rowHorizontalPadding;
inline constexpr double separatorThickness = DesignTokens::Toast::hairlineWidth;
inline constexpr double cornerRadius = 14;
inline constexpr double sectionGap = 12;
inline constexpr double groupGap = 28;
inline constexpr double headerHeight = DesignTokens::EmptyState::iconFrame;
inline constexpr double partSpacing = 8;
const platform::ui::Color& sectionFill();
const platform::ui::Color& separatorColor();

// The gap above section `index`: none for the first, 28 with a header or when it starts a group, else 12.
double gapAbove(int index, bool hasHeader, bool startsGroup);
// A grouped row's minimum height (none for flush and compact rows) and whether its separator is drawn.
std::optional<double> rowMinimumHeight(bool flush, bool compact, bool subtitled, bool iconRow);
bool drawsSeparator(bool isLastRow, bool nextIsCompact);
}  // namespace WideGroupedFormMetrics

class WideGroupedFormStyle final : public platform::ui::FormStyle {
 public:
  // `scrolls` false: the form takes its content's height and leaves scrolling to its container.
  explicit WideGroupedFormStyle(platform::ui::EdgeInsets insets, bool scrolls = true) : insets_(insets), scrolls_(scrolls) {}
  platform::ui::View makeBody(const platform::ui::FormStyleConfiguration& configuration) const override;
  const platform::ui::EdgeInsets& insets() const { return insets_; }

 private:
  platform::ui::EdgeInsets insets_;
  bool scrolls_{true};
};

class StandardGroupedFormStyle final : public platform::ui::FormStyle {
 public:
  platform::ui::View makeBody(const platform::ui::FormStyleConfiguration& configuration) const override;
};

// One section of the wide form: header, rows (a card, or stacked as they are when plain), footer.
struct FormSectionView {
  platform::ui::SectionConfiguration section;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// Every toggle in the wide form: the label, a flexible gap of at least 8 points, the small switch. The
// toggle itself stays the one accessible control; only the switch flips it.
class FormRowToggleStyle final : public platform::ui::ToggleStyle {
 public:
  static std::shared_ptr<const FormRowToggleStyle> shared();
  platform::ui::View makeBody(const platform::ui::ToggleStyleConfiguration& configuration) const override;
};

// Every labelled value in the wide form: the label, a flexible gap of at least 8 points, the value.
class FormRowLabeledContentStyle final : public platform::ui::LabeledContentStyle {
 public:
  static std::shared_ptr<const FormRowLabeledContentStyle> shared();
  platform::ui::View makeBody(const platform::ui::LabeledContentStyleConfiguration& configuration) const override;
};

// The wide style from macOS 15 (with `insets` between the pane's edges and the sections), the standard
// grouped style before (the insets unused). The system version is read each time the body is built.
platform::ui::View settingsFormStyle(platform::ui::View form, platform::ui::EdgeInsets insets);
// The same for a form with its own scrolling off, one of several in a pane's SettingsScrollView.
platform::ui::View settingsFormStyleUnscrolled(platform::ui::View form, platform::ui::EdgeInsets insets);

}  // namespace quillmere
