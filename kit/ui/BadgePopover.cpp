#include "kit/ui/BadgePopover.h"

#include "platform/ui/EventMonitor.h"

namespace quillmere {

namespace ui = platform::ui;

void BadgePopoverState::anchorClicked(double now) {
  if (isPresented) {
    isPresented = false;
    dismissedAt.reset();
    return;
  }
  if (dismissedAt && now - *dismissedAt < reopenGuard) {
    dismissedAt.reset();
    return;
  }
  isPresented = true;
}

void BadgePopoverState::presentationWritten(bool presented, double now) {
  if (presented || !isPresented) return;
  isPresented = false;
  dismissedAt = now;
}

bool BadgePopoverState::escapePressed(double now) {
  if (!isPresented) return false;
  isPresented = false;
  dismissedAt = now;
  return true;
}

void BadgeKeyMonitor::start(KeyDownHandler onKeyDown) {
  stop();
  handler_ = std::make_shared<KeyDownHandler>(std::move(onKeyDown));
  std::weak_ptr<KeyDownHandler> weak = handler_;
  monitor_.emplace(ui::LocalEventMonitors::shared().addKeyMonitor(
      ui::kKeyDownMask, [weak](const ui::KeyEvent& event) -> std::optional<ui::KeyEvent> {
        const auto handler = weak.lock();
        if (handler && *handler && (*handler)(event.keyCode)) return std::nullopt;
        return event;
      }));
}

void BadgeKeyMonitor::stop() {
  monitor_.reset();
  handler_.reset();
}

}  // namespace quillmere
