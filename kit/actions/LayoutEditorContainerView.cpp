/*
 * Puts the layout editor's controller and view into a host view, wraps that host for declarative
 * sheets, and runs the same wrapper in a sheet window over a parent. The presenter learns of the
 * host through onMade and reaches the controller through it. Completions come back to complete(),
 * which either shows a conflict alert or closes the sheet; the end of the sheet comes back to
 * ended(), which clears the presenter's state. Callbacks that capture the presenter test alive_
 * first, as they may outlast it.
 */
#include "kit/actions/LayoutEditorContainerView.h"

#include "kit/ui/ModalAlert.h"
#include "kit/vocabulary/Localized.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BodyContext.h"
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

// Members are destroyed before the base class, so without this loop the subviews held by
// PlatformView would outlive controller_.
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
  // The factory captures copies, not this, so it doesn't depend on the lifetime of this view
  // value. The host is on the heap, so the reference given to made stays good after the pointer is
  // returned.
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

// alive_ still exists while this body runs, so an end reported during the close still reaches
// ended(); a later one finds it expired.
LayoutEditorSheetPresenter::~LayoutEditorSheetPresenter() { dismiss(); }

// Looks the sheet up by number each time, so no pointer to a window owned by the parent is kept; 0
// means no sheet.
ui::Window* LayoutEditorSheetPresenter::window() const { return sheet_ ? ui::Window::withNumber(sheet_) : nullptr; }

bool LayoutEditorSheetPresenter::open(const LayoutEditorSession& session) {
  ui::Window* parent = parent_ ? parent_() : nullptr;
  if (!parent || !parent->isVisible()) return false;
  // Comes after the parent check, so a refused open leaves the current sheet alone, and before
  // session_ is set, because ended() resets session_.
  dismiss();
  session_ = session;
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
  window->setContentRootView(ui::View(std::move(editor)));
  sheet_ = parent->beginSheet(std::move(window), [this, alive] {
                    if (!alive.expired()) ended();
                  }).windowNumber();
  return true;
}

void LayoutEditorSheetPresenter::complete(const LayoutEditorCompletion& completion) {
  // A conflict kind without conflict details has nothing to show and takes the other branch, which
  // closes the sheet.
  if (completion.kind == LayoutEditorCompletion::Kind::duplicateConflict && completion.conflict) {
    ModalAlert::Request request;
    request.style = ModalAlert::Style::warning;
    request.messageText = completion.conflict->title();
    request.informativeText = completion.conflict->message();
    request.buttons = {appshell::localized("editor.alert.ok", "OK", "OK")};
    // On the editor's sheet, which stays open under it.
    request.sheetOn = sheet_;
    (void)ModalAlert::run(std::move(request));
  } else {
    dismiss();
  }
  if (onComplete) {
    // Runs a copy, so the handler may replace onComplete during the call; no member is touched
    // after it.
    auto told = onComplete;
    told(completion);
  }
}

void LayoutEditorSheetPresenter::ended() {
  // Must come before host_ is cleared, since controller() goes through host_.
  if (CustomLayoutEditorViewController* c = controller()) c->viewWillDisappear();
  sheet_ = 0;
  host_ = nullptr;
  session_.reset();
}

// Does nothing without a sheet. State is cleared in ended(), not here, so a sheet that goes with
// its parent gets the same cleanup.
void LayoutEditorSheetPresenter::dismiss() {
  // Closing ends the sheet: the parent takes its keys back; the window goes once the event is over.
  if (ui::Window* sheet = window()) sheet->close();
}

}  // namespace quillmere
