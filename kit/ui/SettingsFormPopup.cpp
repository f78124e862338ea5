/*
 * Supplies the parts of the pop-up that do not depend on its value type, and the presentation
 * choice built on it. label() and menu() make up the newer form, commandButton() serves the
 * earlier one. In the picker, options() and selection() apply the same feature check, so that the
 * value shown is one of those offered.
 */
#include "kit/ui/SettingsFormPopup.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/FeatureGate.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

const ui::Color& SettingsPopupKnob::fill() {
  static const ui::Color c = ui::Color::dynamic(ui::Color::gray(228.0 / 255), ui::Color::gray(1, 26.0 / 255));
  return c;
}

// Hidden from accessibility because it is mere decoration; the menu itself carries the label and
// the value.
ui::View SettingsPopupKnob::body(ui::BodyContext&) const {
  const double side = DesignTokens::SettingsControl::iconFrame;
  return ui::Image::system("chevron.up.chevron.down", ui::ImageOptions(false, DesignTokens::SettingsControl::iconSize))
      .font(ui::Font::system(DesignTokens::SettingsControl::iconSize, ui::FontWeight::semibold))
      .foregroundStyle(ui::Color::primary())
      .frame(side, side)
      .background(ui::Fill(ui::Shape::circle(), ui::ShapeStyle(fill())))
      .accessibilityHidden(true);
}

namespace settingsformpopup {

bool isModern(ui::BodyContext& ctx) { return ctx.environment(ui::env::systemVersion).atLeast(26); }

// The rectangular content shape lets the gap between title and knob take clicks too.
ui::View label(const std::string& title) {
  return ui::HStack({typeStyle(ui::Text(title), DesignTokens::Typography::control, false, false)
                         .foregroundStyle(ui::Color::primary())
                         .lineLimit(1),
                     ui::View(SettingsPopupKnob{})},
                    ui::VerticalAlignment::center(), DesignTokens::SettingsControl::spacing)
      .contentShape(ui::Shape::rectangle());
}

// The title serves twice, as the visible label and as the accessibility value, so the two cannot
// differ.
ui::View menu(const std::string& accessibilityLabel, const std::string& title, std::vector<ui::View> items) {
  // The entries take the framework's own styles, not those the form gives its rows.
  ui::View entries = ui::Group(std::move(items))
                         .toggleStyle(ui::checkboxToggleStyle())
                         .buttonStyle(ui::borderedButtonStyle());
  // A pop-up button: its menu opens with the chosen entry over it.
  return ui::Menu(label(title), {entries})
      .environment(ui::env::menuPlacement, ui::MenuPlacement::popUp)
      .menuStyle(ui::MenuStyle::button)
      .menuIndicatorHidden()
      .buttonStyle(ui::plainButtonStyle())
      .fixedSize()
      .accessibilityLabel(accessibilityLabel)
      .accessibilityValue(title);
}

ui::View commandButton(const SettingsFormPopupAction& action) {
  // Copied so that the button does not refer to the parameter after this returns; the check inside
  // matters because calling an empty std::function throws.
  auto run = action.action;
  return ui::Button(action.title,
                    [run] {
                      if (run) run();
                    })
      .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::regular, ControlButtonStyle::Role::secondary, false,
                                            std::nullopt, false));
}

}  // namespace settingsformpopup

std::string SettingsPresentationPicker::title(TriggerPresentation presentation) {
  switch (presentation) {
    case TriggerPresentation::instant:
      return appshell::localized("settings.presentation.instant", "Instant", "Presentation: instant");
    case TriggerPresentation::animated:
      return appshell::localized("settings.presentation.animated", "Animated", "Presentation: animated");
    case TriggerPresentation::previewFirst:
      return appshell::localized("settings.presentation.previewFirst", "Preview first", "Presentation: preview first");
  }
  return {};
}

// Keeps the given order and any duplicates. With the feature unavailable, instant, animated and
// previewFirst come out as instant and previewFirst.
std::vector<SettingsFormPopupOption<TriggerPresentation::Value>> SettingsPresentationPicker::options(
    const std::vector<TriggerPresentation>& values) {
  const bool animates = FeatureGate::isAvailable(Feature::realtimeDrag);
  std::vector<SettingsFormPopupOption<TriggerPresentation::Value>> out;
  for (TriggerPresentation value : values) {
    if (value == TriggerPresentation::animated && !animates) continue;
    out.push_back({value, title(value), true});
  }
  return out;
}

// Works as the counterpart of options(): without the substitution a stored "animated" would match
// no option there, and the pop-up's title would be empty.
ui::Binding<TriggerPresentation::Value> SettingsPresentationPicker::selection(ui::Binding<TriggerPresentation::Value> stored) {
  return ui::Binding<TriggerPresentation::Value>(
      [stored] {
        const TriggerPresentation::Value value = stored.get();
        // The feature is checked at each read, so the stored choice shows again as soon as
        // dragging is available.
        if (value == TriggerPresentation::animated && !FeatureGate::isAvailable(Feature::realtimeDrag))
          return TriggerPresentation::instant;
        return value;
      },
      [stored](TriggerPresentation::Value value) { stored.set(value); });
}

}  // namespace quillmere
