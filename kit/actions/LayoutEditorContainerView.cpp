#include "kit/actions/LayoutEditorContainerView.h"

#include "kit/ui/ModalAlert.h"
#include "kit/vocabulary/Localized.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/EventDelivery.h"
#include "platform/ui/SheetWindow.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Rect;

LayoutEditorContainerHost::LayoutEditorContainerHost(const LayoutEditorSession& session,
                                                     std::function<void(const LayoutEditorCompletion&)> onComplete,
                                                     LayoutEditorCoordinator::Save save)
    : PlatformView(Rect{0, 0, LayoutEditorContainerView::preferredSize().width, LayoutEditorContainerView::preferredSize().height}),
      controller_(LayoutEditorCoordinator::makeViewController(session, std::move(onComplete), std::move(save))) {
  // The sheet is the opener's: its completion dismisses it, and the window it shows in stays.
  controller_->closeWindow = [] {};
  addSubview(controller_->takeView());
}

LayoutEditorContainerHost::~LayoutEditorContainerHost() {
  // The sheet's view goes first: its callbacks check the controller's liveness, not the other way.
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
}

void LayoutEditorContainerHost::layout() {
  for (const auto& sub : subviews()) sub->setFrame(bounds());
}

platform::Size LayoutEditorContainerView::preferredSize() {
  static const platform::Size size{CustomLayoutEditorViewController::sheetWidth,
                                   CustomLayoutEditorViewController::sheetHeight()};
  return size;
}

ui::View LayoutEditorContainerView::body(ui::BodyContext&) const {
  const LayoutEditorSession s = session;
  const auto done = onComplete;
  const auto saving = save;
  const auto made = onMade;
  const platform::Size size = preferredSize();
  return ui::PlatformViewRepresentable([s, done, saving, made] {
           auto host = std::make_unique<LayoutEditorContainerHost>(s, done, saving);
           if (made) made(*host);
           return host;
         })
      .frame(size.width, size.height);
}

// ---- The sheet window ---------------------------------------------------------------------------------

LayoutEditorSheetPresenter::LayoutEditorSheetPresenter(ParentWindow parent, LayoutEditorCoordinator::Save save)
    : parent_(std::move(parent)), save_(std::move(save)) {}

LayoutEditorSheetPresenter::~LayoutEditorSheetPresenter() { dismiss(); }

bool LayoutEditorSheetPresenter::open(const LayoutEditorSession& session) {
  ui::Window* parent = parent_ ? parent_() : nullptr;
  if (!parent || !parent->isVisible()) return false;
  dismiss();
  session_ = session;
  parentWindow_ = parent;
  // The editor users open from a pane: the same container view, in a sheet window on the parent.
  std::weak_ptr<bool> alive = alive_;
  LayoutEditorContainerView editor{session, [this, alive](const LayoutEditorCompletion& c) {
                                     if (!alive.expired()) complete(c);
                                   }};
  editor.save = save_;
  editor.onMade = [this, alive](LayoutEditorContainerHost& host) {
    if (!alive.expired()) host_ = &host;
  };
  auto window = ui::makeSheetWindow(LayoutEditorContainerView::preferredSize());
  window->setDelegate(this);
  window->setContentRootView(ui::View(std::move(editor)));
  window_ = std::move(window);
  if (ui::WindowBridge* bridge = ui::Window::defaultBridge(); bridge && bridge->notifications()) {
    parentClosing_ = bridge->notifications()->addObserver(
        ui::Window::kWillCloseNotification,
        [this, alive](const platform::Notification&) {
          if (alive.expired() || !window_) return;
          if (CustomLayoutEditorViewController* c = controller()) c->viewWillDisappear();
          closeSheet(false);
        },
        parent);
  }
  parent->beginSheet(*window_);
  return true;
}

void LayoutEditorSheetPresenter::complete(const LayoutEditorCompletion& completion) {
  if (completion.kind == LayoutEditorCompletion::Kind::duplicateConflict && completion.conflict) {
    ModalAlert::Request request;
    request.style = ModalAlert::Style::warning;
    request.messageText = completion.conflict->title();
    request.informativeText = completion.conflict->message();
    request.buttons = {appshell::localized("editor.alert.ok", "OK", "OK")};
    (void)ModalAlert::run(std::move(request));
  } else {
    closeSheet();
  }
  if (onComplete) {
    auto told = onComplete;
    told(completion);
  }
}

void LayoutEditorSheetPresenter::closeSheet(bool refocusParent) {
  if (!window_) return;
  parentClosing_.reset();
  std::unique_ptr<ui::Window> window = std::move(window_);
  ui::Window* parent = parentWindow_;
  window->close();
  window->setDelegate(nullptr);
  host_ = nullptr;
  session_.reset();
  parentWindow_ = nullptr;
  // Closed from inside its own event: it goes once that is over.
  ui::EventDelivery::release(std::move(window));
  // The parent is the key window again, so Edit > Undo reaches its undo stack.
  if (!refocusParent) return;
  for (ui::Window* w : ui::Window::allWindows())
    if (w == parent && parent->isVisible()) parent->makeKey();
}

void LayoutEditorSheetPresenter::dismiss() {
  if (!window_) return;
  if (CustomLayoutEditorViewController* c = controller()) c->viewWillDisappear();
  closeSheet();
}

void LayoutEditorSheetPresenter::windowWillClose(ui::Window& window) {
  if (&window != window_.get()) return;
  if (CustomLayoutEditorViewController* c = controller()) c->viewWillDisappear();
}

}  // namespace quillmere
