// AdvancedSettingsView: the Configuration pane, what acts on the library as a whole: the iCloud backup
// section and the export and import rows. Its outcomes show as inline toasts in the settings window. The
// pane's CloudBackupModel is made once per pane identity by the maker the composition root registers.
// Main thread.
#pragma once

#include <functional>
#include <memory>

#include "kit/library/icloud/CloudBackupModel.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

struct AdvancedSettingsView {
  using ModelMaker = std::function<std::shared_ptr<CloudBackupModel>()>;
  ModelMaker makeModel;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// Registers the pane for the "advanced" tab, each pane's model made by `makeModel`.
void registerConfigurationSettingsPane(AdvancedSettingsView::ModelMaker makeModel);

}  // namespace quillmere
