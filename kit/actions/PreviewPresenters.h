// The preview controller behind the shortcut manager's preview seam: each presenter owns one controller
// (and so one panel) and opens it without an origin frame, as the shortcut manager's previews are.
#pragma once

#include <memory>

#include "kit/actions/ShortcutPreviewCoordinator.h"
#include "kit/overlays/PreviewController.h"

namespace quillmere {

class ShortcutPreviewControllerPresenter final : public ShortcutPreviewPresenting {
 public:
  explicit ShortcutPreviewControllerPresenter(std::shared_ptr<PreviewControlling> controller = PreviewController::make())
      : controller_(std::move(controller)) {}

  void open(const platform::Screen& screen, const WindowRef& window, const Action& action) override {
    controller_->open(screen, window, action, std::nullopt);
  }
  void close() override { controller_->close(); }

  const std::shared_ptr<PreviewControlling>& controller() const { return controller_; }

 private:
  std::shared_ptr<PreviewControlling> controller_;
};

}  // namespace quillmere
