// PinchCloseIndicator: while a close pinch is claimed, the pointer becomes a small close badge: the system
// cursor is hidden and a borderless panel with a red cross on a white disc follows the pointer, aligned
// to the pixels of the screen under it. PinchCursorHiding pairs every hide with exactly one show.
//
//   PinchCloseIndicator indicator(PinchCursorHiding::live());
//   indicator.update(Point{420, 64});   // global top-left coordinates: shown there, cursor hidden once
//   indicator.update(std::nullopt);     // hidden, cursor shown once
//
// Main thread. Shows nothing while runtime surfaces are suppressed (a test host), and releasing the
// indicator shows the cursor again if it hid it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Geometry.h"

namespace quillmere {

namespace platform::ui {
class Window;
}

struct PinchCursorHiding {
  std::function<void()> hide;
  std::function<void()> show;
  bool isHidden{false};

  // The installed platform's system cursor.
  static PinchCursorHiding live();
};

class PinchCloseIndicator {
 public:
  static constexpr double side = 28;  // the panel: the badge's 20 points and 4 on each side
  static constexpr const char* identifier = "pinch.close.indicator";

  explicit PinchCloseIndicator(PinchCursorHiding cursor);
  ~PinchCloseIndicator();
  PinchCloseIndicator(const PinchCloseIndicator&) = delete;
  PinchCloseIndicator& operator=(const PinchCloseIndicator&) = delete;

  // At a point (global, top-left origin): the badge centred there; none, a point that is not finite or
  // suppressed surfaces: hidden.
  void update(std::optional<platform::Point> point);
  void hide();

  // None until first shown.
  const platform::ui::Window* window() const { return window_.get(); }
  const PinchCursorHiding& cursor() const { return cursor_; }

 private:
  void showCursor();
  void orderOut();

  std::unique_ptr<platform::ui::Window> window_;
  PinchCursorHiding cursor_;
};

}  // namespace quillmere
