// Where a host shows a presented sheet or popover, for readers that place them as the host's input and
// drawing do (the simulator's accessibility reading). Main thread.
#pragma once

#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui {

class Presentation;
class ViewHost;

// In the owner's coordinates: a sheet centred at the top, a popover 8 points under its anchor's centre;
// empty for presentations without content (alerts, menus).
Rect presentationFrame(ViewHost& owner, const Presentation& p);

}  // namespace quillmere::platform::ui
