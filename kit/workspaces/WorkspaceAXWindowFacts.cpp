/*
 * Decides whether a window can be placed: a standard window passes on subrole alone, while a
 * dialog exactly 100 wide fails.
 */
#include "kit/workspaces/WorkspaceAXWindowFacts.h"

namespace quillmere {

bool WorkspaceAXWindowFacts::isPlaceableWindow() const {
  if (role != "AXWindow" || !subrole) return false;
  if (*subrole == "AXStandardWindow") return true;
  if (*subrole != "AXDialog") return false;
  return frame.width() > 100 && frame.height() > 50 && isMovable &&
         (hasCloseButton || hasMinimizeButton || hasZoomButton);
}

}  // namespace quillmere
