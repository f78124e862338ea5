// The icon-sized buttons the panes, windows, toasts and capsules share: IconButtonStyle draws a circular
// hover and press highlight behind an icon (the icon primary when hovered or pressed, secondary at rest
// when asked, tertiary when disabled), and DismissButton is its small "xmark" button with a tooltip that
// is also its accessibility label. Main thread.
//
//   DismissButton{"Close", [] { picker.ignore(); }}
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/View.h"

namespace quillmere {

class IconButtonStyle final : public platform::ui::ButtonStyle {
 public:
  enum class Phase { rest, hovered, pressed, disabled };
  static constexpr double standardHitSize = 20;

  explicit IconButtonStyle(double hitSize = standardHitSize, bool restsSecondary = false)
      : hitSize_(hitSize), restsSecondary_(restsSecondary) {}
  static std::shared_ptr<const IconButtonStyle> make(double hitSize = standardHitSize, bool restsSecondary = false) {
    return std::make_shared<const IconButtonStyle>(hitSize, restsSecondary);
  }

  static Phase phase(bool isEnabled, bool isPressed, bool isHovered);
  // The highlight circle's opacity of the label colour in a phase (0.15 pressed, 0.08 hovered, else 0).
  static double circleOpacity(Phase phase);
  // The icon's hierarchical level: 1 primary, 2 secondary, 3 tertiary.
  static int iconLevel(Phase phase, bool restsSecondary);

  double hitSize() const { return hitSize_; }
  bool restsSecondary() const { return restsSecondary_; }
  platform::ui::View makeBody(const platform::ui::ButtonStyleConfiguration& configuration) const override;

 private:
  double hitSize_;
  bool restsSecondary_;
};

struct DismissButton {
  std::string label;
  std::function<void()> action;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
