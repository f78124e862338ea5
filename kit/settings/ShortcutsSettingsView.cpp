#include "kit/settings/ShortcutsSettingsView.h"

#include <memory>
#include <utility>

#include "core/services/ErrorDescription.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionFilter.h"
#include "kit/actions/ActionLibrary.h"
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/actions/LayoutEditorCoordinator.h"
#include "kit/actions/LayoutEditorSession.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/overlays/InlineToast.h"
#include "kit/palette/PaletteConfigManager.h"
#include "kit/settings/ActionShortcutGrid.h"
#include "kit/settings/LibraryPreferenceBindings.h"
#include "kit/settings/SettingsSwitchRow.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/ModalAlert.h"
#include "kit/ui/SettingsFormPopup.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/vocabulary/HelpDemo.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeyText.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Triggers = LibraryRuntimeSnapshot::TriggerSettings;

namespace {

platform::NotificationCenter* notificationCenter() {
  return platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
}

struct CycleEditorRequest {
  ActionID id;
  bool preview{false};
  friend bool operator==(const CycleEditorRequest&, const CycleEditorRequest&) = default;
};

}  // namespace

std::string ShortcutsSettingsView::newCycleName() { return appshell::localized("settings.cycle.new", "New Cycle"); }

const std::vector<ActionID>& ShortcutsSettingsView::newCycleMembers() {
  static const std::vector<ActionID> members{ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.rightHalf")};
  return members;
}

InlineToastMessage ShortcutsSettingsView::resetShortcuts() {
  try {
    LibraryServices::restoreDefaultShortcuts();
  } catch (...) {
    Logger::error("Reset shortcuts failed: " + describeError(std::current_exception()), "ShortcutsSettingsView", "resetShortcuts()");
    return InlineToastMessage(InlineToastMessage::Kind::failure,
                              appshell::localized("settings.shortcuts.reset.failed", "Couldn’t reset shortcuts"),
                              appshell::localized("settings.workspaces.slot.writeFailed.retry", "Please try again."));
  }
  return InlineToastMessage(InlineToastMessage::Kind::success,
                            appshell::localized("Shortcuts restored to defaults", "Shortcuts restored to defaults"));
}

platform::Future<std::size_t> ShortcutsSettingsView::confirmReset() {
  ModalAlert::Request request;
  request.messageText = appshell::localized("settings.shortcuts.reset.title", "Reset Shortcuts");
  request.informativeText = appshell::localized(
      "settings.shortcuts.reset.message",
      "Built-in actions get their default shortcuts back\nShortcuts of your custom layouts, workspaces and cycles are kept");
  // Cancel first: it is the default button, so Return cancels a destructive reset.
  request.buttons = {appshell::localized("common.cancel", "Cancel"), appshell::localized("settings.shortcuts.reset.confirm", "Reset")};
  request.destructiveButton = 1;
  return ModalAlert::run(std::move(request));
}

std::optional<ActionID> ShortcutsSettingsView::createNewCycle() {
  try {
    return LibraryServices::createCycle(newCycleName(), newCycleMembers());
  } catch (...) {
    Logger::error("ShortcutsSettingsView createNewCycle failed: " + describeError(std::current_exception()),
                  "ShortcutsSettingsView", "createNewCycle()");
    return std::nullopt;
  }
}

InlineToastMessage ShortcutsSettingsView::cycleCreationFailed() {
  return InlineToastMessage(InlineToastMessage::Kind::failure,
                            appshell::localized("Couldn’t create cycle", "Couldn’t create cycle"));
}

ui::View ShortcutsSettingsView::body(ui::BodyContext& ctx) const {
  auto model = ctx.stateObject<ActionLibraryViewModel>([] { return std::make_shared<ActionLibraryViewModel>(); });
  auto toast = ctx.state(std::optional<InlineToastMessage>());
  auto editorSession = ctx.state(std::optional<LayoutEditorSession>());
  auto saveConflict = ctx.state(std::optional<LayoutEditorSaveConflict>());
  auto cycleRequest = ctx.state(std::optional<CycleEditorRequest>());
  auto shortcutRevision = ctx.state(0);
  // The title bar's filter menu sets this once the pane's commands are served; until then it starts at
  // every action.
  auto filter = ctx.state(ActionFilter::allActions());
  auto headerHeight = ctx.state(0.0);

  // The form.
  std::vector<ui::View> rows;
  rows.push_back(settingsSwitchRow(appshell::localized("settings.shortcuts.enableKeyboardTrigger", "Keyboard shortcuts"), "",
                                   std::nullopt, triggerFlagBinding(*snapshotStore, &Triggers::triggerKeyboardEnabled)));
  const auto options = SettingsPresentationPicker::options(
      {TriggerPresentation::instant, TriggerPresentation::animated, TriggerPresentation::previewFirst});
  if (options.size() >= 2) {
    const LibrarySnapshotStore* store = snapshotStore;
    ui::Binding<TriggerPresentation::Value> stored(
        [store] { return TriggerPresentation::Value(triggerPresentation(*store, &Triggers::keyboardPresentation)); },
        [](TriggerPresentation::Value v) { setTriggerPresentation(v, &Triggers::keyboardPresentation); });
    const std::string label = appshell::localized("settings.shortcuts.presentation.label", "Presentation");
    ui::View rowLabel = ui::HStack(
        {ui::Text(label),
         ui::View(HelpBadge{appshell::localized("settings.shortcuts.presentation.footer",
                                                "How a window changes when a shortcut runs an action."),
                            BadgeSize::rowLabel})},
        ui::VerticalAlignment::center(), 6);
    rows.push_back(ui::LabeledContent(rowLabel, ui::View(SettingsFormPopup<TriggerPresentation::Value>(
                                                    label, SettingsPresentationPicker::selection(stored), options))));
  }
  ui::View form = settingsFormStyle(ui::Form({ui::Section(std::move(rows))}), ui::EdgeInsets(8, 24, 28, 24))
                      .fixedSize(false, true);

  ActionShortcutGrid grid;
  grid.sections = model->sections();
  grid.filter = filter.binding();
  grid.shortcutRevision = shortcutRevision.get();
  grid.headerHeight = headerHeight.get();
  grid.openLayoutEditor = [editorSession](const LayoutEditorSession& session) { editorSession.set(session); };
  grid.openCycleEditor = [cycleRequest](const ActionID& id, bool preview) { cycleRequest.set(CycleEditorRequest{id, preview}); };
  grid.createNewCycle = [cycleRequest, toast] {
    if (auto id = createNewCycle())
      cycleRequest.set(CycleEditorRequest{*id, false});
    else
      toast.set(cycleCreationFailed());
  };

  // The editor reports here; a conflict keeps it open with the user's input under the alert.
  auto completion = [editorSession, saveConflict](const LayoutEditorCompletion& done) {
    switch (done.kind) {
      case LayoutEditorCompletion::Kind::duplicateConflict: {
        if (!done.conflict) break;
        saveConflict.set(*done.conflict);
        done.conflict->showAlert([saveConflict] { saveConflict.set(std::nullopt); });
        break;
      }
      case LayoutEditorCompletion::Kind::saved:
      case LayoutEditorCompletion::Kind::cancelled: editorSession.set(std::nullopt); break;
    }
  };

  ui::View pane = ui::VStack({form, ui::View(grid)}, ui::HorizontalAlignment::leading(), 0)
                      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity).alignment(ui::Alignment::topLeading()))
                      .sheet<LayoutEditorSession>(editorSession.binding(), [completion](const LayoutEditorSession& session) -> ui::View {
                        const auto& content = ActionSelectorSheet::layoutEditorContent();
                        if (!content) return ui::View();
                        return content(session, completion)
                            .frame(ActionSelectorSheet::editorWidth, ActionSelectorSheet::editorHeight);
                      });
  if (platform::NotificationCenter* center = notificationCenter()) {
    const std::weak_ptr<ActionLibraryViewModel> weak = model;
    pane = pane.onReceive(*center, std::string(ActionCatalog::didChangeNotification),
                          [weak](const platform::Notification&) {
                            if (auto m = weak.lock()) m->rebuildSections();
                          })
               .onReceive(*center, std::string(PaletteConfigManager::didChangeNotification),
                          [weak](const platform::Notification&) {
                            if (auto m = weak.lock()) m->refreshPaletteActionIDs();
                          })
               // Only the configured filter's list depends on which actions have a shortcut.
               .onReceive(*center, platform::kHotKeyShortcutByNameDidChange,
                          [filter, shortcutRevision](const platform::Notification&) {
                            if (filter.get() == ActionFilter::configured()) shortcutRevision.set(shortcutRevision.get() + 1);
                          });
  }
  return inlineToast(pane, toast.binding());
}

}  // namespace quillmere
