// The switcher's window: SwitcherPanel, a borderless non-activating panel above everything on every
// desktop that takes key focus without activating the program, and turns every key down, modifier change
// and loss of key status into one of three closures; SwitcherPanelController, which creates it on first
// use, gives it key focus invisibly when a session opens, places it, reveals it with a fade and a small
// scale-up and hides it with a fade, after which it resets the model.
//
// Rectangles handed in are global top-left; the panel frame is mirrored against the first screen. Deferred
// steps (the scale-up one turn after a reveal, the order-out after a fade) act only while the controller's
// generation is still theirs. A controller made without rendering never creates a window. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kit/overlays/WindowAlphaAnimator.h"
#include "kit/switcher/SwitcherModel.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"

namespace quillmere {

class SwitcherPanel final : public platform::ui::Window {
 public:
  static constexpr int kLevel = 999;
  static constexpr std::uint64_t kCollectionBehavior = 345;  // all desktops, transient, stationary, no cycle, full-screen auxiliary
  static constexpr const char* kIdentifier = "switcher.panel";

  SwitcherPanel();

  std::function<void(const platform::ui::KeyEvent&)> onKeyDown{[](const platform::ui::KeyEvent&) {}};
  std::function<void(std::uint64_t)> onFlagsChanged{[](std::uint64_t) {}};
  std::function<void()> onResignKey{[] {}};

  bool canBecomeKeyWindow() const override { return true; }
  bool canBecomeMainWindow() const override { return false; }
  // Command keys are the switcher's too: handled here, so no menu or other handler sees them.
  bool performKeyEquivalent(const platform::ui::KeyEvent& event) override;
  // Every key goes to the closure and nothing else, so an unused key never beeps.
  bool keyDown(const platform::ui::KeyEvent& event) override;
  void flagsChanged(std::uint64_t modifierFlags) override;
  void didResignKey() override;
};

class SwitcherPanelController : public std::enable_shared_from_this<SwitcherPanelController> {
 public:
  static std::shared_ptr<SwitcherPanelController> make(std::shared_ptr<SwitcherModel> model, bool rendersWindows);
  ~SwitcherPanelController();
  SwitcherPanelController(const SwitcherPanelController&) = delete;
  SwitcherPanelController& operator=(const SwitcherPanelController&) = delete;

  // The panel, created with its hosted view on first use; null when the controller renders nothing.
  SwitcherPanel* panel();
  // Makes the panel key at `frame` (global top-left); a hidden panel is first placed there at alpha 0
  // and ordered front, a shown or fading one keeps its place and alpha.
  void takeKeyFocus(const platform::Rect& frame);
  // Places the panel at the model geometry's window frame.
  void updateFrame();
  // Fades the panel in and grows the content from the appear scale to 1; nothing once revealed.
  void reveal(bool reduceMotion);
  // Builds and lays out the hidden panel's content at the model geometry's window frame, as its show
  // would, drawing nothing and ordering nothing in. Nothing while shown.
  void layOutAhead();
  // Fades the panel out (at once when it was never revealed), then orders it out and resets the model.
  void hide(bool reduceMotion);

  bool rendersWindows() const { return rendersWindows_; }
  bool isRevealed() const { return isRevealed_; }
  bool hasKeyFocus() const { return hasKeyFocus_; }
  std::uint64_t generation() const { return generation_; }
  const std::shared_ptr<SwitcherModel>& model() const { return model_; }

  // The panel's three closures forward here at the time of the event.
  std::function<void(const platform::ui::KeyEvent&)> onKeyDown{[](const platform::ui::KeyEvent&) {}};
  std::function<void(std::uint64_t)> onFlagsChanged{[](std::uint64_t) {}};
  std::function<void()> onResignKey{[] {}};

  // A global top-left rectangle in the window system's bottom-left coordinates, mirrored against the first
  // screen's top (0 without a screen).
  static platform::Rect flipped(const platform::Rect& frame);

 private:
  SwitcherPanelController(std::shared_ptr<SwitcherModel> model, bool rendersWindows);
  void finishHide(std::uint64_t generation);

  std::shared_ptr<SwitcherModel> model_;
  bool rendersWindows_;
  std::unique_ptr<SwitcherPanel> panel_;
  std::unique_ptr<WindowAlphaAnimator> fader_;
  std::uint64_t generation_{0};
  bool isRevealed_{false};
  bool hasKeyFocus_{false};
};

}  // namespace quillmere
