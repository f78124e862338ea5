/*
 * Hosts the draggable platform view by giving the representable a factory that makes it.
 */
#include "kit/ui/WindowDragView.h"

#include <memory>

#include "platform/ui/Views.h"

namespace quillmere {

using namespace platform::ui;

View SettingsWindowDragArea::body(BodyContext&) const {
  return PlatformViewRepresentable([] { return std::make_unique<WindowDragView>(); });
}

}  // namespace quillmere
