// The panes of the gesture, palette, shortcut and cycle settings registered with the detail column: the
// Gestures pane for its tab (over the current library's store; empty space with no library opened), and
// the title-bar commands of the Actions and Palette panes. Main thread.
#pragma once

namespace quillmere {

void registerGestureSettingsPanes();
// Back to the initial state of the shared command objects; the end of each program run does it.
void resetGestureSettingsPanes();

}  // namespace quillmere
