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
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Node.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using Field = WorkspaceRenameTextField::FocusingTextField;
using Coordinator = WorkspaceRenameTextField::Coordinator;

namespace {

platform::MainLoop* mainLoop() { return platform::Platform::installed() ? platform::Platform::current().mainLoop : nullptr; }
platform::NotificationCenter* notifications() {
  return platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
}

void onNextTurn(std::function<void()> work) {
  if (platform::MainLoop* loop = mainLoop()) loop->post(std::move(work));
  else work();
}

}  // namespace

// ---- The field ----------------------------------------------------------------------------------------

Field::FocusingTextField(std::string text) : TextFieldView(std::move(text)) {}
Field::~FocusingTextField() { *alive_ = false; }

void Field::viewDidMoveToWindow() {
  TextFieldView::viewDidMoveToWindow();
  if (onWindowChange) onWindowChange(window());
  if (!window()) return;
  // The window finishes setting up its views first.
  std::weak_ptr<bool> alive = alive_;
  onNextTurn([this, alive] {
    auto a = alive.lock();
    if (!a || !*a || !window()) return;
    if (window()->makeFirstResponder(this))
      if (ui::FieldEditor* editor = currentEditor()) editor->selectAll();
  });
}

std::string WorkspaceRenameTextField::currentText(ui::TextFieldView& field) {
  if (ui::FieldEditor* editor = field.currentEditor()) return editor->string();
  return field.stringValue();
}

// ---- The coordinator ----------------------------------------------------------------------------------

Coordinator::Coordinator(std::function<void(const std::string&)> submit, std::function<void()> cancel)
    : onSubmit(std::move(submit)), onCancel(std::move(cancel)) {}

Coordinator::~Coordinator() { detach(); }

Field* Coordinator::liveField() const {
  auto alive = fieldAlive_.lock();
  return alive && *alive ? field_ : nullptr;
}

void Coordinator::attach(Field& field, ui::Window* window) {
  // A field moving between windows never keeps the old window's watchers.
  detach();
  if (!window || isDone_) return;
  field_ = &field;
  fieldAlive_ = field.liveness();
  std::weak_ptr<Coordinator> weak = weak_from_this();
  const uint32_t number = window->windowNumber();
  mouseMonitor_ = ui::LocalEventMonitors::shared().addMouseMonitor(
      ui::kLeftMouseDownMask | ui::kRightMouseDownMask,
      [weak, number](const ui::MouseEvent& event, uint32_t windowNumber) -> std::optional<ui::MouseEvent> {
        auto self = weak.lock();
        if (!self || windowNumber != number || self->isDone_) return event;
        Field* f = self->liveField();
        if (!f) return event;
        if (!f->convertToWindow(f->bounds()).contains(event.location)) self->endEditing();
        return event;
      });
  if (platform::NotificationCenter* center = notifications()) {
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

void Coordinator::finish() {
  isDone_ = true;
  detach();
}

void Coordinator::endEditing() {
  Field* f = liveField();
  if (!f || isDone_) return;
  // Ending the edit normally reports itself at once, which submits.
  if (ui::Window* w = f->window()) w->makeFirstResponder(nullptr);
  if (isDone_) return;
  finish();
  if (onSubmit) onSubmit(WorkspaceRenameTextField::currentText(*f));
}

bool Coordinator::doCommand(const std::string& selector) {
  if (selector == "insertNewline:") {
    if (!isDone_) {
      Field* f = liveField();
      const std::string text = f ? WorkspaceRenameTextField::currentText(*f) : std::string();
      finish();
      if (onSubmit) onSubmit(text);
    }
    return true;
  }
  if (selector == "cancelOperation:") {
    if (!isDone_) {
      finish();
      if (onCancel) onCancel();
    }
    return true;
  }
  return false;
}

void Coordinator::textDidEndEditing() {
  Field* f = liveField();
  if (!f || isDone_) return;
  finish();
  if (onSubmit) onSubmit(f->stringValue());
}

void Coordinator::finishOnDismantle(Field& field) {
  detach();
  if (isDone_) return;
  const std::string text = WorkspaceRenameTextField::currentText(field);
  isDone_ = true;
  // The view that owned the field may be gone by then; the rename still completes.
  std::function<void(const std::string&)> submit = onSubmit;
  onNextTurn([submit, text] {
    if (submit) submit(text);
  });
}

// ---- The declarative wrapper ----------------------------------------------------------------------------

ui::View WorkspaceRenameTextField::body(ui::BodyContext& ctx) const {
  auto coordinator = ctx.stateObject<Coordinator>([&] { return std::make_shared<Coordinator>(onSubmit, onCancel); });
  // The latest actions on every update; the text and placeholder only at creation.
  coordinator->onSubmit = onSubmit;
  coordinator->onCancel = onCancel;
  const std::string text = initialText;
  const std::string prompt = placeholder;
  std::weak_ptr<Coordinator> weak = coordinator;
  return ui::PlatformViewRepresentable(
      [text, prompt, weak]() -> std::unique_ptr<ui::PlatformView> {
        auto field = std::make_unique<Field>(text);
        field->setPlaceholderString(prompt);
        field->setFont(DesignTokens::Typography::paneTitle.font());
        field->setBezeled(true);
        Field* raw = field.get();
        field->doCommand = [weak](const std::string& selector) {
          auto c = weak.lock();
          return c ? c->doCommand(selector) : false;
        };
        field->onEndEditing = [weak] {
          if (auto c = weak.lock()) c->textDidEndEditing();
        };
        std::weak_ptr<bool> alive = raw->liveness();
        field->onWindowChange = [weak, raw, alive](ui::Window* window) {
          auto c = weak.lock();
          auto a = alive.lock();
          if (c && a && *a) c->attach(*raw, window);
        };
        return field;
      },
      nullptr,
      [weak](ui::PlatformView& view) {
        if (auto c = weak.lock()) c->finishOnDismantle(static_cast<Field&>(view));
      });
}

// ---- The title's rename ---------------------------------------------------------------------------------

void WorkspaceTitleRenameField::commit(const std::string& entered) const {
  if (!router || !store) return;
  const std::optional<ActionID>& renaming = router->renamingWorkspaceID();
  if (!renaming || *renaming != workspaceID) return;
  router->setRenamingWorkspaceID(std::nullopt);
  const auto& workspaces = store->workspaces();
  auto it = std::find_if(workspaces.begin(), workspaces.end(), [&](const CatalogAction& a) { return a.id == workspaceID; });
  if (it == workspaces.end()) return;
  if (!renamedWorkspaceName(entered, it->name)) return;
  const CatalogAction workspace = *it;
  WorkspaceSettingsRouter::rename(workspace, entered, *router, LibraryServices::updateWorkspace);
}

void WorkspaceTitleRenameField::cancel() const {
  if (router) router->setRenamingWorkspaceID(std::nullopt);
}

ui::View WorkspaceTitleRenameField::body(ui::BodyContext&) const {
  const WorkspaceTitleRenameField self = *this;
  return ui::View(WorkspaceRenameTextField{name, standardLocalize("settings.workspaces.row.name", "Workspace name"),
                                           [self](const std::string& text) { self.commit(text); }, [self] { self.cancel(); }})
      .frame(ui::FlexibleFrame().maxWidth(280))
      .accessibilityIdentifier("workspace.rename.field");
}

}  // namespace quillmere
