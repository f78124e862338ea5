// drawnStillUntilAnimated: a view drawn in another's stead until an animation runs inside that one, for a
// view whose pieces are kept apart for its animations (fades) and that, never animated, is one kept layer.
#pragma once

#include "platform/ui/View.h"

namespace quillmere::platform::ui {

// Until an animation first runs inside `view`, `still` is drawn in its stead: a view that draws what
// `view` draws at rest in fewer pieces, its first layer kept as reusingDrawingFromFirstDraw() keeps one
// (so `still` is an equatable value). From then on `view` is drawn, its pieces kept for the animations to
// come, and `still` is let go with its kept layer. `still` is laid out in the bounds of `view` and is
// neither hit nor read by assistive technology; `view` keeps its place for both.
View drawnStillUntilAnimated(View view, View still);

}  // namespace quillmere::platform::ui
