/*
 * Places, draws and tracks the three title bar buttons and lists them for assistive technology.
 * One frame function serves drawing, hit testing and the accessibility elements, so the three
 * agree on where a button is. A mouse press is held in titleBarPress_ from down to up, and drawing
 * reads it to darken the button. A completed click and an accessibility press both end in
 * pressTitleBarButton, which checks again whether the button may act.
 */
#include "platform/ui/TitleBarButtons.h"

#include <algorithm>

#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

namespace {

// The order in which the buttons are drawn, hit tested and listed. Their places come from the
// enumerators' values instead, so reordering this list moves no button.
constexpr WindowButton kButtons[] = {WindowButton::close, WindowButton::miniaturize, WindowButton::zoom};

const char* buttonLabel(WindowButton button) {
  switch (button) {
    case WindowButton::close: return "close button";
    case WindowButton::miniaturize: return "minimize button";
    case WindowButton::zoom: return "zoom button";
  }
  return "";
}

}  // namespace

// The area's height is used for both sides, which makes the frame a square and the ellipse drawn
// in it a circle. A button of value 2 starts at 8 + 2 * 20 = 48 and ends at 60, the area's right
// edge.
Rect titleBarButtonFrame(WindowButton button) {
  const Rect& area = kTitleBarButtonsArea;
  const double index = static_cast<double>(static_cast<unsigned>(button));
  return Rect{area.minX() + index * kTitleBarButtonPitch, area.minY(), area.height(), area.height()};
}

const char* titleBarButtonSubrole(WindowButton button) {
  switch (button) {
    case WindowButton::close: return "AXCloseButton";
    case WindowButton::miniaturize: return "AXMinimizeButton";
    case WindowButton::zoom: return "AXZoomButton";
  }
  return "";
}

std::vector<AXElement> titleBarButtonElements(const Window& window) {
  std::vector<AXElement> out;
  if (!window.showsTitleBarButtons()) return out;
  const uint32_t number = window.windowNumber();
  for (WindowButton button : kButtons) {
    // A hidden button gets no element, while a disabled one is still listed, marked as not
    // enabled.
    if (window.isButtonHidden(button)) continue;
    AXElement e;
    e.role = "AXButton";
    e.subrole = titleBarButtonSubrole(button);
    e.label = buttonLabel(button);
    e.enabled = window.isButtonEnabled(button);
    e.frame = titleBarButtonFrame(button);
    e.hasDefaultAction = true;
    // Found again by its number: the press may come after the window went.
    e.pressCallback = [number, button] {
      if (Window* w = Window::withNumber(number)) w->pressTitleBarButton(button);
    };
    out.push_back(std::move(e));
  }
  return out;
}

// ---- The window's side ----------------------------------------------------------------------------------

bool Window::showsTitleBarButtons() const { return (style_ & kTitled) && (style_ & kFullSizeContentView); }

// Disabled buttons are found too; the caller decides what a press on one does. The 8 points
// between two frames hit nothing.
std::optional<WindowButton> Window::titleBarButtonAt(Point windowLocation) const {
  if (!showsTitleBarButtons()) return std::nullopt;
  for (WindowButton button : kButtons)
    if (!isButtonHidden(button) && titleBarButtonFrame(button).contains(windowLocation)) return button;
  return std::nullopt;
}

// None while the pointer is off the held button, although the press is still being tracked.
std::optional<WindowButton> Window::highlightedTitleBarButton() const {
  if (!titleBarPress_ || !titleBarPress_->inside) return std::nullopt;
  return titleBarPress_->button;
}

// Gives whether the action was carried out. A visible sheet blocks all three buttons, since the
// window waits on it.
bool Window::pressTitleBarButton(WindowButton button) {
  if (!showsTitleBarButtons() || !isButtonEnabled(button)) return false;
  if (attachedSheet_ && attachedSheet_->isVisible()) return false;
  switch (button) {
    case WindowButton::close: return performClose();
    case WindowButton::miniaturize: return miniaturize();
    case WindowButton::zoom: {
      // Zooming needs a screen to fill; a window that is on none gives false.
      const std::optional<Screen> s = screen();
      return s && zoom(s->visibleFrame);
    }
  }
  return false;
}

// Gives whether the event was consumed. Once a press has begun on a button, its drags and its
// release are consumed even far outside the frame, so that the content never sees the rest of a
// click whose start it missed.
bool Window::trackTitleBarButton(const MouseEvent& e) {
  switch (e.type) {
    case MouseEvent::Type::down: {
      if (e.button != MouseButton::left) return false;
      // A disabled button does nothing with the press: it goes on to the title bar under it, which may
      // move the window.
      const std::optional<WindowButton> button = titleBarButtonAt(e.location);
      if (!button || !isButtonEnabled(*button)) return false;
      // The window lets go of any mouse target and drag it held, so that the press belongs to the
      // button alone.
      mouseTarget_ = nullptr;
      targetGotDown_ = false;
      drag_.reset();
      titleBarPress_ = TitleBarPress{*button, true};
      return true;
    }
    case MouseEvent::Type::dragged:
      if (!titleBarPress_) return false;
      // Worked out afresh at each drag, so sliding off the button and back on arms it again.
      titleBarPress_->inside = titleBarButtonFrame(titleBarPress_->button).contains(e.location);
      return true;
    case MouseEvent::Type::up: {
      if (!titleBarPress_) return false;
      // Copied and cleared before the action runs: the action may close the window, and nothing it
      // sets off should find the button still held.
      const TitleBarPress press = *titleBarPress_;
      titleBarPress_.reset();
      if (press.inside && titleBarButtonFrame(press.button).contains(e.location)) pressTitleBarButton(press.button);
      return true;
    }
    default:
      return false;
  }
}

void Window::drawTitleBarButtons(GraphicsContext& ctx, Appearance appearance) const {
  if (!showsTitleBarButtons()) return;
  // Indexed by the button's value, so the order must match the enumerators.
  const RGBA lit[] = {{1, 0.37, 0.34, 1}, {1, 0.74, 0.18, 1}, {0.16, 0.78, 0.25, 1}};
  const RGBA off = isDark(appearance) ? RGBA{1, 1, 1, 0.2} : RGBA{0, 0, 0, 0.12};
  // A window whose sheet is key looks key: the sheet has the keys on its behalf. While another
  // application is in front, the key window's buttons grey as its content does.
  bool keyLooking = key_;
  // A sheet may carry a sheet of its own, so the whole chain is walked until a key one is found.
  for (const Window* sheet = attachedSheet_; sheet && !keyLooking; sheet = sheet->attachedSheet_) keyLooking = sheet->key_;
  // With no platform installed, or no application object in it, the program counts as active.
  const OwnApplication* application = Platform::installed() ? Platform::current().ownApplication : nullptr;
  const bool programActive = !application || application->isActive();
  // A grey button darkens as well: the light appearance's alpha of 0.12 is raised to 0.35 so that
  // the press shows, while a lit one keeps its alpha of 1.
  const std::optional<WindowButton> held = highlightedTitleBarButton();
  for (WindowButton button : kButtons) {
    if (isButtonHidden(button)) continue;
    const bool on = isButtonEnabled(button) && keyLooking && programActive;
    RGBA colour = on ? lit[static_cast<unsigned>(button)] : off;
    // Held down, the button darkens as the platform's do.
    if (held == button) colour = RGBA{colour.red * 0.7, colour.green * 0.7, colour.blue * 0.7, std::max(colour.alpha, 0.35)};
    ctx.fill(Path::ellipse(titleBarButtonFrame(button)), colour);
  }
}

}  // namespace quillmere::platform::ui
