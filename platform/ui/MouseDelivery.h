// One hit test per press across the program's windows: the program's mouse events as the window server
// hands them over go to the window under the pointer, except that every drag and the release of a press
// go to the window that took the press, wherever the pointer is (over another window, or over none), as
// the system sends a press's events. Inside that window, the view that took the press takes them in
// turn (Window::sendMouse, ViewHost::sendMouse). Main thread.
//
//   deliverMouse(event, windowUnderPointer);   // event.location on the desktop (global, y down)
#pragma once

#include "platform/ui/Input.h"

namespace quillmere::platform::ui {

class Window;

// `underPointer`: the window the server's hit test found there, if one of the program's. Answers
// whether a window took the event.
bool deliverMouse(const MouseEvent& event, Window* underPointer);
// The window that took the press under way; none between presses, or for a press outside the
// program's windows.
Window* pressedWindow();

}  // namespace quillmere::platform::ui
