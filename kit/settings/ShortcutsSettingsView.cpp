/*
 * Builds the pane from state handles that its callbacks copy: setting the editor session opens the
 * sheet, emptying it closes the sheet, and setting the toast shows a message. Title bar requests
 * arrive as shared flags, which are served on appearing and on each change of a flag. Library
 * changes come back as notifications that rebuild the sections, refresh the palette's action ids
 * or raise a revision number handed to the grid. The static operations catch what the library
 * throws, so that callbacks get a toast or an empty result and no exception.
 */
#include "kit/settings/ShortcutsSettingsView.h"

#include <memory>
#include <utility>

#include "core/appearance/DesignTokensMetrics.h"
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
#include "kit/settings/ActionsTitlebarCommands.h"
#include "kit/settings/CycleMembersEditorView.h"
#include "kit/settings/LibraryPreferenceBindings.h"
#include "kit/settings/SettingsSwitchRow.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/HelpDemoPlayer.h"
#include "kit/ui/ModalAlert.h"
#include "kit/ui/SettingsFormPopup.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/vocabulary/HelpDemo.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeyText.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Triggers = LibraryRuntimeSnapshot::TriggerSettings;

namespace {

// Null when no platform is installed or the platform has no center; body then leaves out its three
// subscriptions and still returns a working pane.
platform::NotificationCenter* notificationCenter() {
  return platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
}

}  // namespace

std::string ShortcutsSettingsView::newCycleName() { return appshell::localized("settings.cycle.new", "New Cycle"); }

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<ActionID>& ShortcutsSettingsView::newCycleMembers() {
  static const std::vector<ActionID> members{ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.rightHalf")};
  return members;
}

// Catches everything, not just standard exceptions, because it runs from the alert's completion,
// where nobody would handle a throw. The error text goes to the log only; the user sees a general
// request to try again.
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

// The future carries the index of the pressed button: 0 for Cancel, 1 for Reset. The order of the
// button list, the two index fields below and the comparison with 1 in body's reset handler must
// agree, so change them together.
platform::Future<std::size_t> ShortcutsSettingsView::confirmReset() {
  ModalAlert::Request request;
  request.messageText = appshell::localized("settings.shortcuts.reset.title", "Reset Shortcuts");
  request.informativeText = appshell::localized(
      "settings.shortcuts.reset.message",
      "Built-in actions get their default shortcuts back\nShortcuts of your custom layouts, workspaces and cycles are kept");
  // Cancel first: it is the default button, so Return cancels a destructive reset.
  request.buttons = {appshell::localized("common.cancel", "Cancel"), appshell::localized("settings.shortcuts.reset.confirm", "Reset")};
  request.cancelButton = 0;
  request.destructiveButton = 1;
  // A sheet on the settings window, whose pane asked.
  request.sheetOn = ModalAlert::keyWindow();
  return ModalAlert::run(std::move(request));
}

// The result is empty exactly when the library threw. The grid's callback relies on this to choose
// between opening the editor on the new cycle and showing the failure toast.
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
  // The state handles made here are copied into the closures below. Those run after this call has
  // returned, so they must capture the handles and never a reference to a local or to this view
  // value.
  auto model = ctx.stateObject<ActionLibraryViewModel>([] { return std::make_shared<ActionLibraryViewModel>(); });
  auto toast = ctx.state(std::optional<InlineToastMessage>());
  auto editorSession = ctx.state(std::optional<LayoutEditorSession>());
  auto saveConflict = ctx.state(std::optional<LayoutEditorSaveConflict>());
  auto shortcutRevision = ctx.state(0);
  auto headerHeight = ctx.state(0.0);
  auto paneHeight = ctx.state(0.0);
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  // May be null; the reset handler below then accepts only an answer that is ready at once.
  platform::MainLoop* loop = ctx.loop();

  // The title bar's commands: the filter lives in the shared object, so it survives the pane.
  ActionsPaneCommands& commands = ActionsPaneCommands::shared();
  // Both directions go to the shared object on every call instead of keeping a copy, so the grid
  // and the title bar work on one filter.
  ui::Binding<ActionFilter> filter([] { return ActionsPaneCommands::shared().actionFilter().get(); },
                                   [](ActionFilter f) { ActionsPaneCommands::shared().actionFilter().set(std::move(f)); });
  // These two values are what the onChange handlers at the end compare, so a request made while
  // the pane is on screen is noticed there.
  const bool newLayoutRequested = commands.isNewCustomLayoutRequested().get();
  const bool resetRequested = commands.isResetConfirmationPresented().get();

  // The form.
  std::vector<ui::View> rows;
  // The empty help text makes settingsSwitchRow leave out the badge, so no demo is needed either.
  rows.push_back(settingsSwitchRow(appshell::localized("settings.shortcuts.enableKeyboardTrigger", "Keyboard shortcuts"), "",
                                   std::nullopt, triggerFlagBinding(*snapshotStore, &Triggers::triggerKeyboardEnabled)));
  const auto options = SettingsPresentationPicker::options(
      {TriggerPresentation::instant, TriggerPresentation::animated, TriggerPresentation::previewFirst});
  // A picker with a single entry offers no choice. If only one of the three presentations comes
  // back, the row is dropped and the form holds just the switch.
  if (options.size() >= 2) {
    // Copies the pointer so that the getter does not capture this, which may be gone by the time
    // the popup reads the value. The store itself has to outlive the pane.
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
        ui::VerticalAlignment::center(), 6)
        .environment(helpDemo, std::optional<HelpDemo>(HelpDemo::executionModes));
    rows.push_back(ui::LabeledContent(rowLabel, ui::View(SettingsFormPopup<TriggerPresentation::Value>(
                                                    label, SettingsPresentationPicker::selection(stored), options))));
  }
  // The form's measured height: the grid's empty state fills what is left below it.
  ui::View form = settingsFormStyle(ui::Form({ui::Section(std::move(rows))}), ui::EdgeInsets(8, 24, 28, 24))
                      .fixedSize(false, true)
                      .background(ui::GeometryReader([headerHeight](const ui::GeometryProxy& proxy) {
                        // The height is captured by value for this layout pass: onAppear stores
                        // the first measurement, onChange the later ones. Without the first, the
                        // grid would work with 0 until the form changed its size.
                        const double height = proxy.size().height;
                        return ui::ColorView(ui::Color::clear())
                            .onAppear([headerHeight, height] { headerHeight.set(height); })
                            .onChange<double>(height, [headerHeight](const double&, const double& now) { headerHeight.set(now); });
                      }));

  auto showToast = [toast, reduceMotion](InlineToastMessage message) {
    // The write has to happen inside withAnimation for the toast's arrival to be animated; the
    // reduced-motion setting is the one read in this body pass.
    ui::withAnimation(DesignTokens::Animation::press(reduceMotion), [&] { toast.set(std::move(message)); });
  };
  ActionShortcutGrid grid;
  grid.sections = model->sharedSections();
  grid.filter = filter;
  grid.shortcutRevision = shortcutRevision.get();
  // Handles, not values: only the grid's empty state follows the measured heights.
  grid.headerHeight = headerHeight;
  // Measured on the whole pane, form included, so the space left for the grid is this minus
  // headerHeight: a pane of 600 over a form of 150 leaves 450.
  grid.containerHeight = paneHeight;
  // Only stores the session; the sheet attached to the pane below is bound to the same state and
  // opens because of it.
  grid.openLayoutEditor = [editorSession](const LayoutEditorSession& session) { editorSession.set(session); };
  grid.openCycleEditor = [](const ActionID& id, bool preview) {
    CycleEditorPresentation::present(
        CycleMembersEditorRequest{id, preview ? CycleMembersEditorView::Mode::preview : CycleMembersEditorView::Mode::edit});
  };
  // A new cycle opens in edit mode right away, since it starts with a default name and default
  // members.
  grid.createNewCycle = [showToast] {
    if (auto id = createNewCycle())
      CycleEditorPresentation::present(CycleMembersEditorRequest{*id, CycleMembersEditorView::Mode::edit});
    else
      showToast(cycleCreationFailed());
  };

  // The editor reports here; a conflict keeps it open with the user's input under the alert.
  auto completion = [editorSession, saveConflict](const LayoutEditorCompletion& done) {
    switch (done.kind) {
      case LayoutEditorCompletion::Kind::duplicateConflict: {
        // A conflict reported without its details changes nothing, so the editor simply stays
        // open.
        if (!done.conflict) break;
        saveConflict.set(*done.conflict);
        // Dismissing the alert clears only the conflict. The session is left alone, which is what
        // keeps the editor and its input on screen.
        done.conflict->showAlert([saveConflict] { saveConflict.set(std::nullopt); });
        break;
      }
      case LayoutEditorCompletion::Kind::saved:
      // Both outcomes empty the session, and with it the sheet's binding, so the sheet closes.
      case LayoutEditorCompletion::Kind::cancelled: editorSession.set(std::nullopt); break;
    }
  };

  // A new-layout request from the title bar, served once: the flag is cleared before the editor opens.
  auto serveNewLayout = [editorSession] {
    auto& flag = ActionsPaneCommands::shared().isNewCustomLayoutRequested();
    // Clearing the flag is itself a change and calls this again through onChange; that second call
    // finds false and stops here. One request thus runs true, cleared, editor opened, and then one
    // call that does nothing.
    if (!flag.peek()) return;
    flag.set(false);
    // The request is used up even when the feature is unavailable, so it cannot open an editor
    // unexpectedly later on.
    if (FeatureGate::isAvailable(Feature::customLayouts)) editorSession.set(ActionSelectorSheet::newLayoutSession());
  };
  // The reset confirmation; closing it by either button clears the flag.
  auto serveReset = [showToast, loop] {
    auto& flag = ActionsPaneCommands::shared().isResetConfirmationPresented();
    // The request flag stays true until the alert is answered, so a pane that reappears meanwhile
    // would ask a second time. The shared isConfirmationShown prevents that and, unlike state of
    // this view, outlasts the pane.
    if (!flag.peek() || ActionsPaneCommands::shared().isConfirmationShown()) return;
    ActionsPaneCommands::shared().isConfirmationShown() = true;
    platform::Future<std::size_t> answer = confirmReset();
    // Both flags are cleared before the answer is looked at, so Cancel and a failed alert also
    // leave the pane ready for the next request.
    auto finish = [answer, showToast] {
      ActionsPaneCommands::shared().isConfirmationShown() = false;
      ActionsPaneCommands::shared().isResetConfirmationPresented().set(false);
      // The error is tested first, so that get() is not called on a failed future. Index 1 is
      // Reset; 0, Cancel, ends here without a toast.
      if (answer.error() || answer.get() != 1) return;
      showToast(resetShortcuts());
    };
    // With a loop, finish is handed to it and this call returns while the alert is still open.
    if (loop)
      answer.onReady(*loop, finish);
    else if (answer.ready())
      finish();
    else
      ActionsPaneCommands::shared().isConfirmationShown() = false;  // nothing to wait on the answer with
  };

  ui::View pane = ui::VStack({form, ui::View(grid)}, ui::HorizontalAlignment::leading(), 0)
                      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity).alignment(ui::Alignment::topLeading()))
                      .background(ui::GeometryReader([paneHeight](const ui::GeometryProxy& proxy) {
                        const double height = proxy.size().height;
                        return ui::ColorView(ui::Color::clear())
                            .onAppear([paneHeight, height] { paneHeight.set(height); })
                            .onChange<double>(height, [paneHeight](const double&, const double& now) { paneHeight.set(now); });
                      }))
                      .sheet<LayoutEditorSession>(editorSession.binding(), [completion](const LayoutEditorSession& session) -> ui::View {
                        const auto& content = ActionSelectorSheet::layoutEditorContent();
                        // The editor's content is installed elsewhere and may be absent; the sheet
                        // then gets an empty view instead of a call through an empty function.
                        if (!content) return ui::View();
                        return content(session, completion)
                            .frame(ActionSelectorSheet::editorWidth, ActionSelectorSheet::editorHeight);
                      })
                      .onAppear([serveNewLayout, serveReset] {
                        // Picks up requests raised before the pane existed, for which onChange
                        // would see no change.
                        serveNewLayout();
                        serveReset();
                      })
                      .onChange<bool>(newLayoutRequested, [serveNewLayout] { serveNewLayout(); })
                      .onChange<bool>(resetRequested, [serveReset] { serveReset(); });
  if (platform::NotificationCenter* center = notificationCenter()) {
    // The subscriptions hold the model weakly so that they do not keep it alive; a notification
    // that arrives after it is gone does nothing.
    const std::weak_ptr<ActionLibraryViewModel> weak = model;
    pane = pane.onReceive(*center, std::string(ActionCatalog::didChangeNotification),
                          [weak](const platform::Notification&) {
                            if (auto m = weak.lock()) m->rebuildSections();
                          })
               .onReceive(*center, std::string(PaletteConfigManager::didChangeNotification),
                          [weak](const platform::Notification&) {
                            if (auto m = weak.lock()) m->refreshPaletteActionIDs();
                          })
               // Under every filter: besides the configured filter's list, the cards' placeholder chips
               // hold no subscription of their own and show what the grid read when it was drawn.
               .onReceive(*center, platform::kHotKeyShortcutByNameDidChange,
                          [shortcutRevision](const platform::Notification&) {
                            // Only the fact that the number differs matters. Setting it runs body
                            // again, which passes the new revision to the grid.
                            shortcutRevision.set(shortcutRevision.get() + 1);
                          });
  }
  return inlineToast(pane, toast.binding());
}

}  // namespace quillmere
