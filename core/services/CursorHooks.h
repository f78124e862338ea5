// The cursor hooks: the split (resize) cursor shown over the border of two windows that resize together
// (CursorShape), and hiding the pointer while the cursor preview shows an action under it
// (CursorVisibility). Each hook is a replaceable process-wide object with a working default: the shape
// hook does nothing until the full flavour installs its controller; the visibility hook hides and shows
// the system cursor with balanced counts. Main thread; no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/appkit/Cursor.h"

namespace quillmere {

// The direction in which the shared border moves: horizontal (a vertical border moving left and right)
// or vertical (a horizontal border moving up and down).
enum class SplitCursorAxis { horizontal, vertical };

struct SplitCursorDirections {
  std::uint8_t rawValue{0};
  static constexpr std::uint8_t leftOrUpBit = 1, rightOrDownBit = 2;
  static constexpr SplitCursorDirections leftOrUp() { return {leftOrUpBit}; }
  static constexpr SplitCursorDirections rightOrDown() { return {rightOrDownBit}; }
  static constexpr SplitCursorDirections both() { return {leftOrUpBit | rightOrDownBit}; }
  constexpr bool contains(SplitCursorDirections other) const { return (rawValue & other.rawValue) == other.rawValue; }
  constexpr bool isEmpty() const { return rawValue == 0; }
  friend bool operator==(const SplitCursorDirections&, const SplitCursorDirections&) = default;
};

struct SplitCursor {
  // With the frame-resize cursors (macOS 15 and later): the row-resize cursor for the vertical axis (up,
  // down) and the column-resize cursor for the horizontal axis (left, right), all directions of the axis
  // for an empty set; before: the up-down or left-right resize cursor whatever the directions.
  static platform::SystemCursor systemCursor(SplitCursorAxis axis, SplitCursorDirections directions);
  static platform::SystemCursor systemCursor(SplitCursorAxis axis, SplitCursorDirections directions,
                                             bool hasFrameResizeCursors);
};

class CursorShapeControlling {
 public:
  virtual ~CursorShapeControlling() = default;
  virtual void showSplitCursor(SplitCursorAxis axis, SplitCursorDirections directions) = 0;
  virtual void showArrow() = 0;
};

class NoCursorShapeController final : public CursorShapeControlling {
 public:
  void showSplitCursor(SplitCursorAxis, SplitCursorDirections) override {}
  void showArrow() override {}
};

struct CursorShape {
  // Initially a NoCursorShapeController.
  static CursorShapeControlling& controller();
  static void setController(std::shared_ptr<CursorShapeControlling> controller);
};

class CursorVisibilityControlling {
 public:
  virtual ~CursorVisibilityControlling() = default;
  virtual void hide() = 0;
  virtual void reassert() = 0;
  virtual bool isHidden() const = 0;
  virtual void unhide() = 0;
  virtual void reset() = 0;
};

// The default controller's process-wide state. The system counts hides and shows the cursor only after
// as many unhides; osAssertCount is what keeps the two balanced.
struct CursorVisibilityController {
  static constexpr double reassertInterval = 0.15;  // seconds of absolute time between reasserted hides

  // Nested hides call the system once.
  static void hide();
  // While hidden, hides again at most once per reassertInterval (the system may have shown it).
  static void reassert();
  // The last matching unhide shows the cursor again: one system unhide per outstanding system hide.
  static void unhide();
  // Shows the cursor at once, whatever the nesting.
  static void reset();
  static bool isHidden() { return hideCount_ > 0; }

  static int hideCount() { return hideCount_; }
  static int osAssertCount() { return osAssertCount_; }
  // The system calls; by default the installed platform's cursor.
  static void setHideHandler(std::function<void()> handler);
  static void setUnhideHandler(std::function<void()> handler);
  // Back to the initial state and handlers (tests).
  static void resetForTesting();

 private:
  static void callHide();
  static void callUnhide();
  static inline int hideCount_{0};      // hide requests not yet matched by an unhide
  static inline int osAssertCount_{0};  // system hides not yet balanced by a system unhide
  static inline double lastReassertTime_{0};
};

class SystemCursorVisibilityController final : public CursorVisibilityControlling {
 public:
  void hide() override { CursorVisibilityController::hide(); }
  void reassert() override { CursorVisibilityController::reassert(); }
  bool isHidden() const override { return CursorVisibilityController::isHidden(); }
  void unhide() override { CursorVisibilityController::unhide(); }
  void reset() override { CursorVisibilityController::reset(); }
};

struct CursorVisibility {
  // Initially a SystemCursorVisibilityController.
  static CursorVisibilityControlling& controller();
  static void setController(std::shared_ptr<CursorVisibilityControlling> controller);
};

}  // namespace quillmere
