// PresentationWindow: the window of a popover, sheet, alert or confirmation dialog presented by a view
// host that is shown in a window. A popover is a borderless child window of the presenter's window,
// beside its anchor (flipped on its screen where that side lacks room), drawing its body, arrow and
// shadow and cut only by its screen; its content is proposed the popover's maximum width, so that text
// wraps within it. A sheet is a sheet window of the presenter's window (Window::beginSheet) at its
// content's ideal size. An alert or a dialog is a sheet window drawing its message, informative text and
// buttons (AlertContent). The presenting host makes, places and lets go of them
// (ViewHost::updatePresentationWindows). Main thread.
#pragma once

#include <memory>

#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

class Presentation;
class ViewHost;

class PresentationWindow final : public Window {
 public:
  // For a presentation of a host whose view is in `presenter`.
  PresentationWindow(const std::shared_ptr<Presentation>& presentation, Window& presenter);
  ~PresentationWindow() override;

  std::shared_ptr<Presentation> presentation() const { return presentation_.lock(); }
  // The window it hangs on; null once that window is gone.
  Window* presenter() const;
  // Sizes and places the window for the presentation as it is now (its anchor, its content), and shows
  // it the first time.
  void update();
  // Where its content is: in the window, and in the presenting host's coordinates.
  Rect contentFrame() const { return contentFrame_; }
  Rect contentFrameInOwner() const;
  // The popover's arrow: the edge of the anchor its body lies beyond and its tip, in window coordinates.
  Edge arrowSide() const { return side_; }
  Point arrowTip() const { return arrowTip_; }

  bool canBecomeKeyWindow() const override;
  bool performDefaultOrCancel(const KeyEvent& event) override;
  bool cancelOperation() override;
  void clickedOutside() override;

 private:
  class Chrome;
  std::weak_ptr<Presentation> presentation_;
  uint32_t presenter_{0};  // the presenter's window number
  Chrome* chrome_{nullptr};
  Rect contentFrame_;
  Point ownerOrigin_;  // the presenting host's top-left, global
  Edge side_{Edge::bottom};
  Point arrowTip_;
  bool shown_{false};
  bool updating_{false};
  ObserverToken resignActive_;  // a popover closes when the program stops being active
};

}  // namespace quillmere::platform::ui
