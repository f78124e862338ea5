// Where a presented sheet, popover or alert shows in its presenter's coordinates, for readers that place
// it as its window does (the simulator's accessibility reading). Main thread.
#pragma once

#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui {

class Presentation;
class ViewHost;

// In the owner's coordinates: where the presentation's window shows its content (a popover's body, a
// sheet, an alert). Empty for a presentation without a window of its own (menus; any presented by a host
// in no window).
Rect presentationFrame(ViewHost& owner, const Presentation& p);

}  // namespace quillmere::platform::ui
