/*
 * Puts together the pane with the backup section above the export and import rows. The toast
 * message is the pane's own state; one binding to it goes to the section, to both rows' actions
 * and to the toast around the form, so whatever they report appears in the same place. The rows
 * also share a box with the window reader behind the form, through which they find their window.
 */
#include "kit/settings/AdvancedSettingsView.h"

#include <memory>
#include <optional>

#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/execution/Action.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/icloud/LibrarySync.h"
#include "kit/overlays/InlineToast.h"
#include "kit/settings/ConfigurationActionRow.h"
#include "kit/settings/ICloudBackupSection.h"
#include "kit/settings/MaintenanceActions.h"
#include "kit/settings/SettingsDetailView.h"
#include "kit/ui/SettingSection.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

// Null when no library is open or the open one has no sync. Otherwise the result shares ownership,
// so the section can keep the object alive; shared_from_this() needs it to be held by a shared_ptr
// already.
std::shared_ptr<LibrarySync> currentSync() {
  if (!LibraryEnvironment::hasCurrent()) return nullptr;
  LibrarySync* sync = LibraryEnvironment::current().sync();
  return sync ? sync->shared_from_this() : nullptr;
}

}  // namespace

ui::View AdvancedSettingsView::body(ui::BodyContext& ctx) const {
  auto toastMessage = ctx.state<std::optional<InlineToastMessage>>(std::nullopt);
  // Copied so that the factory below does not hold `this`. An empty maker falls back to
  // CloudBackupModel::make().
  auto maker = makeModel;
  auto cloudBackup = ctx.stateObject<CloudBackupModel>([maker] { return maker ? maker() : CloudBackupModel::make(); });
  auto host = ctx.stateObject<HostWindowReader::Box>([] { return std::make_shared<HostWindowReader::Box>(); });
  const auto toast = toastMessage.binding();

  // The sync is looked up each time the body is built, so a library opened since then is picked up
  // at the next build.
  ICloudBackupSection icloud{cloudBackup, currentSync(), toast};
  // The closure holds the box and asks it for the window at the click, not while the row is being
  // built, when the reader may not have found one yet.
  ui::View exportRow(ConfigurationActionRow{"settings.advanced.configuration.export.title",
                                            "settings.advanced.configuration.export.description",
                                            ConfigurationActionRow::Glyph::transfer(TransferGlyph::Direction::upload),
                                            "settings.advanced.configuration.export.button",
                                            std::nullopt,
                                            false,
                                            true,
                                            [toast, host] { MaintenanceActions::exportLibrary(toast, host->window()); },
                                            "configuration.export"});
  ui::View importRow(ConfigurationActionRow{"settings.advanced.configuration.import.title",
                                            "settings.advanced.configuration.import.description %@",
                                            ConfigurationActionRow::Glyph::transfer(TransferGlyph::Direction::download),
                                            "settings.advanced.configuration.import.button",
                                            std::nullopt,
                                            false,
                                            true,
                                            [toast, host] { MaintenanceActions::confirmImport(toast, host->window()); },
                                            "configuration.import"});
  ui::View transfer = SettingSection{ui::Text(standardLocalize("settings.configuration.importExport.header", "Export and Import")),
                                     ui::EmptyView(),
                                     {std::move(exportRow), std::move(importRow)}};
  ui::View form = settingsFormStyle(ui::Form({icloud.section(ctx), std::move(transfer)}), WideGroupedFormMetrics::paneInsets);
  // In the background the reader takes no room in the form. The toast wraps the finished form, so
  // it belongs to the pane and not to one section.
  return inlineToast(form.background(HostWindowReader{host}.view()), toast);
}

// The registered closure keeps its own copy of the maker and passes it to each view it builds; an
// empty one is allowed.
void registerConfigurationSettingsPane(AdvancedSettingsView::ModelMaker makeModel) {
  SettingsPaneViews::setPane(SettingsPrimaryTab::advanced, [makeModel] { return ui::View(AdvancedSettingsView{makeModel}); });
}

}  // namespace quillmere
