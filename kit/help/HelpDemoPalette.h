// The miniature of the action card that follows the pointer while a demo's gesture runs.
#pragma once

#include "kit/overlays/CursorPreviewOverlay.h"
#include "kit/vocabulary/ActionID.h"
#include "platform/ui/View.h"

namespace quillmere {

struct HelpDemoCursorPreview {
  ActionID actionID;
  CursorPreviewOverlay::OverlayMode mode{CursorPreviewOverlay::OverlayMode::followMouse};
  double scale{0.75};

  // The card's size before scaling: 88 x 55 centred, 46 x 27.5 following the pointer.
  platform::Size cardSize() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
