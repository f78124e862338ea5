// WindowCloseButton: the red close button that a window with hidden title-bar buttons draws itself, with
// the cross shown while the pointer is over it.
#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

struct WindowCloseButton {
  static constexpr double diameter = 14;

  std::function<void()> action;

  explicit WindowCloseButton(std::function<void()> action) : action(std::move(action)) {}
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  // The action may be a new closure on every render; the button is the same button.
  friend bool operator==(const WindowCloseButton&, const WindowCloseButton&) { return true; }
};

}  // namespace quillmere
