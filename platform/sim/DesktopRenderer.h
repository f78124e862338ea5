// DesktopRenderer: the simulated window server's compositing. Draws the desktop to an image, so that a
// person can see what happened: the displays in their arrangement, each with its menu bar (the frontmost
// application's name, the program's menu-bar extras, a clock), the Dock with its icons, other
// applications' windows with their titles and frames, and the program's own windows and panels with their
// content (the view layer's windows), all stacked in the window server's front-to-back order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/ui/Bitmap.h"

namespace quillmere::platform::ui {
class MenuBarExtra;
}

namespace quillmere::sim {

class Desktop;

struct DesktopRenderOptions {
  double scale{1};                  // device pixels per point of the image
  std::optional<uint32_t> display;  // only this display (its own frame), else all of them
  double margin{20};                // around the arrangement (whole-desktop images)
  std::optional<platform::Rect> area;  // only this part of the desktop (global), without outlines
  DesktopRenderOptions() = default;
  DesktopRenderOptions(double s, std::optional<uint32_t> d = std::nullopt) : scale(s), display(d) {}  // NOLINT
};

// One thing the picture shows, as the window server lists it.
struct DrawnSurface {
  enum class Kind : uint8_t { applicationWindow, programWindow, dock, menuBar };
  Kind kind{Kind::applicationWindow};
  uint32_t number{0};  // window-server number
  platform::Rect frame;  // global
  std::string title;
  std::string owner;  // the application's name
  double alpha{1};
};

// What renderDesktop draws over the wallpapers, back to front: the window server's on-screen entries in
// its order (desktop pictures and fully transparent windows left out).
std::vector<DrawnSurface> drawnSurfaces(const Desktop& desktop);

// An empty bitmap when there is no display (or no display with that id).
platform::ui::Bitmap renderDesktop(const Desktop& desktop, const DesktopRenderOptions& options = {});

// Where an inserted extra's item stands in a display's menu bar (global, y down): the place a click on it
// presses and its menu opens below. None for an extra not inserted, or no such display.
std::optional<platform::Rect> menuBarExtraFrame(const Desktop& desktop, const platform::ui::MenuBarExtra& extra, uint32_t display);

}  // namespace quillmere::sim
