#include "platform/ui/ViewController.h"

namespace quillmere::platform::ui {

PlatformView& ViewController::view() {
  if (!viewPtr_) {
    view_ = loadView();
    viewPtr_ = view_.get();
  }
  return *viewPtr_;
}

std::unique_ptr<PlatformView> ViewController::takeView() {
  view();
  return std::move(view_);
}

std::unique_ptr<PlatformView> HostingController::loadView() {
  // Where the window decides the size, the view waits for the frame it gives: sized to fit first, the
  // content would be laid out once at its ideal size for nothing.
  std::optional<Size> initial = initialSize_;
  if (!initial && sizingOptions_ == kHostingSizingNone) initial = Size{};
  return std::make_unique<HostingView>(root_, options_, initial);
}

}  // namespace quillmere::platform::ui
