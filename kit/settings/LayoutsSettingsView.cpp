#include "kit/settings/LayoutsSettingsView.h"

#include <memory>
#include <utility>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/HapticFeedback.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/palette/PaletteConfigManager.h"
#include "kit/palette/PaletteEditorViews.h"
#include "kit/palette/PaletteLayoutEngine.h"
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/actions/LayoutEditorCoordinator.h"
#include "kit/settings/ActionsTitlebarCommands.h"
#include "kit/settings/HapticsToggleRow.h"
#include "kit/settings/LayoutSettingsWindowManager.h"
#include "kit/ui/ModalAlert.h"
#include "kit/settings/LibraryPreferenceBindings.h"
#include "kit/settings/PalettePositionEditorView.h"
#include "kit/settings/SettingsSwitchRow.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/HelpDemoPlayer.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using Triggers = LibraryRuntimeSnapshot::TriggerSettings;
using Option = SettingsFormPopupOption<PalettePositionChoice>;

std::optional<PalettePositionChoice::PlacementUpdate> PalettePositionChoice::placementUpdate() const {
  switch (kind) {
    case Kind::nearCursor: return PlacementUpdate{true, std::nullopt};
    case Kind::anchor:
      for (const PaletteAnchor& a : PaletteAnchor::presets())
        if (a.id == anchorID) return PlacementUpdate{false, std::pair{a.relativeX, a.relativeY}};
      return std::nullopt;
    case Kind::custom: return std::nullopt;
  }
  return std::nullopt;
}

std::string PalettePositionChoice::description() const {
  switch (kind) {
    case Kind::nearCursor: return "nearCursor";
    case Kind::anchor: return "anchor " + anchorID;
    case Kind::custom: return "custom";
  }
  return "custom";
}

PalettePositionChoice LayoutsSettingsView::positionChoice(const LibraryRuntimeSnapshot::PaletteConfig& config) {
  if (config.followsMouse) return PalettePositionChoice::nearCursor();
  if (auto anchor = PaletteAnchor::preset(config.customRelativeX, config.customRelativeY, 0.001))
    return PalettePositionChoice::anchor(anchor->id);
  return PalettePositionChoice::custom();
}

std::vector<std::vector<Option>> LayoutsSettingsView::positionChoiceSections(const PalettePositionChoice& current) {
  std::vector<std::vector<Option>> sections;
  sections.push_back({Option{PalettePositionChoice::nearCursor(), appshell::localized("settings.position.nearCursor", "Near Cursor"), true,
                             "palette.position.nearCursor"}});
  std::vector<Option> anchors;
  for (const PaletteAnchor& a : PaletteAnchor::presets())
    anchors.push_back(Option{PalettePositionChoice::anchor(a.id), PalettePositionEditorView::anchorName(a), true,
                             "palette.position.anchor." + a.id});
  // Shown so the pop-up can name a position set in the editor, never picked from here.
  if (current.kind == PalettePositionChoice::Kind::custom)
    anchors.push_back(Option{PalettePositionChoice::custom(), appshell::localized("settings.position.custom", "Custom"), false,
                             "palette.position.custom"});
  sections.push_back(std::move(anchors));
  return sections;
}

void LayoutsSettingsView::selectPositionChoice(const PalettePositionChoice& choice, const LibrarySnapshotStore& store) {
  const auto update = choice.placementUpdate();
  if (!update) return;
  writePalettePosition(update->followsMouse, update->position, store);
}

void LayoutsSettingsView::writePalettePosition(bool followsMouse, std::optional<std::pair<double, double>> position,
                                               const LibrarySnapshotStore& store) {
  LibraryWrite::perform(positionWriteFailedMessage, LibraryWriteFeedback::shared(), nullptr, [&] {
    if (position) LibraryServices::setPalettePosition(position->first, position->second);
    if (followsMouse == store.paletteConfig().peek().followsMouse) return;
    LibraryServices::setPaletteFollowsMouse(followsMouse);
  });
}

platform::Future<std::size_t> LayoutsSettingsView::confirmRestoreDefaults() {
  ModalAlert::Request request;
  request.messageText = appshell::localized("settings.palette.resetLayouts.title", "Restore default layouts");
  request.informativeText = appshell::localized(
      "settings.palette.resetLayouts.message",
      "The palette\u2019s layouts and their order are reset to the defaults\nYour custom layouts are not deleted");
  // Cancel first: it is the default button, so Return keeps the palette as it is.
  request.buttons = {appshell::localized("common.cancel", "Cancel"),
                     appshell::localized("settings.palette.resetLayouts.confirm", "Restore")};
  request.cancelButton = 0;
  request.destructiveButton = 1;
  // A sheet on the settings window, whose pane asked.
  request.sheetOn = ModalAlert::keyWindow();
  return ModalAlert::run(std::move(request));
}

void LayoutsSettingsView::restoreDefaultLayouts() {
  LibraryWrite::perform(restoreFailedMessage, LibraryWriteFeedback::shared(), nullptr,
                        [] { LibraryServices::restoreDefaultPaletteLayouts(); });
}

ui::View LayoutsSettingsView::body(ui::BodyContext& ctx) const {
  const LibrarySnapshotStore* store = snapshotStore;
  auto showingPositionEditor = ctx.state(false);
  platform::MainLoop* loop = ctx.loop();
  const bool restoreRequested = PalettePaneCommands::shared().isResetConfirmationPresented().get();
  auto manager = ctx.stateObject<LayoutSettingsWindowManager>([] { return LayoutSettingsWindowManager::make(); });

  std::vector<ui::View> rows;
  rows.push_back(settingsSwitchRow(appshell::localized("settings.palette.trigger.toggle", "Show palette while dragging"), "",
                                   std::nullopt, triggerFlagBinding(*store, &Triggers::triggerPaletteEnabled)));

  const std::string presentationLabel = appshell::localized("settings.palette.presentation.label", "Presentation");
  ui::Binding<TriggerPresentation::Value> presentation(
      [store] { return TriggerPresentation::Value(triggerPresentation(*store, &Triggers::palettePresentation)); },
      [](TriggerPresentation::Value v) { setTriggerPresentation(v, &Triggers::palettePresentation); });
  std::vector<SettingsFormPopupOption<TriggerPresentation::Value>> presentations{
      {TriggerPresentation::instant, SettingsPresentationPicker::title(TriggerPresentation::instant), true},
      {TriggerPresentation::previewFirst, SettingsPresentationPicker::title(TriggerPresentation::previewFirst), true}};
  ui::View presentationRowLabel = ui::HStack(
      {ui::Text(presentationLabel),
       ui::View(HelpBadge{appshell::localized("settings.palette.presentation.footer",
                                              "How a window changes when you drop it on a card."),
                          BadgeSize::rowLabel})},
      ui::VerticalAlignment::center(), 6)
      .environment(helpDemo, std::optional<HelpDemo>(HelpDemo::paletteExecutionModes));
  rows.push_back(ui::LabeledContent(presentationRowLabel, ui::View(SettingsFormPopup<TriggerPresentation::Value>(
                                                              presentationLabel, presentation, presentations))));

  const std::string positionLabel = appshell::localized("settings.panelPosition", "Panel position");
  const PalettePositionChoice current = positionChoice(store->paletteConfig().get());
  ui::Binding<PalettePositionChoice> position([store] { return positionChoice(store->paletteConfig().get()); },
                                              [store](PalettePositionChoice choice) { selectPositionChoice(choice, *store); });
  rows.push_back(ui::LabeledContent(
      positionLabel,
      ui::View(SettingsFormPopup<PalettePositionChoice>(
          positionLabel, position, positionChoiceSections(current),
          {SettingsFormPopupAction{appshell::localized("settings.position.set", "Set Position…"),
                                   [showingPositionEditor] { showingPositionEditor.set(true); }, "palette.position.set"}}))
          .accessibilityIdentifier("palette.position")));
  rows.push_back(ui::View(HapticsToggleRow{HapticPlace::palette, store}));

  ui::View form = settingsFormStyle(
                      ui::Form({ui::Section(std::move(rows), ui::Text(appshell::localized("settings.palette.general.header", "General")))}),
                      ui::EdgeInsets(8, 24, 28, 24))
                      .fixedSize(false, true);

  ui::View header = ui::HStack({typeStyle(ui::Text(appshell::localized("settings.palette.section.presets", "Layouts")),
                                          DesignTokens::Typography::sectionHeader, false, true)
                                    .accessibilityAddTraits(ui::kTraitHeader),
                                ui::View(HelpBadge{appshell::localized("settings.palette.layouts.help",
                                                                       "Drag cards to reorder them; the palette holds up to 12."),
                                                   BadgeSize::sectionHeader})
                                    .environment(helpDemo, std::optional<HelpDemo>(HelpDemo::paletteEditing)),
                                ui::Spacer()},
                               ui::VerticalAlignment::center(), 6)
                        .frame(std::nullopt, 18);
  PaletteConfigurationGridView paletteGrid;
  const std::weak_ptr<LayoutSettingsWindowManager> weak = manager;
  paletteGrid.onAddLayout = [weak] {
    if (auto m = weak.lock()) m->showLayoutSelector();
  };
  paletteGrid.onReplaceLayout = [weak](const Action& action) {
    if (auto m = weak.lock()) m->showReplaceSelector(action);
  };
  paletteGrid.onEditLayout = [weak](const Action& action) {
    if (auto m = weak.lock()) m->editLayout(action);
  };
  ui::View grid = ui::View(paletteGrid)
                      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity))
                      .padding(ui::Edges::vertical, 24)
                      .background(ui::Fill(ui::Shape::roundedRectangle(14, ui::RoundedCornerStyle::continuous),
                                           ui::ShapeStyle(DesignTokens::Color::surfaceSecondary())));
  ui::View layouts = ui::VStack({header, grid}, ui::HorizontalAlignment::leading(), 6).padding(ui::EdgeInsets(0, 24, 24, 24));

  ui::View pane = ui::VStack({form, layouts, ui::Spacer()}, ui::HorizontalAlignment::leading(), 0)
                      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity).alignment(ui::Alignment::topLeading()))
                      .sheet(showingPositionEditor.binding(), [] { return ui::View(PalettePositionEditorView{}); });

  // The selector is wider than the detail column: it opens in a sheet window of its own over the settings
  // window, as every other opener's does. A new request is a fresh sheet; its closing clears the request.
  const std::optional<std::string> selectorIdentity =
      manager->selectorRequest() ? std::optional<std::string>(manager->selectorRequest()->identity()) : std::nullopt;
  auto presentSelector = [weak] {
    auto m = weak.lock();
    if (!m || !m->selectorRequest()) return;
    const std::string identity = m->selectorRequest()->identity();
    const bool shown = ActionSelectorPresenter::shared().present(
        ui::Window::keyWindow(), m->selectorRequest()->configuration, [weak, identity] {
          auto m = weak.lock();
          if (m && m->selectorRequest() && m->selectorRequest()->identity() == identity) m->setSelectorRequest(std::nullopt);
        });
    if (!shown) m->setSelectorRequest(std::nullopt);
  };
  pane = pane.onChange<std::optional<std::string>>(selectorIdentity, [presentSelector] { presentSelector(); });

  // The custom layout editor; a save conflict keeps it open under the alert.
  auto completion = [weak](const LayoutEditorCompletion& done) {
    auto m = weak.lock();
    if (!m) return;
    if (done.kind == LayoutEditorCompletion::Kind::duplicateConflict) {
      if (!done.conflict) return;
      ModalAlert::Request request;
      request.messageText = done.conflict->title();
      request.informativeText = done.conflict->message();
      request.buttons = {appshell::localized("editor.alert.ok", "OK")};
      // On the editor's sheet, which stays open under it.
      request.sheetOn = ModalAlert::keyWindow();
      (void)ModalAlert::run(std::move(request));
      return;
    }
    m->setEditorSession(std::nullopt);
  };
  ui::Binding<std::optional<LayoutEditorSession>> editor(
      [weak]() -> std::optional<LayoutEditorSession> {
        auto m = weak.lock();
        return m ? m->editorSession().get() : std::nullopt;
      },
      [weak](std::optional<LayoutEditorSession> value) {
        if (auto m = weak.lock()) m->setEditorSession(std::move(value));
      });
  pane = pane.sheet<LayoutEditorSession>(editor, [completion](const LayoutEditorSession& session) -> ui::View {
    const auto& content = ActionSelectorSheet::layoutEditorContent();
    if (!content) return ui::View();
    return content(session, completion).frame(ActionSelectorSheet::editorWidth, ActionSelectorSheet::editorHeight);
  });
  // The title bar's restore command; closing the confirmation by either button clears the flag.
  auto serveRestore = [loop] {
    auto& flag = PalettePaneCommands::shared().isResetConfirmationPresented();
    if (!flag.peek() || PalettePaneCommands::shared().isConfirmationShown()) return;
    PalettePaneCommands::shared().isConfirmationShown() = true;
    platform::Future<std::size_t> answer = confirmRestoreDefaults();
    auto finish = [answer] {
      PalettePaneCommands::shared().isConfirmationShown() = false;
      PalettePaneCommands::shared().isResetConfirmationPresented().set(false);
      if (answer.error() || answer.get() != 1) return;
      restoreDefaultLayouts();
    };
    if (loop)
      answer.onReady(*loop, finish);
    else if (answer.ready())
      finish();
    else
      PalettePaneCommands::shared().isConfirmationShown() = false;  // nothing to wait on the answer with
  };
  pane = pane.onAppear([serveRestore] { serveRestore(); }).onChange<bool>(restoreRequested, [serveRestore] { serveRestore(); });
  if (platform::Platform::installed() && platform::Platform::current().notifications) {
    // The editor stored a position: it takes effect only once following the mouse is off.
    pane = pane.onReceive(*platform::Platform::current().notifications, PaletteConfigManager::positionDidChangeNotification,
                          [store](const platform::Notification&) { writePalettePosition(false, std::nullopt, *store); });
  }
  return pane;
}

}  // namespace quillmere
