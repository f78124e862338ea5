/*
 * Builds the content of one workspace's window and runs the two questions it can ask. body() looks
 * the workspace up in the store at each build and keeps what must outlast a build (toast, viewport
 * height, open question, floating card) in the context's state. A flipped restore switch goes
 * through requestRestoreSwitch(), which either writes or returns a conflict; ask() turns the
 * conflict into an alert and hands the answer to resolve(), which writes from the store's entries
 * at that moment. Replace requests come from the router, pass through confirmReplace() and end at
 * the router again.
 */
#include "kit/workspaces-ui/WorkspaceWindowContentView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/appearance/DesignTokensColor.h"
#include "core/services/LoginItemService.h"
#include "kit/overlays/InlineToast.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/workspaces-ui/WorkspaceAutoApplyWriter.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceDetailMenu.h"
#include "kit/workspaces-ui/WorkspaceDetailSection.h"
#include "kit/workspaces-ui/WorkspaceFloatingArrangement.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces-ui/WorkspaceSlotReveal.h"
#include "kit/workspaces-ui/WorkspaceWindowDetailsSheet.h"
#include "kit/workspaces-ui/WorkspaceWindowHeader.h"
#include "kit/workspaces-ui/WorkspacesSettingsView.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceDisplayPicker.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Detached.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

#include <limits>

namespace quillmere {

namespace ui = platform::ui;
using Conflict = WorkspaceWindowContentView::PendingConflict;

namespace {

// The result points into the given vector, so it holds only while that vector is unchanged; body()
// copies the entry because its callbacks run later. Null when no entry has the id.
const CatalogAction* entryWithID(const std::vector<CatalogAction>& workspaces, const std::string& id) {
  auto it = std::find_if(workspaces.begin(), workspaces.end(), [&](const CatalogAction& a) { return a.id.rawValue() == id; });
  return it == workspaces.end() ? nullptr : &*it;
}

// Without a presenter there is no key workspace, and an empty result equals no window's id, so a
// finished restore then shows no toast.
std::optional<ActionID> keyWorkspaceID(const WorkspaceSettingsRouter& router) {
  return router.detailPresenter() ? router.detailPresenter()->keyWorkspaceID() : std::nullopt;
}

// The question a window has open: a newer one replaces it, and an answer counts only for the question
// still open.
struct ConflictBox {
  std::optional<Conflict> pending;
  // Raised with each new question. An ask() still waiting with an older number finds the mismatch
  // and leaves the newer question alone.
  std::uint64_t serial{0};
};

// Shows the open question and writes its answer. The box is shared with the coroutine, so it stays
// alive during the wait even if the window's state is released. Example: question 1 is on screen
// when another flip stores question 2; the answer to the first alert finds serial 2 instead of 1
// and is dropped, with question 2 still pending.
platform::Task<void> ask(std::shared_ptr<ConflictBox> box, std::uint64_t serial) {
  if (!box->pending) co_return;
  ModalAlert::Request alert = WorkspaceWindowContentView::conflictAlert(*box->pending);
  // A sheet on the workspace's window, whose switch asked.
  alert.sheetOn = ModalAlert::keyWindow();
  platform::Future<std::size_t> answer = ModalAlert::run(std::move(alert));
  const std::size_t chosen = co_await answer;
  if (box->serial != serial || !box->pending) co_return;
  // Copied before the reset, which destroys the original, and taken out of the box before the
  // write, so one question is resolved at most once.
  const Conflict conflict = *box->pending;
  box->pending.reset();
  // An answer other than the switch button counts as keep. The store is read here, after the wait,
  // so changes made while the alert was open are not overwritten with older entries.
  WorkspaceWindowContentView::resolve(conflict, chosen == WorkspaceWindowContentView::switchButton, WorkspaceCatalogStore::shared().workspaces(),
                                      WorkspaceSettingsRouter::shared());
}

// The request is held by value, since the router may replace or clear its own during the wait. The
// router is a plain pointer and must outlive the question; body() passes the shared one.
platform::Task<void> confirmReplace(WorkspaceSettingsRouter* router, WorkspaceSettingsRouter::ReplaceRequest request) {
  const std::string name = WorkspaceSettingsRouter::workspaceName(request.workspaceID);
  // A workspace that is no longer in the catalog gives the alert an empty name instead of one
  // looked up for a missing entry.
  const bool exists = entryWithID(WorkspaceCatalogStore::shared().workspaces(), request.workspaceID.rawValue()) != nullptr;
  ModalAlert::Request alert = replaceConfirmation(request.preview, exists ? name : std::string());
  // A sheet on the workspace's window, whose menu asked.
  alert.sheetOn = ModalAlert::keyWindow();
  platform::Future<std::size_t> answer = ModalAlert::run(std::move(alert));
  const std::size_t chosen = co_await answer;
  // Meanwhile another request may have taken this one's place; only this one is answered.
  if (router->replaceRequest() != std::optional<WorkspaceSettingsRouter::ReplaceRequest>(request)) co_return;
  if (chosen != replaceConfirmButton) {
    // body() watches this value for changes, so the declined request has to be cleared: left in
    // place, the same request made again would be no change and would not ask. The clearing itself
    // is also a change, but an empty request asks nothing.
    router->setReplaceRequest(std::nullopt);
    co_return;
  }
  router->confirmReplace([] { return WorkspaceCommandRunner::shared().applyRefusal(); },
                         [](ActionID id) { return WorkspaceCommandRunner::shared().replaceWithCurrentWindows(id.rawValue()); });
}

// Reports the form's height when it changes, on the next turn (never during a layout pass).
ui::View heightReporter(std::function<void(double)> report) {
  // No real height is negative, so the first layout always reports, even a height of 0. With 600,
  // then 600, then 640, the first and last are posted and the repeat is not.
  auto last = std::make_shared<double>(-1);
  return ui::GeometryReader([report, last](const ui::GeometryProxy& proxy) {
    const double height = proxy.size().height;
    // Without an installed main loop the last height is left as it was, so a later layout pass can
    // still report it.
    if (report && std::abs(height - *last) > 0 && platform::Platform::installed() && platform::Platform::current().mainLoop) {
      *last = height;
      // The closure owns its copy of the callback and the height, so it does not depend on this
      // view still existing on the next turn.
      platform::Platform::current().mainLoop->post([report, height] { report(height); });
    }
    // Draws nothing: as the form's background the reader takes on the form's size, which is all
    // that is wanted from it.
    return ui::ColorView(ui::Color::clear());
  });
}

}  // namespace

// The conflicting workspaces take no part, so two questions about the same switch and workspace
// are identical even when the others differ.
std::string Conflict::identity() const {
  return std::string(WorkspaceRestoreSwitches::rawValue(restoreSwitch)) + "." + enabling.id.rawValue();
}

// Returns a question only when other workspaces conflict, and then nothing has been written to the
// workspace. An empty result means there is nothing to ask.
std::optional<Conflict> WorkspaceWindowContentView::requestRestoreSwitch(const CatalogAction& workspace, WorkspaceRestoreSwitch restoreSwitch,
                                                                         bool isOn, const std::vector<CatalogAction>& workspaces,
                                                                         WorkspaceSettingsRouter& router, LoginItemService* loginItems) {
  if (!isOn) {
    // Turning a switch off cannot create a conflict, so it skips the check and writes from the
    // entry it was given.
    WorkspaceAutoApplyWriter::setRestoreSwitch(workspace, restoreSwitch, false, router);
    return std::nullopt;
  }
  // Stands before the conflict check, so launch at login is requested even when the flip goes on
  // to return a question.
  if (restoreSwitch == WorkspaceRestoreSwitch::login && loginItems) loginItems->turnOnLaunchAtLogin();
  const auto& kinds = WorkspaceRestoreSwitches::triggerKinds(restoreSwitch);
  std::vector<CatalogAction> conflicts =
      workspacesRestoringOnSameDisplays(workspace, workspaces, std::set<WorkspaceTrigger>(kinds.begin(), kinds.end()));
  if (!conflicts.empty()) return Conflict{restoreSwitch, workspace, std::move(conflicts)};
  // The write starts from the entry in the current list, not from the caller's copy, which may be
  // older. If the workspace is gone, nothing is written and no question is asked.
  if (const CatalogAction* current = entryWithID(workspaces, workspace.id.rawValue()))
    WorkspaceAutoApplyWriter::setWorkspaceRestoreSwitch(*current, restoreSwitch, true, router);
  return std::nullopt;
}

ModalAlert::Request WorkspaceWindowContentView::conflictAlert(const Conflict& conflict) {
  return WorkspaceAutoApplyWriter::takeOverAlert(conflict.enabling, conflict.existing);
}

void WorkspaceWindowContentView::resolve(const Conflict& conflict, bool switchAnswer, const std::vector<CatalogAction>& workspaces,
                                         WorkspaceSettingsRouter& router, const WorkspaceContentsWrite& write) {
  const std::string enablingID = conflict.enabling.id.rawValue();
  std::vector<std::string> others;
  // The workspace being enabled is kept out of the others, or the plan could turn it off and on in
  // the same write.
  for (const CatalogAction& other : conflict.existing)
    if (other.id.rawValue() != enablingID) others.push_back(other.id.rawValue());
  const auto plan = restoreHandOverPlan(enablingID, others, switchAnswer);
  // Each workspace's hand-over write, all in one: a failure turns no workspace off and leaves this one off
  // too.
  std::vector<std::pair<CatalogAction, WorkspaceContentChange>> changes;
  // The plan holds ids only, so each change is paired with the entry as it is now. A workspace
  // deleted while the question was open is skipped, and the remaining ones are still written.
  for (const auto& [id, on] : plan) {
    const CatalogAction* current = entryWithID(workspaces, id);
    if (!current) continue;
    changes.emplace_back(*current, WorkspaceAutoApplyWriter::workspaceRestoreSwitchChange(conflict.restoreSwitch, on));
  }
  // The list may be empty here, when the plan is empty or none of its workspaces is left.
  mutate(changes, router, write);
}

ui::View WorkspaceWindowContentView::body(ui::BodyContext& ctx) const {
  WorkspaceCatalogStore& store = WorkspaceCatalogStore::shared();
  WorkspaceSettingsRouter& router = WorkspaceSettingsRouter::shared();
  WorkspaceSession& session = WorkspaceSession::shared();
  auto toastMessage = ctx.state<std::optional<InlineToastMessage>>(std::nullopt);
  // Read by the canvas's readers alone, not by this body: the pane is not built again when it changes.
  auto scrollHeight = ctx.stateObject<WorkspaceViewportHeight>([] { return std::make_shared<WorkspaceViewportHeight>(); });
  // Kept across builds, so the serial goes on counting and an ask() begun under an earlier build
  // still compares against the same box.
  auto conflicts = ctx.stateObject<ConflictBox>([] { return std::make_shared<ConflictBox>(); });
  auto floating = ctx.stateObject<WorkspaceFloatingArrangementState>([] { return std::make_shared<WorkspaceFloatingArrangementState>(); });
  const auto toast = toastMessage.binding();
  WorkspaceSettingsRouter* r = &router;
  const ActionID id = workspaceID;

  std::optional<CatalogAction> workspace;
  if (const CatalogAction* entry = entryWithID(store.workspaces(), workspaceID.rawValue())) workspace = *entry;

  ui::View header(WorkspaceWindowHeader{workspaceID, workspace, &router, &session, &store});
  // With no entry in the store the window keeps its header over an empty area; the pane and
  // floating card need an entry.
  ui::View content = ui::Spacer(0);
  if (workspace) {
    // The form's scroll handle, once its reader has been laid out; the reveal of a slot scrolls with it.
    auto proxy = std::make_shared<std::optional<ui::ScrollViewProxy>>();
    const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
    std::weak_ptr<bool> hostAlive = ctx.host().aliveToken();
    // The box is new for each build and is filled when the scroll reader runs. Until then there is
    // no target, and callers skip the reveal instead of scrolling without a handle.
    auto target = [proxy, hostAlive, reduceMotion]() -> std::optional<SlotRevealTarget> {
      if (!*proxy) return std::nullopt;
      return SlotRevealTarget{**proxy, hostAlive, reduceMotion};
    };
    WorkspaceDetailSection pane;
    pane.workspace = *workspace;
    pane.router = &router;
    pane.session = &session;
    pane.requestRestoreSwitch = [conflicts](const CatalogAction& entry, WorkspaceRestoreSwitch restoreSwitch, bool isOn) {
      // The catalog is read at the moment of the flip, so the conflict check sees workspaces
      // changed since this pane was built.
      auto question = requestRestoreSwitch(entry, restoreSwitch, isOn, WorkspaceCatalogStore::shared().workspaces(),
                                           WorkspaceSettingsRouter::shared(), LoginItemService::shared().get());
      if (!question) return;
      // Must be stored before ask() starts, as ask() returns at once when nothing is pending. An
      // unanswered earlier question is replaced, and the raised serial voids its answer.
      conflicts->pending = std::move(question);
      platform::runDetached(ask(conflicts, ++conflicts->serial));
    };
    // Covers a slot whose row was not there when the focus was set; the form's onChange on the
    // focused slot covers a focus that moves while the form is showing.
    pane.onSlotRowAppear = [r, target](const UUID& slotID) {
      if (auto t = target()) revealSlotIfPending(slotID, *r, *t);
    };
    pane.onToast = [toast](const InlineToastMessage& message) { toast.set(message); };
    // The copy shares its observable with the one the height reporter sets, so a new height
    // reaches the pane's readers without being handed down again.
    pane.viewportHeight = *scrollHeight;
    // A plain pointer, so the callbacks below and the overlay rely on the context's state object
    // outliving the views built here.
    WorkspaceFloatingArrangementState* state = floating.get();
    pane.onHoveredBlockVisibilityChange = [state](bool visible) { state->setIsHoveredBlockFullyVisible(visible); };
    pane.onArrangementWidthChange = [state](double width) { state->setAvailableWidth(width); };
    const CatalogAction entry = *workspace;
    ui::View form = settingsFormStyle(ui::Form({pane.sections(ctx)}), ui::EdgeInsets{8, 24, 24, 24})
                        .coordinateSpace("workspace.detail.scroll")
                        .background(heightReporter([viewport = *scrollHeight](double height) { viewport.set(height); }))
                        .onChange<std::optional<UUID>>(router.focusedSlotID(), [r, entry, target] {
                          if (auto t = target()) revealFocusedSlot(*r, entry, *t);
                        });
    // The window-details sheet of the router's request for this workspace is presented on the reader.
    content = ui::ScrollViewReader([form, proxy](const ui::ScrollViewProxy& reader) {
      *proxy = reader;
      return form;
    });
    // The floating arrangement card lies over the form and lets every click through.
    content = content.overlay(ui::View(WorkspaceFloatingArrangementOverlay{*workspace, state, &router, &session}));
  }

  ui::View window = ui::VStack({header, content}, ui::HorizontalAlignment::center(), 0)
                        .frame(ui::FlexibleFrame()
                                   .maxWidth(std::numeric_limits<double>::infinity())
                                   .maxHeight(std::numeric_limits<double>::infinity())
                                   .alignment(ui::Alignment::topLeading()))
                        .background(ui::View(ui::ColorView(DesignTokens::Color::surface())).ignoresSafeArea());

  if (platform::Platform::installed() && platform::Platform::current().notifications)
    window = window.onReceive(*platform::Platform::current().notifications, WorkspaceApplyReport::didFinishNotification,
                              [r, id, toast](const platform::Notification& n) {
                                // Each open workspace window receives the notification, so this
                                // check keeps one restore from showing its toast in several
                                // windows.
                                if (keyWorkspaceID(*r) != id) return;
                                if (auto message = inlineToastMessage(&n.userInfo)) toast.set(*message);
                              });
  window = window
               .onChange<std::optional<WorkspaceSettingsRouter::Notice>>(router.pendingNotice(),
                                                                         [r, id, toast] {
                                                                           if (auto notice = r->takeNoticeForWindow(id))
                                                                             toast.set(InlineToastMessage(notice->kind, notice->text));
                                                                         })
               .onChange<std::optional<WorkspaceSettingsRouter::ReplaceRequest>>(router.replaceRequest(), [r, id] {
                 const auto& request = r->replaceRequest();
                 // The change reaches the other workspace windows too; only the one whose
                 // workspace is named asks. The request is copied into the coroutine, so the
                 // reference into the router is not held across the wait.
                 if (request && request->workspaceID == id) platform::runDetached(confirmReplace(r, *request));
               });
  // The details sheet of the router's entry for this workspace, built again from the entry at every draw;
  // its draft lives as long as the sheet does. Dismissing it closes the entry. An entry whose slot is no
  // longer in the workspace presents nothing, rather than an empty sheet.
  ui::Binding<std::optional<WorkspaceSlotSheetRequest>> detailsRequest(
      [r, id, workspace]() -> std::optional<WorkspaceSlotSheetRequest> {
        const auto& details = r->windowDetailsSlotIDs();
        auto it = details.find(id);
        if (it == details.end() || !workspace) return std::nullopt;
        const WorkspaceContent* content = workspace->content.workspace();
        if (!content) return std::nullopt;
        const bool present = std::any_of(content->slots.begin(), content->slots.end(),
                                         [&](const WorkspaceSlot& slot) { return slot.id == it->second; });
        if (!present) return std::nullopt;
        return WorkspaceSlotSheetRequest{it->second};
      },
      [r, id](std::optional<WorkspaceSlotSheetRequest> request) {
        // The router owns which slot is open, so only an emptied request is passed on; setting a
        // value through the binding does nothing.
        if (!request) r->closeWindowDetails(id);
      });
  // The slot is looked up again when the sheet is built, and an empty view stands in if that
  // lookup fails.
  window = window.sheet<WorkspaceSlotSheetRequest>(detailsRequest, [workspace, toast](const WorkspaceSlotSheetRequest& request) -> ui::View {
    if (!workspace) return ui::View();
    auto sheet = WorkspaceWindowDetailsSheet::forSlot(*workspace, request.id, [toast](const InlineToastMessage& message) { toast.set(message); });
    return sheet ? ui::View(std::move(*sheet)) : ui::View();
  });
  return libraryWriteFailureToast(inlineToast(window, toast), LibraryWriteFeedback::shared());
}

}  // namespace quillmere
