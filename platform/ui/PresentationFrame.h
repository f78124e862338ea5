// Where a presented sheet, popover or alert shows, for readers that place it as its window or its host's
// input and drawing do (the simulator's accessibility reading). Main thread.
#pragma once

#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui {

class Presentation;
class ViewHost;

// In the owner's coordinates: where the presentation's window shows its content (a popover's body, a
// sheet, an alert); outside a window, a sheet centred at the owner's top and a popover beside its anchor.
// Empty for presentations without content or window (menus, alerts outside a window).
Rect presentationFrame(ViewHost& owner, const Presentation& p);

}  // namespace quillmere::platform::ui
