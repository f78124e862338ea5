/*
 * Runs the inline rename of a workspace title, from taking the focus to handing over the new name.
 * The field's Return and Escape, its loss of focus, a click outside it, the window losing key
 * state or closing, and the view's disappearance all lead to the Coordinator, whose isDone_ flag
 * lets the first of them decide and makes the others do nothing. WorkspaceTitleRenameField then
 * checks the result against the router and the store before it asks for the rename.
 */
#include "kit/workspaces-ui/WorkspaceTitleRenameField.h"

#include <algorithm>

#include "core/appearance/DesignTokensTypography.h"
#include "kit/execution/Action.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Node.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using Coordinator = WorkspaceRenameTextField::Coordinator;

namespace {

platform::MainLoop* mainLoop() { return platform::Platform::installed() ? platform::Platform::current().mainLoop : nullptr; }
platform::NotificationCenter* notifications() {
  return platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
}

// Without a main loop the work runs at once, before this call returns.
void onNextTurn(std::function<void()> work) {
  if (platform::MainLoop* loop = mainLoop()) loop->post(std::move(work));
  else work();
}

}  // namespace

// The host is matched by address. When no window holds it the answer is null, and attach then sets
// up no monitor or observers.
ui::Window* WorkspaceRenameTextField::windowHosting(const ui::ViewHost& host) {
  for (ui::Window* w : ui::Window::allWindows())
    if (ui::HostingView* hosting = w->hostingView(); hosting && &hosting->host() == &host) return w;
  return nullptr;
}

// ---- The coordinator ----------------------------------------------------------------------------------

Coordinator::Coordinator(std::function<void(const std::string&)> submit, std::function<void()> cancel)
    : onSubmit(std::move(submit)), onCancel(std::move(cancel)) {}

Coordinator::~Coordinator() { detach(); }

void Coordinator::attach(ui::Window* window) {
  // Dropping the earlier monitor and observers first means a second attach does not leave two sets
  // running.
  detach();
  if (!window || isDone_) return;
  // The handlers hold the coordinator weakly, so they do not keep it alive. This needs the
  // coordinator to be owned by a shared_ptr, as body creates it.
  std::weak_ptr<Coordinator> weak = weak_from_this();
  const uint32_t number = window->windowNumber();
  mouseMonitor_ = ui::LocalEventMonitors::shared().addMouseMonitor(
      ui::kLeftMouseDownMask | ui::kRightMouseDownMask,
      [weak, number](const ui::MouseEvent& event, uint32_t windowNumber) -> std::optional<ui::MouseEvent> {
        auto self = weak.lock();
        // Clicks in other windows, and inside the field, leave the edit alone.
        if (!self || windowNumber != number || self->isDone_ || !self->fieldFrame) return event;
        // The event is returned in either case, so the click that ends the edit still reaches what
        // was clicked.
        if (!self->fieldFrame().contains(event.location)) self->endEditing();
        return event;
      });
  if (platform::NotificationCenter* center = notifications()) {
    // Losing key state and closing both save the entered text. If one follows the other, the
    // second finds the edit done.
    for (const char* name : {ui::Window::kDidResignKeyNotification, ui::Window::kWillCloseNotification}) {
      windowObservers_.push_back(center->addObserver(
          name,
          [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->endEditing();
          },
          window));
    }
  }
}

void Coordinator::detach() {
  mouseMonitor_.reset();
  windowObservers_.clear();
}

// The one-time gate: true for the first caller, false afterwards. submit and cancel go on to their
// callback just when it answers true.
bool Coordinator::finish() {
  if (isDone_) return false;
  isDone_ = true;
  detach();
  return true;
}

void Coordinator::endEditing() {
  if (isDone_) return;
  // The text is read before the focus moves, so what is submitted is what stood in the field when
  // the edit ended.
  const std::string entered = text();
  finish();
  // The focus goes after the edit has ended, so the field's own end of editing finds nothing to do.
  if (resignFocus) resignFocus();
  if (onSubmit) onSubmit(entered);
}

void Coordinator::submit() {
  const std::string entered = text();
  if (!finish()) return;
  if (onSubmit) onSubmit(entered);
}

void Coordinator::cancel() {
  // Once the edit is finished here, the loss of focus that follows calls submit in vain, so a
  // cancelled name is not saved.
  if (!finish()) return;
  if (onCancel) onCancel();
}

// When Return, Escape or an outside click has already ended the edit, this does nothing; otherwise
// losing the focus saves.
void Coordinator::textDidEndEditing() { submit(); }

void Coordinator::finishOnDismantle() {
  // The monitor and observers go even when the edit is already done; what follows is for a field
  // removed in the middle of an edit.
  detach();
  if (isDone_) return;
  const std::string entered = text();
  isDone_ = true;
  // The view that owned the field is gone by then; the rename still completes.
  std::function<void(const std::string&)> deliver = onSubmit;
  // The closure holds copies of the callback and the text and not the coordinator, which may be
  // destroyed before the next turn.
  onNextTurn([deliver, entered] {
    if (deliver) deliver(entered);
  });
}

// ---- The declarative field ------------------------------------------------------------------------------

ui::View WorkspaceRenameTextField::body(ui::BodyContext& ctx) const {
  auto text = ctx.state(initialText);
  auto focus = ctx.focusState<bool>();
  // A shared rectangle: the geometry reader behind the field writes it, and the coordinator's
  // click test reads the latest value through fieldFrame.
  auto frame = ctx.stateObject<platform::Rect>([] { return std::make_shared<platform::Rect>(); });
  auto coordinator = ctx.stateObject<Coordinator>([&] { return std::make_shared<Coordinator>(onSubmit, onCancel); });
  // The latest actions on every update; the text and placeholder only at creation.
  coordinator->onSubmit = onSubmit;
  coordinator->onCancel = onCancel;
  coordinator->currentText = [text] { return text.peek(); };
  coordinator->fieldFrame = [frame] { return *frame; };
  coordinator->resignFocus = [focus] { focus.set(false); };
  // The raw pointer is paired with the host's alive token and is dereferenced only after that
  // token has been checked.
  const ui::ViewHost* host = &ctx.host();
  std::weak_ptr<bool> hostAlive = ctx.host().aliveToken();
  std::weak_ptr<Coordinator> weak = coordinator;

  ui::View field = ui::TextField(placeholder, text.binding(), ui::TextFieldOptions{placeholder, true, false})
                       .font(DesignTokens::Typography::paneTitle.font())
                       .truncationMode(ui::TruncationMode::middle)
                       .focused(focus)
                       .onSubmit([weak] {
                         if (auto c = weak.lock()) c->submit();
                       })
                       .onExitCommand([weak] {
                         if (auto c = weak.lock()) c->cancel();
                       })
                       .background(ui::GeometryReader([frame](const ui::GeometryProxy& proxy) {
                         *frame = proxy.frame(ui::CoordinateSpace::global());
                         return ui::ColorView(ui::Color::clear());
                       }));
  return field
      .onAppear([weak, focus, host, hostAlive] {
        // On the next turn the window has finished setting up its views.
        onNextTurn([weak, focus, host, hostAlive] {
          auto c = weak.lock();
          auto alive = hostAlive.lock();
          // The view may have gone, or the edit may have ended, between appearing and this turn;
          // taking the focus then would be wrong.
          if (!c || !alive || !*alive || c->isDone()) return;
          focus.set(true);
          c->attach(windowHosting(*host));
        });
      })
      .onChange<bool>(focus.get(),
                      [weak](const bool& was, const bool& now) {
                        // Only a change from focused to not focused ends the edit; gaining the
                        // focus passes through here too and is ignored.
                        if (!was || now) return;
                        if (auto c = weak.lock()) c->textDidEndEditing();
                      })
      .onDisappear([weak] {
        if (auto c = weak.lock()) c->finishOnDismantle();
      });
}

// ---- The title's rename ---------------------------------------------------------------------------------

void WorkspaceTitleRenameField::commit(const std::string& entered) const {
  if (!router || !store) return;
  const std::optional<ActionID>& renaming = router->renamingWorkspaceID();
  // A delivery that arrives late, after a cancel or once another workspace is being renamed, stops
  // here and writes nothing.
  if (!renaming || *renaming != workspaceID) return;
  // Cleared before the remaining checks, so rename mode ends even when the workspace is gone or
  // the name turns out not to need a change.
  router->setRenamingWorkspaceID(std::nullopt);
  const auto& workspaces = store->workspaces();
  auto it = std::find_if(workspaces.begin(), workspaces.end(), [&](const CatalogAction& a) { return a.id == workspaceID; });
  if (it == workspaces.end()) return;
  if (!renamedWorkspaceName(entered, it->name)) return;
  // A copy, so the rename does not work on an element of the store's own list while that list may
  // change.
  const CatalogAction workspace = *it;
  WorkspaceSettingsRouter::rename(workspace, entered, *router, LibraryServices::updateWorkspace);
}

void WorkspaceTitleRenameField::cancel() const {
  if (router) router->setRenamingWorkspaceID(std::nullopt);
}

ui::View WorkspaceTitleRenameField::body(ui::BodyContext&) const {
  // The callbacks carry a copy of this struct, because finishOnDismantle can deliver the text a
  // turn after the view has gone.
  const WorkspaceTitleRenameField self = *this;
  return ui::View(WorkspaceRenameTextField{name, standardLocalize("settings.workspaces.row.name", "Workspace name"),
                                           [self](const std::string& text) { self.commit(text); }, [self] { self.cancel(); }})
      .frame(ui::FlexibleFrame().maxWidth(280))
      .accessibilityIdentifier("workspace.rename.field");
}

}  // namespace quillmere
