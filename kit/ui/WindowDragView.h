// Empty window areas that move their window: the settings window's strips under the title bar and the
// workspace window's header use them.
#pragma once

#include "platform/ui/BodyContext.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/View.h"

namespace quillmere {

// A platform view on which a mouse-down starts a window drag.
class WindowDragView final : public platform::ui::PlatformView {
 public:
  using PlatformView::PlatformView;
  bool mouseDownCanMoveWindow() const override { return true; }
};

// Hosts one WindowDragView at whatever size it is given; nothing to update afterwards.
struct SettingsWindowDragArea {
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const SettingsWindowDragArea&, const SettingsWindowDragArea&) = default;
};

}  // namespace quillmere
