// FramePlanner: pure geometry that turns an action into the frame a window should get. Placements,
// resize steps and moves are planned inside one screen's safe frame; `fillAvailableSpace` searches the
// largest empty area around the window among the other on-screen windows; display moves choose the
// neighbouring screen in a direction and carry the window's placement (or its relative position) there;
// preview planning answers where an action would put the window without writing anything.
//
//   FramePlanner planner;
//   FramePlanner::FramePlan plan = planner.plan(LayoutAction(PresetLayout::leftHalf), window, screen, std::nullopt);
//
// All frames are global top-left coordinates (y down). Nothing is rounded. The planner keeps no state;
// the operations that take a window or screens read them (main thread), the static ones are pure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/backends/WindowInfo.h"
#include "kit/execution/Action.h"
#include "kit/windows/Window.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

// Where a preview of an action would put the window, and on which display.
struct PreviewPlan {
  platform::Rect frame;
  platform::Screen screen;
  friend bool operator==(const PreviewPlan&, const PreviewPlan&) = default;
};

class FramePlanner {
 public:
  static constexpr double stepSize = 20;       // resize and nudge steps, in points
  static constexpr double shrinkFloor = 100;   // a shrink step never takes a side below this

  struct FramePlan {
    platform::Rect targetFrame;
    platform::Rect originalFrame;  // the start frame when given, else the frame read from the window
    platform::Rect safeFrame;
    friend bool operator==(const FramePlan&, const FramePlan&) = default;
  };

  // One interval on one axis of the fill search.
  struct Boundary {
    double minimum{0};
    double maximum{0};
    friend bool operator==(const Boundary&, const Boundary&) = default;
  };

  // The result of planning a move to another display: no screen when none lies in that direction.
  struct DisplayMove {
    std::optional<platform::Screen> screen;
    FramePlan plan;
  };

  // ---- Placements, resizes and moves ------------------------------------------------------------------

  // F is the start frame when given, else the window's frame now; the target is fitted to the screen's
  // safe frame (clamped for moves, cropped for placements and resizes). Main thread.
  FramePlan plan(const LayoutAction& action, const WindowRef& window, const platform::Screen& screen,
                 std::optional<platform::Rect> startFrame) const;
  // The same on given frames: `padding` is the preview padding (the scale steps' minimum) and `fill` the
  // fill search's answer for the window (asked only for fillAvailableSpace). Pure.
  using FillSearch = std::function<platform::Rect(const platform::Rect& current, const platform::Rect& safe)>;
  static FramePlan plan(const LayoutAction& action, const platform::Rect& current, const platform::Rect& safe,
                        double padding, const FillSearch& fill);

  // R shrunk by 2·dx and 2·dy around its centre, no side below min(its length, 100).
  static platform::Rect inset(const platform::Rect& rect, double dx, double dy);
  // R scaled around its centre so that its smaller side changes by 2·step (a negative step grows), with the
  // smaller side at least minimum + 100; none for an empty rect or one that cannot shrink by the step.
  static std::optional<platform::Rect> scaledDown(const platform::Rect& rect, double step, double minimum);

  // The current preview padding (the appearance settings' value; 0 by default).
  static double previewPadding();

  // ---- Fill available space ----------------------------------------------------------------------------

  // The largest rectangle inside `safe` that holds no other on-screen window, made from the edges of the
  // safe frame, the window and its nearest neighbours; `current` when none exists. Main thread.
  platform::Rect fillAvailableSpace(const WindowRef& window, const platform::Rect& current, const platform::Rect& safe) const;
  // The search itself over a given list (entries whose id is `ownID` are left out). Pure.
  static platform::Rect fillAvailableSpace(std::optional<std::uint32_t> ownID, const platform::Rect& current,
                                           const platform::Rect& safe, std::span<const WindowInfo> windows);

  // ---- Display targeting ---------------------------------------------------------------------------------

  // The screen in that direction among `screens` other than `current`: the nearest whose frame lies beyond
  // the current screen's edge, else the nearest whose centre lies on that side. Main thread.
  static std::optional<platform::Screen> targetScreen(ScreenAction direction, const platform::Screen& current,
                                                      const std::vector<platform::Screen>& screens);
  static std::optional<platform::Screen> neighborScreen(ScreenAction direction, const platform::Screen& current,
                                                        const std::vector<platform::Screen>& candidates);
  static std::optional<platform::Screen> fallbackScreen(ScreenAction direction, const platform::Screen& current,
                                                        const std::vector<platform::Screen>& candidates);
  // The two stages on global frames: the index of the chosen candidate. Pure.
  static std::optional<std::size_t> neighborIndex(ScreenAction direction, const platform::Rect& current,
                                                  std::span<const platform::Rect> candidates);
  static std::optional<std::size_t> fallbackIndex(ScreenAction direction, const platform::Rect& current,
                                                  std::span<const platform::Rect> candidates);

  // The target screen in that direction (among the system's screens) and the window's frame on it: its
  // current placement re-planned there, else its frame moved proportionally and fitted. Main thread.
  DisplayMove planMoveToAdjacentDisplay(ScreenAction direction, const WindowRef& window, const platform::Screen& screen,
                                        std::optional<platform::Rect> startFrame) const;
  // The frame on the target: `placement` (the window's placement in effect, if any) re-planned in
  // `targetSafe`, else `current` moved from `currentSafe` proportionally and clamped. Pure.
  static platform::Rect frameOnDisplay(const std::optional<PlacementSpec>& placement, const platform::Rect& current,
                                       const platform::Rect& currentSafe, const platform::Rect& targetSafe);

  // ---- Preview planning ----------------------------------------------------------------------------------

  // Where the action would put the window (a cycle resolved to its next member); none for actions without
  // a frame to show. Writes nothing, records nothing. Main thread.
  std::optional<PreviewPlan> previewPlan(const Action& action, const WindowRef& window, const platform::Screen& screen,
                                         std::optional<platform::Rect> startFrame) const;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::FramePlanner::Boundary> {
  std::size_t operator()(const quillmere::FramePlanner::Boundary& b) const noexcept {
    // +0.0 and -0.0 are equal, so they must hash alike.
    auto h = [](double v) { return std::hash<double>()(v == 0 ? 0.0 : v); };
    return h(b.minimum) * 31 + h(b.maximum);
  }
};
