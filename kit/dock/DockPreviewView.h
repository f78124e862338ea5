// The Dock preview panel's drawing: DockPreviewView, the grid of window cards on the panel's rounded,
// outlined, shadowed background (DockPreviewBackground, also the window switcher's), and
// DockPreviewCardView, one window as a card (window buttons or a small icon and the title above the
// thumbnail, a placeholder with the application icon, the bare icon, or a miniature of the window on its
// display that slides to a card gesture's target), with DockPreviewTrafficLights and the minimised or
// hidden badge. The views only draw and report hovers and actions. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "kit/dock/DockPreviewModel.h"
#include "platform/ui/View.h"

namespace quillmere {

// An icon or a thumbnail as a resizable image view, sized by the frame around it (empty for an empty image).
platform::ui::View dockPreviewPicture(const DockPreviewImage& image);
// A symbol in a filled 18-point circle: the minimised / hidden badge.
platform::ui::View dockPreviewControlCircle(const std::string& symbol);
// A window's title as cards show it: "Untitled Window" for none.
std::string dockPreviewTitle(const DockPreviewWindow& window);
// The window's badge text: "Minimized" (which wins) or "Hidden"; none for neither.
std::optional<std::string> dockPreviewStatusText(const DockPreviewWindow& window);
// An accessibility text of the parts that are present and not empty, joined with ", ".
std::string dockPreviewAccessibilityText(std::initializer_list<std::optional<std::string>> parts);

// Equatable: its drawing follows from the corner radius and the environment, so the panels that show it
// keep its drawing (`reusingDrawing`) from one frame and one show to the next.
struct DockPreviewBackground {
  double cornerRadius{0};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const DockPreviewBackground&, const DockPreviewBackground&) = default;
};

struct DockPreviewTrafficLights {
  DockPreviewWindow window;
  bool isCardHighlighted{false};
  std::function<void(DockPreviewCardAction)> onAction;

  // The localisation key of a light's tooltip and label, its lit colour and its glyph.
  static const char* key(DockPreviewTrafficLight light);
  static platform::ui::Color litColor(DockPreviewTrafficLight light);
  static const char* glyph(DockPreviewTrafficLight light);
  static DockPreviewCardAction action(DockPreviewTrafficLight light);
  // A light is disabled for minimize on a minimised window.
  static bool isEnabled(DockPreviewTrafficLight light, const DockPreviewWindow& window) {
    return !(light == DockPreviewTrafficLight::minimize && window.isMinimized);
  }

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct DockPreviewCardView {
  DockPreviewCard card{DockPreviewWindow{}, {}, {}};
  std::optional<DockPreviewImage> image;
  std::optional<DockPreviewImage> appIcon;
  platform::Size slot;
  bool isHighlighted{false};
  std::optional<DockPreviewImage> titleIcon;
  std::optional<std::string> appName;
  std::optional<double> bareIconSize;
  std::optional<DockCardGesturePreview> gesturePreview;
  bool isIconCovered{false};
  std::function<void(bool)> onHover;
  std::function<void(DockPreviewCardAction)> onAction;

  // The title, "Untitled Window" for none.
  std::string displayTitle() const;
  // "Minimized" (wins), "Hidden" or none.
  std::optional<std::string> statusText() const;
  // The application's name, the title and the status, the empty ones left out, joined with ", ".
  std::string accessibilityText() const;
  bool isInactive() const { return card.window.isMinimized || card.window.isAppHidden; }
  // The side of the placeholder's icon: min(40, width, height), never below 0.
  static double placeholderIconSide(platform::Size size);
  // The card's outer size for a slot.
  static platform::Size outerSize(platform::Size slot);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;

 private:
  platform::ui::View titleRow() const;
  platform::ui::View previewArea(platform::ui::BodyContext& ctx) const;
  platform::ui::View thumbnailView(bool isMiniature, platform::Size size) const;
  platform::ui::View placeholderView(platform::Size size) const;
  platform::ui::View statusBadge() const;
  platform::ui::View decorated(platform::ui::View picture) const;
};

struct DockPreviewView {
  std::shared_ptr<DockPreviewModel> model;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
