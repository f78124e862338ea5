// The program's `Window` for a window of the simulated desktop, through the backend in force: System
// Events addresses it by process and number, Accessibility by its element.
#pragma once

#include "kit/windows/Window.h"
#include "platform/sim/Desktop.h"

namespace quillmere::simhost {

WindowRef windowObject(const sim::AppWindow& window);

}  // namespace quillmere::simhost
