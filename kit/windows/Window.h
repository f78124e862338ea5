// Window: the one object through which every engine reads, identifies and writes a window of another
// application. A Window stands either for an Accessibility element (a window, an application or an
// element inside one) or, in the sandboxed flavour, for a window that the helper script reaches through
// System Events (a process id, a window-server id and, when the helper described it, its facts record).
// Callers never branch on the backing: every read and write routes by it.
//
//   auto window = Window::getWindowUnderCursor(true);        // a new object per lookup
//   if (window && window->isExternal()) window->setFrame(target, false, false, std::nullopt);
//   WindowWriteResult r = co_await window->setFrameWithResult(target, false, std::nullopt);
//
// A Window is a reference: it is always held by a std::shared_ptr (the factories below make it), copies
// of the pointer share its caches, and two objects for the same window compare equal (operator== on the
// objects). A write on a stale element may re-find the window and replace the backing, so every holder
// of the object sees the fresh element afterwards.
//
// Reads never fail towards the caller: an Accessibility error, an unsupported attribute or a missing value
// becomes an absent value or the documented default (the zero frame, false). Values read from other
// applications that are not finite or absurdly large count as unreadable. Writes either return nothing
// and log their failures at info level, or answer a WindowWriteResult.
//
// Main thread only. The asynchronous operations are tasks on the main loop; they keep the object alive
// while they run. Accessibility calls block for at most the element's messaging time-out: 1.0 s for the
// elements made here, 0.1 s on the pointer paths (resolution at a point, title-row reads).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/backends/WindowHelperWindowList.h"
#include "core/backends/WindowInfo.h"
#include "core/backends/WindowWriteResult.h"
#include "core/services/AXAccess.h"
#include "kit/windows/FrameTransitionTarget.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class Window;
using WindowRef = std::shared_ptr<Window>;

class Window final : public FrameTransitionTarget, public std::enable_shared_from_this<Window> {
  struct Passkey {};

 public:
  // A window named by process and window id; either may be absent. With a pid and no window id the object
  // stands for the application; with neither, frame reads answer the frontmost application's front window.
  struct SystemEventsTarget {
    std::optional<pid_t> pid;
    std::optional<std::uint32_t> windowID;
    friend bool operator==(const SystemEventsTarget&, const SystemEventsTarget&) = default;
  };
  using Backing = std::variant<AXUIElement, SystemEventsTarget>;
  using ShouldExecute = std::function<bool()>;
  using WindowIDLookup = std::function<std::optional<std::uint32_t>(const AXUIElement&)>;

  // Global top-left coordinates.
  struct TitleRowControlFrames {
    std::optional<platform::Rect> trafficLightButton;
    std::optional<platform::Rect> toolbar;
    friend bool operator==(const TitleRowControlFrames&, const TitleRowControlFrames&) = default;
  };

  // Explains a failed write; an absent value means that no answer was had.
  struct WriteCapabilities {
    bool accessibilityTrusted{false};
    std::optional<bool> isFullScreen;
    std::optional<bool> positionSettable;
    std::optional<bool> sizeSettable;
    friend bool operator==(const WriteCapabilities&, const WriteCapabilities&) = default;
  };

  // The answer of shortcut targeting.
  class TargetResolution {
   public:
    enum class Kind { window, protectedWindow, none };
    static TargetResolution window(WindowRef w) { return TargetResolution(Kind::window, std::move(w)); }
    static TargetResolution protectedWindow() { return TargetResolution(Kind::protectedWindow, nullptr); }
    static TargetResolution none() { return TargetResolution(Kind::none, nullptr); }
    Kind kind() const { return kind_; }
    // The window for Kind::window, else null.
    const WindowRef& target() const { return window_; }

   private:
    TargetResolution(Kind kind, WindowRef w) : kind_(kind), window_(std::move(w)) {}
    Kind kind_;
    WindowRef window_;
  };

  // -- Creation (main thread)
  // Accessibility backing around the element: reads its pid, sets its messaging time-out to 1.0 s.
  static WindowRef make(const AXUIElement& element);
  // Accessibility backing around the process's application element; messaging time-out 1.0 s.
  static WindowRef makeApplication(pid_t pid);
  // System Events backing; nothing is read.
  static WindowRef make(std::optional<pid_t> pid, std::optional<std::uint32_t> windowID);
  // System Events backing with the helper's identity. Null for a pid below 1, a record without a window
  // id (or with id 0) and an empty token. The callback is gated (gatedShouldExecute).
  static WindowRef make(const WindowHelperWindowFacts& entry, pid_t pid, ShouldExecute shouldExecute);
  // The wrapper answers false while the backend is not System Events, else the wrapped callback's answer.
  static ShouldExecute gatedShouldExecute(ShouldExecute shouldExecute);
  // The accessibility window for a window-server id, found through the window list and its application.
  static WindowRef find(std::uint32_t windowID);

  // The full flavour's window-id lookup; absent by default. When installed it is the authority on ids.
  static const WindowIDLookup& windowIDLookup();
  static void setWindowIDLookup(WindowIDLookup lookup);

  // For the factories only.
  Window(Passkey, Backing backing);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // -- Backing and System Events fields
  const Backing& backing() const { return backing_; }
  bool isAccessibilityBacked() const { return std::holds_alternative<AXUIElement>(backing_); }
  bool isSystemEventsBacked() const { return !isAccessibilityBacked(); }
  // The element of the accessibility backing, else null.
  const AXUIElement* element() const { return std::get_if<AXUIElement>(&backing_); }
  const SystemEventsTarget* systemEventsTarget() const { return std::get_if<SystemEventsTarget>(&backing_); }
  const std::optional<WindowHelperWindowFacts>& systemEventsIdentity() const { return systemEventsIdentity_; }
  // Asked by the bridge before it runs an operation for this window.
  const ShouldExecute& systemEventsShouldExecute() const { return systemEventsShouldExecute_; }
  void setSystemEventsShouldExecute(ShouldExecute shouldExecute);
  // The frame the helper confirmed after the last setFrameWithResult (System Events backing).
  const std::optional<platform::Rect>& confirmedFrameAfterWrite() const { return confirmedFrameAfterWrite_; }

  // -- Identity
  // System Events: the stored pid, else the bridge's target process. Accessibility: read once, kept.
  std::optional<pid_t> pid() const;
  std::optional<std::uint32_t> windowId() const override;
  // The window-list fallback for an accessibility window's id; at most one run a second per object.
  std::optional<std::uint32_t> resolveWindowId() const;
  // Re-finds a stale accessibility element and adopts it; true when the backing was replaced.
  bool refresh();
  std::optional<std::string> role() const;
  // Whether the window belongs to another process than this program (and is not one of its windows).
  bool isExternal() const;
  // "Window(pid: <pid or -1>, id: <id or 0>)".
  std::string description() const;

  // -- Structure (accessibility backing; null or absent for System Events)
  WindowRef windowElement() const;
  WindowRef applicationElement() const;
  std::optional<std::vector<WindowRef>> applicationWindows() const;
  std::vector<WindowRef> children() const;
  std::optional<AXUIElement> closeButtonElement() const;
  std::optional<AXUIElement> minimizeButtonElement() const;
  std::optional<AXUIElement> zoomButtonElement() const;

  // -- State reads
  platform::Rect frame() const override;
  bool isFullscreen() const;
  bool systemEventsMayBeFullscreen() const;
  std::optional<bool> isMainWindow() const;
  std::optional<platform::Size> minimumSize() const;
  std::optional<WriteCapabilities> writeCapabilities() const;
  TitleRowControlFrames titleRowControlFrames() const;
  // The window has a window id and the window list reports it on screen.
  bool isStillOnScreen() const;

  // -- Frame writes
  void setPosition(platform::Point position) override;
  void setSize(platform::Size size) override;
  // Writes a whole frame: `sizeFirst` also writes the size before the position, `sizeOnly` leaves the
  // position alone, `currentFrame` is the caller's knowledge of the present frame. An accessibility window
  // within 2 points of the target is not written; a stale one is re-found first.
  void setFrame(platform::Rect frame, bool sizeFirst, bool sizeOnly, std::optional<platform::Rect> currentFrame);
  platform::Task<WindowWriteResult> setFrameWithResult(platform::Rect frame, bool sizeFirst,
                                                       std::optional<platform::Rect> currentFrame);
  platform::Task<WindowWriteResult> minimizeWithResult();
  platform::Task<WindowWriteResult> closeWithResult();
  platform::Task<WindowWriteResult> toggleFullscreenWithResult();
  // Leaves full screen when the window is, or may be, in it, and waits for it to settle.
  platform::Task<WindowWriteResult> exitFullScreenIfNeeded();
  // The accessibility way of leaving full screen: toggles and waits up to 1.5 s.
  platform::Task<bool> leaveFullScreen();
  // Animates to `frame` inside `bounds` (the zero rectangle: no bounds) and returns when the animation has
  // ended; throws CancellationError when a newer animation of the same window replaced it.
  platform::Task<void> setFrameAnimated(platform::Rect frame, platform::Rect bounds,
                                        std::optional<platform::Rect> currentFrame);

  // -- Activation and commands
  platform::Task<WindowWriteResult> raiseToFront();
  // True when carried out (accessibility) or handed to the bridge (System Events).
  bool close();
  bool minimize();
  bool toggleFullscreen();

  // -- Resolution (static, main thread; each may answer nothing)
  static WindowRef getWindowUnderCursor(bool fallsBackToFrontWindow);
  static WindowRef resolveWindow(platform::Point point, bool fallsBackToFrontWindow);
  static WindowRef windowViaAXHitTest(platform::Point point);
  static WindowRef windowViaWindowList(platform::Point point);
  static std::optional<WindowInfo> topmostWindowInfo(platform::Point point);
  static WindowRef getFrontApplicationElement();
  static WindowRef getFrontWindow();

  // -- Matching (used by refresh and find; exposed for the engines that match windows themselves)
  // The lowest score of frame distance plus title and subrole terms; ties keep the earlier candidate.
  static WindowRef bestFrameMatch(const std::vector<WindowRef>& candidates, const std::optional<std::string>& title,
                                  const std::optional<std::string>& subrole, platform::Rect frame, double tolerance);
  // The first accessibility candidate whose looked-up id is the wanted one.
  static WindowRef matchByWindowID(const std::vector<WindowRef>& candidates, std::uint32_t windowID);

  // Same window: equal elements, or equal pids and window ids; the two backings never equal each other.
  friend bool operator==(const Window& a, const Window& b);
  std::size_t hash() const;

 private:
  friend class WindowAccess;

  struct CachedRole {
    bool read{false};
    std::optional<std::string> value;
  };

  static WindowRef resolveWindowInSnapshot(platform::Point point, bool fallsBackToFrontWindow);
  // System Events: the stored pid, else the bridge's target process.
  std::optional<pid_t> systemEventsPid() const;
  std::optional<pid_t> storedOrReadPid() const;
  // The window element, else the object itself.
  const Window& windowOrSelf(WindowRef& holder) const;

  Backing backing_;
  mutable std::optional<pid_t> cachedPid_;
  std::optional<WindowHelperWindowFacts> systemEventsIdentity_;
  ShouldExecute systemEventsShouldExecute_;
  std::optional<platform::Rect> confirmedFrameAfterWrite_;
  mutable std::optional<std::uint32_t> cachedWindowId_;
  mutable std::optional<std::string> cachedTitle_;
  mutable std::optional<std::string> cachedSubrole_;
  mutable std::optional<double> lastResolutionAttempt_;  // seconds of uptime
  mutable WindowRef cachedApplicationElement_;
  mutable bool isOwnApplicationElement_{false};  // the object is its application element (kept unstored)
  mutable CachedRole cachedRole_;
};

// Equality of the objects behind two references; two nulls are equal.
inline bool sameWindow(const WindowRef& a, const WindowRef& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

}  // namespace quillmere

template <>
struct std::hash<quillmere::Window> {
  std::size_t operator()(const quillmere::Window& w) const noexcept { return w.hash(); }
};
