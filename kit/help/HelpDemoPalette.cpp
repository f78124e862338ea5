#include "kit/help/HelpDemoPalette.h"

#include "kit/dock/DockGestureBubbleView.h"
#include "kit/ui/ActionView.h"
#include "kit/ui/ActionViewConfiguration.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

platform::Size HelpDemoCursorPreview::cardSize() const {
  return mode == CursorPreviewOverlay::OverlayMode::centered ? platform::Size{88, 55} : platform::Size{46, 27.5};
}

ui::View HelpDemoCursorPreview::body(ui::BodyContext&) const {
  const auto descriptor = actionViewDescriptor(actionID);
  if (!descriptor) return ui::EmptyView();
  const platform::Size size = cardSize();
  const bool centered = mode == CursorPreviewOverlay::OverlayMode::centered;
  return ui::View(ActionView(*descriptor, false, false,
                             ActionViewConfiguration::cursorOverlay(centered, descriptor->content, size.width, size.height)))
      .frame(size.width, size.height)
      .scaleEffect(scale)
      .frame(size.width * scale, size.height * scale);
}

}  // namespace quillmere
