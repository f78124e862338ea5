/*
 * Builds a settings row from plain fields: the title, description and action label arrive as keys,
 * are looked up with an English fallback and get the app's display name filled in. The status text
 * is shown as given, without a lookup. The button's face and its readiness for presses both follow
 * the loading flag, so a running action cannot be started again from its row.
 */
#include "kit/settings/ConfigurationActionRow.h"

#include <map>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/AppEnvironment.h"
#include "kit/execution/Action.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/HelpBadge.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

// A key missing from the table comes back unchanged, so a mistyped key shows up on screen as the
// key. The table is built on the first call and has to hold a key exactly as the rows pass it,
// including the " %@" that ends the key of the import description.
std::string ConfigurationActionRow::englishDefault(const std::string& key) {
  static const std::map<std::string, std::string, std::less<>> defaults{
      {"settings.configuration.icloud.backup.title", "Back up to iCloud"},
      {"settings.configuration.icloud.backup.description",
       "Saves a copy of the whole library in your iCloud account; the newest ten backups are kept"},
      {"settings.configuration.icloud.backup.waitForSync", "Backing up waits until the library has finished syncing with iCloud"},
      {"settings.configuration.icloud.backup.button", "Back Up Now"},
      {"settings.configuration.icloud.restore.title", "Restore from iCloud"},
      {"settings.configuration.icloud.restore.description",
       "Replaces the whole library with one of its iCloud backups; a safety copy of the current library is kept"},
      {"settings.configuration.icloud.restore.button", "Restore…"},
      {"settings.advanced.configuration.export.title", "Export library"},
      {"settings.advanced.configuration.export.description",
       "Saves layouts, workspaces, cycles, shortcuts, gestures, the palette and all other configuration in one file"},
      {"settings.advanced.configuration.export.button", "Export…"},
      {"settings.advanced.configuration.import.title", "Import library"},
      {"settings.advanced.configuration.import.description %@",
       "Replaces the whole configuration with a library file exported by %@; a safety copy is kept"},
      {"settings.advanced.configuration.import.button", "Import…"},
  };
  auto it = defaults.find(key);
  return it == defaults.end() ? key : it->second;
}

std::string ConfigurationActionRow::localized(const std::string& key) {
  std::string text = standardLocalize(key, englishDefault(key));
  // The name goes in after the lookup, so that a translation can place it where its grammar needs
  // it. Texts without the marker skip the substitution.
  if (text.find("%@") != std::string::npos) text = platform::Localizer::substitute(text, {AppDisplayName::current()});
  return text;
}

ui::View ConfigurationActionRow::body(ui::BodyContext&) const {
  ui::View titleGroup = ui::HStack({typeStyle(ui::Text(localized(titleKey)), DesignTokens::Typography::rowLabel, false, true),
                                    ui::View(HelpBadge{localized(descriptionKey), BadgeSize::rowLabel})},
                                   ui::VerticalAlignment::center(), 6);
  // The spacer sits between the title and whatever follows, so the status text and the button stay
  // together at the trailing end.
  std::vector<ui::View> items{std::move(titleGroup), ui::Spacer(12)};
  if (trailingText) {
    ui::View text = typeStyle(ui::Text(trailingText->text), DesignTokens::Typography::callout, false, !trailingText->isWarning);
    if (trailingText->isWarning) text = text.foregroundStyle(ui::ShapeStyle(DesignTokens::Color::warning()));
    items.push_back(text.lineLimit(1).truncationMode(ui::TruncationMode::middle));
  }
  ui::View label;
  // Loading is tested first and hides either kind of glyph; the glyph returns once the row is
  // rebuilt with isLoading false.
  if (isLoading) {
    label = ui::ProgressView().controlSize(ui::ControlSize::small);
  } else if (glyph.kind == Glyph::Kind::transfer) {
    label = ui::View(TransferIcon{glyph.direction, DesignTokens::SettingsControl::labelSize});
  } else {
    label = ui::Image::system(glyph.symbolName);
  }
  const std::string actionLabel = localized(actionLabelKey);
  // Calling an empty std::function throws std::bad_function_call, so a row without an action gets
  // a callable that does nothing.
  ui::View button = ui::Button(std::move(label), action ? action : [] {});
  if (!accessibilityIdentifier.empty()) button = button.accessibilityIdentifier(accessibilityIdentifier);
  button = button.buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::regular, ControlButtonStyle::Role::secondary,
                                                              true, std::nullopt, false))
                        .disabled(!acceptsPress())
                        .help(actionLabel)
                        .accessibilityLabel(actionLabel);
  items.push_back(std::move(button));
  return ui::HStack(std::move(items), ui::VerticalAlignment::center(), 10).accessibilityElement(ui::AccessibilityChildBehavior::contain);
}

}  // namespace quillmere
