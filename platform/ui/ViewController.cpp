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
  return std::make_unique<HostingView>(root_, options_, initialSize_);
}

}  // namespace quillmere::platform::ui
