// WindowDragManager: the window drag watcher. It notices when the user presses the left button on another
// application's window and drags it, and feeds two features with what it sees:
//   - the layout palette: once a window is really moved by its title bar the palette is told, follows the
//     pointer's display while the drag goes on, and gets the mouse-up to apply the layout under the
//     pointer;
//   - linked resizing: every press, drag step and release goes to the linked drag tracker, and every
//     pointer movement to the split cursor, which shows a resize cursor over a shared border.
// It only listens: both taps are listen-only, run on the shared event-tap thread, and hand copies of the
// events to the main loop, where all of this runs.
//
//   WindowDragManager::shared().setDelegate(paletteCoordinator);
//   WindowDragManager::shared().updateObservers(FeatureGate::isAvailable(Feature::dragToPalette));
//   ...
//   manager.needs = {}; tracker.stop(); manager.removeTaps();   // the stop sequence
//
// Main thread only. A window resolution runs on a later main-loop turn, never inside the handling of the
// event that started it; a newer press cancels it. Log lines carry the prefix "[WindowDrag] ".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/backends/WindowInfo.h"
#include "core/services/CursorHooks.h"
#include "kit/execution/AdjacentEdgeGeometry.h"
#include "kit/execution/LinkedDragResizeTracker.h"
#include "kit/execution/LinkedResizeSplitCursor.h"
#include "kit/gestures/InputTap.h"
#include "kit/gestures/TapEventHandOff.h"
#include "kit/windows/Window.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

// The palette's side of a window drag (the palette coordinator adopts it).
class WindowDragManagerDelegate {
 public:
  virtual ~WindowDragManagerDelegate() = default;
  virtual void windowDragStarted(const WindowRef& window, std::optional<platform::Rect> initialFrame) = 0;
  virtual void paletteDragMoved() = 0;
  // The pointer in AppKit coordinates.
  virtual void mouseUp(platform::Point point, std::optional<platform::Rect> dragInitialFrame) = 0;
  virtual void windowDragEnded() = 0;
};

class WindowDragManager final : public std::enable_shared_from_this<WindowDragManager> {
  struct Passkey {};

 public:
  // What wants the taps.
  struct TapNeeds {
    bool palette{false};       // the palette wants window drags
    bool linkedResize{false};  // linked resizing wants button and pointer events
    friend bool operator==(const TapNeeds&, const TapNeeds&) = default;
  };

  // One press of the left button; the empty press has no origin, all flags false and nothing else.
  struct Press {
    std::optional<platform::Point> origin;           // global; where the press was seen
    bool travelledFar{false};                        // more than 8 points from the origin; never reset
    bool abandoned{false};                           // this press will not start a palette drag
    std::optional<WindowInfo> pressedWindow;         // the list entry under the origin, read at the press
    std::optional<platform::Rect> initialFrame;      // the resolved window's frame at the press
    std::optional<platform::Rect> initialCompositorFrame;  // its window-list frame, as near the press as had
    bool isDragging{false};                          // the drag started and the palette was told
  };

  struct InstalledTap {
    std::unique_ptr<ListeningInputTap> monitor;
    std::shared_ptr<TapEventHandOff<TappedEvent>> handOff;
  };

  enum class FrameChangeKind { unchanged, movePosition, resizeOnly, moveAndResize };

  // What the watcher reads of the system, fixed at construction.
  struct Environment {
    std::function<platform::Point()> pointer;       // global top-left coordinates
    std::function<platform::Point()> cocoaPointer;  // AppKit coordinates
    std::function<bool()> paletteEnabled;
    std::function<bool()> linkedResizeActive;
    std::function<bool()> isMonitoringAvailable;
    std::function<bool()> canListen;
    std::function<bool(platform::Point)> isPointerProtected;
    std::function<std::vector<WindowInfo>()> windows;
    std::function<std::optional<WindowInfo>(std::uint32_t)> window;
    std::function<WindowRef()> windowUnderPointer;
    std::function<platform::Rect(const WindowRef&)> frame;
    std::function<bool(const WindowRef&)> isFullscreen;

    static Environment live();
  };

  static constexpr std::uint64_t dragMask = 0x46;     // left down (1), left up (2), left dragged (6)
  static constexpr std::uint64_t pointerMask = 0x20;  // mouse moved (5)
  static constexpr double travelThreshold = 8.0;
  static constexpr double frameTolerance = 2.0;

  // The process-wide watcher: the live environment, a new linked drag tracker and split cursor over the
  // shared coordinator and history.
  static WindowDragManager& shared();
  // A watcher of its own (tests); a null split cursor makes the default one.
  static std::shared_ptr<WindowDragManager> make(Environment environment, std::shared_ptr<LinkedDragTracking> linkedTracker,
                                                 std::shared_ptr<LinkedResizeSplitCursor> splitCursor = nullptr);
  WindowDragManager(Passkey, Environment environment, std::shared_ptr<LinkedDragTracking> linkedTracker,
                    std::shared_ptr<LinkedResizeSplitCursor> splitCursor);
  ~WindowDragManager();
  WindowDragManager(const WindowDragManager&) = delete;
  WindowDragManager& operator=(const WindowDragManager&) = delete;

  void setDelegate(std::weak_ptr<WindowDragManagerDelegate> delegate) { delegate_ = std::move(delegate); }
  // Recomputes what wants the taps, ends a palette drag and stops linked tracking that is no longer
  // wanted, and installs or removes the taps.
  void updateObservers(bool paletteAllowed);
  // Removes both taps and stops the split cursor.
  void removeTaps();
  // The stop sequence's first step.
  void setNeeds(TapNeeds needs) { needs_ = needs; }

  const Press& press() const { return press_; }
  const WindowRef& draggingWindow() const { return draggingWindow_; }
  const TapNeeds& needs() const { return needs_; }
  bool hasDragTap() const { return dragTap_.has_value(); }
  bool hasPointerTap() const { return pointerTap_.has_value(); }
  LinkedDragTracking& linkedTracker() const { return *linkedTracker_; }
  LinkedResizeSplitCursor& splitCursor() const { return *splitCursor_; }

  // The events as the taps hand them over (also for tests that feed events directly).
  void handleDragEvent(const TappedEvent& event);
  void handlePointerMoved(const TappedEvent& event);

  // Comparing corners and sizes with 2 points of tolerance: a title-bar drag is movePosition, a drag of
  // one edge or corner resizeOnly.
  static FrameChangeKind frameChangeKind(const platform::Rect& current, const platform::Rect& initial);
  static const char* name(FrameChangeKind kind);
  // The first entry, front to back, whose frame holds the point.
  static std::optional<WindowInfo> pressedWindow(platform::Point point, const std::vector<WindowInfo>& windows);
  // horizontal for minX and maxX, vertical for minY and maxY.
  static std::set<SplitCursorAxis> followingAxes(AdjacentEdgeGeometry::EdgeSet edges);

 private:
  using Receiver = void (WindowDragManager::*)(const TappedEvent&);
  InstalledTap installTap(std::uint64_t mask, std::function<bool(const TappedEvent&)> isMergeable, Receiver receiver);
  static void removeTap(std::optional<InstalledTap>& tap);
  void updatePointerTap();
  void handleMouseDown();
  void handleMouseDragged();
  void handleMouseUp();
  void resetPress();
  void scheduleResolution();
  void resolveDraggedWindow();
  void beginDragIfMoved(const WindowRef& window);
  void startDrag(const WindowRef& window);
  void endDrag();
  std::shared_ptr<WindowDragManagerDelegate> delegate() const { return delegate_.lock(); }

  std::weak_ptr<WindowDragManagerDelegate> delegate_;
  WindowRef draggingWindow_;
  const Environment environment_;
  std::shared_ptr<LinkedDragTracking> linkedTracker_;
  std::shared_ptr<LinkedResizeSplitCursor> splitCursor_;
  TapNeeds needs_;
  Press press_;
  // The pending resolution: set to true to cancel it.
  std::shared_ptr<bool> resolution_;
  std::optional<InstalledTap> dragTap_;
  std::optional<InstalledTap> pointerTap_;
};

}  // namespace quillmere
