// LinkedResizeSplitCursor: with linked resizing on, the border shared by two adjacent windows is a handle
// that moves both. While the pointer hovers over such a border (button up), this shows a split-resize
// cursor whose arrows point only where the border can still move, given the minimum sizes of the windows
// on both sides; when the pointer leaves, the button is released, the desktop changes, another
// application becomes active or the program ends, the arrow comes back. While the button is held the
// shape stays as it was.
//
//   auto cursor = LinkedResizeSplitCursor::make({});
//   cursor->start();                 // when the pointer tap is installed
//   cursor->pointerMoved(location);  // every pointer movement
//   cursor->stop();                  // when the tap goes
//
// The cursor is set through the process-wide hook (CursorShape::controller()). Main thread only; no
// locks. Minimum sizes (Accessibility reads of other applications) are resolved off the pointer path on a
// later main-loop turn, once per arrangement, and cached; until then no cursor is shown. Time is the loop
// clock's uptime.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/backends/WindowInfo.h"
#include "core/services/CursorHooks.h"
#include "kit/execution/AdjacentEdgeGeometry.h"
#include "kit/execution/DragResizeDetection.h"
#include "kit/execution/LinkedResizeCoordinator.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

namespace platform {
class NotificationCenter;
}

// The cursor to show: the axis of the border and the directions in which it can still move.
struct SplitCursorChoice {
  SplitCursorAxis axis{SplitCursorAxis::horizontal};
  SplitCursorDirections directions;
  friend bool operator==(const SplitCursorChoice&, const SplitCursorChoice&) = default;
};

class LinkedResizeSplitCursor final : public std::enable_shared_from_this<LinkedResizeSplitCursor> {
  struct Passkey {};

 public:
  using Edge = AdjacentEdgeGeometry::Edge;
  using Candidate = AdjacentEdgeGeometry::Candidate;

  struct Dependencies {
    std::shared_ptr<DragResizeHost> host;            // null: a LiveDragResizeHost
    LinkedResizeCoordinator* coordinator{nullptr};   // null: the shared one
    std::function<CursorShapeControlling&()> controller;   // empty: CursorShape::controller() at each call
    std::function<bool(platform::Point)> isPointerProtected;  // empty: OwnWindowProtection::isOverOwnWindow
    std::function<bool()> isActive;                  // empty: linkedResizeIsActive
    platform::MainLoop* loop{nullptr};               // null: the installed platform's
    platform::NotificationCenter* workspaceCenter{nullptr};  // null: the installed workspace's
    platform::NotificationCenter* defaultCenter{nullptr};    // null: the installed platform's
  };

  static constexpr double edgeTolerance = 4;           // points around a border that count as on it
  static constexpr double listLifetime = 0.25;         // seconds a cached window list serves in any case
  static constexpr double listRefreshAtEdge = 1.0 / 30.0;  // ... and away from an edge
  static constexpr double reassertInterval = 1.0 / 120.0;
  static constexpr double trailingDelay = 1.0 / 60.0;
  static constexpr std::size_t cacheLimit = 64;
  static constexpr double neighborKeptExtent = 100;  // what linked resizing leaves every neighbour
  static constexpr double slackNeeded = 2.0;
  static constexpr const char* willTerminateNotification = "NSApplicationWillTerminateNotification";

  static std::shared_ptr<LinkedResizeSplitCursor> make(Dependencies dependencies);
  LinkedResizeSplitCursor(Passkey, Dependencies dependencies);
  ~LinkedResizeSplitCursor();
  LinkedResizeSplitCursor(const LinkedResizeSplitCursor&) = delete;
  LinkedResizeSplitCursor& operator=(const LinkedResizeSplitCursor&) = delete;

  // Installs the desktop-change, activation and termination observers, once.
  void start();
  // Removes the observers, restores the arrow and forgets everything.
  void stop();
  // Refreshes the cursor for the pointer (button up); with the button down only remembers the point.
  void pointerMoved(platform::Point point);
  // The button went up: the arrow comes back.
  void mouseReleased();
  void show(const SplitCursorChoice& choice);
  void hide();
  // The split cursor for a point: over a border shared with movable neighbours; none otherwise, and none
  // while the arrangement's minimum sizes are being resolved.
  std::optional<SplitCursorChoice> choice(platform::Point point);

  // The window drag watcher sets this when the button goes down: the shape then stays until the release.
  void setPressed(bool pressed) { isPressed_ = pressed; }
  bool isPressed() const { return isPressed_; }
  const std::optional<platform::Point>& lastPointer() const { return lastPointer_; }
  const std::optional<SplitCursorChoice>& shown() const { return shown_; }
  bool isStarted() const { return !workspaceObservers_.empty(); }
  std::size_t cacheSize() const { return cache_.size(); }
  std::int64_t generation() const { return generation_; }

  // The choice for a window W against edge E, from its and its neighbours' minimum sizes (pure).
  static std::optional<SplitCursorChoice> choiceFromSizes(const Candidate& window, Edge edge,
                                                          const std::optional<platform::Size>& windowMinSize,
                                                          const std::vector<Candidate>& neighbors);
  // The window and edge under the point: the frontmost normal window whose frame grown by the tolerance
  // holds it, when the point is near exactly one of its edges; a window of another level over the point
  // hides everything beneath.
  struct EdgeHit {
    Candidate window;
    Edge edge;
  };
  static std::optional<EdgeHit> edgeUnderPointer(const std::vector<WindowInfo>& windows, platform::Point point,
                                                 double tolerance);

 private:
  struct CacheKey {
    std::vector<std::uint32_t> ids;  // the window under the pointer first, then its neighbours
    std::vector<double> coordinates;  // minX, minY, width, height of each, in the same order
    Edge edge{Edge::minX};
    friend bool operator==(const CacheKey&, const CacheKey&) = default;
  };
  struct CacheKeyHash {
    std::size_t operator()(const CacheKey& key) const;
  };

  double now() const;
  CursorShapeControlling& controller() const;
  void refreshWindows(platform::Point point);
  void resolve(const CacheKey& key, const EdgeHit& hit, const std::vector<Candidate>& neighbors);
  void finishResolving(const CacheKey& key, const EdgeHit& hit, const std::vector<Candidate>& neighbors);
  void scheduleTrailingReassertion();

  std::shared_ptr<DragResizeHost> host_;
  LinkedResizeCoordinator& coordinator_;
  std::function<CursorShapeControlling&()> controller_;
  std::function<bool(platform::Point)> isPointerProtected_;
  std::function<bool()> isActive_;
  std::vector<WindowInfo> windows_;
  std::optional<double> windowsTime_;
  std::unordered_map<CacheKey, std::optional<SplitCursorChoice>, CacheKeyHash> cache_;
  std::unordered_set<CacheKey, CacheKeyHash> resolving_;
  std::optional<platform::Point> lastPointer_;
  bool isPressed_{false};
  std::optional<double> lastAssert_;
  bool trailingScheduled_{false};
  std::int64_t generation_{0};
  std::vector<platform::ObserverToken> workspaceObservers_;
  std::vector<platform::ObserverToken> observers_;
  std::optional<SplitCursorChoice> shown_;
  platform::MainLoop& loop_;
  platform::NotificationCenter* workspaceCenter_;
  platform::NotificationCenter* defaultCenter_;
  platform::ScopedTimer trailingTimer_;
};

}  // namespace quillmere
