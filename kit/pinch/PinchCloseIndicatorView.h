// PinchCloseIndicatorView: the close badge that replaces the cursor during a claimed close pinch: an
// "xmark" in bold 9-point system red, on a white disc of the control icon frame (20 points) with a faint
// shadow, centred in the indicator panel's 28 x 28 points; hidden from accessibility.
#pragma once

#include "platform/ui/View.h"

namespace quillmere {

struct PinchCloseIndicatorView {
  platform::ui::View body() const;
};

}  // namespace quillmere
