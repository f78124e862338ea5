// SimWindowBridge: the view layer's windows on the simulated window server: each window's record kept as
// it is in the desktop's own-window list, ordered there, and the displays' height and scale read from it. The sim
// host and tests install it with platform::ui::Window::setDefaultBridge.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/WindowBridge.h"

namespace quillmere::platform {
class NotificationCenter;
}

namespace quillmere::sim {

class Desktop;

class SimWindowBridge final : public platform::ui::WindowBridge {
 public:
  explicit SimWindowBridge(Desktop& desktop, platform::NotificationCenter* notifications = nullptr)
      : desktop_(desktop), notifications_(notifications) {}
  uint32_t addWindow(const platform::OwnWindow& record) override;
  void updateWindow(const platform::OwnWindow& record) override;
  void removeWindow(uint32_t number) override;
  void orderFront(uint32_t number) override;
  bool orderBelow(uint32_t number, uint32_t relativeTo) override;
  double primaryHeight() const override;
  double scaleFor(const platform::Rect& globalFrame) const override;
  platform::NotificationCenter* notifications() const override { return notifications_; }
  std::vector<uint32_t> frontToBack() const override;

 private:
  Desktop& desktop_;
  platform::NotificationCenter* notifications_;
};

}  // namespace quillmere::sim
