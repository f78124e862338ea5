// How an opener shows the custom layout editor. LayoutEditorContainerView hosts the sheet for one
// session inside declarative sheets (the openers present it as an item sheet keyed by the session's id,
// at preferredSize); LayoutEditorContainerHost is the AppKit view that owns the sheet's controller for
// it. LayoutEditorSheetPresenter shows the same container view as a sheet of a parent window (the
// settings window) for openers that are not declarative views, shows the conflict alert of a refused
// save, and drops the sheet when it reports saved or cancelled. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kit/actions/CustomLayoutEditorViewController.h"
#include "kit/actions/LayoutEditorCoordinator.h"
#include "kit/actions/LayoutEditorSession.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {
class BodyContext;
}

namespace quillmere {

class LayoutEditorContainerHost final : public platform::ui::PlatformView {
 public:
  LayoutEditorContainerHost(const LayoutEditorSession& session, std::function<void(const LayoutEditorCompletion&)> onComplete,
                            LayoutEditorCoordinator::Save save);
  ~LayoutEditorContainerHost() override;
  CustomLayoutEditorViewController& controller() { return *controller_; }
  bool isFlipped() const override { return true; }
  void layout() override;

 private:
  std::unique_ptr<CustomLayoutEditorViewController> controller_;
};

struct LayoutEditorContainerView {
  LayoutEditorSession session;
  std::function<void(const LayoutEditorCompletion&)> onComplete;
  LayoutEditorCoordinator::Save save{LayoutEditorCoordinator::saveToLibrary};
  // Told the host once it is made (a presenter that reads the editor's controller).
  std::function<void(LayoutEditorContainerHost&)> onMade{};

  // 600 x 477: the sheet's width and its button band's top plus 48.
  static platform::Size preferredSize();
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  // Updating the container changes nothing: the sheet keeps what it was made with.
  friend bool operator==(const LayoutEditorContainerView& a, const LayoutEditorContainerView& b) {
    return a.session == b.session;
  }
};

class LayoutEditorSheetPresenter final {
 public:
  using ParentWindow = std::function<platform::ui::Window*()>;
  explicit LayoutEditorSheetPresenter(ParentWindow parent, LayoutEditorCoordinator::Save save = LayoutEditorCoordinator::saveToLibrary);
  ~LayoutEditorSheetPresenter();
  LayoutEditorSheetPresenter(const LayoutEditorSheetPresenter&) = delete;
  LayoutEditorSheetPresenter& operator=(const LayoutEditorSheetPresenter&) = delete;

  // Opens the session's sheet over the parent window, key; an open one goes first, unsaved. False (nothing
  // opened) without a visible parent.
  bool open(const LayoutEditorSession& session);
  bool isOpen() const { return window() != nullptr; }
  platform::ui::Window* window() const;
  CustomLayoutEditorViewController* controller() const { return host_ ? &host_->controller() : nullptr; }
  const std::optional<LayoutEditorSession>& session() const { return session_; }
  // Closes an open sheet without saving and without asking (the end of a scripted run); the sheet goes
  // the same way with the window it sits on.
  void dismiss();
  // Told every completion after the presenter acted on it.
  std::function<void(const LayoutEditorCompletion&)> onComplete;

 private:
  void complete(const LayoutEditorCompletion& completion);
  // The sheet ended, however: the editor clears its staged shortcut.
  void ended();

  ParentWindow parent_;
  LayoutEditorCoordinator::Save save_;
  std::optional<LayoutEditorSession> session_;
  std::uint32_t sheet_{0};  // the sheet's window number; the parent window owns it (Window::beginSheet)
  LayoutEditorContainerHost* host_{nullptr};
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
