// WindowFocusNavigator: moves keyboard focus from one window to a neighbouring window of another
// application: up, down, left, right (wrapping around), or to the next window under the current one in a
// stack of overlapping windows. With System Events it works on the window server's list and raises the
// target through the window object; with Accessibility it works on Accessibility windows and activates the
// target's application itself.
//
// FocusAction is the direction of a focus action, with the raw strings of the action vocabulary.
// Main thread; focus() suspends only while a System Events raise runs. The navigator must outlive the
// tasks it makes (the action executor keeps its navigator for its own life).
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/backends/WindowInfo.h"
#include "core/backends/WindowWriteResult.h"
#include "core/services/SpatialNeighborSelector.h"
#include "kit/windows/Window.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class FocusAction {
 public:
  enum Value : std::uint8_t { up, down, left, right, nextInStack };
  static constexpr Value allCases[] = {up, down, left, right, nextInStack};

  constexpr FocusAction(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }    // NOLINT

  // Exactly the case names ("nextInStack"); none for anything else.
  static std::optional<FocusAction> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;
  // The spatial direction of the four directional cases; none for nextInStack.
  std::optional<SpatialDirection> spatialDirection() const;

 private:
  Value value_;
};

class WindowFocusNavigator {
 public:
  using WindowSelector = SpatialNeighborSelector<WindowRef>;
  using ListSelector = SpatialNeighborSelector<WindowInfo>;
  using WindowList = std::function<std::vector<WindowInfo>()>;

  WindowFocusNavigator(WindowSelector neighborSelector, ListSelector listNeighborSelector, WindowList windowList);
  // The action executor's: 10 % alignment, 50 % stack overlap, the on-screen window list.
  static WindowFocusNavigator makeDefault();

  // The source is the given window, else the front window.
  platform::Task<WindowWriteResult> focus(FocusAction direction, WindowRef source);
  platform::Task<WindowWriteResult> focusThroughWindowServer(FocusAction direction, WindowRef source);
  WindowWriteResult focusThroughAccessibility(FocusAction direction, const WindowRef& source);
  std::optional<WindowInfo> listTarget(FocusAction direction, const WindowInfo& source,
                                       const std::vector<WindowInfo>& list) const;

  WindowSelector neighborSelector;
  ListSelector listNeighborSelector;
  WindowList windowList;
};

}  // namespace quillmere
