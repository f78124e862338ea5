// PaletteCoordinator: ties a title-bar window drag to the layout palette. As the window drag watcher's
// delegate it shows the palette on the display under the pointer when a drag starts (while the palette
// trigger is on), moves it once per change of display while the drag goes on, and at the release applies
// the card under the pointer to the dragged window through the action road, with the source palette and
// the binding key "palette"; a success hides the palette, anything else is offered as a toast.
//
// The panel is made by prepare() or the first drag with the trigger on and lives as long as the
// coordinator. A drop starts at most one apply task and keeps no reference to it. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kit/palette/PalettePanel.h"
#include "kit/gestures/WindowDragWatcher.h"

namespace quillmere {

class PaletteCoordinator final : public WindowDragManagerDelegate,
                                 public std::enable_shared_from_this<PaletteCoordinator> {
  struct Passkey {};

 public:
  // The panel's environment plus whether the palette trigger is on.
  struct Environment {
    PalettePanel::Environment panel;
    std::function<bool()> isTriggerEnabled;
    // Moves a window (the drag's undo of its own move).
    std::function<void(Window&, platform::Point)> setWindowPosition;

    static Environment live();
  };

  static std::shared_ptr<PaletteCoordinator> make(Environment environment = Environment::live());
  PaletteCoordinator(Passkey, Environment environment);

  void windowDragStarted(const WindowRef& window, std::optional<platform::Rect> initialFrame) override;
  void paletteDragMoved() override;
  void mouseUp(platform::Point point, std::optional<platform::Rect> dragInitialFrame) override { drop(point, dragInitialFrame); }
  void windowDragEnded() override;

  // The drop: true when a card took it (an apply started, or a card was hit but no screen found).
  bool drop(platform::Point point, std::optional<platform::Rect> dragInitialFrame);
  // The frame sent with a drop's request, by the window's backing and the action's kind; may move the
  // window back to where the drag began first.
  std::optional<platform::Rect> dragStartFrame(const WindowRef& window, const Action& action,
                                               std::optional<platform::Rect> initial) const;

  // Made on first use.
  PalettePanel& layoutPalette();
  // The panel of the drags; none before the first.
  const std::shared_ptr<PalettePanel>& loadedPalette() const { return loadedPalette_; }
  std::optional<std::uint32_t> paletteScreenID() const { return paletteScreenID_; }

 private:
  std::optional<platform::Screen> screenContaining(platform::Point point) const;
  static platform::Task<void> runDrop(std::weak_ptr<PaletteCoordinator> weak, PalettePanel::Apply apply,
                                      ActionExecutionRequest request, Environment environment);

  Environment environment_;
  std::shared_ptr<PalettePanel> loadedPalette_;
  // The display id of the screen the palette was last placed on (0: a screen without one).
  std::optional<std::uint32_t> paletteScreenID_;
};

}  // namespace quillmere
