// The roles a node can take in input routing: a press target (buttons, toggles, links, pickers), a drag
// target (sliders), a key target that can hold focus (text fields, represented views, sliders), and a
// scroll target.
#pragma once

#include <optional>

#include "platform/ui/Input.h"
#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui::internal {

class PressTarget {
 public:
  virtual ~PressTarget() = default;
  virtual bool acceptsPress() const = 0;
  virtual void setPressed(bool /*pressed*/) {}
  // A click released inside the target (local point).
  virtual void performPress(Point local) = 0;
  // Pressed as the button goes down rather than released (a pop-up or pull-down opens its menu).
  virtual bool pressesOnMouseDown() const { return false; }
};

class DragTarget {
 public:
  virtual ~DragTarget() = default;
  virtual bool acceptsDrag() const = 0;
  virtual void dragBegan(Point local) = 0;
  virtual void dragChanged(Point local) = 0;
  virtual void dragEnded(Point local) = 0;
};

class KeyTarget {
 public:
  virtual ~KeyTarget() = default;
  virtual bool acceptsFocus() const = 0;
  // False for a target that takes the focus only when clicked (a slider): Tab passes it by, and a
  // subtree asked to take the focus does not give it.
  virtual bool inTabOrder() const { return true; }
  // The key went to the focused target first; true when it used it.
  virtual bool handleKey(const KeyEvent& event) = 0;
  virtual void focusChanged(bool /*focused*/) {}
  // A click landed on the target (local point), after it took the focus if it had not.
  virtual void clicked(Point /*local*/) {}
};

class ScrollTarget {
 public:
  virtual ~ScrollTarget() = default;
  // Scrolls by the deltas; true when it moved (or could take the event).
  virtual bool scrollBy(double dx, double dy) = 0;
};

}  // namespace quillmere::platform::ui::internal

namespace quillmere::platform::ui::internal {

// A node that shows a represented view (a platform view inside declarative views): it takes the mouse
// for the whole sequence, the wheel and the cursor where the view lies.
class RepresentedViewTarget {
 public:
  virtual ~RepresentedViewTarget() = default;
  // `local` in the node's space (y down). True when taken.
  virtual bool mouseEvent(const MouseEvent& event, Point local) = 0;
  // A scroll at `local`: true when a view in it took it, false when it passes on to the views around.
  virtual bool scrollEvent(const ScrollEvent& /*event*/, Point /*local*/) { return false; }
  virtual std::optional<Cursor> cursorAt(Point /*local*/) { return std::nullopt; }
  // A key nothing focused took, offered to the represented views' key equivalents: true when taken.
  virtual bool performKeyEquivalent(const KeyEvent& /*event*/) { return false; }
  // The view inside that takes the keys when the node takes the focus: by a click at `local`, the view
  // there or the nearest of its superviews that accepts first responder; else (or by Tab) the first that
  // does, depth first. None when no view inside accepts.
  virtual PlatformView* keyView(std::optional<Point> /*local*/) { return nullptr; }
  // The represented view itself (a host in no window gives it the keys while the node is focused).
  virtual PlatformView* representedView() const { return nullptr; }
};

}  // namespace quillmere::platform::ui::internal
