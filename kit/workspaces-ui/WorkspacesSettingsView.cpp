/*
 * Builds the pane from the shared catalogue store, router and session, and starts the two ways of
 * making a workspace as detached tasks. Those tasks report through the router; the pane then takes
 * the pending notice and puts it into its own toast state, which happens when a task it started
 * ends, when it appears, or when the notice changes while no workspace window is key. Finished
 * restores arrive on a second path, the notification centre, and become a toast only if their user
 * info asks for inline feedback. The title bar menu starts the same tasks but holds no toast, so
 * its results reach the user through the router alone.
 */
#include "kit/workspaces-ui/WorkspacesSettingsView.h"

#include <functional>
#include <memory>

#include "core/appearance/DesignTokensMetrics.h"
#include "core/services/Logger.h"
#include "kit/execution/Action.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/overlays/InlineToast.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/EmptyStateView.h"
#include "kit/ui/IconControls.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/ui/SettingSection.h"
#include "kit/ui/ToolbarCapsule.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/workspaces-ui/WorkspaceCardMenuItems.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceListSection.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/runloop/Detached.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Kind = InlineToastMessage::Kind;

// The order of the tests decides the kind. An empty workspace is caught first because 0 placed of
// 0 would otherwise pass as complete. After that, 3 of 3 with no failure, cancellation or refused
// write is info, 0 of 3 is a failure, and 2 of 3 is a warning; 3 of 3 in a cancelled run is a
// warning too.
InlineToastMessage::Kind inlineToastKind(const WorkspaceApplyOutcome& outcome) {
  if (outcome.isEmptyWorkspace) return Kind::warning;
  if (outcome.failures.empty() && outcome.placedCount == outcome.totalCount && !outcome.wasCancelled &&
      outcome.windowWriteResult == WindowWriteResult::success)
    return Kind::info;
  if (outcome.placedCount == 0) return Kind::failure;
  return Kind::warning;
}

// Each missing piece ends in no toast: no user info, a feedback surface that is absent or not
// "inline", no outcome of the expected type, or an outcome for which the toast content has nothing
// to say.
std::optional<InlineToastMessage> inlineToastMessage(const platform::Notification::UserInfo* userInfo) {
  if (!userInfo) return std::nullopt;
  // The user info is copied into a local notification just to use its typed lookup.
  platform::Notification n;
  n.userInfo = *userInfo;
  const auto* surface = n.info<std::string>("feedbackSurface");
  if (!surface || *surface != "inline") return std::nullopt;
  const auto* outcome = n.info<WorkspaceApplyOutcome>("outcome");
  if (!outcome) return std::nullopt;
  const auto content = RuntimeToastContent::workspaceApplyOutcome(*outcome);
  if (!content) return std::nullopt;
  return InlineToastMessage(inlineToastKind(*outcome), content->primaryMessage, content->secondaryMessage);
}

namespace {

std::string saveFailedText() { return standardLocalize("settings.workspaces.capture.saveFailed", "Couldn’t save the workspace; try again"); }

// Without an installed platform or its accessibility service the answer is false, so a save ends
// with the warning instead of reaching for a service that is not there.
bool processTrusted() {
  return platform::Platform::installed() && platform::Platform::current().accessibility &&
         platform::Platform::current().accessibility->isProcessTrusted(false);
}

// The workspace takes its name from its apps once windows are drawn into it.
void markAutomaticName(const ActionID& id) {
  // The update takes a whole content, so the stored one is read back and copied with a single flag
  // changed. A workspace that is no longer stored is left alone. A failed write is logged and
  // shown but not passed on, so the caller still goes on to open the editor.
  auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(id.rawValue());
  if (!stored) return;
  WorkspaceContent content = stored->content;
  content.automaticName = true;
  try {
    LibraryServices::updateWorkspace(id, std::nullopt, content);
  } catch (const std::exception& e) {
    const std::string error = e.what();
    Logger::error([&] { return "Marking the automatic name of " + id.rawValue() + " failed: " + error; });
    LibraryWriteFeedback::shared().showFailure();
  }
}

// A value means a workspace window is key; the pane then holds back its own toast.
std::optional<ActionID> keyWorkspaceID(const WorkspaceSettingsRouter& router) {
  return router.detailPresenter() ? router.detailPresenter()->keyWorkspaceID() : std::nullopt;
}

// With no notice to take, the toast stays as it is, so several triggers may call this for the same
// notice without clearing what is on screen.
void showPendingNotice(WorkspaceSettingsRouter& router, const ui::Binding<std::optional<InlineToastMessage>>& toast) {
  if (auto notice = router.takeNoticeForPane()) toast.set(InlineToastMessage(notice->kind, notice->text));
}

}  // namespace

// The access check runs before the first suspension, so without access nothing is captured. The
// router pointer is used again after the save resumes and must stay valid until then; the pane
// passes the shared router.
platform::Task<void> saveCurrentWindowsAsWorkspace(WorkspaceSettingsRouter* router) {
  if (!processTrusted()) {
    router->post({Kind::warning,
                  standardLocalize("settings.workspaces.capture.needsAccessibility", "Saving needs Accessibility access to read windows"),
                  std::nullopt});
    co_return;
  }
  WorkspaceSaveResult result = co_await WorkspaceCommandRunner::shared().save(WorkspaceCaptureScope::allApps(), std::nullopt);
  router->showSaveResult(result);
}

platform::Task<void> createEmptyWorkspaceForDrawing(WorkspaceSettingsRouter* router) {
  const auto created = WorkspaceCommandRunner::shared().createEmptyWorkspace(std::nullopt);
  if (!created) {
    router->post({Kind::failure, saveFailedText(), std::nullopt});
    co_return;
  }
  const ActionID id(*created);
  markAutomaticName(id);
  // The id is cleared before the selection changes and set only once the attempt to open the
  // editor has returned, so while the editor is opening the router does not yet name this
  // workspace as the created empty one.
  router->setCreatedEmptyWorkspaceID(std::nullopt);
  router->select(id);
  bool opened = false;
  // With no open function registered, opened stays false and the code below treats it like an
  // editor that failed to open.
  if (WorkspaceEditorSeams::Open open = WorkspaceEditorSeams::open()) opened = co_await open(id);
  router->setCreatedEmptyWorkspaceID(id);
  if (opened) co_return;
  // An editor that did not open ends at once on a workspace still empty, so that no empty workspace is
  // left behind for each press.
  if (WorkspaceEditorSeams::DidClose didClose = WorkspaceEditorSeams::editorDidClose()) {
    didClose(id, false);
  } else {
    // With no close handler to call, only the id is dropped, so that it does not outlast this
    // attempt.
    router->setCreatedEmptyWorkspaceID(std::nullopt);
  }
}

ui::View WorkspacesSettingsView::body(ui::BodyContext& ctx) const {
  WorkspaceCatalogStore& store = WorkspaceCatalogStore::shared();
  WorkspaceSettingsRouter& router = WorkspaceSettingsRouter::shared();
  WorkspaceSession& session = WorkspaceSession::shared();
  auto toastMessage = ctx.state<std::optional<InlineToastMessage>>(std::nullopt);
  const auto toast = toastMessage.binding();
  WorkspaceSettingsRouter* r = &router;

  ui::View content = ui::EmptyView();
  if (store.workspaces().empty()) {
    using Style = ControlButtonStyle;
    ui::View record = ui::Button(standardLocalize("settings.workspaces.empty.add", "Save Windows"),
                                 [r, toast] {
                                   // The router and the toast are parameters of the coroutine
                                   // lambda, not captures: parameters are copied into the
                                   // coroutine's frame, while captures would live in the temporary
                                   // closure, which is gone once the task first suspends.
                                   platform::runDetached([](WorkspaceSettingsRouter* r, ui::Binding<std::optional<InlineToastMessage>> toast) -> platform::Task<void> {
                                     co_await saveCurrentWindowsAsWorkspace(r);
                                     // Shown without asking whether a workspace window is key,
                                     // since the press came from this pane. If another trigger has
                                     // already taken the notice, this does nothing.
                                     showPendingNotice(*r, toast);
                                   }(r, toast));
                                 })
                          .buttonStyle(Style::make(Style::Size::extraLarge, Style::Role::primary, false, std::nullopt, false))
                          .accessibilityIdentifier("workspace.list.add");
    const std::string newEmpty = standardLocalize("settings.workspaces.list.newEmpty", "New Empty Workspace");
    ui::View plus = ui::Button(ui::Image::system("plus"),
                               [r, toast] {
                                 // Parameters instead of captures here too, for the same lifetime
                                 // reason as in the save button.
                                 platform::runDetached([](WorkspaceSettingsRouter* r, ui::Binding<std::optional<InlineToastMessage>> toast) -> platform::Task<void> {
                                   co_await createEmptyWorkspaceForDrawing(r);
                                   showPendingNotice(*r, toast);
                                 }(r, toast));
                               })
                        .buttonStyle(Style::make(Style::Size::extraLarge, Style::Role::secondary, true, std::nullopt, false))
                        .help(newEmpty)
                        .accessibilityLabel(newEmpty)
                        .accessibilityIdentifier("workspace.list.newEmpty");
    content = paneCentered(ui::View(EmptyStateView{SettingsPrimaryTab::workspaces, "settings.workspaces.empty.title",
                                                   "settings.workspaces.empty.message",
                                                   ui::HStack({record, plus}, ui::VerticalAlignment::center(), 12)}));
  } else {
    content = settingsFormStyle(ui::Form({WorkspaceListSection{&store, &router, &session}.section()}), WideGroupedFormMetrics::paneInsets)
                  .coordinateSpace("settingsFormViewport");
  }

  // The notice is read during the build so that onChange has a value to compare. onAppear picks up
  // a notice posted before the pane was on screen; onChange picks up later ones, and leaves them
  // pending at the router while a workspace window is key.
  const auto pending = router.pendingNotice();
  ui::View pane = content.onAppear([r, toast] { showPendingNotice(*r, toast); })
                      .onChange<std::optional<WorkspaceSettingsRouter::Notice>>(pending, [r, toast] {
                        if (!keyWorkspaceID(*r)) showPendingNotice(*r, toast);
                      });
  if (platform::Platform::installed() && platform::Platform::current().notifications)
    pane = pane.onReceive(*platform::Platform::current().notifications, WorkspaceApplyReport::didFinishNotification,
                          [r, toast](const platform::Notification& n) {
                            // Unlike a router notice, a restore's message is not kept for later:
                            // if a workspace window is key, this pane drops it.
                            if (keyWorkspaceID(*r)) return;
                            if (auto message = inlineToastMessage(&n.userInfo)) toast.set(*message);
                          });
  return inlineToast(pane, toast);
}

ui::View WorkspacesListTitlebarCommands::body(ui::BodyContext&) const {
  // The closures copy the router pointer, so they do not depend on this view value still existing
  // when a menu item is chosen.
  WorkspaceSettingsRouter* r = router;
  // The item's own action is empty because the work is done by its two menu items.
  ToolbarCapsule::Item create = ToolbarCapsule::Item::make(
      "create", IconGlyph::symbol("plus"), standardLocalize("settings.workspaces.list.create", "New Workspace"), [] {});
  create.accessibilityIdentifier = "workspace.list.create";
  ToolbarCapsule::MenuItem save;
  save.id = "save";
  save.title = standardLocalize("settings.workspaces.empty.add", "Save Windows");
  save.systemImage = "macwindow.on.rectangle";
  save.accessibilityIdentifier = "workspace.list.add";
  // No toast is set when the task ends, as this view has none; the pane sees the router's pending
  // notice change and shows it.
  save.action = [r] { platform::runDetached(saveCurrentWindowsAsWorkspace(r)); };
  ToolbarCapsule::MenuItem newEmpty;
  newEmpty.id = "newEmpty";
  newEmpty.title = standardLocalize("settings.workspaces.list.newEmpty", "New Empty Workspace");
  newEmpty.systemImage = "square.dashed";
  newEmpty.accessibilityIdentifier = "workspace.list.newEmpty";
  newEmpty.action = [r] { platform::runDetached(createEmptyWorkspaceForDrawing(r)); };
  create.menuItems = {save, newEmpty};
  return ui::View(ToolbarCapsule{{create}});
}

}  // namespace quillmere
