// The title bar's close, miniaturise and zoom buttons of a full-size content view: where the window draws
// them (content that must stay readable under the title bar starts past them), how a press on one is
// tracked to its release, and the elements assistive technology reads for them.
#pragma once

#include <optional>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/ui/Accessibility.h"

namespace quillmere::platform::ui {

class Window;
enum class WindowButton : uint8_t;

// In the window's coordinates (points, y down): three 12-point circles, 20 points apart.
inline constexpr Rect kTitleBarButtonsArea{8, 8, 52, 12};
inline constexpr double kTitleBarButtonPitch = 20;

// Where a button is drawn, in window coordinates; a press anywhere in it hits the button.
Rect titleBarButtonFrame(WindowButton button);
// The platform's subrole of a button ("AXCloseButton", "AXMinimizeButton", "AXZoomButton").
const char* titleBarButtonSubrole(WindowButton button);
// The elements of the buttons a window shows, in the title bar's order, each pressed as a click does.
std::vector<AXElement> titleBarButtonElements(const Window& window);

}  // namespace quillmere::platform::ui
